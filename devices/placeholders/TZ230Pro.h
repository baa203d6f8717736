#pragma once

// Stand-in for the TZ230Pro controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class TZ230Pro : public PlaceholderAudioController
{
    Q_OBJECT

public:
    explicit TZ230Pro(QObject* parent = nullptr)
        : PlaceholderAudioController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(15, fileName);
    }
};
