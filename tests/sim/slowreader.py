#!/usr/bin/env python3
"""An HTTP peer on 127.0.0.1 that takes a request body slowly.

It plays a device on a slow link: the body of each POST is read at a fixed
rate (bytes per second, in small pieces), and once it is all in the request
is answered 200. With --stop-after N it stops reading after N body bytes and
holds the connection (the client's sending then stalls for good) until the
client goes or --hold seconds have passed.

The listening socket gets a small receive buffer and an Ethernet-sized
segment, so that what the kernels hold between the two programs stays near
what a real device link holds, instead of the megabytes of loopback.

Output on stdout, one line each, flushed: "port N" first, then per request
"HEAD", "STOPPED n" (reading stopped), "READ n" (the whole body is in, the
answer goes out) and "GONE n" (the client closed first).
"""

import argparse
import select
import socket
import sys
import threading
import time


def say(*words):
    print(*words, flush=True)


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


def serve(conn, args):
    with conn:
        head, body = read_head(conn)
        if head is None:
            return
        say("HEAD")
        length = content_length(head)
        received = len(body)
        started = time.monotonic()
        piece = max(1, args.rate // 50)
        while received < length:
            if args.stop_after >= 0 and received >= args.stop_after:
                say("STOPPED", received)
                if hold(conn, args.hold):
                    say("GONE", received)
                return
            # No more than the rate allows since the body began.
            allowed = int((time.monotonic() - started) * args.rate) + piece - received
            if allowed <= 0:
                time.sleep(0.02)
                continue
            want = min(allowed, piece, length - received)
            if args.stop_after >= 0:
                want = min(want, max(1, args.stop_after - received))
            try:
                chunk = conn.recv(want)
            except OSError:
                chunk = b""
            if not chunk:
                say("GONE", received)
                return
            received += len(chunk)
        say("READ", received)
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nupload ok")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rate", type=int, default=10240, help="body bytes per second")
    parser.add_argument("--stop-after", type=int, default=-1, help="stop reading after this many body bytes")
    parser.add_argument("--hold", type=float, default=600.0, help="longest hold after stopping (s)")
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
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn, args), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
