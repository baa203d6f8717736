#include "NetworkController.h"

#include "FirmwarePattern.h"
#include "HostUtils.h"
#include "HttpClient.h"
#include "Kolp.h"
#include "YModem.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace {

constexpr uint8_t kIdentity = 0xF0;
constexpr uint8_t kYModemUpStart = 0xF1;
constexpr uint8_t kYModemUp = 0xF2;
constexpr uint8_t kLogRequest = 0xF3;
constexpr uint8_t kYModemDown = 0xF4;
constexpr uint8_t kHttpRequest = 0xF7;
constexpr uint8_t kTransportMode = 0xF8;
constexpr uint8_t kGeneral = 0xFF;

// Texts shown when a reply does not come in time; translated when shown.
const char* const kFirmwareTimeoutText = QT_TRANSLATE_NOOP("DeviceController", "发送固件失败:负载回复超时");
const char* const kLogTimeoutText = QT_TRANSLATE_NOOP("DeviceController", "日志获取失败:负载回复超时");
const char* const kTransmittingHint = QT_TRANSLATE_NOOP("DeviceController", "文件传输中...");
const char* const kWaitHint = QT_TRANSLATE_NOOP("DeviceController", "请耐心等待...");

// A text payload: up to its first NUL (or its end), as UTF-8.
QString PayloadText(const uint8_t* data, int size)
{
    if (size <= 0)
        return QString();
    const char* begin = reinterpret_cast<const char*>(data);
    int n = 0;
    while (n < size && begin[n] != '\0')
        ++n;
    return QString::fromUtf8(begin, n);
}

QByteArray Payload(const T_kolpCmd& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data), qMin<int>(frame.len, int(sizeof(frame.data))));
}

} // namespace

NetworkController::NetworkController(const ControllerProfile& profile, QObject* parent)
    : DeviceController(profile, parent)
{
    RegisterLinkMetaTypes();

    // The guard runs in the link thread: it holds only the prefix, never the controller.
    const char* const guardPrefix = profile.guardPrefix;
    tcpClient_ = new TCPClient(nullptr, QString::fromLatin1(profile.address), profile.port,
                               [guardPrefix] { return HasLocalAddressWithPrefix(QString::fromLatin1(guardPrefix)); });
    tcpClient_->SetUseProxy(false);
    MoveToWorker(tcpClient_, WorkerRole::Link);
    connect(tcpClient_, &TCPClient::StatusChanged, this, &NetworkController::LinkStatusHandle);

    decoder_ = new Decode(nullptr);
    MoveToWorker(decoder_, WorkerRole::Decoder);
    connect(decoder_, &Decode::toHandle, this, &NetworkController::Handle);
    connect(tcpClient_, &TCPClient::ToDecode, decoder_, &Decode::KOLPDecode);
}

NetworkController::~NetworkController()
{
    // The link's reconnect timer moved threads with it, and Qt re-registers
    // such timers by a call queued to the new thread. Let that call run before
    // the thread is ended, or its bookkeeping is lost.
    QThread* linkThread = WorkerThread(WorkerRole::Link);
    if (linkThread && linkThread->isRunning() && QThread::currentThread() != linkThread)
        QMetaObject::invokeMethod(tcpClient_, [] {}, Qt::BlockingQueuedConnection);
}

bool NetworkController::CheckFirmwarePattern(QString filename) const
{
    return MatchesFirmwarePattern(profile().firmwarePrefix, filename);
}

bool NetworkController::CheckBeforeConnect() const
{
    return HasLocalAddressWithPrefix(QString::fromLatin1(profile().guardPrefix));
}

bool NetworkController::IsLinkConnected() const
{
    return tcpClient_->GetSocketState() == QAbstractSocket::ConnectedState;
}

void NetworkController::Write(const QByteArray& frame)
{
    QMetaObject::invokeMethod(tcpClient_, "Write", Qt::QueuedConnection, Q_ARG(QByteArray, frame));
}

void NetworkController::RequestIdentity()
{
    Write(BuildKolpFrame7(0x00, kIdentity));
}

void NetworkController::RequestGeneral()
{
    Write(BuildKolpFrame7(0x00, kGeneral));
}

void NetworkController::RequestTransportMode()
{
    Write(BuildKolpFrame6(kTransportMode));
}

