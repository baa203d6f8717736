"""KOLP frame codec.

A frame is '$', the total length L as 16 bits big-endian (6..2048, counted
from '$' to '#'), one command byte, L-6 payload bytes, 0x00 and '#'. There is
no escaping and no checksum, so a decoder resynchronises on the next '$' when
a candidate does not end in 0x00 '#'. Bytes that belong to no frame (a raw
keep-alive such as "PING\n" between frames) are kept in `stray` for the
caller to look at.
"""

MAX_FRAME = 2048
MIN_FRAME = 6
MAX_PAYLOAD = MAX_FRAME - MIN_FRAME


def build_frame(cmd, payload=b""):
    payload = bytes(payload)
    if len(payload) > MAX_PAYLOAD:
        raise ValueError("payload of %d bytes does not fit a frame" % len(payload))
    length = len(payload) + MIN_FRAME
    return b"$" + bytes([length >> 8, length & 0xFF, cmd & 0xFF]) + payload + b"\x00#"


class FrameDecoder:
    """Feeds on a byte stream; returns whole frames as (cmd, payload)."""

    def __init__(self):
        self._buf = bytearray()
        self.stray = bytearray()  # skipped bytes, for the caller to take

    def _skip(self, n):
        self.stray += self._buf[:n]
        del self._buf[:n]

    def feed(self, data):
        self._buf += data
        frames = []
        while True:
            start = self._buf.find(b"$")
            if start < 0:
                self._skip(len(self._buf))
                return frames
            self._skip(start)
            if len(self._buf) < 3:
                return frames
            length = (self._buf[1] << 8) | self._buf[2]
            if length < MIN_FRAME or length > MAX_FRAME:
                self._skip(1)
                continue
            if len(self._buf) < length:
                return frames
            if self._buf[length - 2] == 0 and self._buf[length - 1] == ord("#"):
                frames.append((self._buf[3], bytes(self._buf[4:length - 2])))
                del self._buf[:length]
            else:
                self._skip(1)
