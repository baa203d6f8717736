#include "DeviceController.h"

#include "AppSettings.h"
#include "DeviceRegistry.h"
#include "FileEncryption.h"
#include "HostUtils.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// Bookkeeping on a per-operation HTTP client, touched only in its own thread:
// a client that runs a request (with a local event loop) must not be deleted
// before that request has returned.
constexpr const char* kBusy = "ovuRequestRunning";
constexpr const char* kReleased = "ovuReleased";

const char* RoleName(WorkerRole role)
{
    switch (role) {
    case WorkerRole::Link: return "link";
    case WorkerRole::Decoder: return "decoder";
    case WorkerRole::Transfer: return "transfer";
    case WorkerRole::Http: return "http";
    case WorkerRole::Online: return "online";
    }
    return "worker";
}

} // namespace

const char* const DeviceController::kTransmittingHint = QT_TRANSLATE_NOOP("DeviceController", "文件传输中...");
const char* const DeviceController::kWaitHint = QT_TRANSLATE_NOOP("DeviceController", "请耐心等待...");

DeviceController::DeviceController(const ControllerProfile& profile, QObject* parent)
    : QObject(parent), profile_(profile), timeouts_(profile.timeouts)
{
    RegisterDeviceRecordMetaTypes();
    RegisterYModemMetaTypes();

    for (WorkerRole role : {WorkerRole::Link, WorkerRole::Decoder, WorkerRole::Transfer,
                            WorkerRole::Http, WorkerRole::Online}) {
        if (role == WorkerRole::Http && !profile_.separateHttpThread)
            continue;
        if (role == WorkerRole::Online && !profile_.onlineThread)
            continue;
        if (role == WorkerRole::Decoder && !profile_.decoderThread)
            continue;
        // Started when it is first given an object (MoveToWorker): a
        // controller whose device never comes costs no threads for its
        // operations.
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("dev%1-%2").arg(profile_.deviceIndex).arg(QLatin1String(RoleName(role))));
        workerThreads_[size_t(role)] = thread;
    }

    replyTimer_ = new QTimer(this);
    replyTimer_->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the device is promised its full time.
    replyTimer_->setTimerType(Qt::PreciseTimer);
    connect(replyTimer_, &QTimer::timeout, this, &DeviceController::ReplyTimeoutHandle, Qt::DirectConnection);
}

DeviceController::~DeviceController()
{
    StopEverything();
}

void DeviceController::StopEverything()
{
    // Nothing may reach this object any more from the worker threads: cut the
    // per-operation objects off, stop them, then end and join every thread.
    // Objects living in a worker thread are deleted there when it finishes.
    if (HttpClient* client = httpClient_.data()) {
        client->stopFlag = true;
        QObject::disconnect(client, nullptr, nullptr, nullptr);
    }
    if (HttpServer* server = httpServer_.data()) {
        QObject::disconnect(server, nullptr, nullptr, nullptr);
        StopHttpServer(server);
    }
    if (YModem* engine = ymodem_.data()) {
        QObject::disconnect(engine, nullptr, nullptr, nullptr);
        if (engine->thread() == QThread::currentThread())
            delete engine;
        else
            QMetaObject::invokeMethod(engine, &YModem::stop, Qt::QueuedConnection);
    }
    for (QThread*& thread : workerThreads_) {
        if (!thread)
            continue;
        thread->quit();
        thread->wait();
        delete thread;
        thread = nullptr;
    }
}

QString DeviceController::DisplayName() const
{
    return GetDeviceName(profile_.deviceIndex);
}

T_OvuGeneralStruct DeviceController::GeneralInfo() const
{
    QMutexLocker lock(&generalMutex_);
    return general_;
}

bool DeviceController::UpgradingStatus() const
{
    return upgrading_.load();
}

ReplyTimeouts DeviceController::replyTimeouts() const
{
    QMutexLocker lock(&timeoutsMutex_);
    return timeouts_;
}

