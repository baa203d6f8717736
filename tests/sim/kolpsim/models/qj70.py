"""QJ70: a KOLP payload on a serial port (921600 baud), "6QWC...", that takes its
firmware by raw YModem after 0xF1 (see serialkolp). Run with --pty PATH."""

from . import serialkolp


def install(device):
    return serialkolp.install(device, "qj70")
