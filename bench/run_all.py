#!/usr/bin/env python3
"""Like-for-like comparisons of our code against reference tools, one table.

Run through bench/run-all.sh, which builds what this needs first:

    bench/run_all.py BUILD_DIR

Every measurement is a whole run of a process (start-up and file I/O
included) unless a row says otherwise. Ours and the reference run in turns
(ours, reference, ours, reference, ...); each pair gives one ratio, and the
table shows the median ratio with the smallest and largest. Every file moved
is compared with its source byte for byte; a run whose result differs counts
as failed and the row says so.

Speed ratios are ours / reference in throughput: above 1 is faster than the
reference. CPU ratios are ours / reference in CPU seconds (user + system):
below 1 uses less.

Sizes and run counts come from the environment (see bench/README.md);
OVU_BENCH_QUICK=1 picks small ones. Progress goes to stderr, the table to
stdout as markdown.
"""
import hashlib
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build'))
QUICK = os.environ.get('OVU_BENCH_QUICK') == '1'
DEVNULL = subprocess.DEVNULL
MiB = 1024 * 1024
KiB = 1024

# 921600 baud, 8N1: ten bits on the wire per byte.
LINE_BYTES_PER_S = 921600 / 10
# One LOG_DATA in MAVLink 2, unsigned: 10 header bytes, 97 payload bytes
# (id, ofs, count, 90 data bytes; the last data byte of a random log is
# rarely zero, so the payload is not shortened), 2 checksum bytes.
LOG_DATA_WIRE = 10 + 97 + 2
LOG_LIMIT = LINE_BYTES_PER_S * 90 / LOG_DATA_WIRE


def env_int(name, full, quick):
    value = os.environ.get(name)
    return int(value) if value else (quick if QUICK else full)


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def tool(name):
    path = os.path.join(BUILD, 'bench', name)
    return path if os.path.exists(path) else None


class Failed(Exception):
    pass


# ---------------------------------------------------------------- processes

