"""File moves by YModem inside KOLP frames, as the network payloads do them,
and the per-operation answers (serve, refuse, stay silent) that every model
shares.

Upload (PC -> device): the PC sends 0xF1 [0x01]; we answer with a 0xF1 frame
that carries our receiver's first 'C'; then the PC's blocks arrive in 0xF2
frames and our answers go back in 0xF2 frames. The received file is stored
in device.folder and announced as "STORED op frames name" and "UPLOADED name
size sha256".

Download (device -> PC): the PC sends 0xF3 [0x00]; we answer 0xF3 [0x00]
(accepted) or [0x01] (refused: nothing to serve, or a refusal); the PC's 'C'
and answers come in 0xF4 frames and our blocks go out in 0xF4 frames.
Announced as "SERVED op frames name" and "DOWNLOADED name size sha256". A
model may start a
download with another command (TZ30's media list: 0x30).

Operations are firmware, music, log, list and delete. Each request asks
served(): the options `refuse=OP[,OP...]` and `silent=OP[,OP...]` (or the
failure mode "refuse", which refuses them all) make one run refuse or ignore
some operations and serve the rest; the device says "REFUSED op" or
"IGNORED op" when it does. A refused upload is answered with CAN CAN in the
0xF1 frame, a refused download with status 1.

Options (--opt key=value):
  eot=nak-first|ack-first   how our receiver answers the first EOT
  split_ack_c=1             our receiver sends ACK and 'C' in two frames
  serve=PATH                the file a log download sends
  serve_name=NAME           the log's name announced in block 0 (default: its
                            base name, the name HTTP transfers always use)
  block0_extra=1            block 0 carries " mtime mode" after the size
  corrupt=N[,M...]          send these data blocks once with a bad CRC
  no_file=1                 a download answers the PC's 'C' with a lone EOT
                            where block 0 belongs, as a device with nothing
                            to send: "FAILED op no_file"
  refuse=OPS, silent=OPS    refuse or ignore these operations
  vanish_after=N            the device goes away in the middle of a firmware
                            upload, once N KiB of the file have arrived (in
                            frames: N data blocks; kolpnet and hb70 do the same
                            for their HTTP uploads): "VANISHED firmware N",
                            then it is down (as the control line "down") and
                            the upload waits for ever
  cancel_after=N            in the middle of an upload in frames, once N data
                            blocks have arrived, the device answers CAN CAN
                            and takes nothing more: "CUT op cancel N"; over
                            HTTP (kolpnet's POST, hb70's pull) it closes the
                            transfer's connection once N KiB arrived; the
                            KOLP link stays up either way
  mute_after=N              the same, but the device falls silent and stays
                            connected: "CUT op mute N"
"""

import threading

import os

from .. import ymodem
from ..device import downloaded, event, uploaded

UPLOAD_START, UPLOAD_DATA, LOG_REQUEST, LOG_DATA = 0xF1, 0xF2, 0xF3, 0xF4
CANCEL = bytes([ymodem.CAN, ymodem.CAN])


def vanish_after(device, op):
    """The KiB after which an upload of op makes the device go away; None
    when it does not."""
    text = device.options.get("vanish_after", "")
    return int(text) if op == "firmware" and text.isdigit() else None


def cut_after(device):
    """("cancel" or "mute", N) when an upload in frames stops after N data
    blocks; None when it runs to its end."""
    for how in ("cancel", "mute"):
        text = device.options.get(how + "_after", "")
        if text.isdigit():
            return how, int(text)
    return None


def vanish(device, op, kib):
    """The device goes away in the middle of an upload of op, which never
    goes on: the calling thread waits for ever."""
    event("VANISHED", op, kib)
    device.down()
    threading.Event().wait()


def flag(device, key):
    return device.options.get(key, "0") not in ("", "0", "false", "no")


def _listed(device, key):
    return {word.strip() for word in device.options.get(key, "").split(",") if word.strip()}


def served(device, op, refuse, *detail):
    """Whether a request of op is to be served; when it is refused, refuse()
    answers it first. detail goes into the REFUSED or IGNORED event."""
    if op in _listed(device, "silent"):
        event("IGNORED", op, *detail)
        return False
    if device.failure == "refuse" or op in _listed(device, "refuse"):
        event("REFUSED", op, *detail)
        refuse()
        return False
    return True


def served_log(device):
    """(base name, data) of the log archive that the option serve names; None
    when there is none."""
    path = device.options.get("serve")
    if not path or not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    return os.path.basename(path), data


def receiver(device, eot="nak-first", **extra):
    """Our YModem receiver as the options make it; eot is the default."""
    return ymodem.Receiver(device.folder, eot=device.options.get("eot", eot),
                           split_ack_c=flag(device, "split_ack_c"), **extra)


def upload(link, op, done=None, transport="frames"):
    """Answers an upload start (0xF1) and receives the file in 0xF2 frames;
    done(name, data) runs once it is stored."""
    device = link.device
    if not served(device, op, lambda: link.send_frame(UPLOAD_START, CANCEL)):
        return
    source = device.new_source()
    link.route([UPLOAD_DATA], source)
    first = [True]
    limit = vanish_after(device, op)
    cut = cut_after(device)
    answers = [0]

    def write(data):
        # Our receiver's first bytes answer the start command.
        link.send_frame(UPLOAD_START if first[0] else UPLOAD_DATA, data)
        first[0] = False
        # The start, block 0's answer, then one answer per data block.
        answers[0] += 1
        if limit is not None and answers[0] >= limit + 2:
            vanish(device, op, limit)
        if cut is not None and answers[0] >= cut[1] + 2:
            event("CUT", op, *cut)
            if cut[0] == "cancel":
                link.send_frame(UPLOAD_DATA, CANCEL)
            # This upload never goes on; a new start is a new session.
            threading.Event().wait()

    def session():
        try:
            path, data = receiver(device).receive(source, write)
            name = os.path.basename(path)
            uploaded(name, data, op, transport)
            if done is not None:
                done(name, data)
        except ymodem.YModemError as e:
            event("FAILED", op, str(e).replace(" ", "_"))
        finally:
            link.unroute([UPLOAD_DATA])

    link.spawn(session)


def download(link, op, sent, answer_cmd=LOG_REQUEST):
    """Answers a download start with status 0 and sends sent, (name, data),
    in 0xF4 frames; status 1 when it is refused or there is nothing."""
    device = link.device

    def refuse():
        link.send_frame(answer_cmd, b"\x01")

    if not served(device, op, refuse):
        return
    if sent is None:
        refuse()
        return
    name, data = sent
    if op == "log":
        name = device.options.get("serve_name") or name
    corrupt = [int(n) for n in device.options.get("corrupt", "").split(",") if n]
    source = device.new_source()
    link.route([LOG_DATA], source)
    link.send_frame(answer_cmd, b"\x00")

    def session():
        try:
            ymodem.send_file(source, lambda b: link.send_frame(LOG_DATA, b), name, data,
                             block0_extra=flag(device, "block0_extra"), corrupt=corrupt,
                             no_file=flag(device, "no_file"))
            downloaded(name, data, op, "frames")
        except ymodem.YModemError as e:
            event("FAILED", op, str(e).replace(" ", "_"))
        finally:
            link.unroute([LOG_DATA])

    link.spawn(session)


def install(device):
    """Any 0xF1 is a firmware upload and any 0xF3 a log download."""
    device.handlers[UPLOAD_START] = lambda link, payload: upload(link, "firmware")
    device.handlers[LOG_REQUEST] = lambda link, payload: download(link, "log", served_log(link.device))
