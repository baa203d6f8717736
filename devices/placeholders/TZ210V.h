#pragma once

// Stand-in for the TZ210V controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class TZ210V : public PlaceholderAudioController
{
    Q_OBJECT

public:
    explicit TZ210V(QObject* parent = nullptr)
        : PlaceholderAudioController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(13, fileName);
    }

signals:
    void IsDji(bool);
};
