#include "RX40.h"

ControllerProfile RX40::FamilyProfile(int index)
{
    ControllerProfile p = ControllerProfile::ForDeviceHttpModel(index);
    p.timeouts.firmwareHttp = 20000;
    p.timeouts.logHttp = 10000;
    p.timeouts.SetMusic(3000);
    p.timeouts.SetMediaList(3000);
    p.onlineDownloadWaitHint = true;
    return p;
}

const ControllerProfile& RX40::Profile()
{
    static const ControllerProfile profile = FamilyProfile(4);
    return profile;
}

RX40::RX40(QObject* parent)
    : RX40(Profile(), parent)
{
}

RX40::RX40(const ControllerProfile& profile, QObject* parent)
    : AudioController(profile, parent)
{
}

namespace {

ControllerProfile WithStartHint(ControllerProfile p)
{
    p.onlineDownloadStartHint = true;
    return p;
}

} // namespace

const ControllerProfile& RX40K30::Profile()
{
    static const ControllerProfile profile = WithStartHint(FamilyProfile(20));
    return profile;
}

RX40K30::RX40K30(QObject* parent)
    : RX40(Profile(), parent)
{
}

const ControllerProfile& RX40K4::Profile()
{
    static const ControllerProfile profile = WithStartHint(FamilyProfile(18));
    return profile;
}

RX40K4::RX40K4(QObject* parent)
    : RX40(Profile(), parent)
{
}
