#pragma once

// Stand-in for the RX55 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class RX55 : public PlaceholderAudioController
{
    Q_OBJECT

public:
    explicit RX55(QObject* parent = nullptr)
        : PlaceholderAudioController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(2, fileName);
    }
};
