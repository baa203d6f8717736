#!/usr/bin/env python3
"""Plays a payload on a serial port for the serial-detection tests.

Reads the probes that arrive, reports each on stdout, and answers the one it
is told to answer:

  PROBE <baud> <hex>     a whole KOLP or MAVLink frame arrived; <baud> is the
                         port's output speed when it was read ("-" when the
                         port is not our own pty)
  REPLY <monotonic-s>    the answer was written
  READY                  the port is open; probes from now on are seen

Modes:
  --kolp-sn SN           answer a KOLP 0xF0 frame whose payload is
                         --kolp-payload (hex, default 00) with a 0xF0 frame
                         carrying SN
  --mavlink-type N       answer a MAVLink COMMAND_LONG with a HEARTBEAT of
                         vehicle type N
  (neither)              stay silent

The port is either an existing path (--port, one end of a socat pair), or a
pty this script makes itself (--own-pty; its slave path is printed as
"PTY <path>"). On its own pty the master side reads the speed that the program
set on the slave, so a baud change is seen.
"""
import argparse
import os
import select
import struct
import sys
import termios
import time
import tty

from kolpsim.kolp import build_frame

BAUDS = {getattr(termios, name): int(name[1:]) for name in dir(termios)
         if name.startswith("B") and name[1:].isdigit()}


def x25(data, crc=0xFFFF):
    for b in data:
        tmp = b ^ (crc & 0xFF)
        tmp = (tmp ^ (tmp << 4)) & 0xFF
        crc = ((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4)) & 0xFFFF
    return crc


HEARTBEAT_CRC_EXTRA = 50


def heartbeat_frame(vehicle_type, seq=0):
    # custom_mode u32, type, autopilot, base_mode, system_status, mavlink_version
    payload = struct.pack("<IBBBBB", 0, vehicle_type, 12, 0, 3, 3)
    while len(payload) > 1 and payload[-1] == 0:
        payload = payload[:-1]
    header = bytes([len(payload), 0, 0, seq & 0xFF, 1, 1, 0, 0, 0])
    crc = x25(header + payload)
    crc = x25(bytes([HEARTBEAT_CRC_EXTRA]), crc)
    return b"\xfd" + header + payload + struct.pack("<H", crc)


def take_frames(buf):
    """Splits whole frames off the front of buf; returns (frames, rest)."""
    frames = []
    while buf:
        start = buf[0]
        if start == 0x24:  # '$'
            if len(buf) < 3:
                break
            length = struct.unpack(">H", buf[1:3])[0]
            if length < 6 or length > 2048:
                buf = buf[1:]
                continue
            if len(buf) < length:
                break
            frames.append(("kolp", bytes(buf[:length])))
            buf = buf[length:]
        elif start == 0xFD:
            if len(buf) < 3:
                break
            total = 10 + buf[1] + 2 + (13 if buf[2] & 1 else 0)
            if len(buf) < total:
                break
            frames.append(("mavlink", bytes(buf[:total])))
            buf = buf[total:]
        else:
            buf = buf[1:]
    return frames, buf


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port")
    ap.add_argument("--own-pty", action="store_true")
    ap.add_argument("--kolp-sn")
    ap.add_argument("--kolp-payload", default="00")
    ap.add_argument("--mavlink-type", type=int)
    args = ap.parse_args()

    if args.own_pty:
        fd, slave = os.openpty()
        tty.setraw(slave, termios.TCSANOW)
        print("PTY", os.ttyname(slave), flush=True)
        # Keep the slave open ourselves so the master never sees a hang-up
        # between the program's opens.
        speed_fd = fd
    else:
        fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd, termios.TCSANOW)
        speed_fd = None
    print("READY", flush=True)

    want_payload = bytes.fromhex(args.kolp_payload)
    buf = b""
    seq = 0
    while True:
        ready, _, _ = select.select([fd], [], [], 1.0)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            time.sleep(0.05)
            continue
        if not chunk:
            time.sleep(0.05)
            continue
        baud = "-"
        if speed_fd is not None:
            baud = str(BAUDS.get(termios.tcgetattr(speed_fd)[5], "?"))
        frames, buf = take_frames(buf + chunk)
        for kind, frame in frames:
            print("PROBE", baud, frame.hex(), flush=True)
            reply = None
            if kind == "kolp" and args.kolp_sn is not None:
                if frame[3] == 0xF0 and frame[4:-2] == want_payload:
                    reply = build_frame(0xF0, args.kolp_sn.encode())
            elif kind == "mavlink" and args.mavlink_type is not None:
                msgid = frame[7] | (frame[8] << 8) | (frame[9] << 16)
                if msgid == 76:
                    reply = heartbeat_frame(args.mavlink_type, seq)
                    seq += 1
            if reply is not None:
                os.write(fd, reply)
                print("REPLY", "%.6f" % time.monotonic(), flush=True)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
