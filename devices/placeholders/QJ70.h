#pragma once

// Stand-in for the QJ70 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class QJ70 : public PlaceholderSerialController
{
    Q_OBJECT

public:
    explicit QJ70(QObject* parent = nullptr)
        : PlaceholderSerialController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(17, fileName);
    }
};
