"""TZ30: an audio payload with both transports, at 169.254.37.6:8308, "4QYH...".
0xF8 answers its mode (option transport, 1 or 3; default 1). Mode 1 is YModem
inside KOLP frames: 0xF1 [01] firmware, 0xF1 [00] music, 0xF3 [00] log, and
the media list started by 0x30 [00] (answered 0x30 [status]) and then sent in
0xF4 frames. Mode 3 is HTTP hosted on the device after 0xF7 (2,0), (2,1),
(3,2), (3,3). A song is deleted by 0x32 [00, index]; free memory by 0x95.

The device serves requests of either transport whatever mode it reports: the
mode is what the PC should choose, and the events (STORED music frames|http ...
show what it chose. See kolpnet."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "tz30")
