"""Command line of the simulator.

  python3 -m kolpsim [--tcp HOST:PORT] [--pty PATH] [--model NAME]
                     [--folder DIR] [--failure MODE] [--opt KEY=VALUE]...
                     [--greet HEX] [--raw-recv | --raw-send FILE]

--tcp home listens on the model's own address and port (its profile's).
Prints "READY tcp HOST PORT" (the real port when 0 was asked) and/or
"READY pty PATH" once it serves.
Then reads control lines on stdin:
  down | up            stop listening and drop every link / listen again
  drop                 drop every link, keep listening
  failure MODE         none | silent | refuse | drop
  opt KEY=VALUE        change a model option
  pty PATH             speak on another pty as well (after the PC's side of
                       the last one closed, say)
  release              let the answers held back so far go out (hold=1,
                       delete_hold=1)
  send HEX             write these raw bytes on every link (a frame cut
                       short before a drop, say)
  quit                 exit (so does end of input)
--raw-recv / --raw-send FILE make the pty a raw YModem receiver / sender at
once (no frames), as the serial payloads are while they take a file.
"""

import argparse
import os
import sys
import threading

from . import models, ymodem
from .models import generic
from .device import Device, downloaded, event, uploaded


def main(argv=None):
    p = argparse.ArgumentParser(prog="kolpsim", description="KOLP payload simulator")
    p.add_argument("--tcp", help="HOST:PORT to listen on (port 0: any free port; home: the model's own)")
    p.add_argument("--pty", help="pty or serial device path to speak on")
    p.add_argument("--model", default="generic")
    p.add_argument("--folder", default=".", help="where uploaded files are stored")
    p.add_argument("--failure", default="none", choices=["none", "silent", "refuse", "drop"])
    p.add_argument("--opt", action="append", default=[], metavar="KEY=VALUE")
    p.add_argument("--greet", default="", help="hex bytes sent on every new TCP connection")
    p.add_argument("--raw-recv", action="store_true")
    p.add_argument("--raw-send", metavar="FILE")
    args = p.parse_args(argv)
    if not args.tcp and not args.pty:
        p.error("give --tcp and/or --pty")

    device = Device(folder=args.folder, greet=bytes.fromhex(args.greet))
    device.failure = args.failure
    for opt in args.opt:
        key, _, value = opt.partition("=")
        device.options[key] = value
    models.install(device, args.model)

    ready = []
    if args.tcp:
        endpoint = getattr(device, "endpoint", None) if args.tcp == "home" else args.tcp
        if not endpoint:
            p.error("model %s has no address of its own" % args.model)
        host, _, port = endpoint.rpartition(":")
        addr = device.listen(host, int(port))
        ready.append("READY tcp %s %d" % addr)
    if args.pty:
        link = device.open_pty(args.pty)
        if args.raw_recv or args.raw_send:
            _start_raw(link, args)
        ready.append("READY pty %s" % args.pty)
    for line in ready:
        event(line)

    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd = words[0]
        if cmd == "quit":
            break
        if cmd == "down":
            device.down()
        elif cmd == "up":
            device.up()
        elif cmd == "drop":
            device.drop_links()
        elif cmd == "release":
            device.release()
        elif cmd == "send" and len(words) == 2:
            device.send_raw(bytes.fromhex(words[1]))
        elif cmd == "failure" and len(words) == 2:
            device.failure = words[1]
        elif cmd == "opt" and len(words) == 2:
            key, _, value = words[1].partition("=")
            device.options[key] = value
        elif cmd == "pty" and len(words) == 2:
            device.open_pty(words[1])
        else:
            event("FAILED", "control", "unknown_command")
            continue
        event("OK", cmd)
    device.down()
    return 0


def _start_raw(link, args):
    source = link.device.new_source()
    link.start_raw(source)

    def session():
        try:
            if args.raw_recv:
                path, data = generic.receiver(link.device).receive(source, link.write)
                uploaded(os.path.basename(path), data, "firmware", "raw")
            else:
                with open(args.raw_send, "rb") as f:
                    data = f.read()
                name = os.path.basename(args.raw_send)
                ymodem.send_file(source, link.write, name, data)
                downloaded(name, data, "log", "raw")
        except ymodem.YModemError as e:
            event("FAILED", "raw", str(e).replace(" ", "_"))

    threading.Thread(target=session, daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
