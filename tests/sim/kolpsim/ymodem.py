"""YModem-1K (CRC-16) sender and receiver, as a device would run them.

Blocking, with timeouts and retries of their own, over any carrier:

  ByteSource  where the peer's bytes come from: feed() it from a reader
              thread (KOLP payloads, socket or pty reads), the protocol side
              reads with a timeout.
  write       a callable that transmits bytes (raw, or wrapped in a frame).

Wire format: SOH (128 data bytes) or STX (1024), block number, its
complement, data, CRC-16/XMODEM of the data high byte first. Block 0 holds
"name\\0size[ mtime mode]\\0"; an all-zero block 0 ends the batch.

Options that let tests put a peer through its paces:
  Receiver(eot="nak-first")  NAK the first EOT, ACK the second (the classic
                             exchange); "ack-first" ACKs the first EOT at once
                             (what lrzsz does).
  Receiver(split_ack_c=True) send ACK and 'C' in two writes.
  Receiver(start_interval=s) repeat the first 'C' every s seconds (default:
                             the time-out), for a peer that may miss it.
  send_file(block0_extra=True)  add " mtime mode" after the size.
  send_file(corrupt=(n, ...))   send data block n (1-based) once with a bad CRC.
  send_file(no_file=True)       answer the receiver's 'C' with a lone EOT where
                                block 0 belongs, as a device with nothing to send.

An empty file goes as block 0 with size 0 and one data block of padding,
then EOT and the end block.
"""

import os
import threading
import time

SOH, STX, EOT, ACK, NAK, CAN, CRC_C, SUB = 0x01, 0x02, 0x04, 0x06, 0x15, 0x18, 0x43, 0x1A


class YModemError(Exception):
    pass


class Cancelled(YModemError):
    """The peer sent CAN CAN."""


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def make_block(number, data, pad=SUB):
    size = 128 if len(data) <= 128 else 1024
    if len(data) > size:
        raise ValueError("block data too long")
    body = bytes(data) + bytes([pad]) * (size - len(data))
    crc = crc16(body)
    head = SOH if size == 128 else STX
    return bytes([head, number & 0xFF, 0xFF - (number & 0xFF)]) + body + bytes([crc >> 8, crc & 0xFF])


def header_block(name, size, extra=False):
    info = name.encode("utf-8") + b"\x00" + str(size).encode()
    if extra:
        info += b" %o %o" % (int(time.time()), 0o100644)
    info += b"\x00"
    return make_block(0, info, pad=0)


def end_block():
    return make_block(0, b"", pad=0)


def safe_name(name):
    """Last path component of a peer's name; None when it names no file."""
    base = name.replace("\\", "/").rsplit("/", 1)[-1]
    if base in ("", ".", ".."):
        return None
    return base


class ByteSource:
    """Thread-safe byte queue: a reader thread feeds, the protocol reads."""

    def __init__(self):
        self._buf = bytearray()
        self._cond = threading.Condition()
        self._closed = False

    def feed(self, data):
        with self._cond:
            self._buf += data
            self._cond.notify_all()

    def close(self):
        with self._cond:
            self._closed = True
            self._cond.notify_all()

    def _wait(self, n, timeout):
        deadline = time.monotonic() + timeout
        while len(self._buf) < n:
            if self._closed:
                raise YModemError("carrier closed")
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            self._cond.wait(left)
        return True

    def read(self, n, timeout):
        """Exactly n bytes, or None after timeout."""
        with self._cond:
            if not self._wait(n, timeout):
                return None
            out = bytes(self._buf[:n])
            del self._buf[:n]
            return out

    def read_byte(self, timeout):
        b = self.read(1, timeout)
        return None if b is None else b[0]

    def drain(self):
        with self._cond:
            self._buf.clear()


def _wait_for(source, wanted, timeout):
    """Skips bytes until one in wanted; CAN CAN aborts. None on timeout."""
    deadline = time.monotonic() + timeout
    cans = 0
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        b = source.read_byte(left)
        if b is None:
            return None
        if b == CAN and CAN not in wanted:
            cans += 1
            if cans >= 2:
                raise Cancelled("cancelled by peer")
            continue
        cans = 0
        if b in wanted:
            return b


def _send_until_acked(source, write, packet, timeout, retries, failure, first=None, wanted=(ACK, NAK)):
    """Writes packet (the first time `first`, when given) until the receiver
    ACKs it; raises YModemError(failure) once every retry is used up."""
    for attempt in range(retries):
        write(first if attempt == 0 and first is not None else packet)
        if _wait_for(source, wanted, timeout) == ACK:
            return
    raise YModemError(failure)


