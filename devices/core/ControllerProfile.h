#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// What one payload model's controller is made of, apart from its class: the
// constants and switches that the shared core reads. A model keeps one static
// instance (its Profile()), starts it from its facts in the model table
// (ForModel) and hands it to the core's constructor; behaviour that a switch
// cannot express is a virtual hook in the core instead.
//
// Texts are source texts (Chinese); the core translates them when it emits
// them, never earlier.

// The operations a controller runs with the device, also the values of
// pendingOp and of TimeoutError's argument.
enum Operation : int { OpNone = 0, OpFirmware = 1, OpLog = 2, OpMusic = 3, OpMediaList = 4 };
constexpr int kOperationSlots = 5;

// Which way an operation's file is moving: to the device (firmware, music) or
// from it (log archive, media list).
constexpr bool IsUpload(int op) { return op == OpFirmware || op == OpMusic; }

// How a file travels between the PC and the device.
enum class Carrier {
    // YModem inside KOLP frames: uploads start with a command and go on in
    // 0xF2 frames, downloads start with a request and come in 0xF4 frames.
    YModem,
    // HTTP served by the device, after a 0xF7 handshake that returns a URL.
    DeviceHttp,
    // HTTP served by the program's own server, offered to the device in the
    // 0xF7 handshake: the device pulls an upload with GET and pushes a
    // download with POST.
    ProgramHttp,
};

// How firmware, logs, music and lists move between the PC and the device.
enum class TransportKind {
    // The device reports its mode with 0xF8: 1 YModem inside KOLP frames,
    // 3 device-hosted HTTP negotiated with 0xF7; 0 and 2 move nothing.
    Negotiated,
    // Always device-hosted HTTP after a 0xF7 handshake.
    DeviceHttp,
    // Always YModem inside KOLP frames.
    KolpYModem,
    // YModem on the raw link (serial models): once the device has answered
    // the start command, the link's bytes go to the sender and the sender's
    // go out unframed; the sender ends the file with a single EOT.
    RawYModem,
};

// Which worker thread runs a kind of per-operation object. A model without a
// separate HTTP thread runs device-hosted HTTP clients on its transfer thread.
enum class WorkerRole { Link = 0, Decoder = 1, Transfer = 2, Http = 3, Online = 4 };

// How the device is asked for its general information, and how it answers.
enum class GeneralForm {
    // 0xFF [00], answered with the protobuf message.
    Protobuf,
    // 0xFD without payload, answered with model, serial number, software and
    // hardware version as NUL-separated UTF-8 pieces; the other fields keep
    // their values. 0xFF answers are applied as well.
    FourStrings,
};

// A status text: translated when shown, or shown as written in every language.
struct ShownText
{
    const char* source = "";
    bool translated = true;
};

// How an operation starts in YModem inside KOLP frames: the command and the
// one payload byte of the request; the device answers on the same command.
// A command of 0 means the model moves that operation in no such way.
struct KolpStart
{
    quint8 command = 0;
    quint8 sub = 0;
};

// The [type, subtype] pair of an operation's 0xF7 handshake; type 0: none.
struct HttpPair
{
    quint8 type = 0;
    quint8 sub = 0;
};

// Reply time-outs in milliseconds, per operation (pendingOp 1..4) and, where
// the model negotiates it, per carrier. 0 means the model has no such
// request.
struct ReplyTimeouts
{
    int firmwareYModem = 3000;
    int firmwareHttp = 3000;
    int logYModem = 10000;
    int logHttp = 5000;
    int musicYModem = 0;
    int musicHttp = 0;
    int mediaListYModem = 0;
    int mediaListHttp = 0;
    // Every HTTP client of the controller: an upload whose body makes no
    // progress for httpUploadIdle gives up, and once its body is out it waits
    // httpAnswerWait for the answer.
    int httpUploadIdle = 30000;
    int httpAnswerWait = 120000;
    // A YModem transfer the device accepted fails when the device sends
    // nothing for this long (the engine itself has no timer).
    int yModemSilence = 60000;
    // A delete the device has not answered within this is given up: the
    // user is told, and a later answer changes nothing.
    int deleteAnswer = 3000;

    // The time-out of op when it travels by carrier.
    int For(int op, Carrier carrier) const;
    // Sets the time-outs of a model that waits as long in either carrier.
    void SetMusic(int ms) { musicYModem = musicHttp = ms; }
    void SetMediaList(int ms) { mediaListYModem = mediaListHttp = ms; }
};

// An audio entry point: a path in, its output path out, or a null string
// when it produced nothing.
using AudioPass = QString (*)(const QString& path);

// One step of a model's music preparation: the entry point, the
// MusicProcessing value reported after it, and the debug line of its failure.
struct MusicStep
{
    AudioPass run = nullptr;
    int progressAfter = 0;
    const char* failureDebug = "";
};

