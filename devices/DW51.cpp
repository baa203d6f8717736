#include "DW51.h"

namespace {

ControllerProfile MakeProfile()
{
    ControllerProfile p;
    p.deviceIndex = 8;
    p.address = "169.254.37.9";
    p.port = 8319;
    p.guardPrefix = "169.254";
    p.snPrefix = "3QKB";
    p.firmwarePrefix = "DW51_V";
    p.logArchiveName = "dw51log.tar";
    p.transport = TransportKind::Negotiated;
    p.timeouts.firmwareYModem = 3000;
    p.timeouts.firmwareHttp = 3000;
    p.timeouts.logYModem = 3000;
    p.timeouts.logHttp = 10000;
    p.encryptFailedDebug = "固件加密失败！";
    p.moveFailedDebug = "Move to ";
    p.initFailedDebug = "发送固件初始化错误！";
    return p;
}

} // namespace

const ControllerProfile& DW51::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

DW51::DW51(QObject* parent)
    : NetworkController(Profile(), parent)
{
}
