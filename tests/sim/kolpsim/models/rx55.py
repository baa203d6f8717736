"""RX55: an audio payload that moves every file by YModem inside KOLP frames:
0xF1 [01] firmware and 0xF1 [00] music (each a YModem upload answered in
0xF1, then 0xF2 frames), 0xF3 [00] log and 0xF3 [02] media list (each a
YModem download in 0xF4 frames after the answer 0xF3 [status]); free memory
by 0x95; a song deleted by 0x23 [index + 1], answered with exactly two bytes
[status, index + 1]. It counts its songs from 1, so 0x23 [00] addresses
none and is answered [01, 00]. At 169.254.37.5:8305, "5QWE...". See kolpnet."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "rx55")