int NetworkController::EffectiveTransportMode() const
{
    switch (profile().transport) {
    case TransportKind::Negotiated: return transportMode.load();
    case TransportKind::DeviceHttp: return 3;
    case TransportKind::KolpYModem: return 1;
    }
    return 0;
}

void NetworkController::LinkStatusHandle(QAbstractSocket::SocketState state)
{
    // The device counts as present only once its identity reply came.
    if (state == QAbstractSocket::ConnectedState)
        return;
    acceptedSn.clear();
    connectNote.clear();
    OnLinkLost();
    emit ConnectStatus(false, acceptedSn, connectNote);
}

// --- receive path -------------------------------------------------------------

void NetworkController::Handle(T_kolpCmd frame)
{
    switch (frame.cmd) {
    case kIdentity:
        HandleIdentity(frame);
        return;
    case kGeneral: {
        T_OvuGeneralStruct fresh;
        if (fresh.FromProtoBuf(frame.data, frame.len))
            ApplyGeneral(fresh);
        return;
    }
    case kTransportMode:
        if (profile().transport == TransportKind::Negotiated) {
            HandleTransportMode(frame);
            return;
        }
        break;
    case kYModemUpStart:
        HandleYModemStart(frame);
        return;
    case kYModemUp:
    case kYModemDown:
        HandleYModemBytes(frame);
        return;
    case kLogRequest:
        HandleLogAnswer(frame);
        return;
    case kHttpRequest:
        HandleHttpAnswer(frame);
        return;
    default:
        break;
    }
    HandleOtherCommand(frame);
}

bool NetworkController::AcceptsIdentity(const T_kolpCmd&, const QString& text) const
{
    const QString code = QString::fromLatin1(profile().snPrefix);
    return !code.isEmpty() && text.startsWith(code, Qt::CaseSensitive);
}

bool NetworkController::HandleOtherCommand(const T_kolpCmd&)
{
    return false;
}

void NetworkController::HandleOtherHttpPair(uint8_t, uint8_t, uint8_t, const QString&)
{
}

void NetworkController::HandleIdentity(const T_kolpCmd& frame)
{
    const QString text = PayloadText(frame.data, frame.len);
    if (!AcceptsIdentity(frame, text)) {
        qDebug().noquote() << DisplayName() << " SN Start Error:" << text;
        return;
    }
    acceptedSn = text;
    if (profile().identityResetsHttpPair) {
        expectedType = 0xFF;
        expectedSubtype = 0xFF;
    }
    if (profile().identityClearsPaths) {
        downloadPath.clear();
        uploadPath.clear();
    }
    OnIdentityAccepted();
    emit ConnectStatus(true, acceptedSn, QString());
}

void NetworkController::HandleTransportMode(const T_kolpCmd& frame)
{
    const int mode = frame.data[0];
    if (mode > 3)
        return;
    transportMode = mode;
    qDebug().noquote() << DisplayName() << "Transport mode:" << mode;
}

void NetworkController::PassToYModem(const T_kolpCmd& frame)
{
    QMetaObject::invokeMethod(ymodem(), "CommonHandler", Qt::QueuedConnection, Q_ARG(QByteArray, Payload(frame)));
}

void NetworkController::HandleYModemStart(const T_kolpCmd& frame)
{
    if (!ymodem()) {
        qDebug() << "YModem 未初始化！";
        return;
    }
    if (pendingOp() == OpNone) {
        LogAlreadyTimeout(frame.cmd);
        return;
    }
    const bool firmware = pendingOp() == OpFirmware;
    if (firmware) {
        emit StartProcessing(DeviceController::tr("固件传输"));
        emit StateUpdatePrint(DeviceController::tr("传输准备中..."));
    }
    setPendingOp(OpNone);
    PassToYModem(frame);
    // The device accepted a hand-over the user has stopped meanwhile: the
    // stopped sender moves nothing, so the page must not wait for it.
    if (firmware && YModemStopped())
        emit StopProcessing(DeviceController::tr("固件发送失败！"));
}

void NetworkController::HandleYModemBytes(const T_kolpCmd& frame)
{
    if (!ymodem()) {
        qDebug() << "YModem 未初始化！";
        return;
    }
    PassToYModem(frame);
}

