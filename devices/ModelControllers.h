#pragma once

class DeviceController;

// The controller of the model at a device index, new and without parent (the
// caller moves it into a thread of its own); null for any other number. This
// is the one place, besides the model files, that names every model class:
// the model table in program/ holds the facts, this decides the class.
DeviceController* CreateModelController(int index);
