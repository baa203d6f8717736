#pragma once

#include "ControllerProfile.h"
#include "DeviceRecords.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "HttpClient.h"
#include "HttpServer.h"
class QThread;
class QTimer;
#include "YModem.h"

// The part of every payload controller that does not depend on how the
// device is reached: the signals of the controller contract, the base slots,
// the accessors the main window reads from its own thread, the reply timer
// with its pending operation, the upgrade verdict, the worker threads, the
// per-operation YModem engines and HTTP clients, the firmware preparation and
// the online firmware download.
//
// The main window creates a controller without parent, moves it into a thread
// of its own and reaches it through its slots, with typed queued calls (the
// groups' calls in ControllerCalls.h); results come back as signals.
// Everything here runs in that controller thread unless a comment says
// otherwise. Model classes derive (through the link layer) and add their
// profile and the few hooks where they differ.
//
// Texts: every user text of the core is translated in the one context
// "DeviceController" when it is emitted (the layers and models above call
// DeviceController::tr); device refusals the models show as they are stay
// plain QStrings.
//
// Operations in turn: a controller with one reply timer, one pending
// operation and one transfer object of each kind runs whole operations with
// the device one after another (RunOperation). A request made while another
// runs waits until that one has ended: finished, refused, timed out, stopped
// or cut off by the lost link. A repeat of a request that runs or waits
// already is that request; another request of the same kind takes its place.
// Every operation the program drops (replaced, or ended with the link, the
// device's restart included) ends with its failure text in the status line
// and the snackbar; only the user's stop ends them with the stop text alone.
//
// Lifetime: the constructor makes the worker threads, each started when it
// is first given an object (the link's at once); the destructor stops
// every running transfer, asks the worker threads to quit and waits for them,
// so a controller can be deleted cleanly (best in its own thread, e.g. by
// connecting its thread's finished() to deleteLater()).
class DeviceController : public QObject
{
    Q_OBJECT
public:
    DeviceController(const ControllerProfile& profile, QObject* parent);
    ~DeviceController() override;

    const ControllerProfile& profile() const { return profile_; }
    // Looked up every time: the registry is the only owner of the name.
    QString DisplayName() const;

    // Safe from any thread: a consistent copy of the general information.
    T_OvuGeneralStruct GeneralInfo() const;

    // Whether a handed-over firmware still waits for its version report.
    // Safe from any thread; the main window calls it blocking.
    Q_INVOKABLE virtual bool UpgradingStatus() const;

    // Whether a firmware file of this name is the model's: the model's own
    // CheckFirmwarePattern. Touches no controller state, so any thread may
    // ask.
    virtual bool AcceptsFirmwareName(const QString& fileName) const = 0;

    // Reply time-outs in force; start as the profile's. Tests shorten them
    // here; safe from any thread, read when a request starts its timer.
    ReplyTimeouts replyTimeouts() const;
    void setReplyTimeouts(const ReplyTimeouts& timeouts);

    // Whether Detacting would ask the device anything now. Safe from any
    // thread, so that the main window's detection tick wakes only the
    // controllers that have something to ask. Default: always.
    virtual bool DetectionWouldAsk() const { return true; }

    // How many worker threads the controller has; each starts when it is
    // first given an object to run.
    int WorkerThreadCount() const;
    // What each of them is for ("link", "decoder", "transfer", "http",
    // "online"), in that order.
    QStringList WorkerThreadRoles() const;

signals:
    // The base set of every model. The log, memory and music sets are
    // declared by the layers that add those operations, so that a model's
    // meta-object offers exactly its own interface.
    void FirmwareUpgradeFinished(QString targetversion);
    void FirmwareUpgradeFailed(QString targetversion, QString curversion);
    void ConnectStatus(bool, QString, QString);
    void StartProcessing(QString);
    void StopProcessing(QString);
    void StateUpdatePrint(QString);
    void FileSendBar(int percent);
    void FileSendFinished(QString);
    void OnlineDownloadBar(int percent);
    void FirmwareTransmissionFinished();
    void FirmwareProcessingError();
    void TimeoutError(int type);
    void PrintBar(QString str, int ms);
    void SnakeMessage(QString str);

public slots:
    // Virtual, so that the tests' stand-in controller takes the window's
    // typed calls; no model overrides them.
    virtual void Detacting();
    virtual void GetGeneral();
    virtual void ClearGeneral();
    virtual void StopProcess(QString msg);
    virtual void StartSendFirmware(QString path);

protected:
    // --- the link, given by the layer below the model ---------------------
    virtual bool IsLinkConnected() const = 0;
    virtual void RequestIdentity() = 0;
    virtual void RequestGeneral() = 0;
    // Hands the prepared firmware file (already in pctmp under its own name)
    // to the device by the model's transport.
    virtual void StartFirmwareTransfer(const QString& preparedPath, const QString& name) = 0;

