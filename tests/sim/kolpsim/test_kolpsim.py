"""Self-tests of the simulator, against itself and against lrzsz.

The C++ tests trust this simulator as an independent peer, so its YModem is
checked here against lrzsz (`sb`/`rb --ymodem`) over a socat pty pair, and its
KOLP server against a client written in these tests.

  python3 -m unittest kolpsim.test_kolpsim      (with tests/sim as cwd)
"""

import hashlib
import os
import queue
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from kolpsim import kolp, ymodem
from kolpsim.ymodem import ByteSource

SIM_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pattern(size, seed=7):
    return bytes((i * 31 + seed + (i >> 10)) & 0xFF for i in range(size))


class PtyPair:
    """socat pty at self.a; on the other side either a second pty (self.b) or,
    with peer=[program, args...], that program on socket pairs, started once
    self.a is opened (lrzsz flushes its terminal's output queue when it
    exits, which on a pty can swallow its last ACK)."""

    def __init__(self, peer=None, cwd=None):
        self.dir = tempfile.mkdtemp()
        self.a = os.path.join(self.dir, "ttyA")
        self.b = os.path.join(self.dir, "ttyB")
        if peer:
            other = "EXEC:" + " ".join([shutil.which(peer[0])] + list(peer[1:]))
            first = "pty,raw,echo=0,wait-slave,link=" + self.a
        else:
            other = "pty,raw,echo=0,link=" + self.b
            first = "pty,raw,echo=0,link=" + self.a
        self.proc = subprocess.Popen(["socat", first, other], stdin=subprocess.DEVNULL, cwd=cwd)
        deadline = time.monotonic() + 5
        while not os.path.exists(self.a) or (not peer and not os.path.exists(self.b)):
            if time.monotonic() > deadline:
                raise RuntimeError("socat did not come up")
            time.sleep(0.01)

    def wait(self, timeout):
        return self.proc.wait(timeout)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)
        shutil.rmtree(self.dir, ignore_errors=True)


