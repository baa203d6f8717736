#include "HB70.h"

namespace {

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForModel(5);
    p.transport = TransportKind::Negotiated;
    p.modeThreeCarrier = Carrier::ProgramHttp;
    p.timeouts.firmwareYModem = 3000;
    p.timeouts.firmwareHttp = 3000;
    p.timeouts.logYModem = 3000;
    p.timeouts.logHttp = 10000;
    p.separateHttpThread = false;
    p.stopClearsPending = false;
    p.logUploadStartHint = true;
    p.encryptFailedDebug = "固件加密失败！";
    p.moveFailedDebug = "Move to ";
    p.initFailedDebug = "发送固件初始化错误！";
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
