#pragma once

// Stand-in for the NK80 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class NK80 : public PlaceholderTransferModeController
{
    Q_OBJECT

public:
    explicit NK80(QObject* parent = nullptr)
        : PlaceholderTransferModeController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesFirmwarePattern(QStringLiteral("NK80_V"), fileName);
    }

    // Back to transport mode 1 at each connect; safe from any thread.
    void ResetTransportMode() {}
};
