/*
 * Builds each model's profile in layers: ForModel copies the model table's facts into a profile
 * whose switches are at their defaults, and each preset starts from a more general preset and
 * changes only its own fields. ForRx40Family, for instance, goes through ForDeviceHttpModel,
 * ForFixedTransportModel and ForModel in turn. ReplyTimeouts::For picks a time-out by operation
 * and carrier, and ConvertMusicWith fills in the music preparation of the models that convert
 * audio.
 */
#include "ControllerProfile.h"

#include "AudioProcess.h"
#include "ModelTable.h"

ControllerProfile ControllerProfile::ForModel(int index)
{
    ControllerProfile p;
    const ModelFacts* model = FindModel(index);
    // An index the model table does not know gives a profile with every field at its default:
    // deviceIndex 0, an empty address and port 0.
    if (!model)
        return p;
    p.deviceIndex = model->index;
    p.address = model->address;
    p.port = model->port;
    p.guardPrefix = model->guardPrefix;
    p.snPrefix = model->snPrefix;
    // A null firmware prefix in the table becomes an empty one; the other text fields take the
    // table's pointers as they are.
    p.firmwarePrefix = model->firmwarePrefix ? model->firmwarePrefix : "";
    p.logArchiveName = model->logArchiveName;
    p.serialBaud = model->serial.baud;
    return p;
}

ControllerProfile ControllerProfile::ForFixedTransportModel(int index)
{
    ControllerProfile p = ForModel(index);
    p.separateHttpThread = false;
    p.stopClearsPending = false;
    p.logUploadStartHint = true;
    return p;
}

ControllerProfile ControllerProfile::ForDeviceHttpModel(int index)
{
    ControllerProfile p = ForFixedTransportModel(index);
    p.transport = TransportKind::DeviceHttp;
    p.timeouts.logHttp = 10000;
    p.onlineDownloadThread = WorkerRole::Transfer;
    p.stopDelayMs = 300;
    p.identityClearsPaths = true;
    p.onlineUpdateNeedsLink = false;
    p.getLogNeedsLink = false;
    p.firmwareMemoryCheck = true;
    return p;
}

ControllerProfile ControllerProfile::ForKolpYModemModel(int index)
{
    ControllerProfile p = ForFixedTransportModel(index);
    p.transport = TransportKind::KolpYModem;
    p.identityResetsHttpPair = false;
    p.moveFailedDebug = "Move to ";
    p.initFailedDebug = "发送固件初始化错误！";
    p.ymodemInitFailSnack = true;
    p.ymodemLogAccepted = {QT_TRANSLATE_NOOP("DeviceController", "日志接收中..."), true};
    return p;
}

ControllerProfile ControllerProfile::ForSerialKolpModel(int index)
{
    ControllerProfile p = ForModel(index);
    p.transport = TransportKind::RawYModem;
    p.separateHttpThread = false;
    // Starting again from ReplyTimeouts() makes the firmware answer wait by YModem the only
    // non-zero request wait, since 0 marks an operation the model does not have.
    p.timeouts = ReplyTimeouts();
    p.timeouts.firmwareYModem = 3000;
    p.timeouts.firmwareHttp = 0;
    p.timeouts.logYModem = 0;
    p.timeouts.logHttp = 0;
    // Firmware is the only operation; no other command starts a transfer.
    for (int op = OpNone; op < kOperationSlots; ++op) {
        if (op != OpFirmware) {
            p.yModemStarts[op] = KolpStart();
            p.httpPairs[op] = HttpPair();
        }
    }
    // Firmware also loses its 0xF7 pair, because raw YModem starts it without any handshake.
    p.httpPairs[OpFirmware] = HttpPair();
    p.stopClearsPending = false;
    p.identityResetsHttpPair = false;
    p.moveFailedDebug = "firmware move to ";
    p.initFailedDebug = "发送固件初始化错误！";
    p.ymodemInitFailSnack = true;
    p.ymodemSendPrintBar = true;
    return p;
}

ControllerProfile ControllerProfile::ForDw51Family(int index)
{
    ControllerProfile p = ForModel(index);
    p.timeouts.logYModem = 3000;
    p.timeouts.logHttp = 10000;
    p.UseYModemHandOverTexts();
    return p;
}

ControllerProfile ControllerProfile::ForRx40Family(int index)
{
    ControllerProfile p = ForDeviceHttpModel(index);
    p.timeouts.firmwareHttp = 20000;
    // SetMusic and SetMediaList set both carriers, so these models wait 3000 ms whichever way
    // music or the list travels.
    p.timeouts.SetMusic(3000);
    p.timeouts.SetMediaList(3000);
    p.onlineDownloadWaitHint = true;
    return p;
}

ControllerProfile ControllerProfile::ForHb70V2Family(int index)
{
    ControllerProfile p = ForDeviceHttpModel(index);
    p.encryptFailedDebug = "固件加密失败！";
    return p;
}

void ControllerProfile::UseYModemHandOverTexts()
{
    encryptFailedDebug = "固件加密失败！";
    moveFailedDebug = "Move to ";
    initFailedDebug = "发送固件初始化错误！";
}

int ReplyTimeouts::For(int op, Carrier carrier) const
{
    // Any carrier but YModem, whether DeviceHttp or ProgramHttp, reads the HTTP field, and an
    // operation outside 1..4 gives 0. For example, For(OpLog, Carrier::ProgramHttp) returns
    // logHttp, 5000 ms by default.
    const bool yModem = carrier == Carrier::YModem;
    switch (op) {
    case OpFirmware: return yModem ? firmwareYModem : firmwareHttp;
    case OpLog: return yModem ? logYModem : logHttp;
    case OpMusic: return yModem ? musicYModem : musicHttp;
    case OpMediaList: return yModem ? mediaListYModem : mediaListHttp;
    default: return 0;
    }
}

void ControllerProfile::ConvertMusicWith(AudioPass dynamics)
{
    // The model's own dynamics pass sits between the conversion to WAV and the conversion to MP3.
    musicSteps = {
        {&AudioProcess::ToWAV, 23, "ToWav错误"},
        {dynamics, 46, "算法处理错误"},
        {&AudioProcess::ToMP3, 78, "ToMP3错误"},
    };
    musicNeedsLink = false;
    musicClearsPctmp = true;
    musicEndDelayMs = 0;
}
