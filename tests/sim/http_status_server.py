#!/usr/bin/env python3
"""A loopback HTTP server that answers HEAD requests with a chosen status.

    HEAD /status/<code>   -> <code>, empty body
    HEAD /redirect        -> 301 to /status/404 (a client that follows it fails)
    anything else         -> 404; other methods get the library's 501

Binds 127.0.0.1 on an ephemeral port and prints the port on its first line.
Ends when its standard input closes.
"""
import http.server
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        code = 404
        location = None
        if self.path.startswith("/status/"):
            try:
                code = int(self.path[len("/status/"):])
            except ValueError:
                code = 400
        elif self.path == "/redirect":
            code = 301
            location = "/status/404"
        self.send_response(code)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, fmt, *args):
        sys.stderr.write("http_status_server: " + (fmt % args) + "\n")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
