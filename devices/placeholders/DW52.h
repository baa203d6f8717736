#pragma once

// Stand-in for the DW52 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class DW52 : public PlaceholderTransferModeController
{
    Q_OBJECT

public:
    explicit DW52(QObject* parent = nullptr)
        : PlaceholderTransferModeController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesFirmwarePattern(QStringLiteral("DW52_V"), fileName);
    }

    // Back to transport mode 1 at each connect; safe from any thread.
    void ResetTransportMode() {}
};