void NetworkController::HandleLogAnswer(const T_kolpCmd& frame)
{
    if (frame.data[0] != 0) {
        setPendingOp(OpNone);
        qDebug() << "接收日志开始失败！";
        ReportLogRefusal(profile().ymodemLogRefusal);
        return;
    }
    if (pendingOp() == OpNone) {
        LogAlreadyTimeout(frame.cmd);
        return;
    }
    setPendingOp(OpNone);
    qDebug() << "接收日志开始！";
    emit StartProcessing(DeviceController::tr("日志获取"));
    emit StateUpdatePrint(QStringLiteral("Waiting"));
    if (ymodem())
        QMetaObject::invokeMethod(ymodem(), "recvStart", Qt::QueuedConnection);
    else
        qDebug() << "YModem 未初始化！";
    // Accepted after the user stopped it: the stopped receiver takes nothing.
    if (!ymodem() || YModemStopped())
        emit StopProcessing(DeviceController::tr("日志获取失败！"));
}

void NetworkController::HandleHttpAnswer(const T_kolpCmd& frame)
{
    const uint8_t type = frame.data[0];
    const uint8_t sub = frame.data[1];
    if (type != expectedType || sub != expectedSubtype) {
        qDebug().noquote() << "Http error!Target:" << expectedType << expectedSubtype << "recv:" << type << sub;
        return;
    }
    const uint8_t status = frame.data[2];
    const QString url = frame.len > 3 ? PayloadText(frame.data + 3, frame.len - 3) : QString();
    const int op = pendingOp();
    if (op == OpNone) {
        LogAlreadyTimeout(frame.cmd);
        return;
    }

    if (type == 2 && sub == 0) {
        if (status == 0) {
            if (op == OpFirmware) {
                emit StartProcessing(DeviceController::tr("固件传输"));
                emit StateUpdatePrint(DeviceController::tr("传输准备中..."));
            }
            const QString file = uploadPath;
            RunHttpRequest(httpClient(), [url, file](HttpClient* c) { c->Post(url, file); });
        } else if (op == OpFirmware) {
            // The device's refusal is shown as it is in both languages.
            emit StopProcessing(QStringLiteral("升级固件失败:设备拒绝"));
        }
    } else if (type == 3 && sub == 2) {
        if (status == 0) {
            if (op == OpLog) {
                emit StartProcessing(DeviceController::tr("日志获取"));
                emit StateUpdatePrint(DeviceController::tr("日志接收中..."));
                // The download starts only now. A stop that came before it
                // ended the wait for this answer; a model whose stop keeps
                // the request pending still fetches the log the device has
                // made ready, on the same client, as a fresh request.
                if (httpClient())
                    httpClient()->stopFlag = false;
            }
            const QString folder = downloadPath;
            RunHttpRequest(httpClient(), [url, folder](HttpClient* c) { c->GetToFile(url, folder); });
        } else if (status == 2) {
            if (op == OpLog) {
                // The archive is still being made: wait for the next answer
                // without a time limit.
                emit StartProcessing(DeviceController::tr("日志获取"));
                emit StateUpdatePrint(DeviceController::tr("文件准备中,请耐心等待..."));
                StopReplyTimer();
                return;
            }
        } else if (op == OpLog) {
            ReportLogRefusal(profile().httpLogRefusal);
        }
    } else {
        HandleOtherHttpPair(type, sub, status, url);
    }
    setPendingOp(OpNone);
}

void NetworkController::ReportLogRefusal(RefusalReport how)
{
    if (how == RefusalReport::Untranslated) {
        emit StopProcessing(QStringLiteral("接收日志失败:设备拒绝"));
        return;
    }
    emit StopProcessing(DeviceController::tr("接收日志失败:设备拒绝"));
    emit SnakeMessage(DeviceController::tr("接收日志失败:设备拒绝"));
}

// --- firmware hand-over -------------------------------------------------------

void NetworkController::StartFirmwareTransfer(const QString& preparedPath, const QString& name)
{
    const int mode = EffectiveTransportMode();
    if (mode == 1) {
        SendFirmwareByYModem(preparedPath, name);
    } else if (mode == 3) {
        SendFirmwareByHttp(preparedPath, name);
    } else {
        // Modes 0 and 2 move nothing: say so rather than leave a waiting page.
        qDebug().noquote() << DisplayName() << "Transport mode:" << mode << "no firmware transfer";
        emit SnakeMessage(DeviceController::tr("固件发送失败！"));
        emit StopProcessing(DeviceController::tr("固件发送失败！"));
    }
}

