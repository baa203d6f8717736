"""ZOR300: a payload at 192.168.16.160:25007 (with --tcp home; inside the test's
private network namespace only), "ZOR300TEST...", that moves firmware and log
by HTTP hosted on itself after 0xF7 (2,0) and (3,2) and answers 0x95 (see
kolpnet). Its own:

  0xFD  general information as four NUL-separated UTF-8 pieces: model, serial
        number, software version, hardware version, and a final NUL (the
        values of the 0xFF message, which it answers as well). Option
        fd=hex:.. answers raw bytes instead (fewer pieces, no final NUL, ...).
  PING  the PC's raw keep-alive "PING\\n" between frames is counted, across
        reads and links, and each one reported as "PING n" (n counts from 1
        over the run).
"""

import threading

from . import kolpnet
from ..device import event

GENERAL4 = 0xFD
KEEP_ALIVE = b"PING\n"


class Pings:
    def __init__(self):
        self.count = 0
        self._tails = {}  # per link: bytes that may begin the next keep-alive
        self._lock = threading.Lock()

    def feed(self, link, data):
        with self._lock:
            buf = self._tails.get(link, b"") + data
            found = buf.count(KEEP_ALIVE)
            rest = buf[buf.rfind(KEEP_ALIVE) + len(KEEP_ALIVE):] if found else buf
            keep = next((n for n in range(min(len(rest), len(KEEP_ALIVE) - 1), 0, -1)
                         if KEEP_ALIVE.startswith(rest[-n:])), 0)
            self._tails[link] = rest[len(rest) - keep:]
            counts = range(self.count + 1, self.count + found + 1)
            self.count += found
        for n in counts:
            event("PING", n)


def install(device):
    model = kolpnet.install(device, "zor300")

    def general4(link, payload):
        raw = model.opt("fd")
        if raw:
            link.send_frame(GENERAL4, kolpnet.bytes_option(raw))
            return
        fields = model.general_fields()
        pieces = [fields["model"], fields["sn"], fields["software_version"], fields["hardware_version"]]
        link.send_frame(GENERAL4, b"".join(p.encode("utf-8") + b"\0" for p in pieces))

    device.handlers[GENERAL4] = general4
    device.on_stray = Pings().feed
    return model
