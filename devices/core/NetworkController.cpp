/*
 * Runs the TCP link to a networked device, tracks its state and reports the device gone when the
 * link drops. Log fetches report progress and completion on their own signals. The online log
 * upload runs as one operation in two HTTP steps. The first posts the encrypted log; from the
 * client's thread its Finish queues the second step back into the controller thread. That step
 * saves the returned URL with the model, serial number and archive name.
 */
#include "NetworkController.h"

#include "HostUtils.h"
#include "HttpClient.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

NetworkController::NetworkController(const ControllerProfile& profile, QObject* parent)
    : KolpController(profile, parent)
{
    RegisterLinkMetaTypes();

    // The guard runs outside the controller thread (the links' tick and the
    // link thread): it holds only the profile, which lives as long as the
    // program, never the controller.
    const ControllerProfile* const guarded = &profile;
    // The client gets no parent because AttachLink moves it into the link thread, and Qt cannot
    // move an object that has a parent.
    tcpClient_ = new TCPClient(nullptr, QString::fromLatin1(profile.address), profile.port,
                               [guarded] { return GuardHolds(*guarded); });
    tcpClient_->SetUseProxy(false);
    AttachLink(tcpClient_);
    connect(tcpClient_, &TCPClient::StatusChanged, this, &NetworkController::LinkStatusHandle);
}

bool NetworkController::GuardHolds(const ControllerProfile& profile)
{
    // Both conditions must hold: a local address with the profile's guard prefix, then the
    // profile's own condition if it has one.
    if (!HasLocalAddressWithPrefix(QString::fromLatin1(profile.guardPrefix)))
        return false;
    return !profile.connectCondition || profile.connectCondition();
}

bool NetworkController::CheckBeforeConnect() const
{
    return GuardHolds(profile());
}

bool NetworkController::IsLinkConnected() const
{
    return tcpClient_->GetSocketState() == QAbstractSocket::ConnectedState;
}

bool NetworkController::DetectionWouldAsk() const
{
    // The link drops what it is given while unconnected, which is nearly
    // always while the program waits for a device; handing it the request
    // would only wake its thread on every detection tick.
    return IsLinkConnected();
}

void NetworkController::LinkStatusHandle(QAbstractSocket::SocketState state)
{
    // The device counts as present only once its identity reply came.
    if (state == QAbstractSocket::ConnectedState) {
        // ConnectStatus(true) is not sent here; it waits for the accepted identity reply.
        linkUp_ = true;
        return;
    }
    // Whatever ran with the device ends before the device is reported gone.
    if (linkUp_)
        EndOperationsForLostLink();
    linkUp_ = false;
    // Cleared before the emit so that ConnectStatus(false) carries an empty serial number and
    // note.
    acceptedSn.clear();
    connectNote.clear();
    // The layers chain through OnLinkLost; the memory layer resets its free-byte count there.
    OnLinkLost();
    emit ConnectStatus(false, acceptedSn, connectNote);
}

// --- the log set's own signals ------------------------------------------------

void NetworkController::EmitProgress(int op, Carrier carrier, int percent)
{
    // Only a log from the device's own server shares the file bar.
    if (op == OpLog && carrier != Carrier::DeviceHttp)
        emit LogRecvBar(percent);
    else
        KolpController::EmitProgress(op, carrier, percent);
}

void NetworkController::FetchStarting(int op)
{
    // Every fetch starts the bar at 0, the media list's too.
    emit LogRecvBar(0);
    KolpController::FetchStarting(op);
}

void NetworkController::TransferDone(int op, Carrier carrier, const QString& path)
{
    if (op != OpLog) {
        KolpController::TransferDone(op, carrier, path);
        return;
    }
    // Keeps the operation open past this step; it ends 200 ms later with the id captured now, not
    // whichever operation runs then.
    OperationContinues();
    QTimer::singleShot(200, this, [this, path, id = ThisOperation()] {
        emit LogRecvFinished(path);
        EndOperation(id);
    });
}

// --- log fetch -------------------------------------------------------------------

