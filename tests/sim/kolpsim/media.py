"""The songs an audio payload holds, in the order in which it lists them.

The list starts with the names of the option `songs=a.mp3,b.wav` (names only;
no files need exist for them) and grows by every uploaded song, stored in the
device's folder; a song uploaded under a name the list already holds replaces
that file and keeps its place. Changing `songs` at run time starts the list
afresh. Deleting index i takes the i-th name (counted from 0) off the list and
removes its file when there is one.

The media list the PC fetches is a text file: one name per line, UTF-8, each
line ended by "\\n" (by "\\r\\n" with the option `list_crlf=1`), named by the
option `list_name` (default "medialist.txt").
"""

import os
import threading

from .ymodem import safe_name


class Media:
    def __init__(self, device):
        self.device = device
        self._names = []
        self._seed = None
        self._lock = threading.Lock()

    def _sync(self):
        seed = self.device.options.get("songs", "")
        if seed != self._seed:
            self._seed = seed
            self._names = [name for name in seed.split(",") if name]

    def names(self):
        with self._lock:
            self._sync()
            return list(self._names)

    def add(self, name):
        with self._lock:
            self._sync()
            if name not in self._names:
                self._names.append(name)

    def delete(self, index):
        """The name deleted at index; None when index addresses no song."""
        with self._lock:
            self._sync()
            if not 0 <= index < len(self._names):
                return None
            name = self._names.pop(index)
        base = safe_name(name)
        path = os.path.join(self.device.folder, base) if base else None
        if path and os.path.isfile(path):
            os.remove(path)
        return name

    def list_name(self):
        return self.device.options.get("list_name") or "medialist.txt"

    def list_file(self):
        """(name, bytes) of the media list as the PC receives it."""
        eol = "\r\n" if self.device.options.get("list_crlf", "0") not in ("", "0") else "\n"
        return self.list_name(), "".join(name + eol for name in self.names()).encode("utf-8")
