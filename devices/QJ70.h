#pragma once

#include "SerialKolpController.h"

// The QJ70 payload (index 17) on a USB serial port at 921600 baud: KOLP on
// the port, firmware copied unencrypted and sent by YModem on the raw port
// after 0xF1. Every switch of the port's bytes is logged; the port stays
// open after a hand-over. The registry keeps it out of detection.
class QJ70 : public SerialKolpController
{
    Q_OBJECT
public:
    explicit QJ70(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

    // Serial detection's probe and check for this model.
    static QByteArray BuildHandshake() { return SerialKolpController::BuildHandshake(); }
    static int CheckHandshake(const T_kolpCmd& message, bool* ok);
};
