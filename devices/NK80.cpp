#include "NK80.h"

namespace {

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForModel(9);
    p.transport = TransportKind::Negotiated;
    p.timeouts.firmwareYModem = 3000;
    p.timeouts.firmwareHttp = 3000;
    p.timeouts.logYModem = 10000;
    p.timeouts.logHttp = 5000;
    return p;
}

} // namespace

const ControllerProfile& NK80::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

NK80::NK80(QObject* parent)
    : NetworkController(Profile(), parent)
{
}
