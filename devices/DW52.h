#pragma once

#include "NetworkController.h"

// The DW52 payload (index 10): an NK80 with its own address, serial-number
// code, firmware prefix, archive name and log time-outs, and the firmware
// preparation's debug lines worded as on the DW family; a YModem sender
// that cannot start is also shown in the snackbar.
class DW52 : public NetworkController, public TransportModeCalls
{
    Q_OBJECT
public:
    explicit DW52(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

public slots:
    void GetTransportMode() override { RequestTransportMode(); }
};
