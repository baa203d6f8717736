#include "HB70.h"

namespace {

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForFixedTransportModel(5);
    // YModem inside KOLP frames; a transport-mode reply of 3 selects the
    // program's own server.
    p.modeThreeCarrier = Carrier::ProgramHttp;
    p.timeouts.logYModem = 3000;
    p.timeouts.logHttp = 10000;
    p.UseYModemHandOverTexts();
    return p;
}

} // namespace

const ControllerProfile& HB70::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

HB70::HB70(QObject* parent)
    : NetworkController(Profile(), parent)
{
}
