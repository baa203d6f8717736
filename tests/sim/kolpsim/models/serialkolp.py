"""A KOLP payload on a serial port (a pty here) that takes its firmware by raw
YModem: what QJ70 and ZE70 share. Run it with --pty PATH.

  0xF0, 0xFF  serial number and general information, as kolpnet.
  0xF1        the firmware hand-over. The device answers 0xF1 [00] and turns
              its port over to raw YModem: raw_delay_ms later (default 300, so
              that the PC has switched its end too) its receiver sends 'C',
              again every second until block 0 comes, and takes the file from
              a sender that ends it with a single EOT (the first EOT is
              ACKed; option eot=nak-first to NAK it). The file is stored in
              the folder: "STORED firmware raw name", "UPLOADED ..."; the port
              goes back to KOLP frames and the device restarts with the new
              version ("RESTARTING v", frames unanswered for restart_ms,
              "RESTARTED v"; see kolpnet).
              A stop, CAN CAN where a block should begin, is reported as
              "CANCELLED firmware", and the port goes back to KOLP frames;
              so does any other failure ("FAILED firmware reason").
              refuse=firmware: the answer is 0xF1 [01], and raw_delay_ms later
              the device sends CAN CAN raw and stays with KOLP frames.
  raw_receiver=rb  hand the raw phase to lrzsz `rb --ymodem` (connected by a
              socket pair), so that an independent receiver judges the PC's
              raw YModem; the device only relays the bytes and watches them
              for a stop. The file rb writes is moved into the folder.
  hold_start=1  the answer to 0xF1 is held back until the option is set to 0
              at run time ("opt hold_start=0"), so a test acts in between.
  raw_hold_after=N  (with raw_receiver=rb) the device falls silent in the
              middle of the transfer: from the N-th data block on, rb's
              answers are no longer passed to the PC ("HOLDING firmware N");
              the PC's bytes still reach rb and are watched for a stop.
The line speed of the profile is set on the pty (a pty ignores it).
"""

import os
import shutil
import socket
import subprocess
import tempfile
import time

from . import generic, kolpnet
from .. import ymodem
from ..device import event, uploaded

RAW_START = 0xF1


class RbRelay:
    """lrzsz rb on one end of a socket pair; feed() passes the PC's bytes to
    it and watches them, block by block, for CAN CAN."""

    def __init__(self, device, hold_after=None):
        self.device = device
        self.hold_after = hold_after
        self.holding = False
        self._blocks = 0  # blocks begun, block 0 included
        self.dir = tempfile.mkdtemp(prefix="kolpsim-rb-")
        self.ours, theirs = socket.socketpair()
        self.proc = subprocess.Popen([shutil.which("rb") or "rb", "--ymodem", "-q"], stdin=theirs, stdout=theirs,
                                     stderr=subprocess.DEVNULL, cwd=self.dir)
        theirs.close()
        self.cancelled = False
        self._skip = 0  # bytes left of the block being relayed
        self._cans = 0

    def _watch(self, data):
        for byte in data:
            if self._skip:
                self._skip -= 1
            elif byte in (ymodem.SOH, ymodem.STX):
                self._skip, self._cans = (132 if byte == ymodem.SOH else 1028), 0
                self._blocks += 1
                if self.hold_after is not None and not self.holding and self._blocks > self.hold_after:
                    self.holding = True
                    event("HOLDING", "firmware", self.hold_after)
            elif byte == ymodem.CAN:
                self._cans += 1
                self.cancelled = self.cancelled or self._cans >= 2
            else:
                self._cans = 0

    def feed(self, data):
        self._watch(data)
        try:
            self.ours.sendall(data)
        except OSError:
            pass
        if self.cancelled:
            self.close()

    def close(self):
        try:
            self.ours.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def run(self, write):
        """Relays rb's bytes to write until rb ends; the (name, data) it stored."""
        try:
            while True:
                data = self.ours.recv(65536)
                if not data:
                    break
                if not self.holding:
                    write(data)
            try:
                code = self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                code = self.proc.wait()
            if self.cancelled:
                raise ymodem.Cancelled("cancelled by peer")
            names = os.listdir(self.dir)
            if code != 0 or len(names) != 1:
                raise ymodem.YModemError("rb exit %d" % code)
            with open(os.path.join(self.dir, names[0]), "rb") as f:
                data = f.read()
            shutil.move(os.path.join(self.dir, names[0]), os.path.join(self.device.folder, names[0]))
            return names[0], data
        finally:
            self.ours.close()
            shutil.rmtree(self.dir, ignore_errors=True)


def _firmware(model, link, payload):
    device = link.device
    delay = model.ms_opt("raw_delay_ms") if "raw_delay_ms" in device.options else 300

    def refuse():
        link.send_frame(RAW_START, b"\x01")
        link.spawn(lambda: (time.sleep(delay / 1000.0), link.write(generic.CANCEL)))

    if not generic.served(device, "firmware", refuse):
        return
    if generic.flag(device, "hold_start"):
        # The answer waits for the test to release it; the link reads on.
        def held():
            while generic.flag(device, "hold_start"):
                time.sleep(0.02)
            _answer(model, link, delay)

        link.spawn(held)
        return
    _answer(model, link, delay)


def _answer(model, link, delay):
    """Accepts the hand-over: 0xF1 [00], and the port goes raw."""
    device = link.device
    hold = model.opt("raw_hold_after")
    relay = RbRelay(device, int(hold) if hold else None) if model.opt("raw_receiver") == "rb" else None
    source = relay or device.new_source()
    link.start_raw(source)
    link.send_frame(RAW_START, b"\x00")

    def session():
        time.sleep(delay / 1000.0)
        try:
            if relay is not None:
                name, data = relay.run(link.write)
            else:
                path, data = generic.receiver(device, eot="ack-first", start_interval=1.0).receive(source, link.write)
                name = os.path.basename(path)
        except ymodem.YModemError as e:
            link.stop_raw()
            if isinstance(e, ymodem.Cancelled):
                event("CANCELLED", "firmware")
            else:
                event("FAILED", "firmware", str(e).replace(" ", "_"))
            return
        link.stop_raw()  # before the event, so that whoever waits for it finds frames served
        uploaded(name, data, "firmware", "raw")
        model.after_upload(name, data)

    link.spawn(session)


def install(device, profile):
    model = kolpnet.install(device, profile)
    device.handlers[RAW_START] = lambda link, payload: _firmware(model, link, payload)
    return model