def side_cores():
    """Prefixes that keep the two sides of a transfer each on one processor of
    its own, the same two for ours and the reference: (receiving or serving
    side, sending or pulling side). Left to the scheduler, the sides of a
    pair sometimes share a processor and sometimes move between them, and a
    pair's ratio then scatters by a quarter either way. Empty when fewer than
    two processors are allowed or OVU_BENCH_PIN=0."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 2 or os.environ.get('OVU_BENCH_PIN') == '0' or not shutil.which('taskset'):
        return [], []
    return ['taskset', '-c', str(cpus[-1])], ['taskset', '-c', str(cpus[-2])]


RECEIVER, SENDER = side_cores()


def spawn(args, **kw):
    kw.setdefault('stdin', DEVNULL)
    kw.setdefault('stdout', DEVNULL)
    return subprocess.Popen(args, **kw)


def reap(proc, timeout):
    """Waits for proc; returns (exit code, CPU seconds, end time). Kills it
    after timeout seconds (exit code then None)."""
    killed = []

    def kill():
        killed.append(True)
        try:
            os.killpg(proc.pid, signal.SIGKILL) if getattr(proc, 'own_group', False) else proc.kill()
        except ProcessLookupError:
            pass
    timer = threading.Timer(timeout, kill)
    timer.start()
    try:
        _, status, usage = os.wait4(proc.pid, 0)
    finally:
        timer.cancel()
    end = time.monotonic()
    proc.returncode = os.waitstatus_to_exitcode(status)
    cpu = usage.ru_utime + usage.ru_stime
    return (None if killed else proc.returncode), cpu, end


def stop(proc):
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def proc_cpu(pid):
    """CPU seconds of a running process so far."""
    with open(f'/proc/{pid}/stat') as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def proc_status(pid):
    out = {}
    with open(f'/proc/{pid}/status') as f:
        for line in f:
            key, _, value = line.partition(':')
            out[key] = value.strip()
    return out


def same(a, b):
    return subprocess.run(['cmp', '-s', a, b]).returncode == 0


def random_file(path, size):
    with open('/dev/urandom', 'rb') as src, open(path, 'wb') as dst:
        left = size
        while left:
            chunk = src.read(min(left, 4 * MiB))
            dst.write(chunk)
            left -= len(chunk)


def free_port():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_listening(port, timeout=10):
    """Waits until something listens on 127.0.0.1:port, without connecting."""
    want = f':{port:04X}'
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        with open('/proc/net/tcp') as f:
            for line in f.readlines()[1:]:
                parts = line.split()
                if parts[1].endswith(want) and parts[3] == '0A':
                    return
        time.sleep(0.005)
    raise Failed(f'nothing listens on port {port}')


def finish_transfer(start, send, recv, limit, src, out, what):
    """Waits for a sender and its receiver, checks the file the receiver left
    in out, and returns (seconds since start, CPU seconds per side)."""
    rc_s, cpu_s, end_s = reap(send, limit)
    rc_r, cpu_r, end_r = reap(recv, limit)
    if rc_s != 0 or rc_r != 0 or not same(src, os.path.join(out, os.path.basename(src))):
        raise Failed(f'{what} failed (sender {rc_s}, receiver {rc_r})')
    shutil.rmtree(out)
    return max(end_s, end_r) - start, {'sender CPU': cpu_s, 'receiver CPU': cpu_r, 'CPU': cpu_s + cpu_r}


# ---------------------------------------------------------------- results

class Row:
    def __init__(self, name, reference, size, goal=''):
        self.name = name
        self.reference = reference
        self.size = size
        self.goal = goal
        self.speed = []          # ratio per pair
        self.cpu = {}            # label -> ratios per pair
        self.ours = []           # ours, per run, in `unit`
        self.ref = []
        self.unit = ''
        self.note = ''
        self.error = ''
        self.verdict = ''
        self.size_text = ''

    def pair(self, speed, cpu=None):
        self.speed.append(speed)
        for label, ratio in (cpu or {}).items():
            self.cpu.setdefault(label, []).append(ratio)


def spread(values, fmt='{:.2f}'):
    if not values:
        return 'n/a'
    text = fmt.format(statistics.median(values))
    if len(values) > 1:
        text += ' (' + fmt.format(min(values)) + '–' + fmt.format(max(values)) + ')'
    return text


def human(size):
    if size >= MiB and size % MiB == 0:
        return f'{size // MiB} MiB'
    if size >= KiB and size % KiB == 0:
        return f'{size // KiB} KiB'
    return f'{size} B'


def interleave(row, pairs, ours, reference, rate_unit='MiB/s', scale=MiB):
    """Runs ours() and reference() in turns; each returns (seconds, cpu dict)
    or raises Failed. Speed ratio per pair: reference seconds / ours seconds."""
    row.unit = rate_unit
    for i in range(pairs):
        o_sec, o_cpu = ours()
        r_sec, r_cpu = reference()
        cpu = {k: o_cpu[k] / r_cpu[k] for k in o_cpu if k in r_cpu and r_cpu[k] > 0}
        row.pair(r_sec / o_sec, cpu)
        row.ours.append(row.size / o_sec / scale)
        row.ref.append(row.size / r_sec / scale)
        log(f'  {row.name} [{i + 1}/{pairs}]: ours {o_sec:.3f} s, reference {r_sec:.3f} s, ratio {r_sec / o_sec:.2f}'
            + ''.join(f', {k} {v:.2f}' for k, v in cpu.items()))


# ---------------------------------------------------------------- rows

def ymodem_kolp(work, size, pairs):
    row = Row('YModem-1K in KOLP over loopback TCP', 'lrzsz `sz` → `rz` over loopback TCP (socat)', size,
              '≥ 2x at ≤ 1.0x sender transfer CPU')
    prog = tool('ymodem_tool')
    if not prog or not shutil.which('sz') or not shutil.which('socat'):
        row.error = 'ymodem_tool, lrzsz or socat missing'
        return row
    src = os.path.join(work, 'payload.bin')
    random_file(src, size)
    limit = 60 + size / (2 * MiB)

    def ours():
        out = tempfile.mkdtemp(dir=work)
        recv = spawn(RECEIVER + [prog, 'kolp-recv', out], stdout=subprocess.PIPE)
        port = recv.stdout.readline().strip()
        if not port:
            raise Failed('receiver did not start')
        start = time.monotonic()
        send = spawn(SENDER + [prog, 'kolp-send', port, src], stdout=subprocess.PIPE, text=True)
        seconds, cpu = finish_transfer(start, send, recv, limit, src, out, 'our transfer')
        # The sender's CPU from the transfer's start to its end, measured in
        # the sender (its process start and library loading left out).
        m = re.search(r'transfer-cpu ([0-9.]+)', send.stdout.read())
        if not m:
            raise Failed('ymodem_tool kolp-send did not report its transfer CPU')
        return seconds, with_transfer_cpu(cpu, float(m.group(1)))

    def with_transfer_cpu(cpu, transfer):
        out = {'sender CPU': cpu['sender CPU'], 'sender transfer CPU': transfer}
        out.update(cpu)
        return out

    def reference():
        out = tempfile.mkdtemp(dir=work)
        port = free_port()
        # nofork: socat hands the connection itself to rz and sz, so they
        # read and write the TCP socket; nothing copies in between.
        recv = spawn(RECEIVER + ['socat', f'TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr', 'EXEC:rz --ymodem -q,nofork'],
                     cwd=out, stderr=DEVNULL)
        wait_listening(port)
        start = time.monotonic()
        send = spawn(SENDER + ['socat', f'TCP:127.0.0.1:{port}', f'EXEC:sz --ymodem -k -q {src},nofork'], stderr=DEVNULL)
        seconds, cpu = finish_transfer(start, send, recv, limit, src, out, 'lrzsz transfer')
        # sz cannot be split: its whole process (socat's start included)
        # stands against our transfer's part.
        return seconds, with_transfer_cpu(cpu, cpu['sender CPU'])

    try:
        interleave(row, pairs, ours, reference)
    except Failed as e:
        row.error = str(e)
    os.remove(src)
    return row


def ymodem_pty(work, size, pairs):
    row = Row('YModem-1K on a pty (MySerial)', 'lrzsz `sb` → `rb --ymodem` on a socat pty', size, '≥ 1.0x')
    prog = tool('ymodem_tool')
    if not prog or not shutil.which('sb') or not shutil.which('socat'):
        row.error = 'ymodem_tool, lrzsz or socat missing'
        return row
    src = os.path.join(work, 'payload.bin')
    random_file(src, size)
    limit = 60 + size / (512 * KiB)

    def transfer(sender, what):
        """One upload into rb behind a socat pty, as in the tests: rb starts
        once the sender has opened the pty's other end. socat looks for that
        when it has made the pty and then once a second; a sender that opened
        the pty within the first milliseconds would start at once and the
        other a second later (sb, which starts in a millisecond, won that
        race in about one pair of ten). Both senders start a moment after
        the pty is there, so socat's next look starts rb for both alike.
        sender(tty) starts the sending process on the pty at path tty."""
        out = tempfile.mkdtemp(dir=work)
        link = os.path.join(out, 'tty')
        rb = spawn(RECEIVER + ['socat', f'pty,raw,echo=0,wait-slave,link={link}', 'EXEC:rb --ymodem -q'], cwd=out,
                   stderr=DEVNULL)
        end = time.monotonic() + 5
        while not os.path.exists(link) and time.monotonic() < end:
            time.sleep(0.002)
        time.sleep(0.1)
        start = time.monotonic()
        send = sender(link)
        return finish_transfer(start, send, rb, limit, src, out, what)

    def sb(link):
        # sb talks on its standard input and output: the pty itself.
        tty = os.open(link, os.O_RDWR | os.O_NOCTTY)
        try:
            return spawn(SENDER + ['sb', '-k', '-q', '--ymodem', src], stdin=tty, stdout=tty, stderr=DEVNULL)
        finally:
            os.close(tty)

    def ours():
        return transfer(lambda link: spawn(SENDER + [prog, 'pty-send', link, src]), 'our pty transfer into rb')

    def reference():
        return transfer(sb, 'lrzsz pty transfer')

    try:
        interleave(row, pairs, ours, reference)
    except Failed as e:
        row.error = str(e)
    os.remove(src)
    return row


def node_modules():
    dest = os.path.join(BUILD, 'sim', 'mavlink-fc')
    rc = subprocess.run([os.path.join(ROOT, 'tests', 'sim', 'mavlink-fc', 'setup-node.sh'), dest],
                        stdout=DEVNULL, stderr=DEVNULL).returncode
    return os.path.join(dest, 'node_modules') if rc == 0 else None


def flight_log(work, sizes, runs):
    rows = []
    prog = tool('mavlog_tool')
    modules = node_modules() if shutil.which('node') else None
    for size in sizes:
        earlier = rows[-1].error if rows else ''
        row = Row('flight-log download at 921600 baud', 'the line’s LOG_DATA payload limit '
                  f'({LOG_LIMIT / 1000:.1f} kB/s)', size, '≥ 0.95')
        row.unit = 'kB/s'
        rows.append(row)
        if not prog or not modules:
            row.error = 'mavlog_tool or node-mavlink missing'
            continue
        if earlier:
            # A smaller log did not come whole in time; a larger one would
            # only take longer to fail.
            row.error = 'not run: the smaller log failed'
            continue
        src = os.path.join(work, 'log.bin')
        random_file(src, size)
        line_time = size / LOG_LIMIT
        limit = 2 * line_time + 20
        # The largest logs take minutes at the line's rate: one run each.
        for i in range(runs if size < 4 * MiB else 1):
            line = spawn([sys.executable, os.path.join(ROOT, 'bench', 'slow_line.py'), str(LINE_BYTES_PER_S)],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            fc = None
            try:
                ours_tty, fc_tty = line.stdout.readline().split()
                env = dict(os.environ, NODE_PATH=modules)
                fc = spawn(['node', os.path.join(ROOT, 'tests', 'sim', 'mavlink-fc', 'fc.js'), '--port', fc_tty,
                            '--log', f'1:{src}', '--no-heartbeat'], env=env, stdout=subprocess.PIPE, text=True)
                if fc.stdout.readline().strip() != 'ready':
                    raise Failed('fc.js did not start')
                out = os.path.join(work, 'got.ulg')
                env = dict(os.environ, OVU_BENCH_GIVE_UP_MS=str(int(limit * 1000)))
                get = spawn([prog, ours_tty, '1', str(size), out], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=env)
                rc, cpu, _ = reap(get, limit + 10)
                seconds = get.stdout.read().strip()
                if rc != 0 or not seconds or not same(src, out):
                    why = get.stderr.read().strip().replace('mavlog_tool: ', '')
                    raise Failed(why or f'download failed ({rc})')
                seconds = float(seconds)
                rate = size / seconds
                row.pair(rate / LOG_LIMIT)
                row.ours.append(rate / 1000)
                log(f'  flight log {human(size)} [{i + 1}/{runs}]: {seconds:.2f} s, {rate / 1000:.1f} kB/s, '
                    f'{rate / LOG_LIMIT:.3f} of the limit, CPU {cpu:.2f} s')
                os.remove(out)
            except Failed as e:
                row.error = str(e)
                log(f'  flight log {human(size)}: {e}')
                break
            finally:
                stop(fc)
                line.stdin.close()
                stop(line)
        row.ref = [LOG_LIMIT / 1000]
        os.remove(src)
    return rows


def encryption(work, size, pairs):
    rows = []
    prog = tool('crypt_tool')
    openssl = shutil.which('openssl')
    plain = os.path.join(work, 'plain.bin')
    random_file(plain, size)
    env = dict(os.environ, OVU_BENCH_PASS='480713')
    salt = b'tpo86429'.hex()
    ossl = [openssl, 'enc', '-aes-256-cbc', '-md', 'sha256', '-S', salt, '-pass', 'env:OVU_BENCH_PASS']
    ours_c, ref_c = os.path.join(work, 'ours.enc'), os.path.join(work, 'ref.enc')
    back = os.path.join(work, 'back.bin')

    def timed(args, durable=None):
        """Runs args; with durable, then `sync -d durable`: our file functions
        write through QSaveFile, whose commit waits until the data is on disk,
        so openssl's output must be on disk too before its time ends."""
        start = time.monotonic()
        rc, cpu, end = reap(spawn(args, env=env, stderr=DEVNULL), 120)
        if rc != 0:
            raise Failed(f'{os.path.basename(args[0])} failed ({rc})')
        if durable:
            rc, more, end = reap(spawn(['sync', '-d', durable]), 120)
            if rc != 0:
                raise Failed(f'sync -d failed ({rc})')
            cpu += more
        return end - start, {'CPU': cpu}

    for what in ('encrypt', 'decrypt'):
        row = Row(f'file encryption, {what} (whole process)', '`openssl enc -aes-256-cbc -md sha256`, then `sync -d` '
                  'on its output (whole processes)',
                  size, '≥ 1.0x')
        rows.append(row)
        if not prog or not openssl:
            row.error = 'crypt_tool or openssl missing'
            continue

        if what == 'encrypt':
            def ours():
                result = timed([prog, 'enc', plain, ours_c])
                # Checked by decrypting with openssl; the cipher texts are the same bytes too.
                subprocess.run(ossl + ['-d', '-in', ours_c, '-out', back], env=env, check=True, stderr=DEVNULL)
                if not same(plain, back):
                    raise Failed('our cipher text does not decrypt to the plain text')
                return result

            def reference():
                result = timed(ossl + ['-in', plain, '-out', ref_c], ref_c)
                if not same(ours_c, ref_c):
                    raise Failed('openssl and our cipher texts differ')
                return result
        else:
            def ours():
                result = timed([prog, 'dec', ref_c, back])
                if not same(plain, back):
                    raise Failed('our decryption differs from the plain text')
                return result

            def reference():
                result = timed(ossl + ['-d', '-in', ours_c, '-out', back], back)
                if not same(plain, back):
                    raise Failed('openssl decryption differs from the plain text')
                return result
        try:
            interleave(row, pairs, ours, reference)
        except (Failed, subprocess.CalledProcessError) as e:
            row.error = str(e)
    for path in (plain, ours_c, ref_c, back):
        if os.path.exists(path):
            os.remove(path)
    return rows


