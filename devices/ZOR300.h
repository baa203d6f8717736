#pragma once

#include "HB70V2.h"

// The ZOR300 payload (index 19), at 192.168.16.160: an HB70V2 that is tried
// only while its registry entry is enabled (extended test mode) and the PC
// holds an address on its network; it reports its general information as
// four strings (0xFD), hears "PING\n" from us every second, shows the
// transmitting hint when an online download starts and none when a log
// download does.
class ZOR300 : public HB70V2
{
    Q_OBJECT
public:
    explicit ZOR300(QObject* parent = nullptr);

    static const ControllerProfile& Profile();
};
