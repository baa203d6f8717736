#include "OV300.h"

#include "DeviceRegistry.h"
#include "Kolp.h"
#include "ModelTable.h"
#include "MySerial.h"
#include "PX4Bootloader.h"
#include "SerialAnswerWindow.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

namespace {

constexpr int kIndex = 16;
// The port is opened faster than detection probes it.
constexpr int kConnectBaud = 921600;
constexpr uint8_t kQuadrotor = 2;
constexpr uint16_t kRequestMessage = 512;
constexpr uint16_t kRebootShutdown = 246;
constexpr uint8_t kResultAccepted = 0;
constexpr uint8_t kResultInProgress = 5;
constexpr int kLogListIdleMs = 200;

// What the device's general information holds; it reports none itself.
const char* const kModelName = "OV300";
const char* const kSoftwareVersion = "01.00.02.01";

// A ground station's HEARTBEAT (MAVLink 1, sequence 0, system 255, component
// 190), sent behind the probe so that the device knows who asks.
const QByteArray kGroundStationHeartbeat =
    QByteArray::fromHex("fe0900ffbe00000000000608c00403901a");

// One sequence for every message this model packs, shared by the detector's
// thread and the controller's.
std::atomic<uint8_t> sequence{0};

template <class M>
QByteArray PackNext(const M& fields, uint8_t sysid, uint8_t compid)
{
    return Mavlink::PackFrame(fields, sysid, compid, sequence.fetch_add(1));
}

// What the bootloader's stages show: on entry, and when the client gives up
// in them. Null: nothing.
struct StageTexts
{
    const char* entered;
    const char* failed;
};

StageTexts TextsOf(int stage)
{
    switch (stage) {
    case BL_FIND_PORT:
        return {nullptr, QT_TRANSLATE_NOOP("DeviceController", "未找到升级端口！请重试")};
    case BL_SYNC:
        return {QT_TRANSLATE_NOOP("DeviceController", "正在握手板子..."),
                QT_TRANSLATE_NOOP("DeviceController", "握手阶段错误！请重试")};
    case BL_GET_BOARD_ID:
        return {QT_TRANSLATE_NOOP("DeviceController", "正在获取板子ID..."),
                QT_TRANSLATE_NOOP("DeviceController", "获取ID错误！请重试")};
    case BL_GET_FLASH_SIZE:
        return {QT_TRANSLATE_NOOP("DeviceController", "正在获取板子flash容量..."),
                QT_TRANSLATE_NOOP("DeviceController", "获取设备大小错误！请重试")};
    case BL_ERASE:
        return {QT_TRANSLATE_NOOP("DeviceController", "正在擦除..."),
                QT_TRANSLATE_NOOP("DeviceController", "清除FLASH超时！请重试")};
    case BL_PROGRAM:
        return {QT_TRANSLATE_NOOP("DeviceController", "正在传输..."),
                QT_TRANSLATE_NOOP("DeviceController", "传输固件错误！请重试")};
    case BL_VERIFY:
        return {QT_TRANSLATE_NOOP("DeviceController", "正在校验..."),
                QT_TRANSLATE_NOOP("DeviceController", "校验错误！请重试")};
    case BL_REBOOT:
        return {nullptr, QT_TRANSLATE_NOOP("DeviceController", "设备重启超时！请重新上电")};
    case BL_DONE:
        return {QT_TRANSLATE_NOOP("DeviceController", "固件传输完成！"), nullptr};
    case BL_OPEN_FAILED:
        return {nullptr, QT_TRANSLATE_NOOP("DeviceController", "打开升级端口失败！请重试")};
    default:
        return {nullptr, nullptr};
    }
}

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForModel(kIndex);
    p.serialBaud = kConnectBaud;
    // Serial port, decoder and the bootloader client (the transfer thread).
    p.separateHttpThread = false;
    p.decoderThread = true;
    p.onlineThread = false;
    // No request of this model waits for a reply with a time limit.
    p.timeouts = ReplyTimeouts{0, 0, 0, 0, 0, 0, 0, 0};
    p.preparesFirmware = false;
    p.stopCancelsUpgrade = true;
    p.stopClearsPending = false;
    return p;
}

} // namespace