void DeviceController::setReplyTimeouts(const ReplyTimeouts& timeouts)
{
    QMutexLocker lock(&timeoutsMutex_);
    timeouts_ = timeouts;
}

// --- base slots -------------------------------------------------------------

void DeviceController::Detacting()
{
    if (DetectionWouldAsk())
        RequestIdentity();
}

void DeviceController::GetGeneral()
{
    RequestGeneral();
}

void DeviceController::ClearGeneral()
{
    ForgetGeneral();
}

void DeviceController::ForgetGeneral()
{
    QMutexLocker lock(&generalMutex_);
    general_ = T_OvuGeneralStruct();
}

void DeviceController::StopProcess(QString msg)
{
    qDebug().noquote() << DisplayName() << "Stoping...";
    if (HttpClient* client = httpClient_.data())
        client->stopFlag = true;
    AbortTransferOnLink();
    StopYModem();
    if (HttpServer* server = httpServer_.data())
        StopHttpServer(server);
    if (profile_.stopClearsPending)
        pendingOp_ = OpNone;
    if (profile_.stopCancelsUpgrade)
        upgrading_ = false;
    // The running operation ends with the stop text, and so does each one
    // that was waiting for it.
    const int ends = qMax(1, EndOperationsForStop());
    if (profile_.stopDelayMs > 0) {
        QTimer::singleShot(profile_.stopDelayMs, this, [this, msg, ends] {
            for (int i = 0; i < ends; ++i)
                emit StopProcessing(msg);
        });
    } else {
        for (int i = 0; i < ends; ++i)
            emit StopProcessing(msg);
    }
}

void DeviceController::StartSendFirmware(QString path)
{
    RunOperation(OpFirmware, path, [this, path] { SendFirmware(path); });
}

void DeviceController::SendFirmware(const QString& path)
{
    if (!IsLinkConnected())
        return;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        emit SnakeMessage(tr("文件不存在！"));
        return;
    }
    if (!FirmwareFitsDevice(path))
        return;
    if (!profile_.preparesFirmware) {
        StartFirmwareTransfer(path, QFileInfo(path).fileName());
        return;
    }
    QString prepared;
    QString name;
    if (!PrepareFirmware(path, &prepared, &name))
        return;
    StartFirmwareTransfer(prepared, name);
}

bool DeviceController::FirmwareFitsDevice(const QString&)
{
    return true;
}

QString DeviceController::ScratchPath()
{
    return PctmpPath() + QStringLiteral("/tmpenc.bin");
}

void DeviceController::ReportPreparationFailure(const char* debugLine)
{
    qDebug().noquote() << debugLine;
    emit FirmwareProcessingError();
    emit SnakeMessage(tr("固件处理失败！"));
    emit StateUpdatePrint(tr("固件处理失败！"));
}

QString DeviceController::EncryptForDevice(const QString& source)
{
    const QString scratch = ScratchPath();
    // Encryption writes its output only once complete, so a source that is
    // itself the scratch file is read before it is replaced.
    const bool sourceIsScratch = QFileInfo(source).absoluteFilePath() == QFileInfo(scratch).absoluteFilePath();
    if (!sourceIsScratch && QFile::exists(scratch))
        QFile::remove(scratch);

    const QByteArray passPhrase = AppSettings::EncryptionPassPhrase();
    const double seconds = EncryptFile(source, scratch, passPhrase.constData());
    if (seconds < 0) {
        ReportPreparationFailure(profile_.encryptFailedDebug);
        return QString();
    }
    qDebug().noquote() << "加密时间：" << seconds;
    return scratch;
}

QString DeviceController::CopyToScratch(const QString& source)
{
    const QString scratch = ScratchPath();
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(scratch).absoluteFilePath())
        return scratch;
    // Written beside the scratch name and renamed, so a failed copy leaves
    // no partial file that looks complete.
    const QString partial = scratch + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) {
        QFile::remove(partial);
        ReportPreparationFailure("固件复制失败！");
        return QString();
    }
    QFile::remove(scratch);
    if (!QFile::rename(partial, scratch)) {
        QFile::remove(partial);
        ReportPreparationFailure("固件复制失败！");
        return QString();
    }
    return scratch;
}

