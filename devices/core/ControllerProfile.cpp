#include "ControllerProfile.h"

#include "AudioProcess.h"
#include "ModelTable.h"

ControllerProfile ControllerProfile::ForModel(int index)
{
    ControllerProfile p;
    const ModelFacts* model = FindModel(index);
    if (!model)
        return p;
    p.deviceIndex = model->index;
    p.address = model->address;
    p.port = model->port;
    p.guardPrefix = model->guardPrefix;
    p.snPrefix = model->snPrefix;
    p.firmwarePrefix = model->firmwarePrefix ? model->firmwarePrefix : "";
    p.logArchiveName = model->logArchiveName;
    p.resetsTransportMode = model->resetsTransportMode;
    p.serialBaud = model->serial.baud;
    return p;
}

ControllerProfile ControllerProfile::ForDeviceHttpModel(int index)
{
    ControllerProfile p = ForModel(index);
    p.transport = TransportKind::DeviceHttp;
    p.separateHttpThread = false;
    p.onlineDownloadThread = WorkerRole::Transfer;
    p.stopClearsPending = false;
    p.stopDelayMs = 300;
    p.identityClearsPaths = true;
    p.onlineUpdateNeedsLink = false;
    p.getLogNeedsLink = false;
    p.firmwareMemoryCheck = true;
    p.logUploadStartHint = true;
    return p;
}

int ReplyTimeouts::For(int op, Carrier carrier) const
{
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
    musicSteps = {
        {&AudioProcess::ToWAV, 23, "ToWav错误"},
        {dynamics, 46, "算法处理错误"},
        {&AudioProcess::ToMP3, 78, "ToMP3错误"},
    };
    musicNeedsLink = false;
    musicClearsPctmp = true;
    musicEndDelayMs = 0;
}