const ControllerProfile& OV300::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

OV300::OV300(QObject* parent)
    : DeviceController(Profile(), parent)
{
    RegisterMavlinkMetaTypes();

    serialPort_ = new MySerial(nullptr);
    MoveToWorker(serialPort_, WorkerRole::Link);
    connect(serialPort_, &MySerial::SerialStatusChanged, this, &OV300::LinkStatusHandle);

    decoder_ = new Decode(nullptr);
    MoveToWorker(decoder_, WorkerRole::Decoder);
    connect(serialPort_, &MySerial::ToDecode, decoder_, &Decode::MavlinkDecode);
    connect(decoder_, &Decode::toHandle_Mavlink, this, &OV300::Handle);

    window_ = new SerialAnswerWindow(serialPort_, profile().serialBaud, kIndex, this);
    connect(window_, &SerialAnswerWindow::Ended, this, &OV300::SerialConnectCallback);

    logListIdleTimer_ = new QTimer(this);
    logListIdleTimer_->setSingleShot(true);
    logListIdleTimer_->setInterval(kLogListIdleMs);
    connect(logListIdleTimer_, &QTimer::timeout, this, [this] { logListReceiving_ = false; });

    logListAnswerTimer_ = new QTimer(this);
    logListAnswerTimer_->setSingleShot(true);
    logListAnswerTimer_->setTimerType(Qt::PreciseTimer);
    logListAnswerTimer_->setInterval(kLogListAnswerMs);
    connect(logListAnswerTimer_, &QTimer::timeout, this, &OV300::LogListAnswerTimeoutHandle);

    bootloaderStartTimer_ = new QTimer(this);
    bootloaderStartTimer_->setSingleShot(true);
    bootloaderStartTimer_->setInterval(kBootloaderStartDelayMs);
    connect(bootloaderStartTimer_, &QTimer::timeout, this, [this] { StartBootloader(kBootloaderPortWaitMs); });

    const ModelFacts* facts = FindModel(kIndex);
    bootloader_ = new PX4Bootloader(QLatin1String(facts->serial.vid), QLatin1String(facts->serial.pid));
    MoveToWorker(bootloader_, WorkerRole::Transfer);
    connect(bootloader_, &PX4Bootloader::stageChange, this, [this](E_BL_STATE s) { BLChangeStageHandle(int(s)); });
    connect(bootloader_, &PX4Bootloader::errorStage, this, [this](E_BL_STATE s) { BLErrorStageHandle(int(s)); });
    connect(bootloader_, &PX4Bootloader::FileSendBar, this, [this](int percent) {
        emit FileSendBar(percent);
        // Replaces the stage text of the programming.
        emit StateUpdatePrint(DeviceController::tr(kTransmittingHint));
    });
    connect(bootloader_, &PX4Bootloader::Finish, this, &OV300::FirmwareSentHandle);
}

OV300::~OV300()
{
    // A wait of the bootloader client for the board would hold up the end of
    // its thread.
    bootloader_->stopped = true;
    delete logGetter_;
}

bool OV300::CheckFirmwarePattern(QString filename)
{
    Q_UNUSED(filename)
    return true;
}

// --- detection and the answer window -----------------------------------------

QByteArray OV300::BuildHandshake()
{
    Mavlink::CommandLong probe;
    probe.command = kRequestMessage;
    probe.param1 = float(Mavlink::Heartbeat::kId);
    probe.target_system = 1;
    probe.target_component = 1;
    return PackNext(probe, 4, 11) + kGroundStationHeartbeat;
}

int OV300::CheckHandshake(const mavlink_message_t& message, bool* ok)
{
    if (!ok || !*ok || message.msgid != Mavlink::Heartbeat::kId)
        return 0;
    const Mavlink::Heartbeat heartbeat = Mavlink::Heartbeat::Read(message);
    qDebug() << "type:" << int(heartbeat.type);
    return heartbeat.type == kQuadrotor ? kIndex : 0;
}