void NetworkController::SendFirmwareByYModem(const QString& preparedPath, const QString& name)
{
    auto* engine = new YModem(nullptr, preparedPath, 0, name);
    SetYModem(engine);
    if (engine->handlerStatus.load() != HS_SEND_WAIT_START) {
        qDebug() << "[YModem]发送固件初始化错误！";
        engine->stop();
        if (profile().ymodemInitFailSnack)
            emit SnakeMessage(DeviceController::tr("固件处理失败！"));
        emit StopProcessing(DeviceController::tr("固件处理失败！"));
        return;
    }
    qDebug() << "[YModem]发送固件初始化成功";
    MoveToWorker(engine, WorkerRole::Transfer);
    connect(engine, &YModem::ymodemSendPercent, this, &DeviceController::FileSendBar);
    connect(engine, &YModem::ymodemSendPercent, this,
            [this](int) { emit StateUpdatePrint(DeviceController::tr(kTransmittingHint)); });
    connect(engine, &YModem::ymodemSendFinished, this, [this](QString path) { FirmwareSent(path, path); });
    connect(engine, &YModem::ymodemSend, this, [this](QByteArray bytes) { Write(BuildKolpFrame(bytes, kYModemUp)); });

    emit FileSendBar(0);
    StartReplyTimer(OpFirmware, kFirmwareTimeoutText, replyTimeouts().firmwareYModem);
    if (profile().ymodemSendPrintBar)
        emit PrintBar(DeviceController::tr("开始发送固件：%1").arg(name), 5000);
    Write(BuildKolpFrame7(0x01, kYModemUpStart));
}

void NetworkController::ConnectTransferHints(HttpClient* client)
{
    connect(client, &HttpClient::MightBeWaiting, client, [this, client] { HintLater(client, kWaitHint); },
            Qt::DirectConnection);
    connect(client, &HttpClient::Start, client, [this, client] { HintLater(client, kTransmittingHint); },
            Qt::DirectConnection);
}

