#pragma once

#include "NetworkController.h"

// The NK80 payload (index 9): the reference transfer-mode controller. Its
// whole behaviour is the shared core's; what is its own is its profile.
class NK80 : public NetworkController, public TransportModeCalls
{
    Q_OBJECT
public:
    explicit NK80(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

public slots:
    void GetTransportMode() override { RequestTransportMode(); }
};
