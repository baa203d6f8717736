#pragma once

// Stand-in for the ZE70 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class ZE70 : public PlaceholderSerialController
{
    Q_OBJECT

public:
    explicit ZE70(QObject* parent = nullptr)
        : PlaceholderSerialController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(14, fileName);
    }
};
