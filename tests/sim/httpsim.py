#!/usr/bin/env python3
"""HTTP peer for the HTTP client tests, on loopback only.

Plays three parts at once:
  * a payload's own HTTP endpoint: files to GET, raw POST uploads;
  * the maker's firmware server: GET /file/download?fileName=NAME;
  * the maker's log service: POST .../web/oss/uploadFileLogProduct and
    POST .../log/saveLogData, answered with a canned reply.

It binds 127.0.0.1 on an ephemeral port (or --port) and prints the port on its
first line.
Every request is appended to the record file as one JSON line:
  {"method", "path", "mark", "headers": [[name, value], ...], "body": base64}
written before the answer goes out, so a client that has its answer can read
its request back. A path may begin with /mark/NAME (a test's own mark): the
request is handled as if without it, and its record carries NAME as "mark"
(else ""), so that a test tells its own requests from late ones of another.

Paths with a behaviour of their own (query parameters in brackets):
  /files/NAME                   the file NAME from --root
  /file/download?fileName=NAME  the same, as the firmware server
  /truncate?length=N&send=M     announces N bytes, sends M, closes
  /stall?length=N&send=M        announces N bytes, sends M, then sends nothing
                                until the client goes away
  /trickle?length=N             announces N bytes, sends 4 KiB every 10 ms
  /chunked?length=N             N bytes in chunked coding, no length announced
  /status/CODE                  answers with that status
  /hang/... (POST)              reads the body, never answers (holds on until
                                the client goes, at most 10 minutes)
  /noread/... (POST)            never reads the body and never answers (holds on
                                as /hang)
  /slowread/... (POST)          reads the body 256 KiB every 20 ms, then answers
                                (recorded without its body)
  /delay/MS/... (POST)          reads the body, answers after MS milliseconds
These POST paths take precedence, also where the rest of the path names the
log service (a log-service base URL of "http://HOST:PORT/hang" hangs both
of its calls).
  /firmwareVersionInfo/query/one?model=NAME
                                the firmware server's version list of a model
The log service's reply is the content of REPLYDIR/upload.json and
REPLYDIR/save.json when those exist, else a success reply; REPLYDIR/upload.mode
"slow MS" answers the upload MS milliseconds after its body came in. A HEAD request for
the upload path (the program's reachability probe) is answered with the status
in REPLYDIR/head.status when that exists, else 200.

REPLYDIR/download.status, when it exists, makes the firmware server answer
every download with that status and an error page.

The version list is the content of REPLYDIR/firmware-list.json when that
exists (served as it is, so a test can send a malformed answer or one without
"count"), else built from the files in --root named "NAME_Vdd.dd.dd.dd.bin",
in name order, each downloadable under its own name. REPLYDIR/firmware-list.mode
changes how it is answered: "silent" (the request is read and never answered)
or "slow MS" (answered after MS milliseconds).
"""

import argparse
import base64
import json
import os
import re
import select
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlsplit

from kolpsim.httpbody import read_body

SUCCESS_UPLOAD = {"msg": "操作成功", "code": 200,
                  "data": [{"absPath": "https://logs.example/stored/log.tar"}]}
SUCCESS_SAVE = {"msg": "操作成功", "code": 200}

# How long a stalled or trickling answer keeps the connection before giving up.
HOLD_SECONDS = 600

FIRMWARE_NAME = re.compile(r"^(.+)_V(\d{2}(?:\.\d{2}){3})\.bin$")


def firmware_list(root, model):
    """The server's answer for a model: every firmware file of that model in
    the root folder, in name order."""
    entries = []
    names = sorted(os.listdir(root)) if os.path.isdir(root) else []
    for name in names:
        match = FIRMWARE_NAME.match(name)
        if not match or match.group(1) != model:
            continue
        version = match.group(2)
        stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(os.path.getmtime(os.path.join(root, name))))
        entries.append({
            "firmwareUrl": name,
            "version": version,
            "versionName": "V" + version,
            "model": model,
            "updateInfo": "版本 " + version,
            "englishUpdateInfo": "Version " + version,
            "createTime": stamp,
            "force": "0",
        })
    return {"code": 200, "msg": "操作成功", "data": {"count": len(entries), "list": entries}}