    // --- firmware preparation ---------------------------------------------
    // Whether the chosen file may go to the device at all, looked at before
    // it is prepared; a refusal has been reported. Default: yes.
    virtual bool FirmwareFitsDevice(const QString& path);
    // Turns the chosen file into what the device takes and returns the path
    // of the result in pctmp, or a null string after reporting the failure.
    // Default: EncryptForDevice. A model may pre-process the file first or
    // hand it over unchanged (CopyToScratch).
    virtual QString PrepareFirmwareContent(const QString& path);
    // Building blocks of the preparation. Each writes pctmp's scratch file
    // "tmpenc.bin" (replacing an earlier one once it is complete) and
    // returns its path; on failure it reports it and returns a null string.
    QString EncryptForDevice(const QString& source);
    QString CopyToScratch(const QString& source);
    // The report of a firmware that could not be prepared: the model's debug
    // line, FirmwareProcessingError and the text in the snackbar and the
    // status line.
    void ReportPreparationFailure(const char* debugLine);

    // --- operations in turn (controller thread) ----------------------------
    // The kind of the online log upload and its registration, which share
    // the HTTP client with the device's operations but need no device.
    static constexpr int kOnlineLogUpload = 100;
    // From now on operations run in turn (a link layer's constructor).
    // Without, RunOperation runs every start at once.
    void RunOperationsInTurn() { operationsInTurn_ = true; }
    // Runs start as a new operation of kind (an Operation or
    // kOnlineLogUpload): at once when none runs, otherwise once every
    // operation asked for before it has ended. start is the operation's
    // first step; request says what was asked (the file, the folder, ...):
    // the same kind and request again while that one runs or waits adds
    // nothing, the same kind with another request replaces it.
    void RunOperation(int kind, const QVariant& request, std::function<void()> start);
    // Runs step as a further step of operation id in the controller thread
    // (what follows the device's answer or a transfer). A step of the
    // running operation ends it, unless the step says it goes on
    // (OperationContinues); a step of an operation that ended already just
    // runs.
    void RunStep(quint64 id, const std::function<void()>& step);
    // Said by a step: the operation goes on after the step (a request or a
    // transfer is out, a report is due later). StartReplyTimer says it too.
    void OperationContinues();
    // The operation whose step runs now; 0 outside a step. Handlers made in
    // a step keep it, so that they end their own operation and no other.
    quint64 ThisOperation() const { return stepOperation_; }
    // Ends operation id when it is the running one; the next waiting one
    // starts from the event loop, after what the ended one still emits.
    // Safe from any thread.
    void EndOperation(quint64 id);
    // The link to the device went down: the running operation, if it has
    // talked to the device, and every waiting one end with their failure
    // texts; the transfer objects, the pending request and the running
    // operation's scratch files go, so that a later connect starts clean.
    // After a hand-over (the device restarts) they end with a debug line.
    void EndOperationsForLostLink();
    // The whole file of operation id went out to the device, which is to
    // take it and restart; a lost link then ends nothing, the transfer's own
    // end follows. Safe from any thread.
    void NoteUploadDelivered(quint64 id);
    // A file the running operation made in pctmp, removed when the link
    // goes in the middle of it.
    void NoteScratchFile(const QString& path);
    // The text an operation of kind ends with when the link goes.
    virtual QString OperationFailedText(int kind) const;
    // What a layer forgets of the transfers when the link goes (layers
    // chain to their base).
    virtual void ForgetTransfers();

    // --- reply timer (controller thread) ----------------------------------
    // Sets pendingOp and the time-out text (a source text, translated when
    // shown; null for none) and starts the reply timer.
    void StartReplyTimer(int op, const char* timeoutText, int ms);
    void StopReplyTimer();
    int pendingOp() const { return pendingOp_; }
    void setPendingOp(int op) { pendingOp_ = op; }
    // The operation that started the reply timer last.
    quint64 pendingOperation() const { return pendingOperation_; }
    // The debug line of a reply that finds nothing pending.
    void LogAlreadyTimeout(int cmd) const;
    // A link layer's own first step of StopProcess, before the transfer
    // objects are told to stop (a raw transfer on a serial port is aborted
    // on the link itself).
    virtual void AbortTransferOnLink() {}

    // --- general information and verdict ----------------------------------
    // Replaces the general information and, while an upgrade waits for it,
    // gives the verdict.
    void ApplyGeneral(const T_OvuGeneralStruct& fresh);
    // The two halves of ApplyGeneral, for a model that reports something in
    // between (the general information must be in place before the report).
    void SetGeneral(const T_OvuGeneralStruct& fresh);
    void GiveVerdict(const QString& reportedVersion);
    // What ClearGeneral does; default: the general information is emptied.
    virtual void ForgetGeneral();
    // The end of a hand-over: version from the file name, upgrading set,
    // FileSendFinished(fileSendText), "发送完成！", FirmwareTransmissionFinished.
    // Call in the controller thread.
    void FirmwareSent(const QString& sentPath, const QString& fileSendText);
    // Version in a firmware file name: from two characters after the first
    // '_' to before the last '.'.
    static QString VersionFromFileName(const QString& fileName);

