#pragma once

#include "ControllerCalls.h"
#include "DeviceController.h"
#include "RepeatedLineFilter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>

class Decode;
class DeviceLink;

// A controller whose device speaks KOLP, over whatever link the layer below
// the model attaches (a TCP connection, a serial port): the frame decoder,
// the dispatch of every reply (Handle) and the flows that hang on it:
// identity (0xF0), general information (0xFF, or the four strings of 0xFD),
// transport mode (0xF8), file transfers for every operation (firmware, log
// archive, music, media list) in any carrier (YModem in frames, HTTP on the
// device, HTTP on the program's own server), the online upgrade, and a raw
// keep-alive where the profile asks for one.
//
// Transfers are operation-aware building blocks: SendFile and FetchFile move
// an operation's file in the carrier the model uses now; the profile's tables
// say which command, sub-byte or 0xF7 pair starts which operation. The
// device's first answer, the progress and the end of a transfer are routed by
// operation (StartAccepted, StartRefused, EmitProgress, TransferDone), so the
// memory and audio layers and the models add operations without copying a
// step.
//
// Model hooks: AcceptsIdentity (identity rule), OnIdentityAccepted and
// OnLinkLost (model state; layers chain to their base), HandleGeneral (the
// general-information reply), HandleOtherCommand (commands of other
// families). Link hooks: IdentityConnects (when an identity announces the
// connection) and HandOverLinkToYModem (a raw YModem upload takes the link).
class KolpController : public DeviceController, public OnlineUpgradeCalls
{
    Q_OBJECT
public:
    KolpController(const ControllerProfile& profile, QObject* parent);

    // File names "<profile's firmware prefix>dd.dd.dd.dd.bin", without a folder.
    Q_INVOKABLE bool CheckFirmwarePattern(QString filename) const;
    bool AcceptsFirmwareName(const QString& fileName) const override { return CheckFirmwarePattern(fileName); }

    // The transport mode last reported (or reset); safe from any thread.
    int TransportMode() const { return transportMode.load(); }
    // Back to mode 1, for the models whose mode the window resets at connect
    // (the model table's resetsTransportMode); safe from any thread.
    void SetTransportModeToOne() { transportMode = 1; }

signals:
    // The device answered a transport-mode query with a mode it can be in
    // (0 to 3); the mode is stored before this is emitted.
    void TransportModeReported(int mode);

public slots:
    void OnlineUpdate(QString version, QString firmwareUrl) override;

protected:
    // The link layer's link, attached once from its constructor: an object
    // without parent; each new connection (StreamRestarted) resets the
    // decoder. It moves into the link thread.
    void AttachLink(DeviceLink* link);

    void RequestIdentity() override;
    void RequestGeneral() override;
    void StartFirmwareTransfer(const QString& preparedPath, const QString& name) override;

    // Queued write of one whole frame (or, on a raw link, of raw bytes); the
    // link drops it while unconnected.
    void Write(const QByteArray& frame);

    // The decoder of the link's bytes; it lives in the link thread.
    Decode* decoder() const { return decoder_; }

    // Where the link's bytes go: to the KOLP decoder (from AttachLink on), or
    // straight to the current YModem engine while a raw transfer has the
    // link. Every other receiver of the link's bytes is cut off.
    void RouteLinkToDecoder();
    void RouteLinkToYModem();

    // For the models' GetTransportMode.
    void RequestTransportMode();
    // The mode a transfer uses now: the negotiated one, or the model's fixed one.
    int EffectiveTransportMode() const;
    // The carrier of that mode; false for the modes that move nothing.
    bool CurrentCarrier(Carrier* carrier) const;

    // --- transfer building blocks (controller thread) ------------------------
    // Sends the file at path for op under remoteName, in the carrier the
    // model uses now. False, with nothing sent, in a mode that moves nothing.
    bool SendFile(int op, const QString& path, const QString& remoteName);
    // Fetches op's file from the device into folder, in the carrier the model
    // uses now. False, with nothing sent, in a mode that moves nothing.
    bool FetchFile(int op, const QString& folder);
    // The same in a given carrier.
    void SendFileByYModem(int op, const QString& path, const QString& remoteName);
    void SendFileByDeviceHttp(int op, const QString& path);
    void FetchFileByYModem(int op, const QString& folder);
    void FetchFileByDeviceHttp(int op, const QString& folder);
    // The program's own server on the link's local address: the device is
    // told "<address>:<port>/<path>" and pulls the file, or "<address>:<port>"
    // and pushes its file, which is stored in folder.
    void SendFileByProgramHttp(int op, const QString& path, const QString& remoteName);
    void FetchFileByProgramHttp(int op, const QString& folder);

    // --- operation hooks -----------------------------------------------------
    // The device accepted the start of op (pending: op was still the pending
    // operation); the titles and status texts of the operation. Runs before
    // the transfer itself starts.
    virtual void StartAccepted(int op, Carrier carrier, bool pending);
    // The device refused the start of op.
    virtual void StartRefused(int op, Carrier carrier, bool pending);
    // Progress of op's transfer; may run in a worker thread, so it only emits.
    virtual void EmitProgress(int op, Carrier carrier, int percent);
    // A fetch of op's file is about to be asked for.
    virtual void FetchStarting(int op);
    // op's file has arrived (downloads: its path) or gone (uploads: the path
    // given to SendFile); controller thread.
    virtual void TransferDone(int op, Carrier carrier, const QString& path);
    // The status text when op's transfer fails; shown in StopProcessing.
    const char* TransferErrorText(int op) const;
    QString OperationFailedText(int kind) const override;
    void ForgetTransfers() override;
    // A YModem sender for op that cannot start (its file cannot be read).
    virtual void ReportSenderCannotStart(int op);

