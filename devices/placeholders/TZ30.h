#pragma once

// Stand-in for the TZ30 controller until the real one is built; see
// PlaceholderController.h.

#include "PlaceholderController.h"

class TZ30 : public PlaceholderAudioController
{
    Q_OBJECT

public:
    explicit TZ30(QObject* parent = nullptr)
        : PlaceholderAudioController(parent)
    {
    }

    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        return MatchesModelFirmwarePattern(3, fileName);
    }

    // Back to transport mode 1 at each connect; safe from any thread.
    void ResetTransportMode() {}

public slots:
    void GetTransportMode() {}
};
