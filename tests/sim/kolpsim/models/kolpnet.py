"""A KOLP payload driven by a profile: what every simulated model shares.

Each model is one row of PROFILES (serial number, model word, its own address,
and the features it has) plus, for a few, some lines of their own in the
model's module. A model module calls install(device, "<profile>").

Every profile answers 0xF0 with its serial number and 0xFF with its general
information (the OvuGeneralProtoBuf message, built here by hand). Features:

  frames  YModem inside KOLP frames (`generic`): 0xF1 [01] firmware upload,
          0xF3 [00] log download; with media also 0xF1 [00] music upload and
          0xF3 [02] media-list download (any other 0xF3 byte: the log)
  http    HTTP hosted by the device after the 0xF7 handshake [type, sub]:
          (2,0) firmware, (3,2) log, and with media (2,1) music, (3,3) media
          list; answered [type, sub, status, URL]; other pairs get status 1
  mode    answers 0xF8 with its transport mode (option transport)
  memory  answers 0x95 with its free memory as decimal text (option memory)
  media   holds songs (kolpsim.media): music uploads add to them, the media
          list names them, and the profile's delete command removes one:
          0x32 [00, index] answered [status, 00, index], or 0x23 [index + 1]
          answered [status, index + 1] (the device counting from 1)
  list30  (with frames) the media list starts with 0x30 [00], answered
          0x30 [status], and then travels in 0xF4 frames like the log

A transport-mode answer only reports the mode: a device with both frames and
http serves requests of either kind whatever it reports, so a test sees from
the events which one the PC chose.

Options (--opt key=value, or "opt key=value" at run time):
  sn=TEXT              serial number answered to 0xF0 (hex:.. for raw bytes)
  version=V            software version in the general information; a
                       completed firmware upload sets it to the new version
  model, hardware, manufacturer, card_number, link_number,
  activation_timestamp, delivery_timestamp, description, alias,
  device_id, device_class
                       other fields of the general information
  general=hex:..       raw 0xFF payload instead of the built message (empty: built)
  transport=N          byte answered to 0xF8 (empty: an empty payload)
  transport_delay_ms=N answer each 0xF8 N ms late (the link goes on meanwhile)
  memory=TEXT          answer to 0x95 (default 1073741824; hex:.. for raw
                       bytes, e.g. a NUL and garbage after the number); not
                       reduced by uploads
  delay_ms=N           answer transfer starts (0xF1, 0xF3, 0x30, 0xF7) N ms late
  hold=1               hold the answers to those starts back until the control
                       line "release" (events "HELD cmd" once an answer waits,
                       "RELEASED cmd" once it went out)
  restart=0|1          after a completed firmware upload, restart (1)
  restart_ms=N         how long a restart lasts (default 500): a TCP device
                       goes away (connections drop and are refused) and
                       comes back; a pty device sleeps, dropping every frame
  next_version=V       version reported after the restart (default: the
                       version in the uploaded file's name, "X_V<ver>.bin")
  log_prepare=N        answer a 0xF7 log request with "preparing" (status 2)
                       first and with the URL N ms later
  url=TEXT             URL answered to every 0xF7 instead of our own endpoint
                       (hex:.. for raw bytes; "hex:" for none)
  songs=A,B,...        the songs the device holds before any upload
  list_name=NAME       name of the media-list file (default medialist.txt)
  list_crlf=1          end the media list's lines with CR LF
  delete_status=N      answer every delete with status N (1 failed, 3 busy)
                       and delete nothing; 0 (default) deletes
  delete_hold=1        do each delete (or refuse it) at once, but hold its
                       answer back until the control line "release" (events
                       "HELD cmd", "RELEASED cmd"); the link goes on meanwhile
  refuse=OPS, silent=OPS, serve=PATH, vanish_after=N and the YModem
  options: see `generic`

HTTP endpoint (started on the TCP listener's address at the first 0xF7):
  POST /upgrade/NAME   a firmware, stored as NAME in the folder, then a restart
  POST /music/NAME     a song, stored as NAME and added to the media list
                       (both check the "ovumd5" header: "HTTPPOST NAME md5ok|md5bad")
  GET  /log/NAME       the file of option serve
  GET  /media/NAME     the media list

Events, beside the skeleton's:
  STORED firmware|music frames|http|pull|raw name   before UPLOADED
  SERVED log|list frames|http|push name             before DOWNLOADED
  REFUSED op [index] / IGNORED op [index]   a request refused / left unanswered
  DELETED index name                        a song deleted
  HTTP host port, HTTPPOST name md5ok|md5bad
  RESTARTING version, RESTARTED version
"""

import hashlib
import os
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import quote, unquote, urlsplit

