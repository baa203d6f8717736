"""RX40-K30: the RX40 under its own serial number "4Q5E..." and address
169.254.37.116:25008 (see rx40)."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "rx40k30")