void NetworkController::StartGetLog(QString folder)
{
    RunOperation(OpLog, folder, [this, folder] {
        BeforeGetLog();
        // Without a link the step returns quietly, with no failure text.
        if (profile().getLogNeedsLink && !IsLinkConnected())
            return;
        // FetchFile is false in a transport mode that moves nothing, and that is the only case
        // that reaches the failure texts.
        if (FetchFile(OpLog, folder))
            return;
        qDebug().noquote() << DisplayName() << "Transport mode:" << EffectiveTransportMode() << "no log transfer";
        emit SnakeMessage(DeviceController::tr("日志获取失败！"));
        emit StopProcessing(DeviceController::tr("日志获取失败！"));
    });
}

// --- log upload and registration --------------------------------------------

namespace {

// Marked for translation in the DeviceController context only; it is translated where the hint is
// shown.
const char* const kLogUploadHint = QT_TRANSLATE_NOOP("DeviceController", "日志在线上传中...");

} // namespace

void NetworkController::OnlineLogUpload(QString filePath)
{
    RunOperation(kOnlineLogUpload, QStringList{QStringLiteral("upload"), filePath}, [this, filePath] {
        // A missing file reports in the status line only and returns before OperationContinues, so
        // the operation is not held open.
        if (filePath.isEmpty() || !QFileInfo(filePath).isFile()) {
            const QString text = DeviceController::tr("文件 %1 不存在!").arg(filePath);
            qDebug().noquote() << text;
            emit StateUpdatePrint(text);
            return;
        }
        // The callbacks capture this id so that a late signal ends this upload, never a later
        // operation.
        const quint64 id = ThisOperation();
        HttpClient* client = NewHttpClient(WorkerRole::Online);
        connect(client, &HttpClient::Progress, this, &NetworkController::OnlineUploadBar);
        // Direct connection: the handler runs in the thread that emits the error, and it ends the
        // operation from there.
        connect(
            client, &HttpClient::Error, client,
            [this, id] {
                emit StopProcessing(DeviceController::tr("在线上传日志失败！"));
                EndOperation(id);
            },
            Qt::DirectConnection);
        // The save step is queued back into the controller thread and runs as a step of the same
        // operation.
        connect(
            client, &HttpClient::Finish, client,
            [this, id](QString url) {
                emit StateUpdatePrint(DeviceController::tr("日志信息保存中..."));
                QMetaObject::invokeMethod(
                    this, [this, id, url] { RunStep(id, [this, url] { SaveLogData(url); }); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        if (profile().logUploadStartHint)
            HintAfter(client, &HttpClient::Start, kLogUploadHint);
        qDebug().noquote() << filePath;
        emit StartProcessing(DeviceController::tr("日志在线上传"));
        emit StateUpdatePrint(QStringLiteral("Waiting"));
        RunHttpRequest(client, [filePath](HttpClient* c) { c->PostEncryptLog(filePath); });
        // The operation stays open until the Error handler or the save step ends it.
        OperationContinues();
    });
}

void NetworkController::OnlineSaveLogData(QString url)
{
    // Saves a URL of an earlier upload without uploading again, under the same operation kind.
    RunOperation(kOnlineLogUpload, QStringList{QStringLiteral("save"), url}, [this, url] { SaveLogData(url); });
}

void NetworkController::SaveLogData(const QString& url)
{
    const quint64 id = ThisOperation();
    HttpClient* client = NewHttpClient(WorkerRole::Online);
    connect(
        client, &HttpClient::Error, client,
        [this, id] {
            emit StopProcessing(DeviceController::tr("在线上传日志失败！保存失败"));
            EndOperation(id);
        },
        Qt::DirectConnection);
    connect(
        client, &HttpClient::Finish, client,
        [this, id](QString savedUrl) {
            // The completion reports 200 ms later from the controller thread, since this handler
            // runs in the client's thread.
            QTimer::singleShot(200, this, [this, id, savedUrl] {
                emit StateUpdatePrint(DeviceController::tr("在线上传日志完成！"));
                emit OnlineUploadFinished(savedUrl);
                EndOperation(id);
            });
        },
        Qt::DirectConnection);
    // Read here in the controller thread; the request lambda holds copies of the strings.
    const QString model = DisplayName();
    const QString sn = GeneralInfo().sn;
    const QString archive = QString::fromUtf8(profile().logArchiveName);
    RunHttpRequest(client, [model, sn, archive, url](HttpClient* c) { c->SaveLogData(model, sn, archive, url); });
    OperationContinues();
}
