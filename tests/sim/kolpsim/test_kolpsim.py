"""Self-tests of the simulator, against itself and against lrzsz.

The C++ tests trust this simulator as an independent peer, so its YModem is
checked here against lrzsz (`sb`/`rb --ymodem`) over a socat pty pair, and its
KOLP server against a client written in these tests.

  python3 -m unittest kolpsim.test_kolpsim      (with tests/sim as cwd)
"""

import base64
import hashlib
import json
import os
import queue
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from urllib.parse import quote

from kolpsim import kolp, ymodem
from kolpsim.ymodem import ByteSource

SIM_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The suite's time scale (OVU_TEST_TIME_SCALE, a whole number): the waits
# below for a simulator, a peer or a frame stretch by it; the simulator's own
# intervals under test do not.
try:
    SCALE = max(1, int(os.environ.get("OVU_TEST_TIME_SCALE", "1")))
except ValueError:
    SCALE = 1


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
        deadline = time.monotonic() + 5 * SCALE
        while not os.path.exists(self.a) or (not peer and not os.path.exists(self.b)):
            if time.monotonic() > deadline:
                raise RuntimeError("socat did not come up")
            time.sleep(0.01)

    def wait(self, timeout):
        return self.proc.wait(timeout * SCALE)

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
        deadline = time.monotonic() + timeout * SCALE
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

    def _file(self, how, what):
        words, sums = self.wait(how), self.wait(what)
        return words[1], words[2], " ".join(words[3:]), int(sums[-2]), sums[-1]

    def stored(self):
        """(op, transport, name, size, sha256) of the next file the device stored."""
        return self._file("STORED", "UPLOADED")

    def served(self):
        """(op, transport, name, size, sha256) of the next file the device sent."""
        return self._file("SERVED", "DOWNLOADED")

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
        for size in (0, 1, 128, 129, 1024, 1025, 5000):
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
                    stored = sim.stored()
                    pty.wait(30)
                finally:
                    sim.close()
                self.assertEqual(stored, ("firmware", "raw", name, 50003, hashlib.sha256(pattern(50003)).hexdigest()))


class Client:
    """The PC's side of a KOLP link, on a TCP socket or a pty fd. Frames that
    arrive wait in a queue, except the commands routed to a callable; after
    raw_after(cmd, fn) every byte that follows a frame of cmd goes to fn."""

    def __init__(self, sock=None, fd=None):
        self.sock, self.fd = sock, fd
        self.queue = queue.Queue()
        self._routes = {}
        self._raw = None
        self._raw_after = None
        self._decoder = kolp.FrameDecoder()
        threading.Thread(target=self._read, daemon=True).start()

    @classmethod
    def tcp(cls, port, host="127.0.0.1"):
        return cls(sock=socket.create_connection((host, port), timeout=30 * SCALE))

    def _recv(self):
        if self.sock is not None:
            return self.sock.recv(65536)
        r, _, _ = select.select([self.fd], [], [], 0.5)
        return os.read(self.fd, 65536) if r else None

    def _read(self):
        try:
            while True:
                data = self._recv()
                if data is None:
                    continue
                if not data:
                    break
                if self._raw is not None:
                    self._raw(data)
                    continue
                for cmd, payload in self._decoder.feed(data):
                    route = self._routes.get(cmd)
                    if route is not None:
                        route(payload)
                    else:
                        self.queue.put((cmd, payload))
                    if self._raw_after and self._raw_after[0] == cmd:
                        self._raw = self._raw_after[1]
        except OSError:
            pass
        self.queue.put(None)

    def route(self, cmds, fn):
        """Payloads of these commands go to fn (None: to the queue again)."""
        for cmd in cmds:
            if fn is None:
                self._routes.pop(cmd, None)
            else:
                self._routes[cmd] = fn

    def tunnel(self, cmds):
        """A ByteSource fed with the payloads of these commands."""
        source = ByteSource()
        self.route(cmds, source.feed)
        return source

    def raw_after(self, cmd, fn):
        self._raw_after = (cmd, fn)

    def frames_again(self):
        self._raw = self._raw_after = None

    def write(self, data):
        if self.sock is not None:
            self.sock.sendall(data)
        else:
            os.write(self.fd, data)

    def send(self, cmd, payload=b""):
        self.write(kolp.build_frame(cmd, payload))

    def next(self, timeout=30):
        """The next queued frame, (cmd, payload)."""
        try:
            frame = self.queue.get(timeout=timeout * SCALE)
        except queue.Empty:
            raise TimeoutError("no frame") from None
        if frame is None:
            raise EOFError("link closed")
        return frame

    def expect(self, cmd, timeout=30):
        got, payload = self.next(timeout)
        if got != cmd:
            raise AssertionError("frame %02x (%s) where %02x was due" % (got, payload.hex(), cmd))
        return payload

    def ask(self, cmd, payload=b"", answer=None):
        self.send(cmd, payload)
        return self.expect(cmd if answer is None else answer)

    def close(self):
        if self.sock is not None:
            self.sock.close()


