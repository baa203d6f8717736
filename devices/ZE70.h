#pragma once

#include "SerialKolpController.h"

// The ZE70 payload (index 14) behind a CP210x USB serial bridge at 115200
// baud: QJ70's twin, except that only a request for an unknown port mode is
// logged, and that the port is closed 1500 ms after a completed hand-over,
// so that the restarted device is detected anew. The registry keeps it out
// of detection.
class ZE70 : public SerialKolpController
{
    Q_OBJECT
public:
    explicit ZE70(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

    // Serial detection's probe and check for this model.
    static QByteArray BuildHandshake() { return SerialKolpController::BuildHandshake(); }
    static int CheckHandshake(const T_kolpCmd& message, bool* ok);
};