from . import generic
from ..device import downloaded, event, uploaded
from ..httpbody import read_body
from ..media import Media
from ..ymodem import safe_name

IDENTITY, TRANSPORT, HTTP_REQUEST, GENERAL, MEMORY = 0xF0, 0xF8, 0xF7, 0xFF, 0x95
LIST_START, DELETE, DELETE_FROM_ONE = 0x30, 0x32, 0x23

# 0xF7 pairs of the device-hosted HTTP transfers, and where each is served:
# the PC posts to the URL and "/NAME", and gets the URL itself.
HTTP_PAIRS = {(2, 0): "firmware", (2, 1): "music", (3, 2): "log", (3, 3): "list"}
HTTP_PATHS = {"firmware": "/upgrade", "music": "/music", "log": "/log/", "list": "/media/"}
MEDIA_OPS = ("music", "list")
DEFAULT_MEMORY = "1073741824"


def _profile(sn, model, endpoint, features, **extra):
    row = {"sn": sn, "model": model, "endpoint": endpoint, "features": set(features.split()),
           "version": "01.00.00.00", "hardware": "H1.0"}
    row.update(extra)
    return row


_NETWORK = "frames http mode"
_AUDIO = "http memory media"
PROFILES = {
    "nk80": _profile("8QWA20240001", "NK80", "169.254.37.10:8320", _NETWORK),
    "dw51": _profile("3QKB20240001", "DW51", "169.254.37.9:8319", _NETWORK),
    "dw52": _profile("4QKB20240001", "DW52", "169.254.37.11:8321", _NETWORK),
    "yq6": _profile("K50M20240001", "YQ6", "169.254.37.8:8315", _NETWORK),
    "rx40": _profile("4QYE20240001", "RX40", "169.254.37.7:24999", _AUDIO, delete=DELETE),
    "rx40k30": _profile("4Q5E20240001", "RX40-K30", "169.254.37.116:25008", _AUDIO, delete=DELETE),
    "rx40k4": _profile("4Q6E20240001", "RX40-K4", "169.254.37.115:25006", _AUDIO, delete=DELETE),
    "rx55": _profile("5QWE20240001", "RX55", "169.254.37.5:8305", "frames memory media", delete=DELETE_FROM_ONE),
    "tz210": _profile("4KWG20240001", "TZ210", "192.168.88.1:25001", _AUDIO, delete=DELETE,
                      version="01.00.02.11"),
    "tz210v": _profile("4QWH20240001", "TZ210V", "169.254.37.113:25004", _AUDIO, delete=DELETE,
                       version="01.00.01.01"),
    "tz230pro": _profile("5KSJ20240001", "TZ230Pro", "169.254.37.114:25005", _AUDIO, delete=DELETE),
    "tz30": _profile("4QYH20240001", "TZ30", "169.254.37.6:8308", "frames http mode memory media list30",
                     delete=DELETE),
    "hb70": _profile("3QWC20240001", "HB70", "169.254.37.3:8310", "frames mode"),
    "hb70v2": _profile("5QWC20240001", "HB70V2", "169.254.37.112:25003", "http memory"),
    "hb90mini": _profile("8QWD20240001", "HB90Mini", "169.254.37.4:8311", "frames"),
    "zor300": _profile("ZOR300TEST0001", "ZOR300", "192.168.16.160:25007", "http memory"),
    "qj70": _profile("6QWC20240001", "QJ70", None, "", baud=921600),
    "ze70": _profile("Q3QF20240001", "ZE70", None, "", baud=115200),
}

_STRINGS = ["model", "sn", "software_version", "hardware_version", "manufacturer", "card_number",
            "link_number", "activation_timestamp", "delivery_timestamp", "description", "alias"]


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
    out = b""
    for number, name in enumerate(_STRINGS, 1):
        out += _string_field(number, fields.get(name, ""))
    out += _int_field(12, fields.get("device_id", 0))
    out += _int_field(13, fields.get("device_class", 0))
    return out


def bytes_option(text):
    if text.startswith("hex:"):
        return bytes.fromhex(text[4:])
    return text.encode("utf-8")


