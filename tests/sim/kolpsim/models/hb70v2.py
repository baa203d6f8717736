"""HB70V2: a payload that moves firmware and log by HTTP hosted on itself after
0xF7 (2,0) and (3,2); free memory by 0x95; no music and no transport mode.
At 169.254.37.112:25003, "5QWC...". See kolpnet."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "hb70v2")