void NetworkController::SendFirmwareByHttp(const QString& preparedPath, const QString& name)
{
    HttpClient* client = NewHttpClient(WorkerRole::Http);
    connect(client, &HttpClient::Progress, this, &DeviceController::FileSendBar);
    connect(
        client, &HttpClient::Finish, client,
        [this](QString path) {
            // The verdict's state belongs to the controller thread.
            QMetaObject::invokeMethod(this, [this, path] { FirmwareSent(path, QString()); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(
        client, &HttpClient::Error, client, [this] { emit StopProcessing(DeviceController::tr("固件发送失败！")); },
        Qt::DirectConnection);
    ConnectTransferHints(client);

    emit FileSendBar(0);
    StartReplyTimer(OpFirmware, kFirmwareTimeoutText, replyTimeouts().firmwareHttp);
    expectedType = 2;
    expectedSubtype = 0;
    uploadPath = preparedPath;
    emit PrintBar(DeviceController::tr("开始发送固件：%1").arg(name), 5000);
    Write(BuildKolpFrame8(0x02, 0x00, kHttpRequest));
}

// --- log fetch ------------------------------------------------------------------

void NetworkController::StartGetLog(QString folder)
{
    BeforeGetLog();
    if (profile().getLogNeedsLink && !IsLinkConnected())
        return;
    const int mode = EffectiveTransportMode();
    if (mode == 1) {
        FetchLogByYModem(folder);
    } else if (mode == 3) {
        FetchLogByHttp(folder);
    } else {
        qDebug().noquote() << DisplayName() << "Transport mode:" << mode << "no log transfer";
        emit SnakeMessage(DeviceController::tr("日志获取失败！"));
        emit StopProcessing(DeviceController::tr("日志获取失败！"));
    }
}

void NetworkController::FetchLogByYModem(const QString& folder)
{
    auto* engine = new YModem(nullptr, folder, 1, QString());
    SetYModem(engine);
    if (engine->handlerStatus.load() != HS_RECV_WAIT_HEADER) {
        qDebug() << "[YModem]接收初始化错误！";
        emit StopProcessing(DeviceController::tr("日志获取失败！"));
        return;
    }
    qDebug() << "[YModem]接收初始化成功";
    // The receiver stays in the controller thread.
    connect(engine, &YModem::ymodemRecvPercent, this, &NetworkController::LogRecvBar);
    connect(engine, &YModem::ymodemRecvFinished, this, [this](QString path) { LogReceivedLater(path); });
    connect(engine, &YModem::ymodemSend, this, [this](QByteArray bytes) { Write(BuildKolpFrame(bytes, kYModemDown)); });

    emit LogRecvBar(0);
    StartReplyTimer(OpLog, kLogTimeoutText, replyTimeouts().logYModem);
    Write(BuildKolpFrame7(0x00, kLogRequest));
}

void NetworkController::FetchLogByHttp(const QString& folder)
{
    HttpClient* client = NewHttpClient(WorkerRole::Http);
    connect(client, &HttpClient::Progress, this, &DeviceController::FileSendBar);
    connect(client, &HttpClient::Finish, client, [this](QString path) { LogReceivedLater(path); },
            Qt::DirectConnection);
    connect(
        client, &HttpClient::Error, client, [this] { emit StopProcessing(DeviceController::tr("日志获取失败！")); },
        Qt::DirectConnection);
    ConnectTransferHints(client);

    emit LogRecvBar(0);
    StartReplyTimer(OpLog, kLogTimeoutText, replyTimeouts().logHttp);
    expectedType = 3;
    expectedSubtype = 2;
    downloadPath = folder;
    Write(BuildKolpFrame8(0x03, 0x02, kHttpRequest));
}

// --- online ---------------------------------------------------------------------

void NetworkController::OnlineUpdate(QString version, QString firmwareUrl)
{
    if (profile().onlineUpdateNeedsLink && !IsLinkConnected())
        return;
    DownloadFirmware(version, firmwareUrl);
}

// --- log upload and registration --------------------------------------------

void NetworkController::OnlineLogUpload(QString filePath)
{
    if (filePath.isEmpty() || !QFileInfo(filePath).isFile()) {
        const QString text = DeviceController::tr("文件 %1 不存在!").arg(filePath);
        qDebug().noquote() << text;
        emit StateUpdatePrint(text);
        return;
    }
    HttpClient* client = NewHttpClient(WorkerRole::Online);
    connect(client, &HttpClient::Progress, this, &NetworkController::OnlineUploadBar);
    connect(
        client, &HttpClient::Error, client, [this] { emit StopProcessing(DeviceController::tr("在线上传日志失败！")); },
        Qt::DirectConnection);
    connect(
        client, &HttpClient::Finish, client,
        [this](QString url) {
            emit StateUpdatePrint(DeviceController::tr("日志信息保存中..."));
            QMetaObject::invokeMethod(this, "OnlineSaveLogData", Qt::QueuedConnection, Q_ARG(QString, url));
        },
        Qt::DirectConnection);
    qDebug().noquote() << filePath;
    emit StartProcessing(DeviceController::tr("日志在线上传"));
    emit StateUpdatePrint(QStringLiteral("Waiting"));
    RunHttpRequest(client, [filePath](HttpClient* c) { c->PostEncryptLog(filePath); });
}

void NetworkController::OnlineSaveLogData(QString url)
{
    HttpClient* client = NewHttpClient(WorkerRole::Online);
    connect(
        client, &HttpClient::Error, client, [this] { emit StopProcessing(DeviceController::tr("在线上传日志失败！保存失败")); },
        Qt::DirectConnection);
    connect(
        client, &HttpClient::Finish, client,
        [this](QString savedUrl) {
            QTimer::singleShot(200, this, [this, savedUrl] {
                emit StateUpdatePrint(DeviceController::tr("在线上传日志完成！"));
                emit OnlineUploadFinished(savedUrl);
            });
        },
        Qt::DirectConnection);
    const QString model = DisplayName();
    const QString sn = GeneralInfo().sn;
    const QString archive = QString::fromUtf8(profile().logArchiveName);
    RunHttpRequest(client, [model, sn, archive, url](HttpClient* c) { c->SaveLogData(model, sn, archive, url); });
}

void NetworkController::LogReceivedLater(const QString& path)
{
    QTimer::singleShot(200, this, [this, path] { emit LogRecvFinished(path); });
}
