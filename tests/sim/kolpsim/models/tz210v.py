"""TZ210V: the RX40 with serial number "4QWH..." at 169.254.37.113:25004. Its
general information decides the PC's `IsDji`: set the options `description`
(Dji, dji, empty, ...) and `version` to the row wanted. By default it
reports no description and version 01.00.01.01, which the PC counts as the
aircraft maker's variant. See rx40 and kolpnet."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "tz210v")
