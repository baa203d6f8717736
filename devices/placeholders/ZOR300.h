#pragma once

// Stand-in for the ZOR300 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class ZOR300 : public PlaceholderMemoryController
{
    Q_OBJECT

public:
    explicit ZOR300(QObject* parent = nullptr)
        : PlaceholderMemoryController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(19, fileName);
    }
};
