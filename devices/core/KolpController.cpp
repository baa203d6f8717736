#include "KolpController.h"

#include "FirmwarePattern.h"
#include "HostUtils.h"
#include "HttpClient.h"
#include "Kolp.h"
#include "DeviceLink.h"
#include "ReadGate.h"
#include "YModem.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

constexpr uint8_t kIdentity = 0xF0;
constexpr uint8_t kYModemUp = 0xF2;
constexpr uint8_t kYModemDown = 0xF4;
constexpr uint8_t kHttpRequest = 0xF7;
constexpr uint8_t kTransportMode = 0xF8;
constexpr uint8_t kGeneralFourStrings = 0xFD;
constexpr uint8_t kGeneral = 0xFF;

// Per operation (index: Operation), translated when shown: the text when the
// device does not answer a start in time (none: only TimeoutError), and the
// text when the transfer itself fails.
const char* const kTimeoutTexts[kOperationSlots] = {
    nullptr,
    QT_TRANSLATE_NOOP("DeviceController", "发送固件失败:负载回复超时"),
    QT_TRANSLATE_NOOP("DeviceController", "日志获取失败:负载回复超时"),
    QT_TRANSLATE_NOOP("DeviceController", "发送音乐失败:负载回复超时"),
    nullptr,
};
const char* const kErrorTexts[kOperationSlots] = {
    "",
    QT_TRANSLATE_NOOP("DeviceController", "固件发送失败！"),
    QT_TRANSLATE_NOOP("DeviceController", "日志获取失败！"),
    QT_TRANSLATE_NOOP("DeviceController", "发送音乐失败！"),
    QT_TRANSLATE_NOOP("DeviceController", "媒体目录获取失败！"),
};

QByteArray Payload(const T_kolpCmd& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data), qMin<int>(frame.len, int(sizeof(frame.data))));
}

// The engine reports progress with every block; report hears of each new
// percentage once (in the engine's thread), so that a transfer does not wake
// other threads for every block.
template <typename Signal, typename Report>
void OnNewPercentage(YModem* engine, Signal signal, Report report)
{
    QObject::connect(
        engine, signal, engine,
        [report, shown = -1](int percent) mutable {
            if (percent == shown)
                return;
            shown = percent;
            report(percent);
        },
        Qt::DirectConnection);
}

bool ValidOp(int op)
{
    return op > OpNone && op < kOperationSlots;
}

// Whether the device's receiver cancels an upload in its first answer: of
// 'C' (go on) and CAN, CAN comes first. The sender reads it the same way.
bool CancelsUpload(const QByteArray& answer)
{
    const int cancel = answer.indexOf(char(YModem::CAN));
    const int go = answer.indexOf(char(YModem::CRC_C));
    return cancel >= 0 && (go < 0 || cancel < go);
}

} // namespace

KolpController::KolpController(const ControllerProfile& profile, QObject* parent)
    : DeviceController(profile, parent)
{
    // One reply timer, one pending request and one transfer object of each
    // kind: whole operations run one after another.
    RunOperationsInTurn();
    // The decoder joins its link's thread in AttachLink.
    decoder_ = new Decode(nullptr);
    connect(decoder_, &Decode::toHandle, this, [this](T_kolpCmd frame) {
        if (decoder_->FrameTaken() && link_) {
            DeviceLink* link = link_;
            QMetaObject::invokeMethod(link, [link] { link->ResumeReading(); }, Qt::QueuedConnection);
        }
        Handle(frame);
    });

    if (profile.keepAliveMs > 0) {
        // Written whether or not a device is there: the link drops what it
        // cannot send, and the device hears from us within one interval of
        // the link coming up.
        auto* keepAlive = new QTimer(this);
        const QByteArray bytes(profile.keepAliveBytes);
        connect(keepAlive, &QTimer::timeout, this, [this, bytes] { Write(bytes); });
        keepAlive->start(profile.keepAliveMs);
    }
}

void KolpController::AttachLink(DeviceLink* link)
{
    link_ = link;
    // Bytes are decoded where they arrive, so no queue of raw chunks builds
    // up between two threads; the decoded frames are bounded by the link's
    // read gate (see Decode::kMaxFramesWaiting).
    link->SetReadGate(decoder_->ReadGate());
    MoveToWorker(decoder_, WorkerRole::Link);
    MoveToWorker(link, WorkerRole::Link);
    // The decoder shares the link's thread: the reset runs before the new
    // connection's first bytes are decoded.
    connect(link, &DeviceLink::StreamRestarted, decoder_, &Decode::Reset);
    RouteLinkToDecoder();
    // YModem bytes in frames go from the decoder straight to the current
    // engine, which lives in the link thread too (CarryYModem); while there
    // is none they reach Handle as before.
    if (profile().transport != TransportKind::RawYModem) {
        Decode* decoder = decoder_;
        const char commands[] = {char(kYModemUp), char(kYModemDown)};
        const QByteArray tunnel(commands, int(sizeof(commands)));
        QMetaObject::invokeMethod(decoder, [decoder, tunnel] { decoder->SetTunnel(tunnel); }, Qt::QueuedConnection);
    }
}

