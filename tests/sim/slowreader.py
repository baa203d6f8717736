#!/usr/bin/env python3
"""An HTTP peer on 127.0.0.1 that takes a request body slowly.

It plays a device on a slow link: the body of each POST is read at a fixed
rate (bytes per second, in small pieces), and once it is all in the request
is answered 200. With --stop-after N it stops reading after N body bytes and
holds the connection (the client's sending then stalls for good) until the
client goes or --hold seconds have passed. With --pause-at N it stops reading
after N body bytes until the control line "go" on stdin ("go RATE": on at
that rate, 0 as fast as it can), so that a test can look at the client while
the device has taken a known part of the body.

The listening socket gets a small receive buffer and an Ethernet-sized
segment, so that what the kernels hold between the two programs stays near
what a real device link holds, instead of the megabytes of loopback.

Output on stdout, one line each, flushed: "port N" first, then per request
"HEAD length", "STOPPED n" (reading stopped), "PAUSED n" (reading paused),
"READ n" (the whole body is in, the answer goes out), "GONE n" (the client
closed first, with a plain end) and "RESET n" (the client reset the
connection); n counts the body bytes read.
"""

import argparse
import select
import socket
import sys
import threading
import time


def say(*words):
    print(*words, flush=True)


class Control:
    """The control lines on stdin: "go [RATE]" ends a pause."""

    def __init__(self):
        self.resumed = threading.Event()
        self.rate = None
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in sys.stdin:
            words = line.split()
            if words and words[0] == "go":
                if len(words) > 1:
                    self.rate = int(words[1])
                self.resumed.set()


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(1024)
        if not chunk:
            return None, b""
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    return head, rest


def content_length(head):
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            return int(value.strip())
    return 0


def hold(conn, seconds):
    """Reads nothing and waits until the client closes or the time is up."""
    poller = select.poll()
    poller.register(conn, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if poller.poll(200):
            return True
    return False


def serve(conn, args, control):
    with conn:
        head, body = read_head(conn)
        if head is None:
            return
        say("HEAD", content_length(head))
        length = content_length(head)
        received = len(body)
        rate = args.rate
        # The pace is counted from here: from the body's start, or from the
        # end of a pause.
        started, base = time.monotonic(), received
        paused = args.pause_at < 0
        while received < length:
            if args.stop_after >= 0 and received >= args.stop_after:
                say("STOPPED", received)
                if hold(conn, args.hold):
                    say("GONE", received)
                return
            if not paused and received >= args.pause_at:
                paused = True
                say("PAUSED", received)
                control.resumed.wait()
                if control.rate is not None:
                    rate = control.rate
                started, base = time.monotonic(), received
            piece = max(1, rate // 50) if rate > 0 else 65536
            # No more than the rate allows since the pace began.
            allowed = piece if rate <= 0 else int((time.monotonic() - started) * rate) + piece - (received - base)
            if allowed <= 0:
                time.sleep(0.02)
                continue
            want = min(allowed, piece, length - received)
            if args.stop_after >= 0:
                want = min(want, max(1, args.stop_after - received))
            if not paused:
                want = min(want, max(1, args.pause_at - received))
            try:
                chunk = conn.recv(want)
            except ConnectionResetError:
                say("RESET", received)
                return
            except OSError:
                chunk = b""
            if not chunk:
                say("GONE", received)
                return
            received += len(chunk)
        say("READ", received)
        answer = args.answer.encode("utf-8")
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(answer) + answer)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rate", type=int, default=10240, help="body bytes per second")
    parser.add_argument("--stop-after", type=int, default=-1, help="stop reading after this many body bytes")
    parser.add_argument("--hold", type=float, default=600.0, help="longest hold after stopping (s)")
    parser.add_argument("--answer", default="upload ok", help="body of the 200 answer")
    parser.add_argument("--pause-at", type=int, default=-1, help="pause reading after this many body bytes")
    parser.add_argument("--mss", type=int, default=1460)
    parser.add_argument("--rcvbuf", type=int, default=8192)
    args = parser.parse_args()

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # Before listen, so that accepted connections start with them.
    server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, args.rcvbuf)
    server.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, args.mss)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    say("port", server.getsockname()[1])
    control = Control()
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn, args, control), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
