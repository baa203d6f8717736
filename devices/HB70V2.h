#pragma once

#include "MemoryController.h"

// The HB70V2 payload (index 12): firmware and log move by HTTP served by the
// device after a 0xF7 handshake, the RX40 way (see
// ControllerProfile::ForDeviceHttpModel), without music; the device waits
// 3000 ms for a firmware answer, 10000 ms for a log answer.
class HB70V2 : public MemoryController
{
    Q_OBJECT
public:
    explicit HB70V2(QObject* parent = nullptr);

    static const ControllerProfile& Profile();

protected:
    // Models built the HB70V2 way, with their own profile.
    HB70V2(const ControllerProfile& profile, QObject* parent);
    static ControllerProfile FamilyProfile(int index);
};
