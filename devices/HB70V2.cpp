#include "HB70V2.h"

ControllerProfile HB70V2::FamilyProfile(int index)
{
    ControllerProfile p = ControllerProfile::ForDeviceHttpModel(index);
    p.timeouts.firmwareHttp = 3000;
    p.timeouts.logHttp = 10000;
    p.encryptFailedDebug = "固件加密失败！";
    return p;
}

const ControllerProfile& HB70V2::Profile()
{
    static const ControllerProfile profile = FamilyProfile(12);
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
