#pragma once

// Stand-in for the DW51 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class DW51 : public PlaceholderTransferModeController
{
    Q_OBJECT

public:
    explicit DW51(QObject* parent = nullptr)
        : PlaceholderTransferModeController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesFirmwarePattern(QStringLiteral("DW51_V"), fileName);
    }

    // Back to transport mode 1 at each connect; safe from any thread.
    void ResetTransportMode() {}
};
