#pragma once

#include <QtGlobal>

// What one payload model's controller is made of, apart from its class: the
// constants and switches that the shared core reads. A model keeps one static
// instance (its Profile()) and hands it to the core's constructor; behaviour
// that a switch cannot express is a virtual hook in the core instead.
//
// Texts are source texts (Chinese); the core translates them when it emits
// them, never earlier.

// How firmware and logs move between the PC and the device.
enum class TransportKind {
    // The device reports its mode with 0xF8: 1 YModem inside KOLP frames,
    // 3 device-hosted HTTP negotiated with 0xF7; 0 and 2 move nothing.
    Negotiated,
    // Always device-hosted HTTP after a 0xF7 handshake.
    DeviceHttp,
    // Always YModem inside KOLP frames 0xF1..0xF4.
    KolpYModem,
};

// Which worker thread runs a kind of per-operation object. A model without a
// separate HTTP thread runs device-hosted HTTP clients on its transfer thread.
enum class WorkerRole { Link = 0, Decoder = 1, Transfer = 2, Http = 3, Online = 4 };

// How a model shows the device's refusal of a log fetch: the plain Chinese
// text in StopProcessing (the same in every language), or the translated text
// in StopProcessing and in the snackbar.
enum class RefusalReport { Untranslated, TranslatedWithSnack };

// Reply time-outs in milliseconds, per operation (pendingOp 1..4) and, where
// the model negotiates it, per transport. 0 means the model has no such
// request.
struct ReplyTimeouts
{
    int firmwareYModem = 3000;
    int firmwareHttp = 3000;
    int logYModem = 10000;
    int logHttp = 5000;
    int music = 0;
    int mediaList = 0;
};

struct ControllerProfile
{
    // A profile with the model's facts from the model table (index, link,
    // codes, archive name, transport-mode reset) and every switch at its
    // default.
    static ControllerProfile ForModel(int index);

    // Registry index; the display name is always looked up with
    // GetDeviceName(deviceIndex), never stored.
    int deviceIndex = 0;

    // The TCP link and its connect guard (a local IPv4 address with this
    // prefix must exist before a connection is tried).
    const char* address = "";
    quint16 port = 0;
    const char* guardPrefix = "169.254";

    // An identity reply is accepted when its text begins with this code
    // (case-sensitive). Models with another rule override AcceptsIdentity().
    const char* snPrefix = "";

    // Firmware file names: "<firmwarePrefix>dd.dd.dd.dd.bin".
    const char* firmwarePrefix = "";
    // Archive name registered with the log service.
    const char* logArchiveName = "";

    TransportKind transport = TransportKind::Negotiated;
    ReplyTimeouts timeouts;

    // Worker threads: link, decoder, transfer and online always; a separate
    // HTTP thread for device-hosted transfers when set.
    bool separateHttpThread = true;
    // Thread of the online firmware download's client.
    WorkerRole onlineDownloadThread = WorkerRole::Online;

    // StopProcess: whether it clears pendingOp, and after how many ms it
    // emits StopProcessing (0: at once).
    bool stopClearsPending = true;
    int stopDelayMs = 0;

    // Side effects of an accepted identity reply.
    bool identityResetsHttpPair = true;   // expected 0xF7 pair back to 0xFF 0xFF
    bool identityClearsPaths = false;     // downloadPath and uploadPath emptied

    // Whether the main window sets the transport mode back to 1 at connect
    // (ResetTransportMode). Models without it keep the last reported mode.
    bool resetsTransportMode = true;

    // Link checks before operations that do not strictly need the device.
    bool onlineUpdateNeedsLink = true;
    bool getLogNeedsLink = true;

    // Debug texts and user reactions of the firmware preparation that differ
    // between models.
    const char* encryptFailedDebug = "设备加密失败！";
    const char* moveFailedDebug = "Http move to ";
    const char* initFailedDebug = "[Http]发送固件初始化错误！";
    // A YModem sender that cannot start is shown in the snackbar as well.
    bool ymodemInitFailSnack = false;
    // The YModem hand-over announces itself in the status bar (PrintBar).
    bool ymodemSendPrintBar = true;

    // The device refusing a log fetch: by 0xF3 (YModem) and by 0xF7 (HTTP).
    RefusalReport ymodemLogRefusal = RefusalReport::Untranslated;
    RefusalReport httpLogRefusal = RefusalReport::TranslatedWithSnack;
};
