#pragma once

#include "ControllerCalls.h"
#include "SerialDetect.h"

#include <QMetaObject>
#include <QtPlugin>

#include <functional>

class QObject;

// What the main window needs of a controller whose device serial detection
// finds on a USB serial port (the KOLP serial models and OV300's MAVLink),
// whatever its class: the detection item, the answer-window flag and the end
// of a connect attempt, beside the hand-over of the port it found
// (SerialConnectCalls). Reached with qobject_cast<SerialDevice*>.
class SerialDevice : public SerialConnectCalls
{
public:
    virtual ~SerialDevice() = default;

    // Serial detection's item of the model: its probe, decoder and check.
    // The port's signature (baud rate, USB ids, settle time) is the model
    // table's; the caller fills it in.
    virtual SerialDetectItem DetectItem() const = 0;

    // Clears the answer-window flag; the main window does it when it takes
    // the device as the current one. Safe from any thread.
    virtual void ClearTrying() = 0;

    // Connects the end of a connect attempt's answer window (the
    // controller's SerialConnectCallback signal: whether the device
    // identified itself in it) to `slot`, run in the thread of `context`.
    virtual QMetaObject::Connection ConnectSerialResult(QObject* context, std::function<void(bool)> slot) = 0;
};

Q_DECLARE_INTERFACE(SerialDevice, "OvuAssistant.SerialDevice")
