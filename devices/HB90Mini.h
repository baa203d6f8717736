#pragma once

#include "NetworkController.h"

// The HB90Mini payload (index 6): firmware and log move by YModem inside
// KOLP frames only; it asks no transport mode and expects no 0xF7 answer. A
// sender that cannot start and the device's refusal of a log are shown in the
// snackbar as well; a log the device accepts shows "receiving"; a stop keeps
// the request pending.
class HB90Mini : public NetworkController
{
    Q_OBJECT
public:
    explicit HB90Mini(QObject* parent = nullptr);

    static const ControllerProfile& Profile();
};
