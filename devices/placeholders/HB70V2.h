#pragma once

// Stand-in for the HB70V2 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class HB70V2 : public PlaceholderMemoryController
{
    Q_OBJECT

public:
    explicit HB70V2(QObject* parent = nullptr)
        : PlaceholderMemoryController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(12, fileName);
    }
};
