"""ZE70: a KOLP payload on a serial port (115200 baud), "Q3QF...", that takes its
firmware by raw YModem after 0xF1 (see serialkolp). Run with --pty PATH."""

from . import serialkolp


def install(device):
    return serialkolp.install(device, "ze70")
