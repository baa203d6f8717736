#pragma once

// Stand-in for the HB70 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class HB70 : public PlaceholderTransferModeController
{
    Q_OBJECT

public:
    explicit HB70(QObject* parent = nullptr)
        : PlaceholderTransferModeController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(5, fileName);
    }

    // Back to transport mode 1 at each connect; safe from any thread.
    void ResetTransportMode() {}
};
