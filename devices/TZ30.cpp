/*
 * Builds the TZ30 profile once from model 3's defaults and hands it to AudioController, so its
 * timeouts, YModem start bytes, list messages, memory check and music conversion all come from the
 * profile alone.
 */
#include "TZ30.h"

#include "AudioProcess.h"

namespace {

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForModel(3);
    // Log transfers get longer limits than music and list ones: 25 s over YModem and 10 s over
    // HTTP, against 3 s.
    p.timeouts.logYModem = 25000;
    p.timeouts.logHttp = 10000;
    p.timeouts.SetMusic(3000);
    p.timeouts.SetMediaList(3000);
    p.yModemStarts[OpMusic] = {0xF1, 0x00};
    p.yModemStarts[OpMediaList] = {0x30, 0x00};
    // Link with the decoder, YModem senders, device-hosted HTTP and online work.
    p.separateHttpThread = true;
    p.encryptFailedDebug = "固件加密失败！";
    p.ymodemInitFailSnack = true;
    p.ymodemSendPrintBar = false;
    p.ymodemListRefused = QT_TRANSLATE_NOOP("DeviceController", "接收目录失败！");
    p.ymodemListAcceptedDebug = "接收目录开始！";
    p.ymodemListRefusedDebug = "接收开始失败！";
    p.firmwareMemoryCheck = true;
    p.logUploadStartHint = true;
    p.ConvertMusicWith(&AudioProcess::TZ30Algo);
    return p;
}

} // namespace

const ControllerProfile& TZ30::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

TZ30::TZ30(QObject* parent)
    : AudioController(Profile(), parent)
{
}
