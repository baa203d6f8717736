#!/usr/bin/env python3
"""A serial line of a given speed between two pseudo-terminals.

    slow_line.py BYTES_PER_SECOND

Makes two raw ptys and prints their paths on one line ("A B"); whatever is
written to one comes out of the other no faster than the line would carry
it, in both directions at once (full duplex). A pty on its own ignores the
baud rate; this stands in for a UART at e.g. 921600 baud 8N1 (92160 bytes/s).
Ends on SIGTERM or when stdin closes.

Each direction keeps a line clock: the time at which the line is free again.
Bytes waiting are passed on as the clock allows, in pieces of a few dozen
bytes, so a reader sees them arrive at the line's pace. While nothing waits
the clock catches up with the present, so an idle line gives no burst later.
"""
import os
import select
import signal
import sys
import time
import tty

PIECE = 64  # bytes; 0.7 ms at 92160 bytes/s


def main():
    rate = float(sys.argv[1])
    ends = []
    for _ in range(2):
        master, slave = os.openpty()
        tty.setraw(slave)
        os.set_blocking(master, False)
        ends.append((master, slave, os.ttyname(slave)))
    print(ends[0][2], ends[1][2], flush=True)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))

    masters = [ends[0][0], ends[1][0]]
    pending = [bytearray(), bytearray()]  # pending[i]: read from end i, for the other end
    clock = [0.0, 0.0]
    while True:
        now = time.monotonic()
        wait = 1.0
        for i in (0, 1):
            if not pending[i]:
                continue
            allowed = int((now - clock[i]) * rate)
            n = min(allowed, len(pending[i]))
            if n >= min(PIECE, len(pending[i])):
                try:
                    n = os.write(masters[1 - i], bytes(pending[i][:n]))
                except BlockingIOError:
                    n = 0
                del pending[i][:n]
                clock[i] += n / rate
            if pending[i]:
                need = min(PIECE, len(pending[i])) - int((now - clock[i]) * rate)
                wait = min(wait, max(need, 1) / rate)
        readable, _, _ = select.select(masters + [sys.stdin], [], [], wait)
        if sys.stdin in readable and not os.read(sys.stdin.fileno(), 4096):
            return
        now = time.monotonic()
        for i in (0, 1):
            if masters[i] not in readable:
                continue
            try:
                data = os.read(masters[i], 65536)
            except (BlockingIOError, OSError):
                continue
            if data and not pending[i]:
                clock[i] = max(clock[i], now)
            pending[i] += data


if __name__ == '__main__':
    main()
