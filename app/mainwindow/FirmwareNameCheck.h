#pragma once

#include <QString>

class DeviceController;

// Whether the device's controller takes the file name as its firmware, by
// the model's own rule. False in *callMade when there is no controller to
// ask.
bool ControllerAcceptsName(DeviceController* controller, const QString& fileName, bool* callMade);
