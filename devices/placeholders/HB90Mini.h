#pragma once

// Stand-in for the HB90Mini controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class HB90Mini : public PlaceholderLogController
{
    Q_OBJECT

public:
    explicit HB90Mini(QObject* parent = nullptr)
        : PlaceholderLogController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(6, fileName);
    }
};