bool OV300::IsTrying() const
{
    return window_->IsTrying();
}

void OV300::ClearTrying()
{
    window_->ClearTrying();
}

bool OV300::TrySerialConnect(QString port)
{
    return window_->Try(port);
}

bool OV300::IsLinkConnected() const
{
    return window_->IsConnected() && serialPort_->IsOpen();
}

bool OV300::DetectionWouldAsk() const
{
    return window_->IsTrying() && !window_->IsConnected();
}

void OV300::RequestIdentity()
{
    Write(BuildHandshake());
}

void OV300::RequestGeneral()
{
    qDebug() << "Should get general";
}

void OV300::ForgetGeneral()
{
    // The fixed model and version stay for the next connection's verdict.
    qDebug() << "Should clear general";
}

void OV300::Write(const QByteArray& bytes)
{
    MySerial* port = serialPort_;
    QMetaObject::invokeMethod(port, [port, bytes] { port->Write(bytes); }, Qt::QueuedConnection);
}

void OV300::LinkStatusHandle(bool open)
{
    if (open || !window_->PortLost())
        return;
    qDebug().noquote() << DisplayName() << "serial disconnected";
    if (rebooting_) {
        qDebug() << "bootloader not return";
        return;
    }
    // An acknowledgement that comes after a reconnection belongs to no
    // request of ours.
    flashRequested_ = false;
    if (logGetter_)
        logGetter_->stop();
    downloadingLogs_ = false;
    logListReceiving_ = false;
    logListAnswerTimer_->stop();
    emit ConnectStatus(false, QString(), QString());
}

// --- incoming messages -----------------------------------------------------------

void OV300::Handle(mavlink_message_t message)
{
    switch (message.msgid) {
    case Mavlink::Heartbeat::kId:
        HandleHeartbeat(message);
        break;
    case Mavlink::CommandAck::kId:
        HandleCommandAck(message);
        break;
    case Mavlink::LogEntry::kId:
        HandleLogEntry(message);
        break;
    case Mavlink::LogData::kId:
        if (logGetter_)
            logGetter_->Handle(message);
        break;
    default:
        break;
    }
}

void OV300::HandleHeartbeat(const mavlink_message_t& message)
{
    if (Mavlink::Heartbeat::Read(message).type != kQuadrotor)
        return;
    // Ends the answer window at once (SerialConnectCallback(true)).
    if (!window_->DeviceAnswered(true))
        return;
    T_OvuGeneralStruct general = GeneralInfo();
    general.model = QLatin1String(kModelName);
    general.software_version = QLatin1String(kSoftwareVersion);
    SetGeneral(general);
    emit ConnectStatus(true, QString(), QString());
    GiveVerdict(general.software_version);
}

void OV300::HandleCommandAck(const mavlink_message_t& message)
{
    const Mavlink::CommandAck ack = Mavlink::CommandAck::Read(message);
    qDebug() << "ack!!!" << ack.command << int(ack.result) << int(ack.progress) << int(ack.target_system)
             << int(ack.target_component);
    if (ack.command != kRebootShutdown)
        return;
    if (!flashRequested_) {
        qDebug().noquote() << DisplayName() << "reboot acknowledged without a flash request, ignored";
        return;
    }
    if (ack.result == kResultInProgress)
        return;
    // Any other answer is the device's last word on this request.
    flashRequested_ = false;
    if (ack.result != kResultAccepted)
        return;

    qDebug().noquote() << "Device:" << DisplayName() << "Rebooting!";
    rebooting_ = true;
    // The bootloader comes up on a port of its own; this one goes.
    window_->ClosePort();
    bootloaderStartTimer_->start();
    emit FileSendBar(0);
    emit StartProcessing(DeviceController::tr("固件传输"));
    emit StateUpdatePrint(DeviceController::tr("传输准备中..."));
}