void KolpController::CarryYModem(YModem* engine, uint8_t command)
{
    // The engine lives where the link lives: a block goes out from the same
    // turn of the link's event loop that brought the device's answer in,
    // without crossing a thread. Everything it does per block is small (one
    // CRC, one write); the controller talks to it only by queued calls.
    MoveToWorker(engine, WorkerRole::Link);
    DeviceLink* link = link_;
    const bool raw = profile().transport == TransportKind::RawYModem;
    connect(
        engine, &YModem::ymodemSend, link,
        [link, raw, command](QByteArray bytes) { link->Write(raw ? bytes : BuildKolpFrame(bytes, command)); });
    // An engine that gives up (the device cancelled, has no file, or sent
    // what cannot be taken) ends its transfer now, not at the silence limit.
    connect(engine, &YModem::ymodemFailed, this, &KolpController::CheckYModem);
    if (raw)
        return;
    // Only the current engine hears the tunnel; one released is cut off here
    // as well as by its own end.
    disconnect(decoder_, &Decode::toTunnel, nullptr, nullptr);
    connect(decoder_, &Decode::toTunnel, engine, &YModem::CommonHandler, Qt::DirectConnection);
}

void KolpController::WatchYModem(int op)
{
    YModem* engine = ymodem();
    if (!engine)
        return;
    YModemWatch& watch = yModemWatch_;
    if (!watch.timer) {
        watch.timer = new QTimer(this);
        connect(watch.timer, &QTimer::timeout, this, &KolpController::CheckYModem);
    }
    watch.engine = engine;
    watch.operation = pendingOperation();
    watch.op = op;
    watch.inputs = engine->inputCount.load();
    watch.silence.start();
    watch.timer->start(qBound(10, replyTimeouts().yModemSilence / 8, 1000));
}

void KolpController::CheckYModem()
{
    YModemWatch& watch = yModemWatch_;
    YModem* engine = ymodem();
    // Replaced, stopped by the user, released or finished: the transfer
    // ends its own way.
    if (!engine || engine != watch.engine || YModemStopped()
        || engine->handlerStatus.load() == HS_FINISHED) {
        if (watch.timer)
            watch.timer->stop();
        return;
    }
    const quint64 inputs = engine->inputCount.load();
    if (inputs != watch.inputs) {
        watch.inputs = inputs;
        watch.silence.start();
    }
    const bool gaveUp = engine->handlerStatus.load() == HS_STOPPED;
    if (!gaveUp && watch.silence.elapsed() < replyTimeouts().yModemSilence)
        return;
    watch.timer->stop();
    qDebug().noquote() << DisplayName()
                       << (gaveUp ? "[YModem]transfer ended by the device" : "[YModem]device silent, transfer given up");
    AbortTransferOnLink();
    DropYModem();
    if (watch.op == yModemUploadOp_)
        yModemUploadOp_ = OpNone;
    if (watch.op == yModemDownloadOp_)
        yModemDownloadOp_ = OpNone;
    TransferFailed(watch.operation, watch.op, Carrier::YModem);
}

void KolpController::RouteLinkToDecoder()
{
    disconnect(link_, &DeviceLink::ToDecode, nullptr, nullptr);
    connect(link_, &DeviceLink::ToDecode, decoder_, &Decode::KOLPDecode);
}

void KolpController::RouteLinkToYModem()
{
    // The engine lives in the link thread (CarryYModem), so the link hands
    // it each piece it reads directly, without a queue: while the engine is
    // busy the link does not read.
    disconnect(link_, &DeviceLink::ToDecode, nullptr, nullptr);
    if (YModem* engine = ymodem())
        connect(link_, &DeviceLink::ToDecode, engine, &YModem::CommonHandler);
}

void KolpController::HandOverLinkToYModem()
{
    RouteLinkToYModem();
}

bool KolpController::CheckFirmwarePattern(QString filename) const
{
    return MatchesFirmwarePattern(profile().firmwarePrefix, filename);
}

void KolpController::Write(const QByteArray& frame)
{
    DeviceLink* link = link_;
    QMetaObject::invokeMethod(link, [link, frame] { link->Write(frame); }, Qt::QueuedConnection);
}