def dynamics(work, seconds, pairs):
    row = Row('dynamics chain, WAV to WAV (whole process)', 'sox highpass, 20 x highpass, gain -n, compand '
              '(whole process)', 0, '≥ 1.5x')
    prog = tool('drc_tool')
    if not prog or not shutil.which('sox'):
        row.error = 'drc_tool or sox missing'
        return row
    wav = os.path.join(work, 'in16.wav')
    # Music-like material: pink noise under a slow sweep, at half scale.
    subprocess.run(['sox', '-R', '-n', '-r', '16000', '-c', '1', '-b', '16', wav, 'synth', str(seconds), 'pinknoise',
                    'synth', str(seconds), 'sine', 'mix', '100:6000', 'vol', '0.5'], check=True)
    row.size = os.path.getsize(wav)
    out = os.path.join(work, 'out.wav')
    hp20 = ['highpass', '400', '0.707q'] * 20
    limiter = ['compand', '0.002,0.064', '3:-90,-90,-11.2,-11.2,0,-11.2', '0', '-90', '0']
    sox = ['sox', '-R', wav, out, 'highpass', '350', '0.8q', 'gain', '-n', '-6.7'] + hp20 + ['gain', '-n', '-8.2'] \
        + limiter
    first = []

    def ours():
        start = time.monotonic()
        rc, cpu, end = reap(spawn([prog, wav, out]), 300)
        if rc != 0 or not os.path.exists(out):
            raise Failed(f'drc_tool failed ({rc})')
        # The chain is deterministic: every run must write the same bytes.
        digest = hashlib.sha256(open(out, 'rb').read()).hexdigest()
        if first and digest != first[0]:
            raise Failed('drc_tool output differs between runs')
        first[:] = [digest]
        os.remove(out)
        return end - start, {'CPU': cpu}

    def reference():
        start = time.monotonic()
        rc, cpu, end = reap(spawn(sox, stderr=DEVNULL), 300)
        if rc != 0:
            raise Failed(f'sox failed ({rc})')
        os.remove(out)
        return end - start, {'CPU': cpu}

    try:
        interleave(row, pairs, ours, reference, 'x real time', 1)
        row.ours = [seconds * r / row.size for r in row.ours]
        row.ref = [seconds * r / row.size for r in row.ref]
        row.size_text = f'{seconds} s of 16 kHz mono'
    except Failed as e:
        row.error = str(e)
    os.remove(wav)
    return row


