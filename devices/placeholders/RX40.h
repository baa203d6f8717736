#pragma once

// Stand-in for the RX40 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class RX40 : public PlaceholderAudioController
{
    Q_OBJECT

public:
    explicit RX40(QObject* parent = nullptr)
        : PlaceholderAudioController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(4, fileName);
    }
};