void KolpController::RequestIdentity()
{
    Write(BuildKolpFrame7(0x00, kIdentity));
}

void KolpController::RequestGeneral()
{
    if (profile().general == GeneralForm::FourStrings)
        Write(BuildKolpFrame6(kGeneralFourStrings));
    else
        Write(BuildKolpFrame7(0x00, kGeneral));
}

void KolpController::RequestTransportMode()
{
    Write(BuildKolpFrame6(kTransportMode));
}

int KolpController::EffectiveTransportMode() const
{
    switch (profile().transport) {
    case TransportKind::Negotiated: return transportMode.load();
    case TransportKind::DeviceHttp: return 3;
    case TransportKind::KolpYModem:
    case TransportKind::RawYModem: return 1;
    }
    return 0;
}

bool KolpController::CurrentCarrier(Carrier* carrier) const
{
    const int mode = EffectiveTransportMode();
    if (mode == 1)
        *carrier = Carrier::YModem;
    else if (mode == 3)
        *carrier = profile().transport == TransportKind::Negotiated ? profile().modeThreeCarrier : Carrier::DeviceHttp;
    else
        return false;
    return true;
}

QString KolpController::PayloadText(const uint8_t* data, int size)
{
    if (size <= 0)
        return QString();
    const char* begin = reinterpret_cast<const char*>(data);
    int n = 0;
    while (n < size && begin[n] != '\0')
        ++n;
    return QString::fromUtf8(begin, n);
}

// --- receive path -------------------------------------------------------------

void KolpController::Handle(T_kolpCmd frame)
{
    // On a raw link the file commands of the framed carriers mean nothing.
    const bool framedCarriers = profile().transport != TransportKind::RawYModem;
    switch (frame.cmd) {
    case kIdentity:
        HandleIdentity(frame);
        return;
    case kGeneral:
        HandleGeneral(frame);
        return;
    case kGeneralFourStrings:
        if (profile().general == GeneralForm::FourStrings) {
            HandleFourStringGeneral(frame);
            return;
        }
        break;
    case kTransportMode:
        if (profile().transport == TransportKind::Negotiated) {
            HandleTransportMode(frame);
            return;
        }
        break;
    case kYModemUp:
    case kYModemDown:
        if (framedCarriers) {
            HandleYModemBytes(frame);
            return;
        }
        break;
    case kHttpRequest:
        // A model that moves everything by YModem never asks for a URL.
        if (framedCarriers && profile().transport != TransportKind::KolpYModem) {
            HandleHttpAnswer(frame);
            return;
        }
        break;
    default:
        if (HandleYModemStartAnswer(frame))
            return;
        break;
    }
    HandleOtherCommand(frame);
}

void KolpController::HandleGeneral(const T_kolpCmd& frame)
{
    T_OvuGeneralStruct fresh;
    if (fresh.FromProtoBuf(frame.data, frame.len))
        ApplyGeneral(fresh);
}

void KolpController::HandleFourStringGeneral(const T_kolpCmd& frame)
{
    const QList<QByteArray> pieces = Payload(frame).split('\0');
    T_OvuGeneralStruct fresh = GeneralInfo();
    fresh.model = QString::fromUtf8(pieces.value(0));
    fresh.sn = QString::fromUtf8(pieces.value(1));
    fresh.software_version = QString::fromUtf8(pieces.value(2));
    fresh.hardware_version = QString::fromUtf8(pieces.value(3));
    ApplyGeneral(fresh);
}

bool KolpController::AcceptsIdentity(const T_kolpCmd&, const QString& text) const
{
    const QString code = QString::fromLatin1(profile().snPrefix);
    return !code.isEmpty() && text.startsWith(code, Qt::CaseSensitive);
}

bool KolpController::HandleOtherCommand(const T_kolpCmd&)
{
    return false;
}

void KolpController::HandleIdentity(const T_kolpCmd& frame)
{
    const QString text = PayloadText(frame.data, frame.len);
    if (!AcceptsIdentity(frame, text)) {
        const QString line = DisplayName() + QStringLiteral("  SN Start Error: ") + text;
        if (const qint64 times = refusalLog_.Pass(line)) {
            if (times == 1)
                qDebug().noquote() << DisplayName() << " SN Start Error:" << text;
            else
                qDebug().noquote() << DisplayName() << " SN Start Error:" << text << QStringLiteral("(%1 times in a row)").arg(times);
        }
        return;
    }
    refusalLog_.Reset();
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
    if (IdentityConnects())
        emit ConnectStatus(true, acceptedSn, QString());
}

