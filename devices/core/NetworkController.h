#pragma once

#include "KolpController.h"
#include "TCPClient.h"

#include <QAbstractSocket>

// A KOLP controller whose device sits at a fixed network address: the TCP
// link (kept up by TCPClient behind the profile's connect guard), link loss,
// and the log set: log fetch, upload to the log service and registration,
// with their signals.
class NetworkController : public KolpController, public LogCalls
{
    Q_OBJECT
public:
    NetworkController(const ControllerProfile& profile, QObject* parent);

    // The link's connect guard: a local address with the profile's guard
    // prefix, and the profile's further condition where it has one.
    Q_INVOKABLE bool CheckBeforeConnect() const;
    static bool GuardHolds(const ControllerProfile& profile);

    // Only while the link is up.
    bool DetectionWouldAsk() const override;

    // The link, for tests that watch it; lives in the link thread.
    TCPClient* link() const { return tcpClient_; }

signals:
    // The log set.
    void LogRecvBar(int percent);
    void LogRecvFinished(QString);
    void OnlineUploadBar(int percent);
    void OnlineUploadFinished(QString url);

public slots:
    void StartGetLog(QString folder) override;
    // Uploads a log archive to the log service, then registers it.
    void OnlineLogUpload(QString filePath) override;
    void OnlineSaveLogData(QString url);

protected:
    bool IsLinkConnected() const override;
    void EmitProgress(int op, Carrier carrier, int percent) override;
    void FetchStarting(int op) override;
    void TransferDone(int op, Carrier carrier, const QString& path) override;

    // First step of StartGetLog, before the link or the mode is looked at.
    virtual void BeforeGetLog() {}

private:
    void LinkStatusHandle(QAbstractSocket::SocketState state);
    // The registration of an uploaded log, as a step of the running upload.
    void SaveLogData(const QString& url);

    TCPClient* tcpClient_ = nullptr;
    // The link was connected at its last state change.
    bool linkUp_ = false;
};
