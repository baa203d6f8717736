#pragma once

#include <QString>

class QObject;

// Whether the device's controller takes the file name as its firmware,
// asked by name so that every model's own rule answers. False in *callMade
// when the controller cannot be asked.
bool ControllerAcceptsName(QObject* controller, const QString& fileName, bool* callMade);
