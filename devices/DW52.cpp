#include "DW52.h"

namespace {

ControllerProfile MakeProfile()
{
    ControllerProfile p;
    p.deviceIndex = 10;
    p.address = "169.254.37.11";
    p.port = 8321;
    p.guardPrefix = "169.254";
    p.snPrefix = "4QKB";
    p.firmwarePrefix = "DW52_V";
    p.logArchiveName = "dw52log.tar";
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