struct ControllerProfile
{
    // A profile with the model's facts from the model table (index, link,
    // codes, archive name, transport-mode reset) and every switch at its
    // default.
    static ControllerProfile ForModel(int index);
    // The same for a model whose files all move by HTTP served by the device
    // (the RX40 way): clients on the transfer thread, a stop that keeps the
    // request pending and ends the page 300 ms later, paths forgotten at each
    // identity, no link check before a log fetch or an online download,
    // 10000 ms for a log answer, firmware checked against the free memory,
    // and the hint of the online log upload.
    static ControllerProfile ForDeviceHttpModel(int index);

    // Family presets: ForModel with what a family shares, so that a model's
    // own file sets only what makes it different. ForModel alone is the NK80
    // way (transport negotiated by 0xF8, five threads), kept by NK80, YQ6,
    // TZ30 and OV300.
    //
    // The frame of the models whose transport the device does not choose
    // (HB70, HB70V2, HB90Mini, ZOR300, and the RX40 and RX55 controllers):
    // no separate HTTP thread, a stop that keeps the request pending, and the
    // hint of the online log upload. The transport stays negotiated; HB70
    // keeps it so, for its transport-mode reply.
    static ControllerProfile ForFixedTransportModel(int index);
    // YModem inside KOLP frames and nothing else (HB90Mini, RX55), on the
    // fixed-transport frame, with the default waits of 3000 ms for a
    // firmware answer and 10000 ms for a log; identity leaves the expected 0xF7 pair alone; a sender that cannot
    // start and a refused log fetch show in the snackbar; an accepted log
    // fetch says "日志接收中..."; the rename failure names the YModem
    // hand-over ("Move to ", "发送固件初始化错误！").
    static ControllerProfile ForKolpYModemModel(int index);
    // KOLP on a USB serial port (QJ70, ZE70): three worker threads (link with
    // the decoder, transfer, online), firmware by raw YModem (3000 ms for the
    // device's answer) and no other operation, a stop that keeps the pending
    // request, a sender that cannot start shown in the snackbar.
    static ControllerProfile ForSerialKolpModel(int index);
    // DW51 and DW52: the NK80 way with a log fetch that waits 3000 ms by
    // YModem and 10000 ms by HTTP, and the hand-over texts of
    // UseYModemHandOverTexts.
    static ControllerProfile ForDw51Family(int index);
    // The RX40 family (RX40, RX40-K30, RX40-K4, TZ210, TZ210V, TZ230Pro):
    // ForDeviceHttpModel with 20000 ms for a firmware answer, 3000 ms for
    // music and the media list, and the online download's wait hint.
    static ControllerProfile ForRx40Family(int index);
    // The HB70V2 family (HB70V2, ZOR300): ForDeviceHttpModel, without music,
    // with "固件加密失败！".
    static ControllerProfile ForHb70V2Family(int index);

    // The debug lines of a firmware hand-over written the YModem way:
    // "固件加密失败！", "Move to " and "发送固件初始化错误！".
    void UseYModemHandOverTexts();

    // Registry index; the display name is always looked up with
    // GetDeviceName(deviceIndex), never stored.
    int deviceIndex = 0;

    // The TCP link and its connect guard (a local IPv4 address with this
    // prefix must exist before a connection is tried).
    const char* address = "";
    quint16 port = 0;
    const char* guardPrefix = "169.254";
    // A further condition of the guard (null: none). It runs in the link
    // thread, so it may read only what is safe from any thread.
    bool (*connectCondition)() = nullptr;

    // An identity reply is accepted when its text begins with this code
    // (case-sensitive). Models with another rule override AcceptsIdentity().
    const char* snPrefix = "";

    // Firmware file names: "<firmwarePrefix>dd.dd.dd.dd.bin".
    const char* firmwarePrefix = "";
    // Archive name registered with the log service.
    const char* logArchiveName = "";

    TransportKind transport = TransportKind::Negotiated;
    ReplyTimeouts timeouts;

    // How each operation starts in each carrier, indexed by Operation.
    KolpStart yModemStarts[kOperationSlots] = {{}, {0xF1, 0x01}, {0xF3, 0x00}, {}, {}};
    HttpPair httpPairs[kOperationSlots] = {{}, {2, 0}, {3, 2}, {2, 1}, {3, 3}};
    // The pairs with which the program offers its own server (here type 0 is
    // a pair like any other: the operation's handshake names it).
    HttpPair serverPairs[kOperationSlots] = {{}, {0, 0}, {1, 2}, {}, {}};
    // What a negotiated transport mode 3 moves files by.
    Carrier modeThreeCarrier = Carrier::DeviceHttp;