void KolpController::HandleTransportMode(const T_kolpCmd& frame)
{
    const int mode = frame.data[0];
    if (mode > 3)
        return;
    transportMode = mode;
    qDebug().noquote() << DisplayName() << "Transport mode:" << mode;
    emit TransportModeReported(mode);
}

void KolpController::PassToYModem(const T_kolpCmd& frame)
{
    // The bytes cross to the engine's thread in a queue of their own; until
    // the engine has them they still count as a waiting frame, so a device
    // that floods this way too holds its link back rather than growing the
    // queue.
    YModem* engine = ymodem();
    QPointer<DeviceLink> link = link_;
    std::shared_ptr<void> held = decoder_->HoldFrame([link] {
        if (DeviceLink* alive = link)
            QMetaObject::invokeMethod(alive, [alive] { alive->ResumeReading(); }, Qt::QueuedConnection);
    });
    const QByteArray payload = Payload(frame);
    QMetaObject::invokeMethod(
        engine, [engine, payload, held] { engine->CommonHandler(payload); }, Qt::QueuedConnection);
}

bool KolpController::HandleYModemStartAnswer(const T_kolpCmd& frame)
{
    bool upload = false;
    bool download = false;
    for (int op = OpFirmware; op < kOperationSlots; ++op) {
        if (profile().yModemStarts[op].command == frame.cmd)
            (IsUpload(op) ? upload : download) = true;
    }
    if (upload)
        HandleUploadStartAnswer(frame);
    else if (download)
        HandleDownloadStartAnswer(frame);
    return upload || download;
}

void KolpController::HandleUploadStartAnswer(const T_kolpCmd& frame)
{
    if (!ymodem()) {
        qDebug() << "YModem 未初始化！";
        return;
    }
    if (pendingOp() == OpNone) {
        LogAlreadyTimeout(frame.cmd);
        return;
    }
    const int op = yModemUploadOp_;
    const bool pending = pendingOp() == op;
    setPendingOp(OpNone);
    const bool raw = profile().transport == TransportKind::RawYModem;
    // The device refuses the file before its first block (no room, say):
    // the sender stops on these bytes and reports nothing, so the refusal is
    // told here rather than left as a page that waits for ever.
    if (!raw && CancelsUpload(Payload(frame))) {
        PassToYModem(frame);
        StartRefused(op, Carrier::YModem, pending);
        if (pending)
            EndOperation(pendingOperation());
        return;
    }
    StartAccepted(op, Carrier::YModem, pending);
    if (raw)
        HandOverLinkToYModem();
    else
        PassToYModem(frame);
    if (!YModemStopped())
        WatchYModem(op);
    // The device accepted a hand-over the user has stopped meanwhile: the
    // stopped sender moves nothing, so the page must not wait for it.
    if (op == OpFirmware && YModemStopped()) {
        emit StopProcessing(DeviceController::tr("固件发送失败！"));
        EndOperation(pendingOperation());
    }
}

void KolpController::HandleDownloadStartAnswer(const T_kolpCmd& frame)
{
    // Several downloads may share the start command; the answer belongs to
    // the one asked for last.
    int op = yModemDownloadOp_;
    if (!ValidOp(op) || profile().yModemStarts[op].command != frame.cmd) {
        op = OpNone;
        for (int candidate = OpLog; candidate < kOperationSlots; ++candidate) {
            if (IsUpload(candidate) || profile().yModemStarts[candidate].command != frame.cmd)
                continue;
            if (op != OpNone) {
                // The kind asked for last: its request byte, 255 for none.
                const int kind = ValidOp(yModemDownloadOp_) ? profile().yModemStarts[yModemDownloadOp_].sub : 0xFF;
                qDebug() << "last index error!" << kind;
                return;
            }
            op = candidate;
        }
    }
    const bool accepted = frame.data[0] == 0;
    if (!accepted) {
        const bool pending = pendingOp() == op;
        setPendingOp(OpNone);
        StartRefused(op, Carrier::YModem, pending);
        if (pending)
            EndOperation(pendingOperation());
        return;
    }
    if (pendingOp() == OpNone) {
        LogAlreadyTimeout(frame.cmd);
        return;
    }
    setPendingOp(OpNone);
    StartAccepted(op, Carrier::YModem, true);
    WatchYModem(op);
    if (YModem* engine = ymodem())
        QMetaObject::invokeMethod(engine, &YModem::recvStart, Qt::QueuedConnection);
    else
        qDebug() << "YModem 未初始化！";
    // Accepted after the user stopped it: the stopped receiver takes nothing.
    if (!ymodem() || YModemStopped()) {
        if (op == OpLog)
            emit StopProcessing(DeviceController::tr("日志获取失败！"));
        EndOperation(pendingOperation());
    }
}

