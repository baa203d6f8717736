"""A network KOLP payload, driven by a profile: any model that identifies
itself by 0xF0, reports its general information by 0xFF (a protobuf message
built here by hand), reports a transport mode by 0xF8, and moves files by
YModem inside frames (0xF1..0xF4, from `generic`) or by HTTP hosted on the
device after a 0xF7 handshake.

Profiles name a model's identity (serial number, model word, version). A model
module calls install(device, "<profile>"). Options (--opt key=value, or
"opt key=value" at run time) override the profile:

  sn=TEXT              serial number answered to 0xF0 (hex:.. for raw bytes)
  version=V            software version in the general information
  transport=N          byte answered to 0xF8 (empty: an empty payload)
  general=hex:..       raw 0xFF payload instead of the built message (empty: built)
  delay_ms=N           answer 0xF1, 0xF3 and 0xF7 only after N ms
  hold=1               hold the answers to 0xF1, 0xF3 and 0xF7 back until the
                       control line "release" (events "HELD cmd" once an
                       answer waits, "RELEASED cmd" once it went out)
  restart=0|1          after a completed upload, go away and come back (1)
  restart_ms=N         how long the device stays away (default 500)
  next_version=V       version reported after the restart (default: the
                       version in the uploaded file's name, "X_V<ver>.bin")
  log_prepare=N        answer a 0xF7 log request with "preparing" (status 2)
                       first and with the URL N ms later
  url=TEXT             URL answered to 0xF7 instead of our own endpoint
                       (hex:.. for raw bytes; "hex:" for none)

HTTP endpoint (started on the TCP listener's address at the first 0xF7):
  POST /upgrade/NAME   stores the body as NAME in the folder; checks the
                       "ovumd5" header; events "HTTPPOST NAME md5ok|md5bad"
                       and "UPLOADED NAME size sha256"
  GET  /log/NAME       serves the file of option serve=PATH

Failure "refuse": 0xF7 answers carry status 1 (and the generic YModem moves
refuse as `generic` says).
"""

import hashlib
import os
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit

from . import generic
from ..device import event, sha256

IDENTITY, TRANSPORT, HTTP_REQUEST, GENERAL = 0xF0, 0xF8, 0xF7, 0xFF

PROFILES = {
    "nk80": {"sn": "8QWA20240001", "model": "NK80", "version": "01.00.00.00", "hardware": "H1.0"},
    "dw51": {"sn": "3QKB20240001", "model": "DW51", "version": "01.00.00.00", "hardware": "H1.0"},
    "dw52": {"sn": "4QKB20240001", "model": "DW52", "version": "01.00.00.00", "hardware": "H1.0"},
    "yq6": {"sn": "K50M20240001", "model": "YQ6", "version": "01.00.00.00", "hardware": "H1.0"},
}


def _varint(value):
    value &= (1 << 64) - 1
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def _string_field(number, text):
    data = text.encode("utf-8")
    return _varint((number << 3) | 2) + _varint(len(data)) + data if data else b""


def _int_field(number, value):
    return _varint(number << 3) + _varint(value) if value else b""


def general_message(fields):
    """OvuGeneralProtoBuf: strings 1..11, int32 12 and 13 (proto3, zero
    values left out)."""
    names = ["model", "sn", "software_version", "hardware_version", "manufacturer", "card_number",
             "link_number", "activation_timestamp", "delivery_timestamp", "description", "alias"]
    out = b""
    for number, name in enumerate(names, 1):
        out += _string_field(number, fields.get(name, ""))
    out += _int_field(12, fields.get("device_id", 0))
    out += _int_field(13, fields.get("device_class", 0))
    return out


def _bytes_option(text):
    if text.startswith("hex:"):
        return bytes.fromhex(text[4:])
    return text.encode("utf-8")


