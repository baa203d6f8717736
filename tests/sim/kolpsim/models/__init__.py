"""Per-model command handlers.

A model is a module here with `install(device)`, which puts its handlers into
`device.handlers` (command byte -> callable(link, payload)) and may read
`device.options` (key=value pairs from --opt) and `device.failure`.
`generic` gives the YModem file moves that the network models share; a model
module usually calls `generic.install(device)` and then adds its own commands.
"""

import importlib


def install(device, name):
    module = importlib.import_module("%s.%s" % (__name__, name))
    module.install(device)
    return module