void KolpController::HandleYModemBytes(const T_kolpCmd& frame)
{
    if (!ymodem()) {
        qDebug() << "YModem 未初始化！";
        return;
    }
    PassToYModem(frame);
}

int KolpController::OperationOfPair(uint8_t type, uint8_t sub) const
{
    for (int op = OpFirmware; op < kOperationSlots; ++op) {
        const HttpPair& pair = profile().httpPairs[op];
        if (pair.type != 0 && pair.type == type && pair.sub == sub)
            return op;
    }
    return OpNone;
}

void KolpController::HandleHttpAnswer(const T_kolpCmd& frame)
{
    const uint8_t type = frame.data[0];
    const uint8_t sub = frame.data[1];
    if (type != expectedType || sub != expectedSubtype) {
        qDebug().noquote() << "Http error!Target:" << expectedType << expectedSubtype << "recv:" << type << sub;
        return;
    }
    const uint8_t status = frame.data[2];
    const QString url = frame.len > 3 ? PayloadText(frame.data + 3, frame.len - 3) : QString();
    if (pendingOp() == OpNone) {
        LogAlreadyTimeout(frame.cmd);
        return;
    }
    // The pair matched what was asked for last: on our own server that names
    // the operation, on the device's the pair table does.
    const bool onServer = httpHandshakeCarrier_ == Carrier::ProgramHttp;
    const Carrier carrier = onServer ? Carrier::ProgramHttp : Carrier::DeviceHttp;
    const int op = onServer ? httpHandshakeOp_ : OperationOfPair(type, sub);
    const bool pending = pendingOp() == op;
    if (op == OpNone) {
        qDebug().noquote() << DisplayName() << "Http pair without operation:" << type << sub;
    } else if (status == 0) {
        StartAccepted(op, carrier, pending);
        if (onServer) {
            // The device pulls or pushes on its own now.
        } else if (IsUpload(op)) {
            const QString file = uploadPath;
            RunHttpRequest(httpClient(), [url, file](HttpClient* c) { c->Post(url, file); });
        } else {
            // The download starts only now. A stop that came before it ended
            // the wait for this answer; a model whose stop keeps the request
            // pending still fetches the file the device has made ready, on
            // the same client, as a fresh request.
            if (op == OpLog && pending && httpClient())
                httpClient()->stopFlag = false;
            const QString folder = downloadPath;
            RunHttpRequest(httpClient(), [url, folder](HttpClient* c) { c->GetToFile(url, folder); });
        }
    } else if (!onServer && op == OpLog && status == 2) {
        if (pending) {
            // The archive is still being made: wait for the next answer
            // without a time limit.
            emit StartProcessing(DeviceController::tr("日志获取"));
            emit StateUpdatePrint(DeviceController::tr("文件准备中,请耐心等待..."));
            StopReplyTimer();
            return;
        }
    } else {
        // A push the device will not make must not be taken later.
        if (onServer && httpServer())
            httpServer()->RefuseUploads();
        StartRefused(op, carrier, pending);
        if (pending)
            EndOperation(pendingOperation());
    }
    setPendingOp(OpNone);
}

// --- what each operation shows ------------------------------------------------

void KolpController::StartAccepted(int op, Carrier carrier, bool pending)
{
    if (op == OpFirmware) {
        if (pending) {
            emit StartProcessing(DeviceController::tr("固件传输"));
            emit StateUpdatePrint(DeviceController::tr("传输准备中..."));
        }
    } else if (op == OpLog) {
        if (carrier == Carrier::YModem) {
            qDebug() << "接收日志开始！";
            emit StartProcessing(DeviceController::tr("日志获取"));
            const ShownText& text = profile().ymodemLogAccepted;
            emit StateUpdatePrint(text.translated ? DeviceController::tr(text.source) : QString::fromUtf8(text.source));
        } else if (pending || carrier == Carrier::ProgramHttp) {
            if (carrier == Carrier::ProgramHttp)
                qDebug() << "接收日志开始！";
            emit StartProcessing(DeviceController::tr("日志获取"));
            emit StateUpdatePrint(DeviceController::tr("日志接收中..."));
        }
    }
}

void KolpController::StartRefused(int op, Carrier carrier, bool pending)
{
    // A refusal comes before the processing page shows: the snackbar tells
    // it where the user is looking.
    if (op == OpFirmware) {
        if (pending)
            ReportRefusal(QT_TRANSLATE_NOOP("DeviceController", "升级固件失败:设备拒绝"));
    } else if (op == OpLog) {
        if (carrier != Carrier::DeviceHttp)
            qDebug() << "接收日志开始失败！";
        if (pending || carrier != Carrier::DeviceHttp)
            ReportRefusal(QT_TRANSLATE_NOOP("DeviceController", "接收日志失败:设备拒绝"));
    }
}