    // --- model hooks (an override calls its base class's version) ------------
    // Whether the identity reply is this model's; text is the payload up to
    // its first NUL, decoded as UTF-8. Default: text begins with the
    // profile's code.
    virtual bool AcceptsIdentity(const T_kolpCmd& frame, const QString& text) const;
    virtual void OnIdentityAccepted() {}
    // After an accepted identity: whether it connects the device now, which
    // ConnectStatus(true) then announces. Default: every accepted reply does.
    virtual bool IdentityConnects() { return true; }
    // The device accepted a YModem upload on the raw link: the link's bytes
    // go to the sender from now on. Default: RouteLinkToYModem.
    virtual void HandOverLinkToYModem();
    virtual void OnLinkLost() {}
    // The general-information reply (0xFF). Default: parsed as the protobuf
    // message and applied (ApplyGeneral); a reply that does not parse is
    // dropped.
    virtual void HandleGeneral(const T_kolpCmd& frame);
    // The four-string general information (0xFD): model, serial number,
    // software and hardware version replace those of the record; a missing
    // piece is empty.
    void HandleFourStringGeneral(const T_kolpCmd& frame);
    // Frames whose command this layer does not know; return whether handled.
    virtual bool HandleOtherCommand(const T_kolpCmd& frame);

    // A text payload: up to its first NUL (or its end), as UTF-8.
    static QString PayloadText(const uint8_t* data, int size);

private slots:
    void Handle(T_kolpCmd frame);

private:
    void HandleIdentity(const T_kolpCmd& frame);
    void HandleTransportMode(const T_kolpCmd& frame);
    // Answers on a YModem start command: returns whether frame was one.
    bool HandleYModemStartAnswer(const T_kolpCmd& frame);
    void HandleUploadStartAnswer(const T_kolpCmd& frame);
    void HandleDownloadStartAnswer(const T_kolpCmd& frame);
    void HandleYModemBytes(const T_kolpCmd& frame);
    void HandleHttpAnswer(const T_kolpCmd& frame);
    int OperationOfPair(uint8_t type, uint8_t sub) const;

    // The reply timer and the expected 0xF7 pair of op's handshake.
    void AskForDeviceHttp(int op);
    void AskForProgramHttp(int op);
    // The local address of the link to the device (first with the guard's
    // prefix); null when there is none.
    QHostAddress LinkLocalAddress() const;
    // A new server for op on address, its signals routed by op; null, with
    // the failure reported, when it cannot listen there.
    HttpServer* NewTransferServer(int op, const QHostAddress& address, const QString& sentPath);
    // A new client for op's device-hosted transfer, its signals routed by op.
    HttpClient* NewTransferClient(int op);
    // The hints of a device-hosted HTTP transfer for op.
    void ConnectTransferHints(HttpClient* client, int op);
    void PassToYModem(const T_kolpCmd& frame);
    // TransferDone as a step of operation id, from the controller thread.
    void TransferFinished(quint64 id, int op, Carrier carrier, const QString& path);
    // A transfer of op ended while its start answer still waits to be
    // handled: the start counts as accepted first.
    void StartSettledByTransfer(quint64 id, int op, Carrier carrier);
    // A transfer object of operation id failed (any thread): op's failure
    // text, and the operation ends.
    void TransferFailed(quint64 id, int op, Carrier carrier);
    // Moves engine (the current one) into the link thread and wires it to
    // the link: its bytes go out in frames of command (raw on a raw link),
    // and the tunnel's frames come in without a hop.
    void CarryYModem(YModem* engine, uint8_t command);
    // Once the device accepted a YModem transfer of op, the transfer is
    // watched: an engine that gave up (the device cancelled, or sent what
    // it cannot take) or a device silent for the yModemSilence time-out ends
    // the operation with op's failure text instead of a page that waits.
    void WatchYModem(int op);
    void CheckYModem();
    // The device refused an operation: its text in the status line and the
    // snackbar.
    void ReportRefusal(const char* text);

    DeviceLink* link_ = nullptr;
    Decode* decoder_ = nullptr;
    // Repeated refusals of the same identity are logged sparingly.
    RepeatedLineFilter refusalLog_;
    // The operations of the YModem transfers last started in each
    // direction; their answers come on commands that several operations
    // may share.
    int yModemUploadOp_ = OpNone;
    int yModemDownloadOp_ = OpNone;
    // The watch over the accepted YModem transfer.
    struct YModemWatch
    {
        QTimer* timer = nullptr;
        QPointer<YModem> engine;
        quint64 operation = 0;
        int op = OpNone;
        quint64 inputs = 0;
        QElapsedTimer silence;
    } yModemWatch_;
    // The operation and carrier of the 0xF7 handshake last asked for: the
    // program's own server offers pairs that only the asking operation knows.
    int httpHandshakeOp_ = OpNone;
    Carrier httpHandshakeCarrier_ = Carrier::DeviceHttp;
};
