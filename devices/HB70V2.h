#pragma once

#include "MemoryController.h"

// The HB70V2 payload (index 12): firmware and log move by HTTP served by the
// device after a 0xF7 handshake; a firmware must be smaller than the free
// memory the device reported. The log fetch and the online download look at
// no link; a stop keeps the pending request and ends the page 300 ms later;
// an accepted identity also forgets the last transfer's paths.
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
