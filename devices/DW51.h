#pragma once

#include "NetworkController.h"

// The DW51 payload (index 8): an NK80 with its own address, serial-number
// code, firmware prefix, archive name and log time-outs, and the firmware
// preparation's debug lines worded as on the DW family.
class DW51 : public NetworkController, public TransportModeCalls
{
    Q_OBJECT
public:
    explicit DW51(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

public slots:
    void GetTransportMode() override { RequestTransportMode(); }
};