void KolpController::ReportRefusal(const char* text)
{
    emit StopProcessing(DeviceController::tr(text));
    emit SnakeMessage(DeviceController::tr(text));
}

void KolpController::EmitProgress(int op, Carrier carrier, int percent)
{
    // A log coming by YModem has a bar of its own (the log layer's).
    if (op == OpFirmware || op == OpMusic || (op == OpLog && carrier == Carrier::DeviceHttp))
        emit FileSendBar(percent);
}

void KolpController::FetchStarting(int)
{
}

void KolpController::TransferDone(int op, Carrier carrier, const QString& path)
{
    if (op == OpFirmware)
        FirmwareSent(path, carrier == Carrier::YModem ? path : QString());
}

const char* KolpController::TransferErrorText(int op) const
{
    return ValidOp(op) ? kErrorTexts[op] : "";
}

QString KolpController::OperationFailedText(int kind) const
{
    if (!ValidOp(kind))
        return DeviceController::OperationFailedText(kind);
    return DeviceController::tr(TransferErrorText(kind));
}

void KolpController::ForgetTransfers()
{
    DeviceController::ForgetTransfers();
    yModemUploadOp_ = OpNone;
    yModemDownloadOp_ = OpNone;
    httpHandshakeOp_ = OpNone;
    httpHandshakeCarrier_ = Carrier::DeviceHttp;
}

void KolpController::StartSettledByTransfer(quint64 id, int op, Carrier carrier)
{
    // The device moves the file on its own once it has answered (it pulls
    // from our server, or pushes to it): its transfer can end before its
    // answer is handled here. The start counts as accepted now, so that
    // the page opens before it ends, and the answer still to come finds
    // nothing pending.
    if (pendingOp() != op || pendingOperation() != id)
        return;
    setPendingOp(OpNone);
    StopReplyTimer();
    StartAccepted(op, carrier, true);
}

void KolpController::TransferFinished(quint64 id, int op, Carrier carrier, const QString& path)
{
    StartSettledByTransfer(id, op, carrier);
    RunStep(id, [this, op, carrier, path] { TransferDone(op, carrier, path); });
}

void KolpController::TransferFailed(quint64 id, int op, Carrier carrier)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, id, op, carrier] { TransferFailed(id, op, carrier); },
                                  Qt::QueuedConnection);
        return;
    }
    StartSettledByTransfer(id, op, carrier);
    emit StopProcessing(DeviceController::tr(TransferErrorText(op)));
    EndOperation(id);
}

void KolpController::ReportSenderCannotStart(int op)
{
    Q_UNUSED(op)
    qDebug() << "[YModem]发送固件初始化错误！";
    if (profile().ymodemInitFailSnack)
        emit SnakeMessage(DeviceController::tr("固件处理失败！"));
    emit StopProcessing(DeviceController::tr("固件处理失败！"));
}

// --- transfer building blocks ---------------------------------------------------

bool KolpController::SendFile(int op, const QString& path, const QString& remoteName)
{
    Carrier carrier;
    if (!CurrentCarrier(&carrier))
        return false;
    if (carrier == Carrier::YModem)
        SendFileByYModem(op, path, remoteName);
    else if (carrier == Carrier::ProgramHttp)
        SendFileByProgramHttp(op, path, remoteName);
    else
        SendFileByDeviceHttp(op, path);
    return true;
}

bool KolpController::FetchFile(int op, const QString& folder)
{
    Carrier carrier;
    if (!CurrentCarrier(&carrier))
        return false;
    if (carrier == Carrier::YModem)
        FetchFileByYModem(op, folder);
    else if (carrier == Carrier::ProgramHttp)
        FetchFileByProgramHttp(op, folder);
    else
        FetchFileByDeviceHttp(op, folder);
    return true;
}