def http(work, size, pairs):
    server_row = Row('HTTP server (own), pulled with curl', '`python3 -m http.server`, pulled with curl', size,
                     '≥ 1.0x at ≤ 1.0x CPU')
    client_row = Row('HTTP client (own), from python http.server', 'curl from the same server', size,
                     '≥ 1.0x at ≤ 1.2x client CPU')
    prog = tool('http_tool')
    curl = shutil.which('curl')
    if not prog or not curl:
        server_row.error = client_row.error = 'http_tool or curl missing'
        return [server_row, client_row]
    folder = os.path.join(work, 'www')
    os.makedirs(folder)
    src = os.path.join(folder, 'big.bin')
    random_file(src, size)
    port = free_port()
    py = spawn(RECEIVER + [sys.executable, '-m', 'http.server', str(port), '--bind', '127.0.0.1', '--directory', folder],
               stderr=DEVNULL)
    got = os.path.join(work, 'got.bin')
    limit = 60 + size / (10 * MiB)

    def pull(url):
        start = time.monotonic()
        rc, cpu, end = reap(spawn(SENDER + [curl, '--noproxy', '*', '-sS', '-o', got, url]), limit)
        if rc != 0 or not same(src, got):
            raise Failed(f'curl download from {url} failed ({rc})')
        os.remove(got)
        return end - start, cpu

    def ours_server():
        serve = spawn(RECEIVER + [prog, 'serve', src], stdout=subprocess.PIPE, text=True)
        try:
            line = serve.stdout.readline().split()
            if len(line) != 2:
                raise Failed('http_tool serve did not start')
            before = proc_cpu(serve.pid)
            seconds, _ = pull(f'http://127.0.0.1:{line[0]}/{line[1].lstrip("/")}')
            cpu = proc_cpu(serve.pid) - before
        finally:
            stop(serve)
        return seconds, {'server CPU': cpu}

    def python_server():
        before = proc_cpu(py.pid)
        seconds, _ = pull(f'http://127.0.0.1:{port}/big.bin')
        return seconds, {'server CPU': proc_cpu(py.pid) - before}

    def ours_client():
        out = tempfile.mkdtemp(dir=work)
        start = time.monotonic()
        rc, cpu, end = reap(spawn(SENDER + [prog, 'get', f'http://127.0.0.1:{port}/big.bin', out], stderr=DEVNULL), limit)
        if rc != 0 or not same(src, os.path.join(out, 'big.bin')):
            raise Failed(f'our client download failed ({rc})')
        shutil.rmtree(out)
        return end - start, {'client CPU': cpu}

    def curl_client():
        seconds, cpu = pull(f'http://127.0.0.1:{port}/big.bin')
        return seconds, {'client CPU': cpu}

    try:
        wait_listening(port)
        for row, ours, reference in ((server_row, ours_server, python_server), (client_row, ours_client, curl_client)):
            try:
                interleave(row, pairs, ours, reference)
            except Failed as e:
                row.error = str(e)
    except Failed as e:
        server_row.error = client_row.error = str(e)
    finally:
        stop(py)
    shutil.rmtree(folder)
    return [server_row, client_row]


