#include "HB90Mini.h"

namespace {

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForModel(6);
    p.transport = TransportKind::KolpYModem;
    p.timeouts.firmwareYModem = 3000;
    p.timeouts.logYModem = 10000;
    p.separateHttpThread = false;
    p.stopClearsPending = false;
    p.logUploadStartHint = true;
    p.identityResetsHttpPair = false;
    p.moveFailedDebug = "Move to ";
    p.initFailedDebug = "发送固件初始化错误！";
    p.ymodemInitFailSnack = true;
    p.ymodemLogRefusal = RefusalReport::TranslatedWithSnack;
    p.ymodemLogAccepted = {QT_TRANSLATE_NOOP("DeviceController", "日志接收中..."), true};
    return p;
}

} // namespace

const ControllerProfile& HB90Mini::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

HB90Mini::HB90Mini(QObject* parent)
    : NetworkController(Profile(), parent)
{
}
