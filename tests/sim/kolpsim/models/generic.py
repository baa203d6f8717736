"""File moves by YModem inside KOLP frames, as the network payloads do them.

Upload (PC -> device): the PC sends 0xF1 [0x01]; we answer with a 0xF1 frame
that carries our receiver's first 'C'; then the PC's blocks arrive in 0xF2
frames and our answers go back in 0xF2 frames. The received file is stored
in device.folder and announced as "UPLOADED name size sha256".

Download (device -> PC): the PC sends 0xF3 [0x00]; we answer 0xF3 [0x00]
(accepted) or [0x01] (refused: nothing to serve, or failure "refuse"); the
PC's 'C' and answers come in 0xF4 frames and our blocks go out in 0xF4 frames.
Announced as "DOWNLOADED name size sha256".

Options (--opt key=value):
  eot=nak-first|ack-first   how our receiver answers the first EOT
  split_ack_c=1             our receiver sends ACK and 'C' in two frames
  serve=PATH                the file a download sends
  serve_name=NAME           the name announced in block 0 (default: base name)
  block0_extra=1            block 0 carries " mtime mode" after the size
  corrupt=N[,M...]          send these data blocks once with a bad CRC

A model may set device.after_upload(name, data): called once an upload is
complete (a device that installs the file and restarts).
"""

import os

from .. import ymodem
from ..device import event, sha256

UPLOAD_START, UPLOAD_DATA, LOG_REQUEST, LOG_DATA = 0xF1, 0xF2, 0xF3, 0xF4


def _flag(device, key):
    return device.options.get(key, "0") not in ("", "0", "false", "no")


def _upload(link, payload):
    device = link.device
    if device.failure == "refuse":
        link.send_frame(UPLOAD_START, bytes([ymodem.CAN, ymodem.CAN]))
        return
    source = device.new_source()
    link.route([UPLOAD_DATA], source)
    first = [True]

    def write(data):
        # Our receiver's first bytes answer the start command.
        link.send_frame(UPLOAD_START if first[0] else UPLOAD_DATA, data)
        first[0] = False

    receiver = ymodem.Receiver(device.folder, eot=device.options.get("eot", "nak-first"),
                               split_ack_c=_flag(device, "split_ack_c"))

    def session():
        try:
            path, data = receiver.receive(source, write)
            event("UPLOADED", os.path.basename(path), len(data), sha256(data))
            if getattr(device, "after_upload", None):
                device.after_upload(os.path.basename(path), data)
        except ymodem.YModemError as e:
            event("FAILED", "upload", str(e).replace(" ", "_"))
        finally:
            link.unroute([UPLOAD_DATA])

    link.spawn(session)


def _download(link, payload):
    device = link.device
    path = device.options.get("serve")
    if device.failure == "refuse" or not path or not os.path.isfile(path):
        link.send_frame(LOG_REQUEST, b"\x01")
        return
    with open(path, "rb") as f:
        data = f.read()
    name = device.options.get("serve_name") or os.path.basename(path)
    corrupt = [int(n) for n in device.options.get("corrupt", "").split(",") if n]
    source = device.new_source()
    link.route([LOG_DATA], source)
    link.send_frame(LOG_REQUEST, b"\x00")

    def session():
        try:
            ymodem.send_file(source, lambda b: link.send_frame(LOG_DATA, b), name, data,
                             block0_extra=_flag(device, "block0_extra"), corrupt=corrupt)
            event("DOWNLOADED", name, len(data), sha256(data))
        except ymodem.YModemError as e:
            event("FAILED", "download", str(e).replace(" ", "_"))
        finally:
            link.unroute([LOG_DATA])

    link.spawn(session)


def install(device):
    device.handlers[UPLOAD_START] = _upload
    device.handlers[LOG_REQUEST] = _download