class Sim:
    """The simulator CLI as a child process."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([sys.executable, "-m", "kolpsim", *args], cwd=SIM_DIR,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = []
        # A blocking readline() would outlast any time-out while the simulator
        # stays silent, so its output is read in a thread of its own; None
        # marks its end.
        self.incoming = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.ready = self.wait("READY")

    def _read(self):
        for line in self.proc.stdout:
            self.incoming.put(line.strip())
        self.incoming.put(None)

    def wait(self, prefix, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for line in self.lines:
                if line.startswith(prefix):
                    self.lines.remove(line)
                    return line.split()
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(prefix)
            try:
                line = self.incoming.get(timeout=left)
            except queue.Empty:
                raise TimeoutError(prefix) from None
            if line is None:
                raise RuntimeError("simulator ended")
            self.lines.append(line)

    def control(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        self.wait("OK " + line.split()[0])

    def close(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(5)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


class CodecTest(unittest.TestCase):
    def test_known_frames(self):
        self.assertEqual(kolp.build_frame(0xF0, b"\x00").hex(), "240007f0000023")
        self.assertEqual(kolp.build_frame(0xF8).hex(), "240006f80023")

    def test_split_and_garbage(self):
        frames = [kolp.build_frame(0xF2, pattern(n)) for n in (0, 1, 1029, kolp.MAX_PAYLOAD)]
        stream = b"garbage$\x00\x02$\xff\xff" + b"".join(frames) + b"$\x00\x08\x01xx\x01#"
        dec = kolp.FrameDecoder()
        out = []
        for i in range(0, len(stream), 97):
            out += dec.feed(stream[i:i + 97])
        self.assertEqual(out, [(0xF2, pattern(n)) for n in (0, 1, 1029, kolp.MAX_PAYLOAD)])

    def test_crc(self):
        self.assertEqual(ymodem.crc16(b"123456789"), 0x31C3)


class InProcessYModemTest(unittest.TestCase):
    def exchange(self, size, **opts):
        tx, rx = ByteSource(), ByteSource()  # tx: what the sender reads
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        data = pattern(size)
        corrupt = opts.pop("corrupt", ())
        receiver = ymodem.Receiver(folder, timeout=1.0, **opts)
        result = {}
        t = threading.Thread(target=lambda: result.update(r=receiver.receive(rx, tx.feed)))
        t.start()
        ymodem.send_file(tx, rx.feed, "f.bin", data, corrupt=corrupt, timeout=1.0)
        t.join(10)
        self.assertEqual(result["r"][1], data)
        with open(os.path.join(folder, "f.bin"), "rb") as f:
            self.assertEqual(f.read(), data)

    def test_sizes_and_modes(self):
        for size in (1, 128, 129, 1024, 1025, 5000):
            for eot in ("nak-first", "ack-first"):
                with self.subTest(size=size, eot=eot):
                    self.exchange(size, eot=eot, split_ack_c=(size % 2 == 1))

    def test_bad_crc_is_resent(self):
        self.exchange(4000, corrupt=(2,))

    def test_hostile_names_stay_inside(self):
        self.assertEqual(ymodem.safe_name("../x"), "x")
        self.assertEqual(ymodem.safe_name("/etc/x"), "x")
        self.assertEqual(ymodem.safe_name("a\\.."), None)


@unittest.skipUnless(shutil.which("socat") and shutil.which("rb") and shutil.which("sb"), "needs socat and lrzsz")
class LrzszTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)

    def test_our_sender_to_rb(self):
        for size in (1, 1024, 70000 + 7):
            with self.subTest(size=size):
                src = os.path.join(self.work, "src%d.bin" % size)
                with open(src, "wb") as f:
                    f.write(pattern(size))
                out = os.path.join(self.work, "out%d" % size)
                os.makedirs(out)
                pty = PtyPair(peer=["rb", "--ymodem", "-q"], cwd=out)
                self.addCleanup(pty.close)
                sim = Sim("--pty", pty.a, "--raw-send", src)
                try:
                    sim.wait("DOWNLOADED", 60)
                    pty.wait(30)
                finally:
                    sim.close()
                with open(os.path.join(out, os.path.basename(src)), "rb") as f:
                    self.assertEqual(f.read(), pattern(size))

    def test_sb_to_our_receiver(self):
        for eot in ("nak-first", "ack-first"):
            with self.subTest(eot=eot):
                name = "sb-%s.bin" % eot
                with open(os.path.join(self.work, name), "wb") as f:
                    f.write(pattern(50000 + 3))
                folder = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, folder)
                pty = PtyPair(peer=["sb", "--ymodem", "-k", "-q", name], cwd=self.work)
                self.addCleanup(pty.close)
                sim = Sim("--pty", pty.a, "--raw-recv", "--folder", folder, "--opt", "eot=" + eot)
                try:
                    words = sim.wait("UPLOADED")
                    pty.wait(30)
                finally:
                    sim.close()
                self.assertEqual(words[1:], [name, "50003", hashlib.sha256(pattern(50003)).hexdigest()])


class DeviceTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def start(self, *args):
        sim = Sim("--tcp", "127.0.0.1:0", "--folder", self.folder, *args)
        self.addCleanup(sim.close)
        return sim, int(sim.ready[3])

    def connect(self, port):
        conn = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.addCleanup(conn.close)
        frames = ByteSource()
        decoder = kolp.FrameDecoder()
        got = []

        def reader():
            try:
                while True:
                    data = conn.recv(65536)
                    if not data:
                        break
                    for cmd, payload in decoder.feed(data):
                        got.append(cmd)
                        frames.feed(payload)
            except OSError:
                pass
            frames.close()

        threading.Thread(target=reader, daemon=True).start()
        return conn, frames, got

    def test_upload_in_frames(self):
        sim, port = self.start("--opt", "eot=ack-first")
        conn, frames, got = self.connect(port)
        conn.sendall(kolp.build_frame(0xF1, b"\x01"))
        data = pattern(3000)
        ymodem.send_file(frames, lambda b: conn.sendall(kolp.build_frame(0xF2, b)), "up.bin", data)
        words = sim.wait("UPLOADED")
        self.assertEqual(words[1:3], ["up.bin", "3000"])
        self.assertEqual(got[0], 0xF1)
        with open(os.path.join(self.folder, "up.bin"), "rb") as f:
            self.assertEqual(f.read(), data)

    def test_download_in_frames(self):
        src = os.path.join(self.folder, "log.tar")
        with open(src, "wb") as f:
            f.write(pattern(2100))
        sim, port = self.start("--opt", "serve=" + src, "--opt", "block0_extra=1", "--opt", "corrupt=1")
        conn, frames, got = self.connect(port)
        conn.sendall(kolp.build_frame(0xF3, b"\x00"))
        out = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, out)
        self.assertEqual(frames.read(1, 10), b"\x00")
        path, data = ymodem.Receiver(out).receive(frames, lambda b: conn.sendall(kolp.build_frame(0xF4, b)))
        self.assertEqual(data, pattern(2100))
        sim.wait("DOWNLOADED")

    def test_wait_gives_up_while_the_simulator_is_silent(self):
        sim, _ = self.start()
        start = time.monotonic()
        with self.assertRaises(TimeoutError):
            sim.wait("NEVER", timeout=0.5)
        self.assertLess(time.monotonic() - start, 5)
        sim.control("drop")  # still answers after the time-out

    def test_failure_modes(self):
        sim, port = self.start()
        conn, frames, _ = self.connect(port)
        sim.control("failure refuse")
        conn.sendall(kolp.build_frame(0xF3, b"\x00"))
        self.assertEqual(frames.read(1, 10), b"\x01")
        sim.control("failure silent")
        conn.sendall(kolp.build_frame(0xF3, b"\x00"))
        self.assertIsNone(frames.read(1, 0.5))
        sim.control("failure drop")
        conn.sendall(kolp.build_frame(0xF3, b"\x00"))
        sim.wait("DISCONNECTED")

    def test_held_answers_go_out_on_release(self):
        src = os.path.join(self.folder, "held.tar")
        with open(src, "wb") as f:
            f.write(pattern(500))
        sim, port = self.start("--model", "nk80", "--opt", "hold=1", "--opt", "serve=" + src)
        conn, frames, got = self.connect(port)
        conn.sendall(kolp.build_frame(0xF3, b"\x00"))
        self.assertEqual(sim.wait("HELD"), ["HELD", "f3"])
        # A later request is answered meanwhile; the held answer comes after it.
        conn.sendall(kolp.build_frame(0xF0, b"\x00"))
        self.assertEqual(frames.read(12, 10), b"8QWA20240001")
        sim.control("release")
        self.assertEqual(sim.wait("RELEASED"), ["RELEASED", "f3"])
        self.assertEqual(frames.read(1, 10), b"\x00")
        self.assertEqual(got, [0xF0, 0xF3])

    def test_down_and_up(self):
        sim, port = self.start("--greet", "2400 06f8 0023".replace(" ", ""))
        conn, frames, got = self.connect(port)
        sim.wait("CONNECTED")
        sim.control("down")
        sim.wait("DISCONNECTED")
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", port), timeout=5).close()
        sim.control("up")
        conn2, _, got2 = self.connect(port)
        sim.wait("CONNECTED")
        deadline = time.monotonic() + 10
        while not got2 and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertEqual(got2, [0xF8])


if __name__ == "__main__":
    unittest.main()
