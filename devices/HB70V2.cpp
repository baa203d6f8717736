/*
 * Builds the HB70V2 controller on MemoryController with one shared index-12 profile, which
 * subclasses can replace.
 */
#include "HB70V2.h"

const ControllerProfile& HB70V2::Profile()
{
    static const ControllerProfile profile = ControllerProfile::ForHb70V2Family(12);
    return profile;
}

HB70V2::HB70V2(QObject* parent)
    : HB70V2(Profile(), parent)
{
}

HB70V2::HB70V2(const ControllerProfile& profile, QObject* parent)
    : MemoryController(profile, parent)
{
}
