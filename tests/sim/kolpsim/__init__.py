"""kolpsim: a payload-device simulator for OvuAssistant's tests.

Written from the wire formats alone, in Python's standard library, and shares
no code with the program: it is an independent peer.

Modules:
  kolp     KOLP frame codec ('$', 16-bit big-endian total length, command,
           payload, 0x00, '#').
  ymodem   YModem-1K (CRC-16) sender and receiver over any byte carrier: raw
           on a stream, or inside KOLP frames.
  device   The simulator skeleton: serves KOLP over TCP (address:port) and/or
           a pty, dispatches commands to per-model handlers, and plays failure
           modes (silent, refuse, drop the link, go away and come back).
  models   Per-model command handlers; "generic" moves files by YModem inside
           frames 0xF1/0xF2 (upload) and 0xF3/0xF4 (download) and answers
           per operation; "kolpnet" holds the profile table every model
           module reads (see tests/sim/README.md for the models).
  media    The songs an audio payload holds and its media-list file.
  httpbody What the HTTP peers share.

Run `python3 -m kolpsim --help` (with tests/sim on PYTHONPATH) for the CLI.
"""
