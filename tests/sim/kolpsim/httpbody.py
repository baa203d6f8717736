"""What the simulator's HTTP peers share."""


def read_body(handler):
    """The body of a BaseHTTPRequestHandler's request, as its Content-Length
    announces it (less when the peer closes early)."""
    length = int(handler.headers.get("Content-Length") or 0)
    body = b""
    while len(body) < length:
        chunk = handler.rfile.read(length - len(body))
        if not chunk:
            break
        body += chunk
    return body
