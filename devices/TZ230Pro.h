#pragma once

#include "RX40.h"

// The TZ230Pro speaker payload (index 15): an RX40 that converts each audio
// file to a mono 16 kHz MP3 before sending it under the file's own name with
// ".mp3", gives its log archive 5 s to be offered, and notes every expiry of
// its reply timer in the debug output.
class TZ230Pro : public RX40
{
    Q_OBJECT
public:
    explicit TZ230Pro(QObject* parent = nullptr);

    static const ControllerProfile& Profile();
};
