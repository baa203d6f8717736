"""The device-simulator skeleton.

A Device serves KOLP frames on TCP (listening on a given address:port; port 0
picks a free one) and/or on a pty or serial device path. Each received frame
goes to the handler registered for its command (`device.handlers[cmd]`, a
callable (link, payload)); models (kolpsim.models.<name>) install handlers.
Unknown commands are logged as events and get no answer.

A Link is one connection (a TCP client or the pty). Handlers answer with
`link.send_frame(cmd, payload)`, move raw bytes with `link.write(raw)`, and can
route the link's incoming bytes to a YModem session instead of the frame
decoder (`link.start_raw(...)`, for serial models that switch to raw YModem),
or route the payloads of given commands to one (`link.route(cmds, source)`).
Bytes outside any frame go to `device.on_stray(link, data)` when a model sets
it (ZOR300 counts its raw "PING\n" keep-alives there).

Failure modes (device.failure, settable from the CLI and at run time):
  none     answer normally
  silent   swallow every frame, answer nothing
  refuse   models answer requests with their refusal (handlers read
           device.failure); the generic model refuses 0xF1 and 0xF3
  drop     close the link as soon as a frame arrives
Answers a model holds back (kolpnet's hold=1) wait on `device.gate()` until
`device.release()` (control line "release") lets them all go.
Going away and coming back: `device.down()` closes the listener and every link
(a TCP client sees the connection drop and connections refused); `device.up()`
listens again on the same address and port. A device on a pty cannot vanish
from the PC's side, so it restarts by sleeping: while `device.sleeping` is
set every frame is dropped unanswered.

Events go to stdout, one line each, flushed, for the test that runs us:
  READY tcp <host> <port> | READY pty <path>
  CONNECTED <peer> / DISCONNECTED <peer>
  FRAME <cmd hex> <payload length>       (every frame but YModem in a tunnel)
  STORED <op> <transport> <name>, then UPLOADED <name> <size> <sha256>
                                         (a file the PC sent us)
  SERVED <op> <transport> <name>, then DOWNLOADED <name> <size> <sha256>
                                         (a file we sent to the PC)
  FAILED <what> <reason>
Models add their own (kolpsim.models.kolpnet lists them).
"""

import hashlib
import os
import select
import socket
import sys
import threading
import time
import traceback

from . import kolp
from .ymodem import ByteSource

_print_lock = threading.Lock()
# KOLPSIM_TRACE=1 logs every byte in and out on stderr.
_TRACE = bool(os.environ.get("KOLPSIM_TRACE"))


def trace(direction, name, data):
    if _TRACE:
        with _print_lock:
            sys.stderr.write("%.3f %s %s %s\n" % (time.monotonic(), direction, name, bytes(data[:48]).hex() + ("..." if len(data) > 48 else "")))
            sys.stderr.flush()


def event(*words):
    with _print_lock:
        sys.stdout.write(" ".join(str(w) for w in words) + "\n")
        sys.stdout.flush()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def uploaded(name, data, op, transport):
    """A file the PC sent is stored: what it was for and how it came, then
    what it is."""
    event("STORED", op, transport, name)
    event("UPLOADED", name, len(data), sha256(data))


def downloaded(name, data, op, transport):
    """A file went to the PC."""
    event("SERVED", op, transport, name)
    event("DOWNLOADED", name, len(data), sha256(data))


