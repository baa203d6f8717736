#!/usr/bin/env python3
"""A PX4-style serial bootloader on one end of a pty, for the bootloader tests.

Speaks the bootloader's request/reply protocol: every request ends with 0x20
(end of command), every reply ends with 0x12 0x10 (in sync, OK), values are
little-endian.

  0x21 0x20              sync
  0x22 p 0x20            device information: p=0x02 board id, p=0x04 flash size (uint32 + status)
  0x23 0x20              chip erase (the flash becomes all 0xFF)
  0x27 n data[n] 0x20    program n bytes (1..252) at the program pointer
  0x29 0x20              CRC-32 of the whole flash (reflected, no inversions; uint32 + status)
  0x30 0x20              reboot

Failure modes, one --fail STAGE:MODE[:N] each:
  sync|board_id|flash_size|crc|reboot : silent (never answer) or wrong (answer 0x12 0x13)
  erase        : silent, wrong (always), wrong-once (first erase answered wrongly)
  program      : silent:N or wrong:N (piece N, counted from 0, gets no/a wrong answer),
                 split (every acknowledgement comes as two writes 150 ms apart)
  crc          : mismatch (report a CRC off by one)

Every request received is recorded as a JSON line (--record); on a reboot the
flash is written to --flash-out. Prints "ready" once the port is open and runs
until SIGTERM.
"""

import argparse
import json
import os
import signal
import sys
import time
import tty
import zlib

INSYNC, OK, INVALID, FAILED = 0x12, 0x10, 0x13, 0x11
EOC = 0x20


def crc32_raw(data, crc=0):
    # zlib's CRC-32 inverts before and after; undo both to get the plain
    # table-driven register started from `crc`.
    return (~zlib.crc32(data, ~crc & 0xFFFFFFFF)) & 0xFFFFFFFF


class Bootloader:
    def __init__(self, args):
        self.args = args
        self.flash = bytearray(b'\xff' * args.flash_size)
        self.pointer = 0
        self.piece = 0
        self.erases = 0
        self.fail = {}
        for spec in args.fail:
            parts = spec.split(':')
            self.fail[parts[0]] = (parts[1], int(parts[2]) if len(parts) > 2 else None)
        self.fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.record = open(args.record, 'w') if args.record else None

    def log(self, **event):
        if self.record:
            self.record.write(json.dumps(event) + '\n')
            self.record.flush()

    def reply(self, payload=b'', status=OK, split=False):
        data = payload + bytes([INSYNC, status])
        if split:
            os.write(self.fd, data[:-1])
            time.sleep(0.15)
            os.write(self.fd, data[-1:])
        else:
            os.write(self.fd, data)

    def answer(self, stage, payload=b''):
        """Replies for a stage unless its failure mode says otherwise."""
        mode = self.fail.get(stage, (None, None))[0]
        if mode == 'silent':
            return
        if mode == 'wrong':
            self.reply(status=INVALID)
            return
        self.reply(payload)

    def handle(self, cmd, body):
        if cmd == 0x21:
            self.log(cmd='sync')
            self.answer('sync')
        elif cmd == 0x22:
            param = body[0]
            self.log(cmd='get_device', param=param)
            if param == 0x02:
                self.answer('board_id', self.args.board_id.to_bytes(4, 'little'))
            elif param == 0x04:
                self.answer('flash_size', self.args.flash_size.to_bytes(4, 'little'))
            else:
                self.reply(status=INVALID)
        elif cmd == 0x23:
            self.erases += 1
            self.log(cmd='erase')
            mode = self.fail.get('erase', (None, None))[0]
            if mode == 'silent':
                return
            if mode == 'wrong' or (mode == 'wrong-once' and self.erases == 1):
                self.reply(status=FAILED)
                return
            time.sleep(self.args.erase_delay)
            self.flash[:] = b'\xff' * len(self.flash)
            self.pointer = 0
            self.reply()
        elif cmd == 0x27:
            data = bytes(body)
            index = self.piece
            self.piece += 1
            self.log(cmd='program', n=len(data))
            mode, at = self.fail.get('program', (None, None))
            if mode == 'silent' and at == index:
                return
            if mode == 'wrong' and at == index:
                self.reply(status=INVALID)
                return
            if self.pointer + len(data) > len(self.flash):
                self.reply(status=FAILED)
                return
            self.flash[self.pointer:self.pointer + len(data)] = data
            self.pointer += len(data)
            self.reply(split=(mode == 'split'))
        elif cmd == 0x29:
            self.log(cmd='crc')
            crc = crc32_raw(bytes(self.flash))
            if self.fail.get('crc', (None, None))[0] == 'mismatch':
                crc = (crc + 1) & 0xFFFFFFFF
            self.answer('crc', crc.to_bytes(4, 'little'))
        elif cmd == 0x30:
            self.log(cmd='reboot')
            if self.args.flash_out and 'reboot' not in self.fail:
                with open(self.args.flash_out, 'wb') as f:
                    f.write(self.flash)
            self.answer('reboot')

    def run(self):
        buf = bytearray()
        print('ready', flush=True)
        while True:
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                return
            if not chunk:
                return
            buf += chunk
            while buf:
                cmd = buf[0]
                if cmd in (0x21, 0x23, 0x29, 0x30):
                    need = 2
                elif cmd == 0x22:
                    need = 3
                elif cmd == 0x27:
                    if len(buf) < 2:
                        break
                    need = 3 + buf[1]
                else:
                    del buf[0]   # not a request: skip it
                    continue
                if len(buf) < need:
                    break
                frame = bytes(buf[:need])
                del buf[:need]
                if frame[-1] != EOC:
                    self.reply(status=INVALID)
                    continue
                body = frame[2:-1] if cmd == 0x27 else frame[1:-1]
                self.handle(cmd, body)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--port', required=True)
    parser.add_argument('--flash-size', type=int, default=65536)
    parser.add_argument('--board-id', type=int, default=9)
    parser.add_argument('--erase-delay', type=float, default=0.05)
    parser.add_argument('--fail', action='append', default=[])
    parser.add_argument('--record')
    parser.add_argument('--flash-out')
    args = parser.parse_args()
    assert crc32_raw(b'123456789') == 0x2DFD2D88
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    Bootloader(args).run()


if __name__ == '__main__':
    main()
