#pragma once

#include "NetworkController.h"

// The NK80 payload (index 9): the reference transfer-mode controller. Its
// whole behaviour is the shared core's; what is its own is its profile.
class NK80 : public NetworkController
{
    Q_OBJECT
public:
    explicit NK80(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

    // File names "NK80_Vdd.dd.dd.dd.bin", without a folder.
    Q_INVOKABLE static bool CheckFirmwarePattern(QString filename);
    // The link's connect guard: a local address in 169.254.
    Q_INVOKABLE static bool CheckBeforeConnect();

    // Back to transport mode 1 at each connect; safe from any thread.
    void ResetTransportMode() { SetTransportModeToOne(); }

public slots:
    void GetTransportMode() { RequestTransportMode(); }
};