def error_page(code):
    """An error answer's body as servers send one: a page of some KiB."""
    line = "<p>Error %d: the server could not give the file.</p>\n" % code
    return ("<html><body>\n" + line * 80 + "</body></html>\n").encode("ascii")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # keep the test output quiet
        pass

    # --- recording -------------------------------------------------------
    def read_body(self):
        return read_body(self)

    def take_mark(self):
        self.mark = ""
        m = re.match(r"^/mark/([^/?#]+)(.*)$", self.path)
        if m:
            self.mark = unquote(m.group(1))
            self.path = m.group(2) if m.group(2).startswith("/") else "/" + m.group(2)

    def record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "mark": self.mark,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
        }
        with self.server.record_lock:
            with open(self.server.record_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    # --- answers ---------------------------------------------------------
    def answer(self, code, body, content_type="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def announce(self, length):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(length))
        self.end_headers()

    def hold_unread_until_client_leaves(self):
        """Keeps the connection open without reading from it until the client
        closes it or HOLD_SECONDS pass."""
        poller = select.poll()
        poller.register(self.connection, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
        deadline = time.monotonic() + HOLD_SECONDS
        while time.monotonic() < deadline:
            if poller.poll(200):
                return

    def hold_until_client_leaves(self, trickle_total=0):
        """Keeps the connection open, optionally trickling data, until the
        client closes it or HOLD_SECONDS pass."""
        deadline = time.monotonic() + HOLD_SECONDS
        sent = 0
        self.connection.settimeout(0.01)
        while time.monotonic() < deadline:
            try:
                if self.connection.recv(1, socket.MSG_PEEK) == b"":
                    return
            except socket.timeout:
                pass
            except OSError:
                return
            if trickle_total and sent < trickle_total:
                piece = min(4096, trickle_total - sent)
                try:
                    self.wfile.write(b"t" * piece)
                    self.wfile.flush()
                except OSError:
                    return
                sent += piece

    def serve_file(self, name):
        name = os.path.basename(name)
        path = os.path.join(self.server.root, name)
        if not name or not os.path.isfile(path):
            self.answer(404, b"not found", "text/plain")
            return
        with open(path, "rb") as f:
            data = f.read()
        self.answer(200, data)

    def do_GET(self):
        self.take_mark()
        self.record(b"")
        url = urlsplit(self.path)
        query = parse_qs(url.query)
        if url.path.startswith("/files/"):
            self.serve_file(unquote(url.path[len("/files/"):]))
        elif url.path == "/file/download":
            if self.server.download_delay > 0:
                time.sleep(self.server.download_delay / 1000.0)
            status = self.reply_text("download.status").strip()
            if status:
                self.answer(int(status), error_page(int(status)), "text/html")
            else:
                self.serve_file(query.get("fileName", [""])[0])
        elif url.path == "/truncate":
            self.announce(int(query["length"][0]))
            self.wfile.write(b"x" * int(query["send"][0]))
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif url.path == "/stall":
            self.announce(int(query["length"][0]))
            self.wfile.write(b"s" * int(query["send"][0]))
            self.wfile.flush()
            self.hold_until_client_leaves()
            self.close_connection = True
        elif url.path == "/trickle":
            length = int(query["length"][0])
            self.announce(length)
            self.hold_until_client_leaves(trickle_total=length)
            self.close_connection = True
        elif url.path == "/chunked":
            length = int(query["length"][0])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            sent = 0
            while sent < length:
                piece = min(10000, length - sent)
                self.wfile.write(b"%x\r\n" % piece + bytes(i & 0xFF for i in range(sent, sent + piece)) + b"\r\n")
                sent += piece
            self.wfile.write(b"0\r\n\r\n")
        elif url.path.startswith("/status/"):
            self.answer(int(url.path[len("/status/"):]), b"status body", "text/plain")
        elif url.path == "/firmwareVersionInfo/query/one":
            self.serve_firmware_list(query.get("model", [""])[0])
        else:
            self.answer(404, b"not found", "text/plain")

    def serve_firmware_list(self, model):
        mode = self.reply_text("firmware-list.mode").split()
        if mode and mode[0] == "silent":
            self.hold_until_client_leaves()
            self.close_connection = True
            return
        if mode and mode[0] == "slow":
            time.sleep(int(mode[1]) / 1000.0)
        body = self.canned("firmware-list.json", firmware_list(self.server.root, model))
        self.answer(200, body, "application/json")

    def reply_text(self, name):
        path = os.path.join(self.server.reply_dir, name) if self.server.reply_dir else ""
        if path and os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                return f.read()
        return ""

    def canned(self, name, default):
        path = os.path.join(self.server.reply_dir, name) if self.server.reply_dir else ""
        if path and os.path.isfile(path):
            with open(path, "rb") as f:
                return f.read()
        return json.dumps(default, ensure_ascii=False).encode("utf-8")

    def do_HEAD(self):
        self.take_mark()
        self.record(b"")
        url = urlsplit(self.path)
        if url.path.endswith("/web/oss/uploadFileLogProduct"):
            code = int(self.canned("head.status", 200))
        elif url.path.startswith("/status/"):
            code = int(url.path[len("/status/"):])
        else:
            code = 404
        self.send_response(code)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        self.take_mark()
        url = urlsplit(self.path)
        if url.path.startswith("/noread"):
            # The headers are in; the body stays in the socket, so the
            # client's sending stalls once the buffers are full.
            self.record(b"")
            self.hold_unread_until_client_leaves()
            self.close_connection = True
            return
        if url.path.startswith("/slowread"):
            # Recorded without its body, which may be large.
            length = int(self.headers.get("Content-Length") or 0)
            received = 0
            while received < length:
                chunk = self.rfile.read(min(262144, length - received))
                if not chunk:
                    break
                received += len(chunk)
                time.sleep(0.02)
            self.record(b"")
            self.answer(200, b"upload ok", "text/plain")
            return
        body = self.read_body()
        self.record(body)
        if url.path.startswith("/delay/"):
            time.sleep(int(url.path.split("/")[2]) / 1000.0)
            self.answer(200, b"upload ok", "text/plain")
        elif url.path.startswith("/hang"):
            self.hold_until_client_leaves()
            self.close_connection = True
        elif url.path.endswith("/web/oss/uploadFileLogProduct"):
            mode = self.reply_text("upload.mode").split()
            if mode and mode[0] == "slow":
                time.sleep(int(mode[1]) / 1000.0)
            self.answer(200, self.canned("upload.json", SUCCESS_UPLOAD), "application/json")
        elif url.path.endswith("/log/saveLogData"):
            self.answer(200, self.canned("save.json", SUCCESS_SAVE), "application/json")
        elif url.path.startswith("/status/"):
            self.answer(int(url.path[len("/status/"):]), b"status body", "text/plain")
        else:
            self.answer(200, b"upload ok", "text/plain")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--root", default=".")
    parser.add_argument("--reply-dir", default="")
    # A fixed port, for a peer that must sit where the program looks for it
    # (the firmware server's port, inside a private network namespace).
    parser.add_argument("--port", type=int, default=0)
    # The firmware server answers a download only after this many ms.
    parser.add_argument("--download-delay-ms", type=int, default=0)
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.record_path = args.record
    server.record_lock = threading.Lock()
    server.root = args.root
    server.reply_dir = args.reply_dir
    server.download_delay = args.download_delay_ms
    print(server.server_address[1], flush=True)

    # The test holds our stdin; when it goes away, so do we.
    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)
    threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
