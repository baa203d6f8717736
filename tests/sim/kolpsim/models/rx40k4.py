"""RX40-K4: the RX40 under its own serial number "4Q6E..." and address
169.254.37.115:25006 (see rx40)."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "rx40k4")
