"""TZ230Pro: the RX40 with serial number "5KSJ..." at 169.254.37.114:25005
(see rx40)."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "tz230pro")