// --- firmware ------------------------------------------------------------------

void OV300::Reboot()
{
    Mavlink::CommandLong reboot;
    reboot.command = kRebootShutdown;
    reboot.param1 = 1.0f;   // the autopilot
    reboot.target_system = 1;
    reboot.target_component = 1;
    Write(PackNext(reboot, 1, 11));
}

void OV300::StartFirmwareTransfer(const QString& path, const QString& name)
{
    emit PrintBar(DeviceController::tr("开始发送固件：%1").arg(name), 5000);
    flashPath_ = path;
    flashRequested_ = true;
    Reboot();
}

void OV300::StartSendFirmwareOnetime(QString path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        emit SnakeMessage(DeviceController::tr("文件不存在！"));
        return;
    }
    emit PrintBar(DeviceController::tr("开始发送固件：%1").arg(QFileInfo(path).fileName()), 5000);
    flashPath_ = path;
    rebooting_ = true;
    // The board is plugged in whenever the user gets to it: no time limit.
    StartBootloader(0);
    emit FileSendBar(0);
    emit StartProcessing(DeviceController::tr("固件传输"));
    emit StateUpdatePrint(DeviceController::tr("请将OV300接入PC开始升级..."));
}

void OV300::StartBootloader(uint32_t portWaitMs)
{
    flashFailureShown_ = false;
    PX4Bootloader* client = bootloader_;
    const QString path = flashPath_;
    // The path is handed over in the client's own thread, before its start.
    QMetaObject::invokeMethod(
        client,
        [client, path, portWaitMs] {
            client->firmwarePath = path;
            client->start(portWaitMs);
        },
        Qt::QueuedConnection);
}

void OV300::StopBootloader()
{
    bootloaderStartTimer_->stop();
    // Ends a wait for the board at once; the stop itself runs in its thread.
    bootloader_->stopped = true;
    QMetaObject::invokeMethod(bootloader_, &PX4Bootloader::stop, Qt::QueuedConnection);
}

void OV300::AbortTransferOnLink()
{
    flashRequested_ = false;
    // The user's stop text is the last word on this flash, whatever the
    // stopped client still reports.
    flashFailureShown_ = true;
    StopBootloader();
}

void OV300::ShowFlashFailure(const QString& text)
{
    if (flashFailureShown_)
        return;
    flashFailureShown_ = true;
    emit StopProcessing(text);
}

void OV300::BLChangeStageHandle(int stage)
{
    if (stage == BL_GET_FLASH_SIZE) {
        // A board that shows up after the main window let the device go is
        // a one-time upgrade of its own.
        if (!rebooting_.exchange(true))
            emit OnetimeUpgrade();
    }
    if (stage == BL_OPEN_FAILED) {
        // The client goes no further with a port it cannot open.
        StopBootloader();
        ShowFlashFailure(DeviceController::tr(TextsOf(stage).failed));
        return;
    }
    if (const char* text = TextsOf(stage).entered)
        emit StateUpdatePrint(DeviceController::tr(text));
}

void OV300::BLErrorStageHandle(int stage)
{
    if (const char* text = TextsOf(stage).failed)
        ShowFlashFailure(DeviceController::tr(text));
}

void OV300::FirmwareSentHandle(const QString& path)
{
    FirmwareSent(path, path);
    QTimer::singleShot(kDisconnectDelayMs, this, [this] { emit ConnectStatus(false, QString(), QString()); });
}

// --- flight logs -------------------------------------------------------------------

void OV300::StartGetLogList()
{
    emit StartGettingLogList();
    Mavlink::LogRequestList request;
    request.start = 0;
    request.end = 0xFFFF;
    request.target_system = 0;
    request.target_component = 255;
    Write(PackNext(request, 1, 11));
    // The answer is waited for, though not for ever.
    logListAnswerTimer_->start();
}

