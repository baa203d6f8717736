#pragma once

// Stand-in for the TZ210 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class TZ210 : public PlaceholderAudioController
{
    Q_OBJECT

public:
    explicit TZ210(QObject* parent = nullptr)
        : PlaceholderAudioController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(11, fileName);
    }
};
