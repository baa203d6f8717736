"""RX40: an audio payload that moves every file by HTTP hosted on itself after
the 0xF7 handshake: firmware (2,0), music (2,1), log (3,2), media list (3,3);
free memory by 0x95; a song deleted by 0x32 [00, index]. At
169.254.37.7:24999, "4QYE...". See kolpnet."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "rx40")