    // How the general information is asked for and read.
    GeneralForm general = GeneralForm::Protobuf;
    // Raw bytes written to the link every keepAliveMs, from construction on,
    // linked or not (0: none).
    int keepAliveMs = 0;
    const char* keepAliveBytes = "";

    // Worker threads: link and transfer always; a separate HTTP thread for
    // device-hosted transfers when set.
    bool separateHttpThread = true;
    // A thread of its own for the byte decoder. KOLP models decode in the
    // link thread, where the bytes arrive; the flight-control model parses
    // MAVLink apart from its serial port.
    bool decoderThread = false;
    // A thread for the online firmware download (models without an online
    // upgrade have none).
    bool onlineThread = true;
    // Thread of the online firmware download's client, and the hints its
    // client's Start and MightBeWaiting give.
    WorkerRole onlineDownloadThread = WorkerRole::Online;
    bool onlineDownloadStartHint = false;
    bool onlineDownloadWaitHint = false;
    // A device-hosted log download shows the transmitting hint once it starts.
    bool httpLogStartHint = true;
    // The online log upload shows its hint once the upload has gone out.
    bool logUploadStartHint = false;

    // StopProcess: whether it clears pendingOp, and after how many ms it
    // emits StopProcessing (0: at once).
    bool stopClearsPending = true;
    int stopDelayMs = 0;
    // StopProcess also drops a handed-over firmware's pending verdict.
    bool stopCancelsUpgrade = false;

    // Side effects of an accepted identity reply.
    bool identityResetsHttpPair = true;   // expected 0xF7 pair back to 0xFF 0xFF
    bool identityClearsPaths = false;     // downloadPath and uploadPath emptied

    // Link checks before operations that do not strictly need the device.
    bool onlineUpdateNeedsLink = true;
    bool getLogNeedsLink = true;

    // A debug line at every expiry of the reply timer, whether or not a
    // request was still pending (null: none).
    const char* replyTimerExpiryDebug = nullptr;

    // Debug texts and user reactions of the firmware preparation that differ
    // between models.
    const char* encryptFailedDebug = "设备加密失败！";
    const char* moveFailedDebug = "Http move to ";
    const char* initFailedDebug = "[Http]发送固件初始化错误！";
    // A prepared firmware that cannot take its own name in pctmp is shown in
    // the snackbar as well; otherwise only the debug lines tell.
    bool moveFailedSnack = true;
    // Whether the chosen file is prepared in pctmp before the hand-over;
    // without, the transfer gets the chosen file itself.
    bool preparesFirmware = true;
    // A YModem sender that cannot start is shown in the snackbar as well.
    bool ymodemInitFailSnack = false;
    // The YModem hand-over announces itself in the status bar (PrintBar).
    bool ymodemSendPrintBar = true;

    // The status line when the device accepts a YModem log fetch.
    ShownText ymodemLogAccepted = {"Waiting", false};
    // The snackbar text when the device refuses a YModem media list.
    const char* ymodemListRefused = QT_TRANSLATE_NOOP("DeviceController", "接收媒体列表开始失败！");
    // The debug lines when the device accepts or refuses a YModem media list.
    const char* ymodemListAcceptedDebug = "接收媒体列表开始！";
    const char* ymodemListRefusedDebug = "接收媒体列表开始失败！";

    // --- free memory (models with the memory interface) --------------------
    // A firmware not smaller than the device's free memory is refused.
    bool firmwareMemoryCheck = false;

    // --- music (models with the music interface) ---------------------------
    // The preparation of each audio file, in order; empty: sent unchanged
    // (MusicProcessing 0 and 100).
    std::vector<MusicStep> musicSteps;
    // A batch and each file look at the link first.
    bool musicNeedsLink = true;
    // The temporary folder is emptied before each batch.
    bool musicClearsPctmp = false;
    // How long after the last file the batch reports its end (ms).
    int musicEndDelayMs = 200;
    // The command that deletes a media file, and that the device answers on.
    quint8 deleteCommand = 0x32;
    // The preparation of the models that send music by YModem: to WAV, the
    // model's dynamics pass, to MP3; the batch does not look at the link,
    // empties the temporary folder first and ends with its last file.
    void ConvertMusicWith(AudioPass dynamics);

    // --- serial link (models on a USB serial port) -------------------------
    // The baud rate TrySerialConnect opens the port at; starts as the model
    // table's detection rate.
    int serialBaud = 0;
    // SwitchSerialHandle logs every switch, not only a request for an
    // unknown mode.
    bool logsEverySerialSwitch = false;
    // A completed firmware hand-over closes the port this many ms later, so
    // that the restarted device is found again (0: the port stays open).
    int closePortAfterHandOverMs = 0;
};
