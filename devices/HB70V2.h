#pragma once

#include "MemoryController.h"

// The HB70V2 payload (index 12): firmware and log move by HTTP served by the
// device after a 0xF7 handshake, the RX40 way, without music (see
// ControllerProfile::ForHb70V2Family).
class HB70V2 : public MemoryController
{
    Q_OBJECT
public:
    explicit HB70V2(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

protected:
    // Models built the HB70V2 way, with their own profile.
    HB70V2(const ControllerProfile& profile, QObject* parent);
};