void KolpController::SendFileByYModem(int op, const QString& path, const QString& remoteName)
{
    auto* engine = new YModem(nullptr, path, 0, remoteName);
    const bool raw = profile().transport == TransportKind::RawYModem;
    engine->skipFirstEot = raw;
    SetYModem(engine);
    if (engine->handlerStatus.load() != HS_SEND_WAIT_START) {
        engine->stop();
        ReportSenderCannotStart(op);
        return;
    }
    qDebug() << (op == OpMusic ? "[YModem]发送音乐初始化成功" : "[YModem]发送固件初始化成功");
    CarryYModem(engine, kYModemUp);
    OnNewPercentage(engine, &YModem::ymodemSendPercent, [this, op](int percent) {
        EmitProgress(op, Carrier::YModem, percent);
        QMetaObject::invokeMethod(this, [this] { emit StateUpdatePrint(DeviceController::tr(kTransmittingHint)); },
                                  Qt::QueuedConnection);
    });
    connect(engine, &YModem::ymodemSendFinished, this,
            [this, op, id = ThisOperation()](QString sent) { TransferFinished(id, op, Carrier::YModem, sent); });

    emit FileSendBar(0);
    StartReplyTimer(op, kTimeoutTexts[op], replyTimeouts().For(op, Carrier::YModem));
    if (op == OpFirmware && profile().ymodemSendPrintBar)
        emit PrintBar(DeviceController::tr("开始发送固件：%1").arg(remoteName), 5000);
    yModemUploadOp_ = op;
    const KolpStart& start = profile().yModemStarts[op];
    Write(BuildKolpFrame7(start.sub, start.command));
}

void KolpController::ConnectTransferHints(HttpClient* client, int op)
{
    HintAfter(client, &HttpClient::MightBeWaiting, kWaitHint);
    if (op != OpMediaList && (op != OpLog || profile().httpLogStartHint))
        HintAfter(client, &HttpClient::Start, kTransmittingHint);
}