QString DeviceController::PrepareFirmwareContent(const QString& path)
{
    return EncryptForDevice(path);
}

bool DeviceController::PrepareFirmware(const QString& path, QString* preparedPath, QString* name)
{
    EnsurePctmpFolder();
    *name = QFileInfo(path).fileName();
    const QString content = PrepareFirmwareContent(path);
    if (content.isEmpty())
        return false;

    const QString prepared = PctmpPath() + QLatin1Char('/') + *name;
    if (prepared != content) {
        if (QFile::exists(prepared))
            QFile::remove(prepared);
        if (!QFile::rename(content, prepared)) {
            qDebug().noquote() << profile_.moveFailedDebug << prepared << "failed";
            qDebug().noquote() << profile_.initFailedDebug;
            QFile::remove(content);
            if (profile_.moveFailedSnack)
                emit SnakeMessage(tr("固件处理失败！"));
            // An online upgrade already shows the processing page: end it.
            // Before a local hand-over no page is up, so nothing shows.
            emit StopProcessing(tr("固件处理失败！"));
            return false;
        }
    }
    *preparedPath = prepared;
    NoteScratchFile(prepared);
    return true;
}

// --- reply timer ------------------------------------------------------------

void DeviceController::StartReplyTimer(int op, const char* timeoutText, int ms)
{
    pendingOp_ = op;
    pendingOperation_ = stepOperation_;
    timeoutText_ = timeoutText;
    replyTimer_->start(ms);
    if (stepOperation_ != 0 && stepOperation_ == runningOperation_)
        runningTalked_ = true;
    OperationContinues();
}

void DeviceController::StopReplyTimer()
{
    replyTimer_->stop();
}

void DeviceController::LogAlreadyTimeout(int cmd) const
{
    qDebug().noquote() << DisplayName() << cmd << "already timeout";
}

void DeviceController::ReplyTimeoutHandle()
{
    if (profile_.replyTimerExpiryDebug)
        qDebug().noquote() << profile_.replyTimerExpiryDebug;
    if (pendingOp_ == OpNone)
        return;
    emit TimeoutError(pendingOp_);
    pendingOp_ = OpNone;
    DropYModem();
    DropHttpServer();
    if (timeoutText_ && *timeoutText_)
        emit StopProcessing(tr(timeoutText_));
    EndOperation(pendingOperation_);
}

// --- operations in turn -------------------------------------------------------

void DeviceController::RunOperation(int kind, const QVariant& request, std::function<void()> start)
{
    if (!operationsInTurn_) {
        start();
        return;
    }
    // A repeat (a second click, a retry of the window) is the request under
    // way: that one answers it, and its transfer goes on.
    if (runningOperation_ != 0 && kind == runningKind_ && request == runningRequest_) {
        qDebug().noquote() << DisplayName() << "operation" << kind << "is running already";
        return;
    }
    for (WaitingOperation& waiting : waitingOperations_) {
        if (waiting.kind != kind)
            continue;
        if (waiting.request == request) {
            qDebug().noquote() << DisplayName() << "operation" << kind << "is waiting already";
            return;
        }
        // Another request of the same kind takes the waiting one's place.
        qDebug().noquote() << DisplayName() << "operation" << kind << "replaces the waiting one";
        ReportDropped(kind);
        waiting = {++lastOperation_, kind, request, std::move(start)};
        return;
    }
    if (runningOperation_ != 0 && kind == runningKind_) {
        qDebug().noquote() << DisplayName() << "operation" << kind << "replaces the running one";
        ReplaceRunningOperation();
    }
    waitingOperations_.append({++lastOperation_, kind, request, std::move(start)});
    if (runningOperation_ != 0) {
        qDebug().noquote() << DisplayName() << "operation" << kind << "waits for operation" << runningKind_;
        return;
    }
    StartNextOperation();
}