void OV300::HandleLogEntry(const mavlink_message_t& message)
{
    const Mavlink::LogEntry entry = Mavlink::LogEntry::Read(message);
    // A device without logs answers with one entry that counts none; it
    // names no log, so it makes no row.
    if (entry.num_logs > 0) {
        T_LogDataStruct row;
        row.time_utc = entry.time_utc;
        row.size = entry.size;
        row.id = entry.id;
        emit AddLog(row);
    }
    logListReceiving_ = true;
    logListIdleTimer_->start();
    if (entry.id == entry.last_log_num) {
        logListAnswerTimer_->stop();
        emit LoglistRecvFinished(entry.num_logs);
    } else if (logListAnswerTimer_->isActive()) {
        // An answer that is still coming gets its time from its latest entry.
        logListAnswerTimer_->start();
    }
}

void OV300::LogListAnswerTimeoutHandle()
{
    qDebug().noquote() << DisplayName() << "log list incomplete: no last entry for" << kLogListAnswerMs << "ms";
    logListIdleTimer_->stop();
    logListReceiving_ = false;
    emit LoglistRecvError();
}

void OV300::DeleteAllLog()
{
    qDebug() << "Deleting all log.";
    Mavlink::LogErase erase;
    erase.target_system = 0;
    erase.target_component = 255;
    Write(PackNext(erase, 1, 11));
}

void OV300::StartDownloadLogList(QList<T_MavLogInfo> infos, QString saveDir)
{
    if (infos.isEmpty())
        return;
    downloadingLogs_ = true;
    logQueue_ = infos;
    logSaveDir_ = saveDir;
    logTotal_ = infos.size();
    logIndex_ = 0;
    StartDownloadLog(logQueue_.first(), logSaveDir_);
}

void OV300::StartDownloadLog(T_MavLogInfo info, QString saveDir)
{
    if (MavLogGetter* previous = logGetter_) {
        previous->stop();
        disconnect(previous, nullptr, this, nullptr);
        // Its result may be what runs this call.
        previous->deleteLater();
    }
    auto* getter = new MavLogGetter(nullptr);
    logGetter_ = getter;
    connect(getter, &MavLogGetter::Send, serialPort_, &MySerial::Write);
    connect(getter, &MavLogGetter::Progress, this, &OV300::LogRecvBar);
    connect(getter, &MavLogGetter::GetLogResult, this, &OV300::CheckDownloadLogList);
    emit StartGettingLog(info, logIndex_, logTotal_);
    const QString time = QDateTime::fromSecsSinceEpoch(qint64(info.time_utc)).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString path = saveDir + QLatin1Char('/') + QString::number(info.id) + QLatin1Char('_') + time
                         + QStringLiteral(".ulg");
    getter->Start(info, path);
}

void OV300::CheckDownloadLogList(bool status, uint16_t id, uint32_t size, QString savePath)
{
    Q_UNUSED(id)
    Q_UNUSED(size)
    if (!status) {
        qDebug() << "GetlogError!";
        downloadingLogs_ = false;
        // The batch ends the same way as for a file that cannot be written;
        // a device that stopped sending is said so as well, last, so that
        // this text is the one that stays.
        emit LoglistRecvError();
        if (logGetter_ && logGetter_->Stalled())
            emit SnakeMessage(DeviceController::tr("日志下载失败:设备无响应"));
        return;
    }
    if (logIndex_ + 1 >= logTotal_) {
        downloadingLogs_ = false;
        qDebug() << "SendFinished";
        emit LogRecvFinished(savePath, logIndex_ + 1, logTotal_);
        return;
    }
    emit PrintBar(DeviceController::tr("日志下载成功") + QStringLiteral(":%1/%2").arg(logIndex_ + 1).arg(logTotal_),
                  2000);
    ++logIndex_;
    StartDownloadLog(logQueue_.at(logIndex_), logSaveDir_);
}

void OV300::StopProcessLog()
{
    if (!logGetter_)
        return;
    logGetter_->stop();
    downloadingLogs_ = false;
    qDebug() << "SendStoped";
    emit LogRecvFinished(QString(), logIndex_, logTotal_);
}
