"""HB70: a payload at 169.254.37.3:8310, "3QWC...", whose transport mode (0xF8,
option transport, default 1) says how files move.

Mode 1, YModem inside KOLP frames: 0xF1 [01] firmware, 0xF3 [00] log (see
kolpnet and generic).

Mode 3, HTTP hosted by the PC, negotiated with 0xF7:
  firmware  0xF7 [00, 00] + "HOST:PORT/PATH" (no scheme): the device answers
            [00, 00, status] and, when it accepts, pulls the file with a GET of
            /PATH from HOST:PORT, exactly as given (a full local path gives a
            request target that begins "//"); characters outside a URL are
            percent-encoded. The file is stored under the base name of the
            path: "STORED firmware pull name", "UPLOADED ...", then the restart
            of a completed upgrade. Any answer but 200 stores nothing:
            "FAILED firmware http_CODE".
  log       0xF7 [01, 02] + "HOST:PORT": the device answers [01, 02, status]
            and, when it accepts, pushes its archive (option serve) with a POST
            to http://HOST:PORT/NAME whose body is the archive, with a
            Content-Length and the type application/octet-stream; NAME is the
            archive's base name, or the option push_name (empty: POST to "/").
            "PUSHED code", then "SERVED log push name" and "DOWNLOADED ..." when the
            PC's server answered 2xx, "FAILED log http_CODE" otherwise. With
            nothing to push it answers status 1.
  pull_path=/OTHER  ask for that path instead of the one given (a PC's server
                    must answer 404 to anything but the file it offers)
  pull_first=1      pull the firmware first and answer [00, 00, 00] only
                    once the pull has ended (the answer comes after the
                    file): "ANSWERED firmware" once the answer went out

The device serves both kinds whatever mode it reports (see tz30); an address
it cannot read is answered with status 1.
"""

import http.client
import os
from urllib.parse import quote, unquote

from . import generic, kolpnet
from ..device import downloaded, event, uploaded
from ..ymodem import safe_name

PULL, PUSH = (0, 0), (1, 2)
_URL_SAFE = "/:@!$&'()*+,;=-._~%?"


def _address(text):
    """(host, port, path) of "HOST:PORT[/PATH]"; the path keeps its leading '/'."""
    hostport, slash, path = text.partition("/")
    host, _, port = hostport.rpartition(":")
    if not host or not port.isdigit():
        raise ValueError(text)
    return host, int(port), slash + path


def _pull(model, host, port, path):
    target = model.opt("pull_path") or path
    conn = http.client.HTTPConnection(host, port, timeout=30)
    try:
        conn.request("GET", quote(target, safe=_URL_SAFE))
        reply = conn.getresponse()
        limit = generic.vanish_after(model.device, "firmware")
        if limit is not None:
            reply.read(limit * 1024)
            generic.vanish(model.device, "firmware", limit)
        cut = generic.cut_after(model.device)
        if cut is not None and cut[0] == "cancel":
            # The pull stops half way; the KOLP link stays up.
            reply.read(cut[1] * 1024)
            event("CUT", "firmware", "cancel", cut[1])
            return
        body = reply.read()
    except OSError as e:
        event("FAILED", "firmware", type(e).__name__)
        return
    finally:
        conn.close()
    if reply.status != 200:
        event("FAILED", "firmware", "http_%d" % reply.status)
        return
    name = safe_name(unquote(target.split("?", 1)[0])) or "firmware.bin"
    with open(os.path.join(model.device.folder, name), "wb") as f:
        f.write(body)
    uploaded(name, body, "firmware", "pull")
    model.after_upload(name, body)


def _push(model, host, port, served):
    name, data = served
    if "push_name" in model.device.options:
        name = model.opt("push_name")
    conn = http.client.HTTPConnection(host, port, timeout=30)
    try:
        conn.request("POST", "/" + quote(name), body=data,
                     headers={"Content-Type": "application/octet-stream", "Content-Length": str(len(data))})
        reply = conn.getresponse()
        reply.read()
    except OSError as e:
        event("FAILED", "log", type(e).__name__)
        return
    finally:
        conn.close()
    event("PUSHED", reply.status)
    if 200 <= reply.status < 300:
        downloaded(name or served[0], data, "log", "push")
    else:
        event("FAILED", "log", "http_%d" % reply.status)


def _program_hosted(model, link, payload):
    def serve(op, answer):
        try:
            host, port, path = _address(payload[2:].split(b"\0", 1)[0].decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            answer(1)
            return
        served = generic.served_log(model.device) if op == "log" else None
        if op == "log" and served is None:
            answer(1)
            return
        if op == "firmware" and generic.flag(model.device, "pull_first"):
            def pull_then_answer():
                _pull(model, host, port, path)
                answer(0)
                event("ANSWERED", "firmware")
            link.spawn(pull_then_answer)
            return
        answer(0)
        if op == "firmware":
            link.spawn(_pull, model, host, port, path)
        else:
            link.spawn(_push, model, host, port, served)

    model.handshake(link, payload, {PULL: "firmware", PUSH: "log"}, serve)


def install(device):
    model = kolpnet.install(device, "hb70")
    device.handlers[kolpnet.HTTP_REQUEST] = lambda link, payload: _program_hosted(model, link, payload)
    return model