void DeviceController::ReplaceRunningOperation()
{
    // What it moves is of no use any more, and must not end or report
    // anything in the name of the one that follows.
    const int kind = runningKind_;
    ForgetTransfers();
    EndOperation(runningOperation_);
    ReportDropped(kind);
}

void DeviceController::ReportDropped(int kind)
{
    const QString text = OperationFailedText(kind);
    if (text.isEmpty())
        return;
    emit StopProcessing(text);
    emit SnakeMessage(text);
}

void DeviceController::StartNextOperation()
{
    while (runningOperation_ == 0 && !waitingOperations_.isEmpty()) {
        const WaitingOperation next = waitingOperations_.takeFirst();
        runningOperation_ = next.id;
        runningKind_ = next.kind;
        runningRequest_ = next.request;
        runningTalked_ = false;
        runningDelivered_ = false;
        scratchFiles_.clear();
        RunStep(next.id, next.start);
    }
}

void DeviceController::RunStep(quint64 id, const std::function<void()>& step)
{
    const quint64 outerOperation = stepOperation_;
    const bool outerContinues = stepContinues_;
    stepOperation_ = id;
    stepContinues_ = false;
    step();
    const bool continues = stepContinues_;
    stepOperation_ = outerOperation;
    stepContinues_ = outerContinues;
    // A step that sent nothing and set nothing up has ended its operation,
    // whether it said so with a text or not.
    if (id != 0 && id == runningOperation_ && !continues)
        EndOperation(id);
}

void DeviceController::OperationContinues()
{
    if (stepOperation_ != 0)
        stepContinues_ = true;
}

void DeviceController::EndOperation(quint64 id)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, id] { EndOperation(id); }, Qt::QueuedConnection);
        return;
    }
    if (id == 0 || id != runningOperation_)
        return;
    runningOperation_ = 0;
    runningKind_ = OpNone;
    runningRequest_.clear();
    runningTalked_ = false;
    scratchFiles_.clear();
    if (!waitingOperations_.isEmpty())
        QMetaObject::invokeMethod(this, [this] { StartNextOperation(); }, Qt::QueuedConnection);
}

int DeviceController::EndOperationsForStop()
{
    int ended = runningOperation_ != 0 ? 1 : 0;
    ended += waitingOperations_.size();
    for (const WaitingOperation& op : qAsConst(waitingOperations_))
        qDebug().noquote() << DisplayName() << "operation" << op.kind << "stopped before it began";
    waitingOperations_.clear();
    EndOperation(runningOperation_);
    return ended;
}

void DeviceController::NoteUploadDelivered(quint64 id)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, id] { NoteUploadDelivered(id); }, Qt::QueuedConnection);
        return;
    }
    if (id != 0 && id == runningOperation_)
        runningDelivered_ = true;
}

void DeviceController::NoteScratchFile(const QString& path)
{
    // Only what lives in pctmp is ours to remove; a file the user chose is not.
    const QString folder = QFileInfo(PctmpPath()).absoluteFilePath() + QLatin1Char('/');
    const QString file = QFileInfo(path).absoluteFilePath();
    if (runningOperation_ != 0 && file.startsWith(folder) && !scratchFiles_.contains(file))
        scratchFiles_.append(file);
}

QString DeviceController::OperationFailedText(int kind) const
{
    if (kind == OpFirmware)
        return tr("固件发送失败！");
    return kind == kOnlineLogUpload ? tr("在线上传日志失败！") : QString();
}

void DeviceController::ForgetTransfers()
{
    pendingOp_ = OpNone;
    pendingOperation_ = 0;
    replyTimer_->stop();
    expectedType = 0xFF;
    expectedSubtype = 0xFF;
    if (HttpClient* client = httpClient_.data()) {
        httpClient_ = nullptr;
        ReleaseHttpClient(client);
    }
    AbortTransferOnLink();
    DropYModem();
    DropHttpServer();
}