def idle(work, seconds, runs):
    rows = []
    window = Row('time to first window (offline, Xvfb)', 'a bare Qt window', 0, '< 0.5 s')
    window.unit = 's'
    usage = Row(f'idle, no device: CPU % of one core over {seconds} s, RSS, threads', '', 0,
                '< 1 %, < 100 MiB, < 60 threads')
    rows += [window, usage]
    app = os.path.join(BUILD, 'app', 'OvuAssistant')
    bare = tool('bare_window')
    watcher = tool('first_map')
    if not os.path.exists(app) or not bare or not watcher or not shutil.which('Xvfb') or not shutil.which('unshare'):
        window.error = usage.error = 'OvuAssistant, bare_window, first_map, Xvfb or unshare missing'
        return rows
    r, w = os.pipe()
    xvfb = spawn(['Xvfb', '-displayfd', str(w), '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], pass_fds=(w,),
                 stderr=DEVNULL)
    os.close(w)
    display = ':' + os.read(r, 64).decode().strip()
    os.close(r)
    # A runtime folder of its own: the single-instance lock lives there, so a
    # program another session runs does not turn this one away. HOME stays,
    # so that fonts come from the usual caches, as for a user.
    runtime = tempfile.mkdtemp(dir=work)
    os.chmod(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM='xcb')
    env.pop('WAYLAND_DISPLAY', None)

    def first_window(args, cwd, keep=False):
        # A loaded X server may not take the watcher's connection at once.
        for _ in range(10):
            watch = spawn([watcher, '30'], env=env, stdout=subprocess.PIPE, text=True)
            if watch.stdout.readline().strip() == 'ready':
                break
            watch.wait()
            time.sleep(0.5)
        else:
            raise Failed(f'first_map cannot watch display {display}')
        start = time.monotonic()
        # No network inside: the program sends nothing anywhere.
        proc = spawn(['unshare', '-rn'] + args, env=env, cwd=cwd, stdout=DEVNULL, stderr=DEVNULL)
        shown = watch.stdout.readline().strip()
        watch.wait()
        if not shown:
            stop(proc)
            raise Failed(f'no window from {os.path.basename(args[0])} within 30 s')
        if not keep:
            stop(proc)
        return float(shown) - start, proc

    try:
        for i in range(runs):
            cwd = tempfile.mkdtemp(dir=work)
            ours, proc = first_window([app], cwd, keep=(i == 0))
            if i == 0:
                # Idle: settle, then the CPU the program takes while nothing happens.
                time.sleep(3)
                before = proc_cpu(proc.pid)
                time.sleep(seconds)
                cpu = proc_cpu(proc.pid) - before
                status = proc_status(proc.pid)
                rss = int(status['VmRSS'].split()[0]) / 1024
                threads = int(status['Threads'])
                stop(proc)
                usage.ours = [100 * cpu / seconds]
                usage.note = f'{100 * cpu / seconds:.1f} % of one core, RSS {rss:.0f} MiB, {threads} threads'
                passed = 100 * cpu / seconds < 1 and rss < 100 and threads < 60
                usage.verdict = 'pass' if passed else 'miss'
            ref, _ = first_window([bare], cwd)
            window.speed.append(ref / ours)
            window.ours.append(ours)
            window.ref.append(ref)
            log(f'  first window [{i + 1}/{runs}]: program {ours:.3f} s, bare Qt window {ref:.3f} s')
        window.note = f'program {spread(window.ours, "{:.3f}")} s, bare Qt window {spread(window.ref, "{:.3f}")} s'
        window.verdict = 'pass' if statistics.median(window.ours) < 0.5 else 'miss'
    except Failed as e:
        window.error = window.error or str(e)
        usage.error = usage.error or str(e)
    finally:
        stop(xvfb)
    return rows


# ---------------------------------------------------------------- table

def verdict(row):
    if row.error:
        return 'miss' if row.goal else ''
    if row.verdict:
        return row.verdict
    if not row.goal or not row.speed:
        return ''
    med = statistics.median(row.speed)
    # Goals read '≥ <speed>x' or '≥ <speed>', optionally 'at ≤ <cpu>x [which] CPU'.
    m = re.match(r'≥ ([0-9.]+)x?(?: at ≤ ([0-9.]+)x (?:([\w ]+?) )?CPU)?', row.goal)
    if not m:
        return ''
    ok = med >= float(m.group(1))
    if m.group(2):
        key = f'{m.group(3)} CPU' if m.group(3) else 'CPU'
        cpu = row.cpu.get(key) or row.cpu.get('CPU') or row.cpu.get('server CPU')
        ok = ok and cpu is not None and statistics.median(cpu) <= float(m.group(2))
    return 'pass' if ok else 'miss'


def table(rows):
    lines = ['| what | size | reference | speed ratio, median (min–max) | ours | reference | CPU ratio | goal | |',
             '|---|---|---|---|---|---|---|---|---|']
    for row in rows:
        if row.error:
            result = f'failed: {row.error}'
            ours = ref = cpu = ''
        elif row.name.startswith('idle'):
            result, ours, ref, cpu = row.note, '', '', ''
        elif row.name.startswith('time to first'):
            result = spread(row.speed)
            ours = spread(row.ours, '{:.3f}') + ' s'
            ref = spread(row.ref, '{:.3f}') + ' s'
            cpu = ''
        else:
            result = spread(row.speed)
            fmt = '{:.0f}' if row.unit in ('x real time', 'kB/s') else '{:.1f}'
            ours = spread(row.ours, fmt) + ' ' + row.unit
            ref = spread(row.ref, fmt) + ' ' + row.unit if row.ref else ''
            cpu = '; '.join(f'{label} {spread(values)}' for label, values in row.cpu.items())
        size = row.size_text or (human(row.size) if row.size else '')
        lines.append(f'| {row.name} | {size} | {row.reference} | {result} | {ours} | {ref} | {cpu} | {row.goal} '
                     f'| {verdict(row)} |')
    return '\n'.join(lines)


def main():
    pairs = env_int('OVU_BENCH_PAIRS', 5, 3)
    selected = os.environ.get('OVU_BENCH_ONLY', '').split(',')
    selected = [s for s in selected if s]

    def wanted(name):
        return not selected or name in selected

    work = tempfile.mkdtemp(prefix='ovu-bench-')
    rows = []
    started = time.monotonic()
    try:
        if wanted('ymodem-kolp'):
            log('== YModem in KOLP over TCP')
            rows.append(ymodem_kolp(work, env_int('OVU_BENCH_YMODEM_KOLP_MIB', 16, 4) * MiB, pairs))
        if wanted('ymodem-pty'):
            log('== YModem on a pty')
            rows.append(ymodem_pty(work, env_int('OVU_BENCH_YMODEM_PTY_MIB', 4, 1) * MiB, pairs))
        if wanted('mavlog'):
            log('== flight log at 921600 baud')
            sizes = os.environ.get('OVU_BENCH_MAVLOG_KIB')
            sizes = [int(s) * KiB for s in sizes.split(',')] if sizes else \
                ([256 * KiB, MiB] if QUICK else [256 * KiB, MiB, 16 * MiB])
            rows += flight_log(work, sizes, env_int('OVU_BENCH_MAVLOG_RUNS', 3, 1))
        if wanted('encryption'):
            log('== file encryption')
            rows += encryption(work, env_int('OVU_BENCH_CRYPT_MIB', 256, 64) * MiB, pairs)
        if wanted('dynamics'):
            log('== dynamics chain')
            rows.append(dynamics(work, env_int('OVU_BENCH_DRC_SECONDS', 180, 60), pairs))
        if wanted('http'):
            log('== HTTP')
            rows += http(work, env_int('OVU_BENCH_HTTP_MIB', 256, 64) * MiB, pairs)
        if wanted('idle'):
            log('== idle program')
            rows += idle(work, env_int('OVU_BENCH_IDLE_SECONDS', 20, 10), env_int('OVU_BENCH_WINDOW_RUNS', 5, 3))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    log(f'== done in {time.monotonic() - started:.0f} s')
    print(table(rows))


if __name__ == '__main__':
    main()
