#pragma once

#include "DeviceController.h"
#include "TCPClient.h"

#include <QAbstractSocket>
#include <QByteArray>

class Decode;

// A controller whose device speaks KOLP over TCP at a fixed address: the
// link (kept up by TCPClient behind the profile's connect guard), the frame
// decoder, the dispatch of every reply (Handle) and the flows that hang on
// it: identity (0xF0), general information (0xFF), transport mode (0xF8),
// YModem inside KOLP frames (0xF1/0xF2 up, 0xF3/0xF4 down), the device-hosted
// HTTP handshake (0xF7), and the log set: log fetch, upload to the log service
// and registration, with their signals.
//
// Model hooks: AcceptsIdentity (identity rule), OnIdentityAccepted and
// OnLinkLost (model state), HandleOtherCommand (commands of other families)
// and HandleOtherHttpPair (0xF7 pairs other than firmware and log).
class NetworkController : public DeviceController
{
    Q_OBJECT
public:
    NetworkController(const ControllerProfile& profile, QObject* parent);
    ~NetworkController() override;

    // File names "<profile's firmware prefix>dd.dd.dd.dd.bin", without a folder.
    Q_INVOKABLE bool CheckFirmwarePattern(QString filename) const;
    // The link's connect guard: a local address with the profile's guard prefix.
    Q_INVOKABLE bool CheckBeforeConnect() const;

    // The link, for tests that watch it; lives in the link thread.
    TCPClient* link() const { return tcpClient_; }
    // The transport mode last reported (or reset); safe from any thread.
    int TransportMode() const { return transportMode.load(); }

signals:
    // The log set.
    void LogRecvBar(int percent);
    void LogRecvFinished(QString);
    void OnlineUploadBar(int percent);
    void OnlineUploadFinished(QString url);

public slots:
    void StartGetLog(QString folder);
    void OnlineUpdate(QString version, QString firmwareUrl);
    // Uploads a log archive to the log service, then registers it.
    void OnlineLogUpload(QString filePath);
    void OnlineSaveLogData(QString url);

protected:
    bool IsLinkConnected() const override;
    void RequestIdentity() override;
    void RequestGeneral() override;
    void StartFirmwareTransfer(const QString& preparedPath, const QString& name) override;

    // Queued write of one whole frame; the link drops it while unconnected.
    void Write(const QByteArray& frame);

    // For the models' GetTransportMode and ResetTransportMode.
    void RequestTransportMode();
    void SetTransportModeToOne() { transportMode = 1; }
    // The mode a transfer uses now: the negotiated one, or the model's fixed one.
    int EffectiveTransportMode() const;

    // --- hooks --------------------------------------------------------------
    // Whether the identity reply is this model's; text is the payload up to
    // its first NUL, decoded as UTF-8. Default: text begins with the
    // profile's code.
    virtual bool AcceptsIdentity(const T_kolpCmd& frame, const QString& text) const;
    virtual void OnIdentityAccepted() {}
    virtual void OnLinkLost() {}
    // First step of StartGetLog, before the link or the mode is looked at.
    virtual void BeforeGetLog() {}
    // Frames whose command this layer does not know; return whether handled.
    virtual bool HandleOtherCommand(const T_kolpCmd& frame);
    // A matched 0xF7 reply of a pair other than (2,0) and (3,2).
    virtual void HandleOtherHttpPair(uint8_t type, uint8_t sub, uint8_t status, const QString& url);

private slots:
    void Handle(T_kolpCmd frame);

private:
    void LinkStatusHandle(QAbstractSocket::SocketState state);
    void HandleIdentity(const T_kolpCmd& frame);
    void HandleTransportMode(const T_kolpCmd& frame);
    void HandleYModemStart(const T_kolpCmd& frame);
    void HandleYModemBytes(const T_kolpCmd& frame);
    void HandleLogAnswer(const T_kolpCmd& frame);
    void HandleHttpAnswer(const T_kolpCmd& frame);

    void SendFirmwareByYModem(const QString& preparedPath, const QString& name);
    void SendFirmwareByHttp(const QString& preparedPath, const QString& name);
    // The wait and transmitting hints of a device-hosted HTTP transfer.
    void ConnectTransferHints(HttpClient* client);
    // The 200 ms deferred end of a log fetch, in the controller thread.
    void LogReceivedLater(const QString& path);
    void FetchLogByYModem(const QString& folder);
    void FetchLogByHttp(const QString& folder);
    void PassToYModem(const T_kolpCmd& frame);
    void ReportLogRefusal(RefusalReport how);

    TCPClient* tcpClient_ = nullptr;
    Decode* decoder_ = nullptr;
};