void DeviceController::EndOperationsForLostLink()
{
    // An operation that has not reached the device yet (an online download)
    // goes on and ends its own way; the upload to the log service needs no
    // device at all.
    const bool cutOff = runningOperation_ != 0 && runningTalked_ && !runningDelivered_;
    QList<WaitingOperation> ended;
    for (int i = 0; i < waitingOperations_.size();) {
        if (waitingOperations_[i].kind != kOnlineLogUpload)
            ended.append(waitingOperations_.takeAt(i));
        else
            ++i;
    }
    if (!cutOff && ended.isEmpty())
        return;

    const int runningKind = runningKind_;
    const QStringList scratch = scratchFiles_;
    if (cutOff) {
        ForgetTransfers();
        for (const QString& file : scratch) {
            if (QFile::exists(file) && !QFile::remove(file))
                qDebug().noquote() << "cannot remove" << file;
        }
        EndOperation(runningOperation_);
    }
    // Also when the device went to restart with its new firmware: what was
    // asked of it besides will not happen, and the user is told so.
    if (cutOff) {
        qDebug().noquote() << DisplayName() << "link lost during operation" << runningKind;
        ReportDropped(runningKind);
    }
    for (const WaitingOperation& op : qAsConst(ended)) {
        qDebug().noquote() << DisplayName() << "link lost before operation" << op.kind << "began";
        ReportDropped(op.kind);
    }
}

// --- general information and verdict ---------------------------------------

void DeviceController::ApplyGeneral(const T_OvuGeneralStruct& fresh)
{
    SetGeneral(fresh);
    GiveVerdict(fresh.software_version);
}

void DeviceController::SetGeneral(const T_OvuGeneralStruct& fresh)
{
    QMutexLocker lock(&generalMutex_);
    general_ = fresh;
}

void DeviceController::GiveVerdict(const QString& reportedVersion)
{
    if (!upgrading_.exchange(false))
        return;
    if (reportedVersion == targetVersion_)
        emit FirmwareUpgradeFinished(reportedVersion);
    else
        emit FirmwareUpgradeFailed(targetVersion_, reportedVersion);
}

QString DeviceController::VersionFromFileName(const QString& fileName)
{
    return VersionFromFirmwareName(fileName);
}

void DeviceController::FirmwareSent(const QString& sentPath, const QString& fileSendText)
{
    targetVersion_ = VersionFromFileName(QFileInfo(sentPath).fileName());
    upgrading_ = true;
    emit FileSendFinished(fileSendText);
    emit StateUpdatePrint(tr("发送完成！"));
    emit FirmwareTransmissionFinished();
}

// --- worker threads and per-operation objects -------------------------------

QThread* DeviceController::WorkerThread(WorkerRole role) const
{
    if (role == WorkerRole::Http && !profile_.separateHttpThread)
        role = WorkerRole::Transfer;
    return workerThreads_[size_t(role)];
}

int DeviceController::WorkerThreadCount() const
{
    int n = 0;
    for (QThread* thread : workerThreads_)
        n += thread ? 1 : 0;
    return n;
}

QStringList DeviceController::WorkerThreadRoles() const
{
    QStringList roles;
    for (size_t i = 0; i < workerThreads_.size(); ++i) {
        if (workerThreads_[i])
            roles << QLatin1String(RoleName(WorkerRole(i)));
    }
    return roles;
}

void DeviceController::MoveToWorker(QObject* object, WorkerRole role)
{
    QThread* thread = WorkerThread(role);
    object->moveToThread(thread);
    // Whatever is left when the thread ends goes with it.
    connect(thread, &QThread::finished, object, &QObject::deleteLater);
    if (!thread->isRunning())
        thread->start(QThread::InheritPriority);
}

void DeviceController::SetYModem(YModem* engine)
{
    YModem* previous = ymodem_.data();
    if (previous && previous != engine)
        ReleaseYModem(previous);
    ymodem_ = engine;
    ymodemStopped_ = false;
}