class LrzszPipe:
    """An lrzsz program on a socket pair; its output goes to send, and feed()
    gives it the peer's bytes."""

    def __init__(self, argv, cwd, send):
        self.ours, theirs = socket.socketpair()
        self.proc = subprocess.Popen(argv, stdin=theirs, stdout=theirs, stderr=subprocess.DEVNULL, cwd=cwd)
        theirs.close()
        self._send = send
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        try:
            while True:
                data = self.ours.recv(1024)
                if not data:
                    return
                self._send(data)
        except OSError:
            pass

    def feed(self, data):
        try:
            self.ours.sendall(data)
        except OSError:
            pass

    def wait(self, timeout=60):
        try:
            return self.proc.wait(timeout * SCALE)
        finally:
            self.ours.close()


class DeviceTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def start(self, *args):
        sim = Sim("--tcp", "127.0.0.1:0", "--folder", self.folder, *args)
        self.addCleanup(sim.close)
        return sim, int(sim.ready[3])

    def connect(self, port):
        client = Client.tcp(port)
        self.addCleanup(client.close)
        return client

    def test_upload_in_frames(self):
        sim, port = self.start("--opt", "eot=ack-first")
        client = self.connect(port)
        frames = client.tunnel([0xF1, 0xF2])
        client.send(0xF1, b"\x01")
        data = pattern(3000)
        ymodem.send_file(frames, lambda b: client.send(0xF2, b), "up.bin", data)
        self.assertEqual(sim.stored()[:4], ("firmware", "frames", "up.bin", 3000))
        with open(os.path.join(self.folder, "up.bin"), "rb") as f:
            self.assertEqual(f.read(), data)

    def test_download_in_frames(self):
        src = os.path.join(self.folder, "log.tar")
        with open(src, "wb") as f:
            f.write(pattern(2100))
        sim, port = self.start("--opt", "serve=" + src, "--opt", "block0_extra=1", "--opt", "corrupt=1")
        client = self.connect(port)
        frames = client.tunnel([0xF4])
        self.assertEqual(client.ask(0xF3, b"\x00"), b"\x00")
        out = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, out)
        path, data = ymodem.Receiver(out).receive(frames, lambda b: client.send(0xF4, b))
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
        src = os.path.join(self.folder, "log.tar")
        with open(src, "wb") as f:
            f.write(pattern(10))
        sim, port = self.start("--opt", "serve=" + src)
        client = self.connect(port)
        sim.control("failure refuse")
        self.assertEqual(client.ask(0xF3, b"\x00"), b"\x01")
        sim.wait("FRAME f3")
        # A silent device leaves the first request unanswered: the refusal of
        # the second is the next frame.
        sim.control("failure silent")
        client.send(0xF3, b"\x00")
        sim.wait("FRAME f3")
        sim.control("failure refuse")
        self.assertEqual(client.ask(0xF3, b"\x00"), b"\x01")
        sim.control("failure drop")
        client.send(0xF3, b"\x00")
        sim.wait("DISCONNECTED")
        with self.assertRaises(EOFError):
            client.next()

    def test_held_answers_go_out_on_release(self):
        src = os.path.join(self.folder, "held.tar")
        with open(src, "wb") as f:
            f.write(pattern(500))
        sim, port = self.start("--model", "nk80", "--opt", "hold=1", "--opt", "serve=" + src)
        client = self.connect(port)
        client.send(0xF3, b"\x00")
        self.assertEqual(sim.wait("HELD"), ["HELD", "f3"])
        # A later request is answered meanwhile; the held answer comes after it.
        client.send(0xF0, b"\x00")
        self.assertEqual(client.next(), (0xF0, b"8QWA20240001"))
        sim.control("release")
        self.assertEqual(sim.wait("RELEASED"), ["RELEASED", "f3"])
        self.assertEqual(client.next(), (0xF3, b"\x00"))

    def test_down_and_up(self):
        sim, port = self.start("--greet", "2400 06f8 0023".replace(" ", ""))
        self.connect(port)
        sim.wait("CONNECTED")
        sim.control("down")
        sim.wait("DISCONNECTED")
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", port), timeout=5).close()
        sim.control("up")
        client = self.connect(port)
        sim.wait("CONNECTED")
        self.assertEqual(client.expect(0xF8), b"")


