#pragma once

// Stand-in for the YQ6 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class YQ6 : public PlaceholderTransferModeController
{
    Q_OBJECT

public:
    explicit YQ6(QObject* parent = nullptr)
        : PlaceholderTransferModeController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesFirmwarePattern(QStringLiteral("YQ6_V"), fileName);
    }
};