void DeviceController::StopYModem()
{
    if (YModem* engine = ymodem_.data()) {
        QMetaObject::invokeMethod(engine, &YModem::stop, Qt::AutoConnection);
        ymodemStopped_ = true;
    }
}

void DeviceController::DropYModem()
{
    YModem* engine = ymodem_.data();
    ymodem_ = nullptr;
    ymodemStopped_ = false;
    if (engine)
        ReleaseYModem(engine);
}

void DeviceController::ReleaseYModem(YModem* engine)
{
    // Its bytes and reports are of no use any more. The engine never runs an
    // event loop of its own, so once the stop has run in its thread it can go.
    QObject::disconnect(engine, nullptr, nullptr, nullptr);
    QMetaObject::invokeMethod(engine, &YModem::stop, Qt::AutoConnection);
    if (engine->thread() == QThread::currentThread())
        engine->deleteLater();
    else
        QMetaObject::invokeMethod(engine, &QObject::deleteLater, Qt::QueuedConnection);
}

HttpClient* DeviceController::NewHttpClient(WorkerRole role)
{
    if (HttpClient* previous = httpClient_.data())
        ReleaseHttpClient(previous);
    auto* client = new HttpClient(nullptr);
    const ReplyTimeouts timeouts = replyTimeouts();
    client->uploadIdleLimitMs = timeouts.httpUploadIdle;
    client->answerWaitLimitMs = timeouts.httpAnswerWait;
    MoveToWorker(client, role);
    httpClient_ = client;
    return client;
}

void DeviceController::RunHttpRequest(HttpClient* client, std::function<void(HttpClient*)> request)
{
    if (!client)
        return;
    QMetaObject::invokeMethod(
        client,
        [client, request] {
            client->setProperty(kBusy, true);
            request(client);
            client->setProperty(kBusy, false);
            if (client->property(kReleased).toBool())
                client->deleteLater();
        },
        Qt::QueuedConnection);
}

void DeviceController::ReleaseHttpClient(HttpClient* client)
{
    client->stopFlag = true;
    QObject::disconnect(client, nullptr, nullptr, nullptr);
    // Decided in the client's own thread: a request still on its stack (this
    // call may be delivered by the request's own event loop) deletes the
    // client when it returns.
    QMetaObject::invokeMethod(
        client,
        [client] {
            client->setProperty(kReleased, true);
            if (!client->property(kBusy).toBool())
                client->deleteLater();
        },
        Qt::QueuedConnection);
}

HttpServer* DeviceController::NewHttpServer(const QHostAddress& address)
{
    if (HttpServer* previous = httpServer_.data())
        ReleaseHttpServer(previous);
    auto* server = new HttpServer(address);
    MoveToWorker(server, WorkerRole::Transfer);
    httpServer_ = server;
    return server;
}

void DeviceController::StopHttpServer(HttpServer* server)
{
    // Ends what it serves or takes now, and serves or takes nothing more: a
    // device that accepts the stopped request later finds nothing there.
    server->stopFlag = true;
    server->RegisterFile(QString());
    server->RefuseUploads();
    QMetaObject::invokeMethod(server, &HttpServer::Stop, Qt::AutoConnection);
}

void DeviceController::DropHttpServer()
{
    HttpServer* server = httpServer_.data();
    httpServer_ = nullptr;
    if (server)
        ReleaseHttpServer(server);
}

void DeviceController::ReleaseHttpServer(HttpServer* server)
{
    // The server never blocks its thread, so once the stop has run there it
    // can go.
    QObject::disconnect(server, nullptr, nullptr, nullptr);
    StopHttpServer(server);
    QMetaObject::invokeMethod(server, &QObject::deleteLater, Qt::QueuedConnection);
}

void DeviceController::HintAfter(HttpClient* client, void (HttpClient::*signal)(), const char* text)
{
    const quint64 operation = ThisOperation();
    connect(
        client, signal, client,
        [this, client, text, operation] {
            // Decided in the controller thread, in turn with the end of the
            // transfer, which comes the same way.
            QTimer::singleShot(kHintDelayMs, client, [this, text, operation] {
                QMetaObject::invokeMethod(
                    this,
                    [this, text, operation] {
                        if (!operationsInTurn_ || operation == runningOperation_)
                            emit StateUpdatePrint(tr(text));
                    },
                    Qt::QueuedConnection);
            });
        },
        Qt::DirectConnection);
}

