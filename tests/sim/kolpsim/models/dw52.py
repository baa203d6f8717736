"""DW52: a transfer-mode payload (see kolpnet for what it answers)."""

from . import kolpnet


def install(device):
    kolpnet.install(device, "dw52")