HttpClient* KolpController::NewTransferClient(int op)
{
    HttpClient* client = NewHttpClient(WorkerRole::Http);
    const quint64 id = ThisOperation();
    connect(client, &HttpClient::Progress, client,
            [this, op](int percent) { EmitProgress(op, Carrier::DeviceHttp, percent); }, Qt::DirectConnection);
    connect(
        client, &HttpClient::Finish, client,
        [this, op, id](QString path) {
            // What follows the transfer belongs to the controller thread.
            QMetaObject::invokeMethod(
                this, [this, op, id, path] { TransferFinished(id, op, Carrier::DeviceHttp, path); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(client, &HttpClient::Error, client, [this, op, id] { TransferFailed(id, op, Carrier::DeviceHttp); },
            Qt::DirectConnection);
    ConnectTransferHints(client, op);
    return client;
}

void KolpController::AskForDeviceHttp(int op)
{
    StartReplyTimer(op, kTimeoutTexts[op], replyTimeouts().For(op, Carrier::DeviceHttp));
    const HttpPair& pair = profile().httpPairs[op];
    expectedType = pair.type;
    expectedSubtype = pair.sub;
    httpHandshakeOp_ = op;
    httpHandshakeCarrier_ = Carrier::DeviceHttp;
}

void KolpController::AskForProgramHttp(int op)
{
    StartReplyTimer(op, kTimeoutTexts[op], replyTimeouts().For(op, Carrier::ProgramHttp));
    const HttpPair& pair = profile().serverPairs[op];
    expectedType = pair.type;
    expectedSubtype = pair.sub;
    httpHandshakeOp_ = op;
    httpHandshakeCarrier_ = Carrier::ProgramHttp;
}

QHostAddress KolpController::LinkLocalAddress() const
{
    const QString prefix = QString::fromLatin1(profile().guardPrefix);
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!iface.isValid() || !(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.ip().toString().startsWith(prefix))
                return entry.ip();
        }
    }
    return QHostAddress();
}

HttpServer* KolpController::NewTransferServer(int op, const QHostAddress& address, const QString& sentPath)
{
    if (address.isNull()) {
        qDebug() << "没有找到对应网卡地址!";
        emit StopProcessing(DeviceController::tr(TransferErrorText(op)));
        return nullptr;
    }
    HttpServer* server = NewHttpServer(address);
    if (server->port == 0) {
        emit StopProcessing(DeviceController::tr(TransferErrorText(op)));
        return nullptr;
    }
    const quint64 id = ThisOperation();
    connect(
        server, &HttpServer::Progress, server,
        [this, op, id](int percent) {
            EmitProgress(op, Carrier::ProgramHttp, percent);
            // The device has pulled the whole file; it restarts before the
            // server reports the end.
            if (IsUpload(op) && percent >= 100)
                NoteUploadDelivered(id);
        },
        Qt::DirectConnection);
    connect(
        server, &HttpServer::Finish, server,
        [this, op, id, sentPath](QString stored) {
            // A served file is reported without its name; what was sent is ours.
            const QString path = IsUpload(op) ? sentPath : stored;
            QMetaObject::invokeMethod(
                this, [this, op, id, path] { TransferFinished(id, op, Carrier::ProgramHttp, path); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(server, &HttpServer::Error, server, [this, op, id] { TransferFailed(id, op, Carrier::ProgramHttp); },
            Qt::DirectConnection);
    return server;
}

void KolpController::SendFileByProgramHttp(int op, const QString& path, const QString& remoteName)
{
    const QHostAddress address = LinkLocalAddress();
    HttpServer* server = NewTransferServer(op, address, path);
    if (!server)
        return;
    server->RegisterFile(path);
    emit FileSendBar(0);
    AskForProgramHttp(op);
    const QString url =
        QStringLiteral("%1:%2/%3").arg(address.toString()).arg(server->port).arg(server->RegisteredPath());
    qDebug().noquote() << url;
    if (op == OpFirmware)
        emit PrintBar(DeviceController::tr("开始发送固件：%1").arg(remoteName), 5000);
    QByteArray payload;
    payload.append(char(expectedType)).append(char(expectedSubtype)).append(url.toUtf8());
    Write(BuildKolpFrame(payload, kHttpRequest));
}

void KolpController::FetchFileByProgramHttp(int op, const QString& folder)
{
    const QHostAddress address = LinkLocalAddress();
    HttpServer* server = NewTransferServer(op, address, QString());
    if (!server)
        return;
    downloadPath = folder;
    qDebug().noquote() << "path:" << folder;
    // Taken while this fetch waits for it, and only then.
    server->AcceptOneUpload(folder, QString::fromUtf8(profile().logArchiveName));
    FetchStarting(op);
    AskForProgramHttp(op);
    const QString text = QStringLiteral("%1:%2").arg(address.toString()).arg(server->port);
    qDebug().noquote() << text;
    QByteArray payload;
    payload.append(char(expectedType)).append(char(expectedSubtype)).append(text.toUtf8());
    Write(BuildKolpFrame(payload, kHttpRequest));
}

void KolpController::SendFileByDeviceHttp(int op, const QString& path)
{
    NewTransferClient(op);
    emit FileSendBar(0);
    AskForDeviceHttp(op);
    uploadPath = path;
    if (op == OpFirmware)
        emit PrintBar(DeviceController::tr("开始发送固件：%1").arg(QFileInfo(path).fileName()), 5000);
    Write(BuildKolpFrame8(expectedType, expectedSubtype, kHttpRequest));
}

void KolpController::FetchFileByYModem(int op, const QString& folder)
{
    auto* engine = new YModem(nullptr, folder, 1, QString());
    SetYModem(engine);
    if (engine->handlerStatus.load() != HS_RECV_WAIT_HEADER) {
        qDebug() << "[YModem]接收初始化错误！";
        if (op == OpLog)
            emit StopProcessing(DeviceController::tr("日志获取失败！"));
        return;
    }
    qDebug() << "[YModem]接收初始化成功";
    CarryYModem(engine, kYModemDown);
    // In the controller thread, ahead of the end.
    OnNewPercentage(engine, &YModem::ymodemRecvPercent, [this, op](int percent) {
        QMetaObject::invokeMethod(this, [this, op, percent] { EmitProgress(op, Carrier::YModem, percent); },
                                  Qt::QueuedConnection);
    });
    connect(engine, &YModem::ymodemRecvFinished, this,
            [this, op, id = ThisOperation()](QString path) { TransferFinished(id, op, Carrier::YModem, path); });

    FetchStarting(op);
    StartReplyTimer(op, kTimeoutTexts[op], replyTimeouts().For(op, Carrier::YModem));
    yModemDownloadOp_ = op;
    const KolpStart& start = profile().yModemStarts[op];
    Write(BuildKolpFrame7(start.sub, start.command));
}

void KolpController::FetchFileByDeviceHttp(int op, const QString& folder)
{
    NewTransferClient(op);
    FetchStarting(op);
    AskForDeviceHttp(op);
    downloadPath = folder;
    Write(BuildKolpFrame8(expectedType, expectedSubtype, kHttpRequest));
}

// --- firmware hand-over and online upgrade --------------------------------------------

void KolpController::StartFirmwareTransfer(const QString& preparedPath, const QString& name)
{
    if (SendFile(OpFirmware, preparedPath, name))
        return;
    // Modes 0 and 2 move nothing: say so rather than leave a waiting page.
    qDebug().noquote() << DisplayName() << "Transport mode:" << EffectiveTransportMode() << "no firmware transfer";
    emit SnakeMessage(DeviceController::tr("固件发送失败！"));
    emit StopProcessing(DeviceController::tr("固件发送失败！"));
}

void KolpController::OnlineUpdate(QString version, QString firmwareUrl)
{
    RunOperation(OpFirmware, QStringList{version, firmwareUrl}, [this, version, firmwareUrl] {
        if (profile().onlineUpdateNeedsLink && !IsLinkConnected())
            return;
        DownloadFirmware(version, firmwareUrl);
    });
}