GENERAL_PROTO = """syntax = "proto3";
message General {
  string model = 1; string sn = 2; string software_version = 3; string hardware_version = 4;
  string manufacturer = 5; string card_number = 6; string link_number = 7;
  string activation_timestamp = 8; string delivery_timestamp = 9; string description = 10;
  string alias = 11; int32 device_id = 12; int32 device_class = 13;
}
"""


def decode_general(data):
    """The fields of a general-information message, as protoc reads it."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "general.proto"), "w") as f:
            f.write(GENERAL_PROTO)
        out = subprocess.run(["protoc", "-I", d, "--decode=General", os.path.join(d, "general.proto")],
                             input=data, capture_output=True, check=True).stdout.decode()
    return {name: value.strip('"') for name, _, value in (line.partition(": ") for line in out.splitlines())}


def curl(*args):
    return subprocess.run(["curl", "-sS", "--fail", "--max-time", "60", *args],
                          capture_output=True, check=True).stdout


def http_answer(payload):
    """(type, sub, status, URL) of a 0xF7 answer."""
    return payload[0], payload[1], payload[2], payload[3:].split(b"\0", 1)[0].decode()


def has_address(addr):
    with socket.socket() as s:
        try:
            s.bind((addr, 0))
        except OSError:
            return False
    return True


class ProfileCase(unittest.TestCase):
    """One simulated model per test row, in a folder of its own."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)

    def start(self, model, *opts, tcp="127.0.0.1:0"):
        """The simulator of model with these --opt values, and a client."""
        folder = tempfile.mkdtemp(dir=self.work)
        args = ["--tcp", tcp, "--model", model, "--folder", folder]
        for opt in opts:
            args += ["--opt", opt]
        sim = Sim(*args)
        self.addCleanup(sim.close)
        sim.folder, sim.port = folder, int(sim.ready[3])
        return sim, self.connect(sim)

    def connect(self, sim):
        client = Client.tcp(sim.port, sim.ready[2])
        self.addCleanup(client.close)
        return client

    def write(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, folder, name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    def answered_nothing(self, client, sim, op):
        """The device ignored the last request: it says so, and the next
        frame is the answer to a later identity request."""
        self.assertEqual(sim.wait("IGNORED")[1], op)
        client.send(0xF0, b"\x00")
        self.assertEqual(client.next()[0], 0xF0)

    def restarted_with(self, sim, version):
        """After an upgrade: the device comes back and reports version."""
        self.assertEqual(sim.wait("RESTARTED")[1], version)
        client = self.connect(sim)
        self.assertEqual(decode_general(client.ask(0xFF, b"\x00"))["software_version"], version)


# model, serial-number code, model word, answers 0x95
NETWORK_MODELS = [
    ("nk80", "8QWA", "NK80", False), ("dw51", "3QKB", "DW51", False), ("dw52", "4QKB", "DW52", False),
    ("yq6", "K50M", "YQ6", False), ("rx40", "4QYE", "RX40", True), ("rx40k30", "4Q5E", "RX40-K30", True),
    ("rx40k4", "4Q6E", "RX40-K4", True), ("rx55", "5QWE", "RX55", True), ("tz210", "4KWG", "TZ210", True),
    ("tz210v", "4QWH", "TZ210V", True), ("tz230pro", "5KSJ", "TZ230Pro", True), ("tz30", "4QYH", "TZ30", True),
    ("hb70", "3QWC", "HB70", False), ("hb70v2", "5QWC", "HB70V2", True), ("hb90mini", "8QWD", "HB90Mini", False),
    ("zor300", "ZOR300TEST", "ZOR300", True),
]


@unittest.skipUnless(shutil.which("protoc"), "needs protoc")
class IdentityTest(ProfileCase):
    def test_identity_general_and_memory(self):
        for model, code, word, memory in NETWORK_MODELS:
            with self.subTest(model=model):
                sim, client = self.start(model)
                # 0x95 first: a model without free memory leaves it unanswered,
                # so its first answer is the identity.
                client.send(0x95)
                client.send(0xF0, b"\x00")
                if memory:
                    self.assertEqual(client.expect(0x95), b"1073741824")
                sn = client.expect(0xF0).decode()
                self.assertTrue(sn.startswith(code), sn)
                general = decode_general(client.ask(0xFF, b"\x00"))
                self.assertEqual((general["model"], general["sn"]), (word, sn))
                self.assertRegex(general["software_version"], r"^\d\d(\.\d\d){3}$")

    def test_options_shape_the_answers(self):
        # TZ210V's general information decides the PC's IsDji.
        cases = [
            ("tz210v", [], {"description": None, "software_version": "01.00.01.01"}, b"1073741824"),
            ("tz210v", ["description=Dji", "version=01.00.01.00"],
             {"description": "Dji", "software_version": "01.00.01.00"}, b"1073741824"),
            ("rx40", ["description=dji ", "alias=x", "device_class=5", "memory=hex:3130323300787878"],
             {"description": "dji ", "alias": "x", "device_class": "5"}, b"1023\0xxx"),
            ("hb70v2", ["memory=abc", "sn=5QWCabc", "model=Other"], {"sn": "5QWCabc", "model": "Other"}, b"abc"),
        ]
        for model, opts, fields, memory in cases:
            with self.subTest(model=model, opts=opts):
                sim, client = self.start(model, *opts)
                general = decode_general(client.ask(0xFF, b"\x00"))
                for name, value in fields.items():
                    self.assertEqual(general.get(name), value, name)
                self.assertEqual(client.ask(0x95), memory)

    @unittest.skipUnless(has_address("192.168.88.1") and has_address("192.168.16.160"),
                         "needs the payloads' addresses (tests/sim/netns-run.sh)")
    def test_models_listen_at_home(self):
        for model, endpoint in (("tz210", "192.168.88.1:25001"), ("zor300", "192.168.16.160:25007"),
                                ("rx40", "169.254.37.7:24999"), ("tz30", "169.254.37.6:8308")):
            with self.subTest(model=model):
                sim, client = self.start(model, tcp="home")
                self.assertEqual("%s:%s" % tuple(sim.ready[2:4]), endpoint)
                self.assertEqual(client.ask(0xF0, b"\x00")[:4], PROFILE_CODES[model])


PROFILE_CODES = {model: code.encode()[:4] for model, code, _, _ in NETWORK_MODELS}


@unittest.skipUnless(shutil.which("curl"), "needs curl")
class DeviceHostedHttpTest(ProfileCase):
    """Every model that serves its files by HTTP after 0xF7, checked with curl."""

    def fetch(self, client, kind, sub):
        kind_, sub_, status, url = http_answer(client.ask(0xF7, bytes([kind, sub])))
        self.assertEqual((kind_, sub_, status), (kind, sub, 0))
        return url

    def post(self, url, path):
        with open(path, "rb") as f:
            md5 = hashlib.md5(f.read()).hexdigest()
        curl("-H", "Content-Type: text/plain", "-H", "ovumd5: " + md5, "--data-binary", "@" + path,
             url + "/" + quote(os.path.basename(path)))

    def test_files_by_device_http(self):
        # model, options (TZ30 serves HTTP in its mode 3), holds songs
        rows = [("rx40", [], True), ("rx40k30", [], True), ("rx40k4", [], True), ("tz210", [], True),
                ("tz210v", [], True), ("tz230pro", [], True), ("tz30", ["transport=3"], True),
                ("hb70v2", [], False), ("zor300", [], False)]
        log = self.write("device.tar", pattern(70000, seed=3))
        for model, opts, media in rows:
            with self.subTest(model=model):
                sim, client = self.start(model, "songs=old.mp3,老歌.mp3", "serve=" + log, "log_prepare=300",
                                         "restart_ms=100", *opts)
                if media:
                    self.songs(sim, client)
                else:
                    self.assertEqual(http_answer(client.ask(0xF7, b"\x02\x01"))[2], 1)
                    self.assertEqual(http_answer(client.ask(0xF7, b"\x03\x03"))[2], 1)
                # The log: "preparing" first, then its URL.
                self.assertEqual(http_answer(client.ask(0xF7, b"\x03\x02"))[:3], (3, 2, 2))
                url = http_answer(client.expect(0xF7))[3]
                self.assertTrue(url.endswith("/log/device.tar"), url)
                self.assertEqual(curl(url), pattern(70000, seed=3))
                self.assertEqual(sim.served(), ("log", "http", "device.tar", 70000,
                                                hashlib.sha256(pattern(70000, seed=3)).hexdigest()))
                # The firmware, then a restart with its version.
                firmware = self.write("X_V01.02.03.04.bin", pattern(5000, seed=9))
                self.post(self.fetch(client, 2, 0), firmware)
                self.assertEqual(sim.wait("HTTPPOST")[1:], ["X_V01.02.03.04.bin", "md5ok"])
                self.assertEqual(sim.stored()[:3], ("firmware", "http", "X_V01.02.03.04.bin"))
                self.assertEqual(self.read(sim.folder, "X_V01.02.03.04.bin"), pattern(5000, seed=9))
                self.restarted_with(sim, "01.02.03.04")

    def test_held_delete_answer(self):
        # The song goes at once and the list fetched meanwhile lacks it; the
        # answer waits for the release.
        sim, client = self.start("rx40", "songs=a.mp3,b.mp3,c.mp3,d.mp3", "delete_hold=1")
        client.send(0x32, b"\x00\x02")
        self.assertEqual(sim.wait("DELETED")[1:], ["2", "c.mp3"])
        self.assertEqual(sim.wait("HELD"), ["HELD", "32"])
        self.assertEqual(curl(self.fetch(client, 3, 3)).decode().split("\n"), ["a.mp3", "b.mp3", "d.mp3", ""])
        sim.control("release")
        self.assertEqual(sim.wait("RELEASED"), ["RELEASED", "32"])
        self.assertEqual(client.expect(0x32), b"\x00\x00\x02")

    def songs(self, sim, client):
        """Three songs posted, listed with the two the device held, one of
        those and one of the new ones deleted."""
        sent = [self.write(name, pattern(3000 + i, seed=i)) for i, name in enumerate(("a.mp3", "歌 b.mp3", "c.wav"))]
        for path in sent:
            self.post(self.fetch(client, 2, 1), path)
            self.assertEqual(sim.wait("HTTPPOST")[-1], "md5ok")
            self.assertEqual(sim.stored()[:3], ("music", "http", os.path.basename(path)))
            self.assertEqual(self.read(sim.folder, os.path.basename(path)), self.read(self.work, os.path.basename(path)))
        listed = ["old.mp3", "老歌.mp3", "a.mp3", "歌 b.mp3", "c.wav"]
        self.assertEqual(curl(self.fetch(client, 3, 3)).decode().split("\n"), listed + [""])
        self.assertEqual(sim.served()[:3], ("list", "http", "medialist.txt"))
        self.assertEqual(client.ask(0x32, b"\x00\x01"), b"\x00\x00\x01")
        self.assertEqual(sim.wait("DELETED")[1:], ["1", "老歌.mp3"])
        self.assertEqual(client.ask(0x32, b"\x00\x02"), b"\x00\x00\x02")
        self.assertEqual(sim.wait("DELETED")[1:], ["2", "歌", "b.mp3"])
        self.assertFalse(os.path.exists(os.path.join(sim.folder, "歌 b.mp3")))
        self.assertEqual(curl(self.fetch(client, 3, 3)).decode().split("\n"), ["old.mp3", "a.mp3", "c.wav", ""])
        self.assertEqual(sim.served()[:3], ("list", "http", "medialist.txt"))


class RequestTableTest(ProfileCase):
    def test_refusal_silence_and_delete(self):
        # model, options, then requests: (cmd, payload, answer, event); an
        # answer None means none comes, and the event tells that the device
        # saw the request; an answer is compared as a prefix.
        rows = [
            ("rx40", ["refuse=music,list", "silent=firmware", "songs=a.mp3"], [
                (0xF7, b"\x02\x01", b"\x02\x01\x01", "REFUSED music"),
                (0xF7, b"\x03\x03", b"\x03\x03\x01", "REFUSED list"),
                (0xF7, b"\x02\x00", None, "IGNORED firmware"),
                (0xF7, b"\x03\x02", b"\x03\x02\x00http://", None),
                (0x32, b"\x00\x00", b"\x00\x00\x00", "DELETED 0 a.mp3"),
                (0x32, b"\x00\x00", b"\x01\x00\x00", "REFUSED delete 0"),
                (0xF7, b"\x09\x09", b"\x09\x09\x01", None),
            ]),
            ("rx55", ["refuse=firmware,log", "silent=list,delete", "songs=a.mp3"], [
                (0xF1, b"\x01", b"\x18\x18", "REFUSED firmware"),
                (0xF3, b"\x00", b"\x01", "REFUSED log"),
                (0xF3, b"\x02", None, "IGNORED list"),
                (0x23, b"\x01", None, "IGNORED delete 0"),
            ]),
            ("rx55", ["songs=a.mp3,b.mp3,c.mp3"], [
                (0x23, b"\x00", b"\x01\x00", "REFUSED delete -1"),
                (0x23, b"\x04", b"\x01\x04", "REFUSED delete 3"),
                (0x23, b"\x02", b"\x00\x02", "DELETED 1 b.mp3"),
                (0x23, b"\x02", b"\x00\x02", "DELETED 1 c.mp3"),
                (0xF3, b"\x00", b"\x01", None),  # no log to serve
            ]),
            ("tz30", ["refuse=list", "delete_status=3", "songs=a.mp3"], [
                (0x30, b"\x00", b"\x01", "REFUSED list"),
                (0x32, b"\x00\x00", b"\x03\x00\x00", "REFUSED delete 0"),
                (0xF7, b"\x02\x01", b"\x02\x01\x00http://", None),
                (0xF8, b"", b"\x01", None),
            ]),
            ("hb70v2", ["silent=log"], [
                (0xF7, b"\x02\x01", b"\x02\x01\x01", None),  # no music on this model
                (0xF7, b"\x03\x02", None, "IGNORED log"),
                (0xF7, b"\x02\x00", b"\x02\x00\x00http://", None),
            ]),
        ]
        for model, opts, requests in rows:
            with self.subTest(model=model, opts=opts):
                sim, client = self.start(model, *opts)
                for cmd, payload, answer, said in requests:
                    if answer is None:
                        client.send(cmd, payload)
                        self.answered_nothing(client, sim, said.split()[1])
                        continue
                    got = client.ask(cmd, payload)
                    self.assertTrue(got.startswith(answer), "%02x %s: %s" % (cmd, payload.hex(), got))
                    if said:
                        self.assertEqual(sim.wait(said.split()[0]), said.split())


@unittest.skipUnless(shutil.which("rb") and shutil.which("sb"), "needs lrzsz")
class FramesTest(ProfileCase):
    """Models that move files by YModem in frames, against lrzsz."""

    def send_by_sb(self, client, sim, start, path):
        sb = LrzszPipe(["sb", "--ymodem", "-k", "-q", os.path.basename(path)], os.path.dirname(path),
                       lambda data: client.send(0xF2, data))
        client.route([0xF1, 0xF2], sb.feed)
        client.send(0xF1, start)
        self.assertEqual(sb.wait(), 0)
        client.route([0xF1, 0xF2], None)
        return sim.stored()

    def receive_by_rb(self, client, start, kind):
        """(name, content) of the file the device sends after start [kind]."""
        out = tempfile.mkdtemp(dir=self.work)
        self.assertEqual(client.ask(start, bytes([kind])), b"\x00")
        # As the PC does, the receiver starts once the device has accepted;
        # the device sends nothing before the receiver's 'C'.
        rb = LrzszPipe(["rb", "--ymodem", "-q"], out, lambda data: client.send(0xF4, data))
        client.route([0xF4], rb.feed)
        self.assertEqual(rb.wait(), 0)
        client.route([0xF4], None)
        (name,) = os.listdir(out)
        return name, self.read(out, name)

    def test_files_in_frames(self):
        # model, options, list start (cmd, kind), delete (request, answer)
        rows = [
            ("rx55", [], (0xF3, 2), (0x23, b"\x02", b"\x00\x02")),
            ("tz30", ["transport=1"], (0x30, 0), (0x32, b"\x00\x01", b"\x00\x00\x01")),
            ("hb90mini", [], None, None),
            ("hb70", [], None, None),
        ]
        log = self.write("device.tar", pattern(40000, seed=5))
        song = self.write("song.mp3", pattern(9000, seed=6))
        firmware = self.write("X_V02.00.00.01.bin", pattern(20000, seed=7))
        for model, opts, list_start, delete in rows:
            with self.subTest(model=model):
                sim, client = self.start(model, "songs=old.mp3,gone.mp3", "serve=" + log, "restart_ms=100", *opts)
                if list_start:
                    self.assertEqual(self.send_by_sb(client, sim, b"\x00", song)[:4], ("music", "frames", "song.mp3", 9000))
                    self.assertEqual(self.read(sim.folder, "song.mp3"), pattern(9000, seed=6))
                    self.assertEqual(self.receive_by_rb(client, *list_start),
                                     ("medialist.txt", b"old.mp3\ngone.mp3\nsong.mp3\n"))
                    self.assertEqual(sim.served()[:2], ("list", "frames"))
                    cmd, request, answer = delete
                    self.assertEqual(client.ask(cmd, request), answer)
                    self.assertEqual(sim.wait("DELETED")[1:], ["1", "gone.mp3"])
                self.assertEqual(self.receive_by_rb(client, 0xF3, 0), ("device.tar", pattern(40000, seed=5)))
                self.assertEqual(sim.served()[:2], ("log", "frames"))
                self.assertEqual(self.send_by_sb(client, sim, b"\x01", firmware)[:3],
                                 ("firmware", "frames", "X_V02.00.00.01.bin"))
                self.assertEqual(self.read(sim.folder, "X_V02.00.00.01.bin"), pattern(20000, seed=7))
                self.restarted_with(sim, "02.00.00.01")


class Server:
    """A child HTTP server on loopback: argv prints its port first (the
    httpsim.py way) or in its "Serving HTTP on ... port N" line."""

    def __init__(self, argv, cwd):
        self.proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        words = self.proc.stdout.readline().split()
        self.port = int(words[words.index("port") + 1] if "port" in words else words[0])

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


class ProgramHostedTest(ProfileCase):
    """HB70 in its mode 3 pulls its firmware from, and pushes its log to, a
    server of the PC's."""

    def server(self, *argv):
        server = Server(list(argv), self.work)
        self.addCleanup(server.close)
        return server

    def test_pull_firmware(self):
        os.makedirs(os.path.join(self.work, "fw dir"))
        self.write("fw dir/HB70_V01.02.03.04.bin", pattern(30000, seed=2))
        plain = self.server(sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1")
        sim, client = self.start("hb70", "transport=3")
        self.assertEqual(client.ask(0xF8), b"\x03")
        # A full local path after the port, as the PC gives it: the request
        # target begins "//".
        offer = b"\x00\x00" + ("127.0.0.1:%d//fw dir/HB70_V01.02.03.04.bin" % plain.port).encode()
        self.assertEqual(client.ask(0xF7, offer), b"\x00\x00\x00")
        self.assertEqual(sim.stored(), ("firmware", "pull", "HB70_V01.02.03.04.bin", 30000,
                                        hashlib.sha256(pattern(30000, seed=2)).hexdigest()))
        self.assertEqual(self.read(sim.folder, "HB70_V01.02.03.04.bin"), pattern(30000, seed=2))
        self.restarted_with(sim, "01.02.03.04")
        client = self.connect(sim)
        sim.control("opt pull_path=/elsewhere.bin")
        self.assertEqual(client.ask(0xF7, offer), b"\x00\x00\x00")
        self.assertEqual(sim.wait("FAILED")[1:], ["firmware", "http_404"])
        for bad in (b"\x00\x00no-port/x.bin", b"\x00\x00", b"\x02\x00"):
            self.assertEqual(client.ask(0xF7, bad), bad[:2] + b"\x01")

    def test_push_log(self):
        record = os.path.join(self.work, "requests.jsonl")
        server = self.server(sys.executable, os.path.join(SIM_DIR, "httpsim.py"), "--record", record)
        log = self.write("hb70log.tar", pattern(45000, seed=4))
        sim, client = self.start("hb70", "transport=3", "serve=" + log)
        where = ("127.0.0.1:%d" % server.port).encode()
        # push_name: the archive's own name, none, and a path the server fails
        for push_name, path, pushed in ((None, "/hb70log.tar", True), ("", "/", True),
                                        ("status/500", "/status/500", False)):
            with self.subTest(push_name=push_name):
                if push_name is not None:
                    sim.control("opt push_name=" + push_name)
                self.assertEqual(client.ask(0xF7, b"\x01\x02" + where), b"\x01\x02\x00")
                if pushed:
                    self.assertEqual(sim.served(), ("log", "push", push_name or "hb70log.tar", 45000,
                                                    hashlib.sha256(pattern(45000, seed=4)).hexdigest()))
                else:
                    self.assertEqual(sim.wait("FAILED")[1:], ["log", "http_500"])
                with open(record) as f:
                    request = json.loads(f.readlines()[-1])
                headers = {name.lower(): value for name, value in request["headers"]}
                self.assertEqual((request["method"], request["path"], headers["content-length"]),
                                 ("POST", path, "45000"))
                self.assertEqual(base64.b64decode(request["body"]), pattern(45000, seed=4))
        sim.control("opt serve=")
        self.assertEqual(client.ask(0xF7, b"\x01\x02" + where), b"\x01\x02\x01")  # nothing to push


class Zor300Test(ProfileCase):
    def test_general_in_pieces_and_keep_alive(self):
        sim, client = self.start("zor300")
        self.assertEqual(client.ask(0xFD), b"ZOR300\0ZOR300TEST0001\x0001.00.00.00\0H1.0\0")
        sim.control("opt fd=hex:410042")
        self.assertEqual(client.ask(0xFD), b"A\0B")
        # Keep-alives split across writes and between frames, all counted; the
        # frames among them are answered.
        client.write(b"PI")
        client.write(b"NG\n" + kolp.build_frame(0xF0, b"\x00") + b"PING\nPING\n")
        self.assertEqual(client.expect(0xF0), b"ZOR300TEST0001")
        self.assertEqual([sim.wait("PING")[1] for _ in range(3)], ["1", "2", "3"])
        second = self.connect(sim)
        second.write(b"PING\n")
        self.assertEqual(sim.wait("PING"), ["PING", "4"])


@unittest.skipUnless(shutil.which("socat") and shutil.which("rb") and shutil.which("sb"), "needs socat and lrzsz")
class SerialTest(ProfileCase):
    """QJ70 and ZE70 on a pty: KOLP frames, then raw YModem for the firmware."""

    def start_on_pty(self, model, *opts):
        pty = PtyPair()
        self.addCleanup(pty.close)
        folder = tempfile.mkdtemp(dir=self.work)
        args = ["--pty", pty.a, "--model", model, "--folder", folder]
        for opt in opts:
            args += ["--opt", opt]
        sim = Sim(*args)
        self.addCleanup(sim.close)
        sim.folder = folder
        fd = os.open(pty.b, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)
        return sim, Client(fd=fd)

    def test_firmware_by_raw_ymodem(self):
        for model, code in (("qj70", "6QWC"), ("ze70", "Q3QF")):
            for receiver in ("sim", "rb"):
                with self.subTest(model=model, receiver=receiver):
                    sim, client = self.start_on_pty(model, "raw_receiver=" + receiver, "restart_ms=100")
                    self.assertTrue(client.ask(0xF0, b"\x00").decode().startswith(code))
                    self.assertEqual(decode_general(client.ask(0xFF, b"\x00"))["model"], model.upper())
                    name = "%s_V01.02.03.04.bin" % model.upper()
                    self.write(name, pattern(60000, seed=8))
                    # lrzsz sb plays the PC's raw sender once the device has answered.
                    sb = LrzszPipe(["sb", "--ymodem", "-k", "-q", name], self.work, client.write)
                    client.raw_after(0xF1, sb.feed)
                    self.assertEqual(client.ask(0xF1, b"\x01"), b"\x00")
                    self.assertEqual(sb.wait(), 0)
                    self.assertEqual(sim.stored(), ("firmware", "raw", name, 60000,
                                                    hashlib.sha256(pattern(60000, seed=8)).hexdigest()))
                    self.assertEqual(self.read(sim.folder, name), pattern(60000, seed=8))
                    client.frames_again()
                    self.assertEqual(sim.wait("RESTARTED")[1], "01.02.03.04")
                    self.assertEqual(decode_general(client.ask(0xFF, b"\x00"))["software_version"], "01.02.03.04")

    def test_stop_and_refusal(self):
        for receiver in ("sim", "rb"):
            with self.subTest(receiver=receiver):
                sim, client = self.start_on_pty("qj70", "raw_receiver=" + receiver)
                raw = ByteSource()
                client.raw_after(0xF1, raw.feed)
                self.assertEqual(client.ask(0xF1, b"\x01"), b"\x00")
                self.assertEqual(raw.read(1, 30), b"C")
                client.write(b"\x18\x18")
                self.assertEqual(sim.wait("CANCELLED"), ["CANCELLED", "firmware"])
                client.frames_again()
                self.assertEqual(client.ask(0xF0, b"\x00"), b"6QWC20240001")
        # Silent in the middle: the third data block is never answered, a stop still ends it.
        sim, client = self.start_on_pty("qj70", "raw_receiver=rb", "raw_hold_after=3")
        self.write("QJ70_V01.02.03.04.bin", pattern(20000, seed=3))
        sb = LrzszPipe(["sb", "--ymodem", "-k", "-q", "QJ70_V01.02.03.04.bin"], self.work, client.write)
        client.raw_after(0xF1, sb.feed)
        self.assertEqual(client.ask(0xF1, b"\x01"), b"\x00")
        self.assertEqual(sim.wait("HOLDING"), ["HOLDING", "firmware", "3"])
        sb.proc.kill()
        sb.wait()
        client.write(b"\x18\x18")
        self.assertEqual(sim.wait("CANCELLED"), ["CANCELLED", "firmware"])
        client.frames_again()
        self.assertEqual(client.ask(0xF0, b"\x00"), b"6QWC20240001")
        sim, client = self.start_on_pty("ze70", "refuse=firmware")
        raw = ByteSource()
        client.raw_after(0xF1, raw.feed)
        self.assertEqual(client.ask(0xF1, b"\x01"), b"\x01")
        self.assertEqual(raw.read(2, 30), b"\x18\x18")
        client.frames_again()
        self.assertEqual(client.ask(0xF0, b"\x00"), b"Q3QF20240001")


if __name__ == "__main__":
    unittest.main()
