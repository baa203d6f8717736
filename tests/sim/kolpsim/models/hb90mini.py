"""HB90Mini: a payload that moves firmware (0xF1 [01]) and log (0xF3 [00]) by
YModem inside KOLP frames only; no transport mode, no free memory. At
169.254.37.4:8311, "8QWD...". See kolpnet."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "hb90mini")