    // --- worker threads and per-operation objects -------------------------
    QThread* WorkerThread(WorkerRole role) const;
    // Moves object (without parent) into the thread of role, starting the
    // thread if it is not running yet; it is deleted there when the thread
    // ends, unless released earlier.
    void MoveToWorker(QObject* object, WorkerRole role);

    // The current YModem engine; null when none.
    YModem* ymodem() const { return ymodem_.data(); }
    // Makes engine the current one (the KOLP layer then moves it into the
    // link thread). The previous engine is told to stop and released in its
    // own thread.
    void SetYModem(YModem* engine);
    // Forgets the current engine after stopping it (reply time-out).
    void DropYModem();
    // Invokes "stop" on the current engine, keeping it.
    void StopYModem();
    // Whether the current engine is one that StopYModem stopped. A model
    // whose stop keeps the request pending may still get the device's
    // acceptance for it; the stopped engine then moves nothing.
    bool YModemStopped() const { return ymodemStopped_ && ymodem_; }

    // A new HTTP client in the thread of role, replacing (stopping and
    // releasing) the previous one.
    HttpClient* NewHttpClient(WorkerRole role);
    HttpClient* httpClient() const { return httpClient_.data(); }
    // Runs one request of client in its own thread. Use this rather than a
    // bare invokeMethod: a client is only ever released after its request
    // has returned.
    static void RunHttpRequest(HttpClient* client, std::function<void(HttpClient*)> request);
    // A new server of the program's own on address (the one the device is
    // told), in the transfer thread, replacing (stopping and releasing) the
    // previous one. Its port is 0 when it cannot listen there.
    HttpServer* NewHttpServer(const QHostAddress& address);
    HttpServer* httpServer() const { return httpServer_.data(); }
    // Forgets the current server after stopping it (reply time-out).
    void DropHttpServer();

    // The hint text, kHintDelayMs after client's signal, while the operation
    // whose step sets it up still runs: a hint due after the transfer has
    // ended would cover the text it ended with. Call in a step.
    void HintAfter(HttpClient* client, void (HttpClient::*signal)(), const char* text);
    static constexpr int kHintDelayMs = 100;
    // The hints of transfers, translated when shown.
    static const char* const kTransmittingHint;
    static const char* const kWaitHint;

    // --- operations shared by the link layers -----------------------------
    // Downloads a firmware from the firmware server into pctmp under
    // "<name>_V<version>.bin" and then hands it over like a local file.
    // A step of an operation.
    void DownloadFirmware(const QString& version, const QString& firmwareUrl);
    // StartSendFirmware's work, as a step of the running operation.
    void SendFirmware(const QString& path);

    // --- state shared with the layers above -------------------------------
    std::atomic<int> transportMode{1};
    QString acceptedSn;
    QString connectNote;
    uint8_t expectedType = 0xFF;
    uint8_t expectedSubtype = 0xFF;
    QString downloadPath;
    QString uploadPath;


private:
    void ReplyTimeoutHandle();
    void ReleaseYModem(YModem* engine);
    static void ReleaseHttpClient(HttpClient* client);
    static void StopHttpServer(HttpServer* server);
    static void ReleaseHttpServer(HttpServer* server);
    bool PrepareFirmware(const QString& path, QString* preparedPath, QString* name);
    static QString ScratchPath();
    void StopEverything();
    void StartNextOperation();
    // Ends the running operation and every waiting one for a stop; how many
    // ended.
    int EndOperationsForStop();

    // A dropped operation of kind ends with its failure text where the user
    // looks.
    void ReportDropped(int kind);
    // The running operation is replaced: it ends, and so does its transfer.
    void ReplaceRunningOperation();

    struct WaitingOperation
    {
        quint64 id;
        int kind;
        QVariant request;
        std::function<void()> start;
    };
    bool operationsInTurn_ = false;
    quint64 lastOperation_ = 0;
    quint64 runningOperation_ = 0;
    int runningKind_ = OpNone;
    QVariant runningRequest_;
    // The running operation has sent the device a request.
    bool runningTalked_ = false;
    bool runningDelivered_ = false;
    QStringList scratchFiles_;
    QList<WaitingOperation> waitingOperations_;
    quint64 stepOperation_ = 0;
    bool stepContinues_ = false;
    quint64 pendingOperation_ = 0;

    const ControllerProfile& profile_;

    mutable QMutex generalMutex_;
    T_OvuGeneralStruct general_;
    std::atomic<bool> upgrading_{false};
    QString targetVersion_;

    int pendingOp_ = OpNone;
    const char* timeoutText_ = nullptr;
    QTimer* replyTimer_ = nullptr;

    mutable QMutex timeoutsMutex_;
    ReplyTimeouts timeouts_;

    std::array<QThread*, 5> workerThreads_{};
    QPointer<YModem> ymodem_;
    bool ymodemStopped_ = false;
    QPointer<HttpClient> httpClient_;
    QPointer<HttpServer> httpServer_;
};
