#include "ZOR300.h"

#include "DeviceRegistry.h"

namespace {

// Runs in the links' reconnect tick thread; the registry is safe from there.
bool EnabledInRegistry()
{
    return deviceRegistry.value(ZOR300::Profile().deviceIndex).enabled;
}

ControllerProfile MakeProfile(ControllerProfile p)
{
    p.connectCondition = &EnabledInRegistry;
    p.general = GeneralForm::FourStrings;
    p.keepAliveMs = 1000;
    p.keepAliveBytes = "PING\n";
    p.onlineDownloadStartHint = true;
    p.httpLogStartHint = false;
    return p;
}

} // namespace

const ControllerProfile& ZOR300::Profile()
{
    static const ControllerProfile profile = MakeProfile(ControllerProfile::ForHb70V2Family(19));
    return profile;
}

ZOR300::ZOR300(QObject* parent)
    : HB70V2(Profile(), parent)
{
}