def send_file(source, write, name, data, block0_extra=False, corrupt=(), timeout=5.0, retries=10, no_file=False):
    """Sends one file and closes the batch. Raises YModemError on failure."""
    data = bytes(data)
    if _wait_for(source, (CRC_C,), timeout * retries) is None:
        raise YModemError("no 'C' from receiver")
    if no_file:
        write(bytes([EOT]))
        raise YModemError("no file")
    _send_until_acked(source, write, header_block(name, len(data), block0_extra), timeout, retries,
                      "block 0 not acknowledged")
    if _wait_for(source, (CRC_C,), timeout * retries) is None:
        raise YModemError("no 'C' before data")

    offset, number = 0, 1
    while offset < len(data) or number == 1:
        left = len(data) - offset
        chunk = data[offset:offset + (128 if left <= 128 else 1024)]
        block = make_block(number, chunk)
        bad = block[:-1] + bytes([block[-1] ^ 0xFF]) if number in corrupt else None
        _send_until_acked(source, write, block, timeout, retries, "block %d not acknowledged" % number, first=bad)
        offset += len(chunk)
        number += 1

    # EOT: a receiver either NAKs the first and ACKs the second, or ACKs at once.
    _send_until_acked(source, write, bytes([EOT]), timeout, retries, "EOT not acknowledged")
    if _wait_for(source, (CRC_C,), timeout * retries) is None:
        raise YModemError("no 'C' before end block")
    _send_until_acked(source, write, end_block(), timeout, retries, "end block not acknowledged", wanted=(ACK,))


class Receiver:
    """Receives one file (and the end-of-batch block) into a folder."""

    def __init__(self, folder, eot="nak-first", split_ack_c=False, timeout=5.0, retries=10, start_interval=None):
        self.folder = folder
        self.eot = eot
        self.split_ack_c = split_ack_c
        self.timeout = timeout
        self.retries = retries
        self.start_interval = start_interval or timeout

    def _ack_c(self, write):
        if self.split_ack_c:
            write(bytes([ACK]))
            write(bytes([CRC_C]))
        else:
            write(bytes([ACK, CRC_C]))

    def _read_block(self, source, first):
        """(number, data) of a block whose first byte was read, None if bad."""
        size = 128 if first == SOH else 1024
        rest = source.read(size + 4, self.timeout)
        if rest is None:
            return None
        number, complement, body, crc = rest[0], rest[1], rest[2:2 + size], rest[2 + size:]
        if number != 0xFF - complement or crc16(body) != (crc[0] << 8 | crc[1]):
            return None
        return number, body

    def receive(self, source, write):
        """Returns (path, data). Raises YModemError on failure."""
        header = None
        for _ in range(max(self.retries, int(self.retries * self.timeout / self.start_interval))):
            write(bytes([CRC_C]))
            first = _wait_for(source, (SOH, STX), self.start_interval)
            if first is None:
                continue
            header = self._read_block(source, first)
            if header is not None and header[0] == 0:
                break
            source.drain()
            header = None
        if header is None:
            raise YModemError("no block 0")
        fields = header[1].split(b"\x00")
        name = fields[0].decode("utf-8", "replace")
        if not name:
            write(bytes([ACK]))
            raise YModemError("empty batch")
        size_field = fields[1].split(b" ")[0] if len(fields) > 1 else b""
        size = int(size_field) if size_field.isdigit() else None
        self._ack_c(write)

        data = bytearray()
        expected = 1
        eots = 0
        errors = 0
        while True:
            first = _wait_for(source, (SOH, STX, EOT), self.timeout)
            if first is None:
                errors += 1
                if errors > self.retries:
                    raise YModemError("sender went silent")
                write(bytes([NAK]))
                continue
            if first == EOT:
                eots += 1
                if self.eot == "nak-first" and eots == 1:
                    write(bytes([NAK]))
                    continue
                self._ack_c(write)
                break
            block = self._read_block(source, first)
            if block is None:
                errors += 1
                if errors > self.retries:
                    raise YModemError("too many bad blocks")
                source.drain()
                write(bytes([NAK]))
                continue
            number, body = block
            if number == expected & 0xFF:
                data += body
                expected += 1
                write(bytes([ACK]))
            elif number == (expected - 1) & 0xFF:
                write(bytes([ACK]))  # a repeat: our ACK got lost
            else:
                raise YModemError("block %d out of sequence, expected %d" % (number, expected & 0xFF))

        # The end-of-batch block (an empty block 0).
        for _ in range(self.retries):
            first = _wait_for(source, (SOH, STX), self.timeout)
            block = self._read_block(source, first) if first is not None else None
            if block is not None and block[0] == 0:
                write(bytes([ACK]))
                break
            write(bytes([CRC_C]))
        else:
            raise YModemError("no end block")

        if size is not None:
            data = data[:size]
        base = safe_name(name)
        if base is None:
            raise YModemError("unusable file name %r" % name)
        path = os.path.join(self.folder, base)
        with open(path, "wb") as f:
            f.write(data)
        return path, bytes(data)