class Model:
    def __init__(self, device, profile):
        self.device = device
        self.profile = PROFILES[profile]
        self.features = self.profile["features"]
        self.media = Media(device) if "media" in self.features else None
        self.http = None
        self.lock = threading.Lock()

    def opt(self, key, default=None):
        return self.device.options.get(key, default)

    def ms_opt(self, key):
        """A time option in milliseconds; 0 when it is not set."""
        return int(self.opt(key, "0") or 0)

    def version(self):
        return self.opt("version") or self.profile["version"]

    def sn(self):
        return self.opt("sn", self.profile["sn"])

    def delayed(self, link, cmd, fn, wait=False):
        """Runs the answer fn to cmd after delay_ms or, with hold=1, once the
        test releases it; in a thread of its own when it waits, so that the
        link's reader goes on."""
        delay = self.ms_opt("delay_ms")
        hold = self.opt("hold", "0") not in ("", "0", "no", "false")
        if delay <= 0 and not hold and not wait:
            fn()
            return

        if hold:
            self.held(link, cmd, fn)
            return

        def later():
            if delay > 0:
                time.sleep(delay / 1000.0)
            fn()
        link.spawn(later)

    def held(self, link, cmd, fn):
        """Runs the answer fn to cmd once the test releases it (events "HELD
        cmd", then "RELEASED cmd"), in a thread of its own, so that the
        link's reader goes on."""
        def later():
            gate = self.device.gate()
            event("HELD", "%02x" % cmd)
            gate.wait()
            fn()
            event("RELEASED", "%02x" % cmd)
        link.spawn(later)

    # --- identity, general information, mode, memory ----------------------
    def identity(self, link, payload):
        link.send_frame(IDENTITY, bytes_option(self.sn()))

    def general_fields(self):
        fields = {"model": self.profile["model"], "hardware_version": self.profile["hardware"],
                  "manufacturer": "OVU", "device_id": 7, "device_class": 2}
        for name in _STRINGS[4:]:
            if name in self.device.options:
                fields[name] = self.opt(name)
        for name in ("device_id", "device_class"):
            if self.opt(name):
                fields[name] = int(self.opt(name))
        fields["model"] = self.opt("model", fields["model"])
        fields["hardware_version"] = self.opt("hardware", fields["hardware_version"])
        fields["sn"] = self.sn()
        fields["software_version"] = self.version()
        return fields

    def general(self, link, payload):
        raw = self.opt("general")
        link.send_frame(GENERAL, bytes_option(raw) if raw else general_message(self.general_fields()))

    def transport(self, link, payload):
        text = self.opt("transport", "1")
        answer = bytes([int(text) & 0xFF]) if text != "" else b""
        delay = self.ms_opt("transport_delay_ms")
        if delay <= 0:
            link.send_frame(TRANSPORT, answer)
            return

        def later():
            time.sleep(delay / 1000.0)
            link.send_frame(TRANSPORT, answer)
        link.spawn(later)

    def memory(self, link, payload):
        link.send_frame(MEMORY, bytes_option(self.opt("memory", DEFAULT_MEMORY)))

    # --- transfers in frames ----------------------------------------------
    def stored(self, op):
        """What the device does with an uploaded file of op."""
        return self.after_upload if op == "firmware" else (lambda name, data: self.media.add(name))

    def upload(self, link, payload):
        op = "music" if self.media is not None and payload[:1] == b"\x00" else "firmware"
        generic.upload(link, op, self.stored(op))

    def download(self, link, payload):
        if self.media is not None and payload[:1] == b"\x02":
            generic.download(link, "list", self.media.list_file())
        else:
            generic.download(link, "log", generic.served_log(self.device))

    def list_start(self, link, payload):
        generic.download(link, "list", self.media.list_file(), answer_cmd=LIST_START)

    def delete(self, link, payload):
        from_one = self.profile["delete"] == DELETE_FROM_ONE
        if from_one:
            wire = payload[0] if payload else 0
            index = wire - 1
        else:
            index = wire = payload[1] if len(payload) > 1 else 0

        def answer(status):
            cmd = self.profile["delete"]
            send = lambda: link.send_frame(cmd, bytes([status, wire]) if from_one else bytes([status, 0, wire]))
            if generic.flag(self.device, "delete_hold"):
                self.held(link, cmd, send)
            else:
                send()

        if not generic.served(self.device, "delete", lambda: answer(1), index):
            return
        status = int(self.opt("delete_status", "0") or 0)
        name = self.media.delete(index) if status == 0 else None
        if name is not None:
            event("DELETED", index, name)
        else:
            status = status or 1  # no song at that index
            event("REFUSED", "delete", index)
        answer(status)

    # --- device-hosted HTTP ----------------------------------------------
    def handshake(self, link, payload, pairs, serve):
        """A 0xF7 request [type, sub], the pair naming an operation in pairs,
        answered [type, sub, status, data]: status 1 for a pair it does not
        know or a refused operation, nothing for an ignored one; otherwise
        serve(op, answer) answers."""
        kind, sub = (payload + b"\0\0")[:2]
        op = pairs.get((kind, sub))

        def answer(status, data=b""):
            link.send_frame(HTTP_REQUEST, bytes([kind, sub, status]) + data)

        def run():
            if op is None:
                answer(1)
            elif generic.served(self.device, op, lambda: answer(1)):
                serve(op, answer)
        # A "preparing" answer waits for the next one off the link's reader.
        self.delayed(link, HTTP_REQUEST, run, wait=self.ms_opt("log_prepare") > 0)

    def http_request(self, link, payload):
        pairs = {pair: op for pair, op in HTTP_PAIRS.items() if self.media is not None or op not in MEDIA_OPS}
        self.handshake(link, payload, pairs, self.serve_http)

    def serve_http(self, op, answer):
        custom = self.opt("url")
        if custom:
            answer(0, bytes_option(custom))
            return
        url = self.endpoint() + HTTP_PATHS[op]
        if op == "log":
            prepare = self.ms_opt("log_prepare")
            if prepare > 0:
                answer(2)
                time.sleep(prepare / 1000.0)
            url += quote(os.path.basename(self.opt("serve", "")) or "log.tar")
        elif op == "list":
            url += quote(self.media.list_name())
        answer(0, url.encode("utf-8"))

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

    # --- upgrade and restart --------------------------------------------
    def after_upload(self, name, data):
        next_version = self.opt("next_version")
        if not next_version:
            stem = name.rsplit(".", 1)[0]
            next_version = stem.split("_V", 1)[1] if "_V" in stem else self.version()
        self.device.options["version"] = next_version
        if self.opt("restart", "1") in ("0", "no", "false"):
            return
        threading.Thread(target=self.restart, args=(next_version,), daemon=True).start()

    def restart(self, version):
        away = int(self.opt("restart_ms", "500") or 0)
        time.sleep(0.3)  # let the last answer reach the PC first
        event("RESTARTING", version)
        if self.device._addr is not None:
            self.device.down()
            time.sleep(away / 1000.0)
            self.device.up()
        else:
            self.device.sleeping = True
            time.sleep(away / 1000.0)
            self.device.sleeping = False
        event("RESTARTED", version)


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
            path = urlsplit(self.path).path
            op = next((op for op in ("firmware", "music") if path.startswith(HTTP_PATHS[op] + "/")), None)
            limit = generic.vanish_after(model.device, op)
            if limit is not None:
                self.rfile.read(limit * 1024)
                generic.vanish(model.device, op, limit)
            cut = generic.cut_after(model.device)
            if cut is not None and cut[0] == "cancel":
                # The connection goes with the rest of the body unread: the
                # PC's upload fails while the KOLP link stays up.
                self.rfile.read(cut[1] * 1024)
                event("CUT", op, "cancel", cut[1])
                self.close_connection = True
                return
            body = read_body(self)
            if op is None or (op == "music" and model.media is None):
                self.answer(404, b"not found")
                return
            name = safe_name(unquote(path.split("/", 2)[2]))
            if not name:
                self.answer(400, b"bad name")
                return
            with open(os.path.join(model.device.folder, name), "wb") as f:
                f.write(body)
            md5 = self.headers.get("ovumd5", "")
            event("HTTPPOST", name, "md5ok" if md5 == hashlib.md5(body).hexdigest() else "md5bad")
            self.answer(200, b"ok")
            uploaded(name, body, op, "http")
            model.stored(op)(name, body)

        def do_GET(self):
            path = urlsplit(self.path).path
            op = "list" if path.startswith("/media/") else "log" if path.startswith("/log/") else None
            sent = None
            if op == "list" and model.media is not None:
                sent = model.media.list_file()
            elif op == "log":
                sent = generic.served_log(model.device)
            if sent is None:
                self.answer(404, b"not found")
                return
            name, data = sent
            self.answer(200, data, "application/octet-stream")
            downloaded(name, data, op, "http")

    return Handler


def install(device, profile="nk80"):
    model = Model(device, profile)
    device.endpoint = model.profile["endpoint"]
    device.baud = model.profile.get("baud")
    handlers = {IDENTITY: model.identity, GENERAL: model.general}
    features = model.features
    if "mode" in features:
        handlers[TRANSPORT] = model.transport
    if "memory" in features:
        handlers[MEMORY] = model.memory
    if "http" in features:
        handlers[HTTP_REQUEST] = model.http_request
    if "frames" in features:
        handlers[generic.UPLOAD_START] = model.upload
        handlers[generic.LOG_REQUEST] = model.download
        if "list30" in features:
            handlers[LIST_START] = model.list_start
    if model.media is not None:
        handlers[model.profile["delete"]] = model.delete
    for cmd in (generic.UPLOAD_START, generic.LOG_REQUEST, LIST_START):
        if cmd in handlers:
            handlers[cmd] = (lambda c, fn: lambda link, payload: model.delayed(link, c, lambda: fn(link, payload)))(
                cmd, handlers[cmd])
    device.handlers.update(handlers)
    return model
