"""TZ210: the RX40 on its own Wi-Fi network: it listens on 192.168.88.1:25001
(with --tcp home; inside the test's private network namespace only) and
answers "4KWG..." to 0xF0. It reports 01.00.02.11, the lowest version the
program accepts, until an upgrade. The firmware it receives is stored as
posted (the program's encryption of the pre-decrypted file); the device
decrypts nothing itself. See rx40 and kolpnet."""

from . import kolpnet


def install(device):
    return kolpnet.install(device, "tz210")
