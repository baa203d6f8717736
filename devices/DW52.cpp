#include "DW52.h"

namespace {

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForModel(10);
    p.transport = TransportKind::Negotiated;
    p.timeouts.firmwareYModem = 3000;
    p.timeouts.firmwareHttp = 3000;
    p.timeouts.logYModem = 3000;
    p.timeouts.logHttp = 10000;
    p.encryptFailedDebug = "固件加密失败！";
    p.moveFailedDebug = "Move to ";
    p.initFailedDebug = "发送固件初始化错误！";
    p.ymodemInitFailSnack = true;
    return p;
}

} // namespace

const ControllerProfile& DW52::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

DW52::DW52(QObject* parent)
    : NetworkController(Profile(), parent)
{
}
