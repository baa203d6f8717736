#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>

#include "DeviceLink.h"

#include <atomic>
#include <functional>

class QTcpSocket;

// A TCP connection to one device that keeps itself up: every 300 ms, while
// the socket is unconnected and the connect guard allows, it tries again.
// The 300 ms ticks of every client come from one timer in a thread of its
// own, which asks each unconnected client's guard there and wakes only the
// clients that may try (their Tick); the guard must be safe to call from any
// thread.
// Every received chunk is handed on unchanged as ToDecode, in pieces of at
// most kReadPieceBytes, and only while the read gate is open. Lives in a
// worker thread of its owner; Write and ResumeReading are invoked by queued
// calls, GetSocketState() is read directly from other threads.
class TCPClient : public DeviceLink
{
    Q_OBJECT
public:
    // The guard tells whether the PC may try to reach the device now (for a
    // controller: its CheckBeforeConnect). An empty guard always allows.
    using ConnectGuard = std::function<bool()>;

    TCPClient(QObject* parent, QString ip, int port, ConnectGuard canConnect);
    ~TCPClient() override;

    // false: always connect directly; true: use the application's proxy.
    void SetUseProxy(bool use);

    // Safe from any thread; may be one change old.
    QAbstractSocket::SocketState GetSocketState() const { return state_.load(); }

    static constexpr int kReconnectIntervalMs = 300;

signals:
    // A connection coming up emits StreamRestarted before any of its bytes.
    void StatusChanged(QAbstractSocket::SocketState state);

public slots:
    void Write(QByteArray data) override;
    void ResumeReading() override;

private slots:
    // One reconnect tick: tries to connect when the socket is unconnected
    // and the guard allows.
    void Tick();
    void OnStateChanged(QAbstractSocket::SocketState state);
    void OnReadyRead();

private:
    friend class ReconnectTicks;
    // Whether a tick would try to connect now; asked in the ticks' thread.
    bool MayTry() const;

    QString ip_;
    quint16 port_;
    ConnectGuard canConnect_;
    QTcpSocket* socket_;
    std::atomic<QAbstractSocket::SocketState> state_{QAbstractSocket::UnconnectedState};
};

// Registers QAbstractSocket::SocketState for queued StatusChanged connections.
void RegisterLinkMetaTypes();