// --- online firmware download -----------------------------------------------

void DeviceController::DownloadFirmware(const QString& version, const QString& firmwareUrl)
{
    emit StartProcessing(tr("联网下载中..."));
    // The bar starts empty: an earlier transfer's full bar over this one's
    // failure would say the file came.
    emit OnlineDownloadBar(0);
    emit StateUpdatePrint(tr("联网下载准备中..."));
    EnsurePctmpFolder();

    // The version becomes part of a file name in pctmp: only the four-part
    // form the firmware server uses is taken.
    static const QRegularExpression versionForm(QStringLiteral("^\\d{2}(\\.\\d{2}){3}$"));
    if (!versionForm.match(version).hasMatch()) {
        qDebug().noquote() << "无效版本" << version;
        emit StopProcessing(tr("在线下载固件失败！"));
        return;
    }
    const QString folder = PctmpPath() + QLatin1Char('/');
    const QString target = folder + QStringLiteral("%1_V%2.bin").arg(DisplayName(), version);

    const QString host = AppSettings::FirmwareServerHost();
    const quint16 port = FirmwareServerPort();
    const QUrl url = FirmwareDownloadUrl(host, port, firmwareUrl);
    if (host.isEmpty() || firmwareUrl.trimmed().isEmpty() || !url.isValid()) {
        qDebug() << "无效Url";
        emit StopProcessing(tr("在线下载固件失败！"));
        return;
    }
    if (!IsTcpReachable(host, port, 1000)) {
        emit StopProcessing(tr("请检查网络连接！"));
        return;
    }

    if (QFile::exists(target))
        QFile::remove(target);
    NoteScratchFile(target);
    const quint64 operation = ThisOperation();
    HttpClient* client = NewHttpClient(profile_.onlineDownloadThread);
    connect(client, &HttpClient::Progress, this, &DeviceController::OnlineDownloadBar);
    if (profile_.onlineDownloadStartHint)
        HintAfter(client, &HttpClient::Start, kTransmittingHint);
    if (profile_.onlineDownloadWaitHint)
        HintAfter(client, &HttpClient::MightBeWaiting, kWaitHint);
    connect(
        client, &HttpClient::Finish, client,
        [this, target, operation](QString downloaded) {
            // Runs in the download's thread; the hand-over goes back to ours.
            const bool same = QFileInfo(downloaded).absoluteFilePath() == QFileInfo(target).absoluteFilePath();
            if (same || QFile::rename(downloaded, target)) {
                QMetaObject::invokeMethod(
                    this,
                    [this, target, operation] {
                        RunStep(operation, [this, target] {
                            // The processing page is up since the download
                            // began: a device that went away meanwhile ends it.
                            if (!IsLinkConnected()) {
                                emit StopProcessing(tr("固件发送失败！"));
                                return;
                            }
                            SendFirmware(target);
                        });
                    },
                    Qt::QueuedConnection);
            } else {
                qDebug().noquote() << "rename error" << downloaded << target;
                emit FirmwareProcessingError();
                emit StateUpdatePrint(tr("固件处理失败！"));
                EndOperation(operation);
            }
        },
        Qt::DirectConnection);
    connect(
        client, &HttpClient::Error, client,
        [this, operation] {
            emit StopProcessing(tr("在线下载固件失败！"));
            EndOperation(operation);
        },
        Qt::DirectConnection);

    qDebug().noquote() << target;
    emit StateUpdatePrint(tr("固件在线下载中..."));
    const QString urlText = url.toString(QUrl::FullyEncoded);
    RunHttpRequest(client, [urlText, folder](HttpClient* c) { c->GetToFile(urlText, folder); });
    OperationContinues();
}