class Model:
    def __init__(self, device, profile):
        self.device = device
        self.profile = dict(PROFILES[profile])
        self.version = self.profile["version"]
        self.http = None
        self.lock = threading.Lock()

    def opt(self, key, default=None):
        return self.device.options.get(key, default)

    def ms_opt(self, key):
        """A time option in milliseconds; 0 when it is not set."""
        return int(self.opt(key, "0") or 0)

    def delayed(self, link, cmd, fn, in_thread=False):
        """Runs the answer fn at once, or in a thread of its own (always when
        in_thread) after delay_ms or, with hold=1, once the test releases it."""
        delay = self.ms_opt("delay_ms")
        hold = self.opt("hold", "0") not in ("", "0", "no", "false")
        if delay <= 0 and not hold and not in_thread:
            fn()
            return

        def later():
            if hold:
                gate = self.device.gate()
                event("HELD", "%02x" % cmd)
                gate.wait()
            elif delay > 0:
                time.sleep(delay / 1000.0)
            fn()
            if hold:
                event("RELEASED", "%02x" % cmd)
        link.spawn(later)

    # --- commands ------------------------------------------------------
    def identity(self, link, payload):
        link.send_frame(IDENTITY, _bytes_option(self.opt("sn", self.profile["sn"])))

    def general(self, link, payload):
        raw = self.opt("general")
        if raw:
            link.send_frame(GENERAL, _bytes_option(raw))
            return
        with self.lock:
            version = self.version
        link.send_frame(GENERAL, general_message({
            "model": self.profile["model"],
            "sn": self.opt("sn", self.profile["sn"]),
            "software_version": version,
            "hardware_version": self.profile["hardware"],
            "manufacturer": "OVU",
            "device_id": 7,
            "device_class": 2,
        }))

    def transport(self, link, payload):
        text = self.opt("transport", "1")
        link.send_frame(TRANSPORT, bytes([int(text) & 0xFF]) if text != "" else b"")

    def http_request(self, link, payload):
        kind, sub = (payload + b"\0\0")[:2]

        def answer(status, url=""):
            data = url if isinstance(url, bytes) else url.encode("utf-8")
            link.send_frame(HTTP_REQUEST, bytes([kind, sub, status]) + data)

        def run():
            if self.device.failure == "refuse":
                answer(1)
                return
            custom = self.opt("url")
            if custom:
                answer(0, _bytes_option(custom))
                return
            base = self.endpoint()
            if (kind, sub) == (2, 0):
                answer(0, base + "/upgrade")
            elif (kind, sub) == (3, 2):
                prepare = self.ms_opt("log_prepare")
                if prepare > 0:
                    answer(2)
                    time.sleep(prepare / 1000.0)
                name = os.path.basename(self.opt("serve", "") or "log.tar")
                answer(0, base + "/log/" + name)
            else:
                answer(1)
        # Waiting answers must not hold up the link's reader.
        self.delayed(link, HTTP_REQUEST, run, in_thread=self.ms_opt("log_prepare") > 0)

    # --- upgrade and restart --------------------------------------------
    def after_upload(self, name, data):
        next_version = self.opt("next_version")
        if not next_version:
            stem = name.rsplit(".", 1)[0]
            next_version = stem.split("_V", 1)[1] if "_V" in stem else self.version
        with self.lock:
            self.version = next_version
        if self.opt("restart", "1") in ("0", "no", "false"):
            return
        away = int(self.opt("restart_ms", "500") or 0)

        def restart():
            time.sleep(0.3)  # let the last answer reach the PC first
            event("RESTARTING", next_version)
            self.device.down()
            time.sleep(away / 1000.0)
            self.device.up()
            event("RESTARTED", next_version)
        threading.Thread(target=restart, daemon=True).start()

    # --- HTTP endpoint ----------------------------------------------------
    def endpoint(self):
        with self.lock:
            if self.http is None:
                host = self.device._addr[0] if self.device._addr else "127.0.0.1"
                if host in ("0.0.0.0", ""):
                    host = "127.0.0.1"
                self.http = ThreadingHTTPServer((host, 0), _handler(self))
                self.http.daemon_threads = True
                threading.Thread(target=self.http.serve_forever, daemon=True).start()
                event("HTTP", host, self.http.server_address[1])
            return "http://%s:%d" % self.http.server_address[:2]


def _handler(model):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def answer(self, code, body, kind="text/plain"):
            self.send_response(code)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = b""
            while len(body) < length:
                chunk = self.rfile.read(length - len(body))
                if not chunk:
                    break
                body += chunk
            path = urlsplit(self.path).path
            if not path.startswith("/upgrade/"):
                self.answer(404, b"not found")
                return
            name = os.path.basename(unquote(path[len("/upgrade/"):]))
            if not name or name in (".", ".."):
                self.answer(400, b"bad name")
                return
            with open(os.path.join(model.device.folder, name), "wb") as f:
                f.write(body)
            md5 = self.headers.get("ovumd5", "")
            event("HTTPPOST", name, "md5ok" if md5 == hashlib.md5(body).hexdigest() else "md5bad")
            self.answer(200, b"ok")
            event("UPLOADED", name, len(body), sha256(body))
            model.after_upload(name, body)

        def do_GET(self):
            path = urlsplit(self.path).path
            serve = model.opt("serve", "")
            if not path.startswith("/log/") or not serve or not os.path.isfile(serve):
                self.answer(404, b"not found")
                return
            with open(serve, "rb") as f:
                data = f.read()
            self.answer(200, data, "application/octet-stream")
            event("DOWNLOADED", os.path.basename(serve), len(data), sha256(data))

    return Handler


def install(device, profile="nk80"):
    generic.install(device)
    model = Model(device, profile)
    device.after_upload = model.after_upload
    device.handlers[IDENTITY] = model.identity
    device.handlers[GENERAL] = model.general
    device.handlers[TRANSPORT] = model.transport
    device.handlers[HTTP_REQUEST] = model.http_request
    upload, download = device.handlers[generic.UPLOAD_START], device.handlers[generic.LOG_REQUEST]
    device.handlers[generic.UPLOAD_START] = lambda link, payload: model.delayed(
        link, generic.UPLOAD_START, lambda: upload(link, payload))
    device.handlers[generic.LOG_REQUEST] = lambda link, payload: model.delayed(
        link, generic.LOG_REQUEST, lambda: download(link, payload))
    return model