class Link:
    """One carrier: a connected TCP socket, or an open pty/serial fd."""

    def __init__(self, device, name, read_fn, write_fn, close_fn):
        self.device = device
        self.name = name
        self._read = read_fn
        self._write = write_fn
        self._close = close_fn
        self._write_lock = threading.Lock()
        self._decoder = kolp.FrameDecoder()
        self._routes = {}
        self._raw = None
        self.closed = False

    def write(self, data):
        trace(">>", self.name, data)
        with self._write_lock:
            if not self.closed:
                try:
                    self._write(data)
                except OSError:
                    self.close()

    def send_frame(self, cmd, payload=b""):
        self.write(kolp.build_frame(cmd, payload))

    def route(self, cmds, source):
        """Payloads of frames with these commands go to source (a ByteSource)."""
        for cmd in cmds:
            self._routes[cmd] = source

    def unroute(self, cmds):
        for cmd in cmds:
            self._routes.pop(cmd, None)

    def start_raw(self, source):
        """From now on every received byte goes to source, not to the decoder."""
        self._raw = source

    def stop_raw(self):
        """Received bytes go to the frame decoder again."""
        self._raw = None

    def close(self):
        if self.closed:
            return
        self.closed = True
        for source in set(self._routes.values()) | ({self._raw} if self._raw else set()):
            source.close()
        try:
            self._close()
        except OSError:
            pass

    def run(self):
        """Reads until the carrier closes. Runs in its own thread."""
        try:
            while not self.closed:
                data = self._read()
                if data is None:  # nothing yet; look at self.closed again
                    continue
                if not data:
                    break
                trace("<<", self.name, data)
                if self._raw is not None:
                    self._raw.feed(data)
                    continue
                for cmd, payload in self._decoder.feed(data):
                    self._dispatch(cmd, payload)
                if self._decoder.stray:
                    stray = bytes(self._decoder.stray)
                    self._decoder.stray.clear()
                    if self.device.on_stray is not None:
                        self.device.on_stray(self, stray)
        except OSError:
            pass
        finally:
            self.close()
            event("DISCONNECTED", self.name)

    def _dispatch(self, cmd, payload):
        source = self._routes.get(cmd)
        failure = "silent" if self.device.sleeping else self.device.failure
        if source is None:
            # Announced also when unanswered, and only after the failure mode
            # that decides its fate was read, so that a test may change the
            # mode once it has seen the frame.
            event("FRAME", "%02x" % cmd, len(payload))
        if failure == "silent":
            return
        if failure == "drop":
            self.close()
            return
        if source is not None:
            source.feed(payload)
            return
        handler = self.device.handlers.get(cmd)
        if handler is None:
            return
        try:
            handler(self, payload)
        except Exception:  # a broken handler must not take the link down silently
            event("FAILED", "handler-%02x" % cmd, traceback.format_exc().replace("\n", " | "))

    def spawn(self, fn, *args):
        """Runs fn(*args) in a daemon thread (a YModem session, a delayed answer)."""
        t = threading.Thread(target=fn, args=args, daemon=True)
        t.start()
        return t


class Device:
    def __init__(self, folder=".", greet=b""):
        self.folder = folder
        self.greet = greet
        self.failure = "none"
        self.sleeping = False
        self.handlers = {}
        self.on_stray = None  # callable(link, bytes) for bytes outside frames
        self.baud = None  # a serial model's line speed, set on the pty it opens
        self.options = {}  # model options from the command line (key=value)
        self.links = []
        self._lock = threading.Lock()
        self._listener = None
        self._addr = None
        self._gate = threading.Event()

    # --- TCP -------------------------------------------------------------
    def listen(self, host, port):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((host, port))
        sock.listen(8)
        self._listener = sock
        self._addr = sock.getsockname()
        threading.Thread(target=self._accept_loop, args=(sock,), daemon=True).start()
        return self._addr

    def _accept_loop(self, sock):
        while True:
            try:
                conn, peer = sock.accept()
            except OSError:
                return
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            name = "%s:%d" % peer
            link = Link(self, name, lambda c=conn: c.recv(65536), conn.sendall,
                        lambda c=conn: (c.shutdown(socket.SHUT_RDWR), c.close()))
            with self._lock:
                self.links.append(link)
            event("CONNECTED", name)
            if self.greet:
                link.write(self.greet)
            threading.Thread(target=self._run_link, args=(link,), daemon=True).start()

    def _run_link(self, link):
        link.run()
        with self._lock:
            if link in self.links:
                self.links.remove(link)

    def down(self):
        if self._listener is not None:
            try:
                self._listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self._listener.close()
            self._listener = None
        self.drop_links()

    def up(self):
        if self._listener is None and self._addr is not None:
            self.listen(*self._addr)

    def send_raw(self, data):
        with self._lock:
            links = list(self.links)
        for link in links:
            link.write(data)

    def drop_links(self):
        with self._lock:
            links = list(self.links)
        for link in links:
            link.close()

    # --- answers held back by the test -----------------------------------
    def gate(self):
        """What a held answer waits on: opened by the next release()."""
        with self._lock:
            return self._gate

    def release(self):
        """Lets every answer held back so far go out."""
        with self._lock:
            gate, self._gate = self._gate, threading.Event()
        gate.set()

    # --- pty / serial ----------------------------------------------------
    def open_pty(self, path):
        import termios
        import tty
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        try:
            tty.setraw(fd, termios.TCSANOW)  # no flush: a peer may have spoken already
            attrs = termios.tcgetattr(fd)
            attrs[3] &= ~termios.ECHO
            speed = getattr(termios, "B%d" % self.baud, None) if self.baud else None
            if speed is not None:
                attrs[4] = attrs[5] = speed
            termios.tcsetattr(fd, termios.TCSANOW, attrs)
        except termios.error:
            pass

        def read():
            r, _, _ = select.select([fd], [], [], 0.5)
            return os.read(fd, 65536) if r else None

        def write(data):
            view = memoryview(data)
            while view:
                n = os.write(fd, view)
                view = view[n:]

        link = Link(self, path, read, write, lambda: os.close(fd))
        with self._lock:
            self.links.append(link)
        threading.Thread(target=self._run_link, args=(link,), daemon=True).start()
        return link

    # --- files -----------------------------------------------------------
    def new_source(self):
        return ByteSource()
