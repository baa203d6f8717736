/*
 * Builds the TZ230Pro profile once from the RX40 family profile for index 15, with its own
 * timeout, debug texts and audio step, and hands it to RX40.
 */
#include "TZ230Pro.h"

#include "AudioProcess.h"

const ControllerProfile& TZ230Pro::Profile()
{
    static const ControllerProfile profile = [] {
        ControllerProfile p = ControllerProfile::ForRx40Family(15);
        p.timeouts.logHttp = 5000;
        p.replyTimerExpiryDebug = "timeout";
        p.musicSteps = {{&AudioProcess::TZ230ProAlgo, 46, "算法处理错误"}};
        p.encryptFailedDebug = "固件加密失败！";
        return p;
    }();
    return profile;
}

TZ230Pro::TZ230Pro(QObject* parent)
    : RX40(Profile(), parent)
{
}
