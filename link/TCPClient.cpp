#include "TCPClient.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

TCPClient::TCPClient(QObject* parent, QString ip, int port, ConnectGuard canConnect)
    : QObject(parent),
      ip_(std::move(ip)),
      port_(quint16(port)),
      canConnect_(std::move(canConnect)),
      socket_(new QTcpSocket(this)),
      // A child, so it moves into the link thread with the client and dies
      // with it; Qt restarts a moved timer in the new thread.
      reconnect_(new QTimer(this))
{
    // The reader is attached once for the life of the socket, so each
    // arrival is emitted exactly once however often the link comes back.
    connect(socket_, &QTcpSocket::readyRead, this, &TCPClient::OnReadyRead);
    // Bounded, so that bytes left unread while the gate is shut stay in the
    // kernel, and TCP holds the peer back.
    socket_->setReadBufferSize(kReadBufferBytes);
    connect(socket_, &QAbstractSocket::stateChanged, this, &TCPClient::OnStateChanged);
    reconnect_->setInterval(kReconnectIntervalMs);
    connect(reconnect_, &QTimer::timeout, this, &TCPClient::Tick);
    reconnect_->start();
}

void TCPClient::SetUseProxy(bool use)
{
    socket_->setProxy(use ? QNetworkProxy::applicationProxy() : QNetworkProxy(QNetworkProxy::NoProxy));
}

void TCPClient::Write(QByteArray data)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return;
    socket_->write(data);
    // Out now rather than on the next turn of the event loop: an answer
    // written while its question is handled (a YModem block) leaves at once.
    socket_->flush();
}

void TCPClient::Tick()
{
    // Looking up, connecting, connected or closing: the socket is busy.
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        return;
    if (canConnect_ && !canConnect_())
        return;
    socket_->connectToHost(ip_, port_, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TCPClient::OnStateChanged(QAbstractSocket::SocketState state)
{
    state_.store(state);
    if (state == QAbstractSocket::ConnectedState) {
        // Commands are small and answered one by one; Nagle would hold them
        // back. Each connection gets a new native socket; Qt drops options
        // set while there was none, so set them on every new connection.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        emit StreamRestarted();
    }
    emit StatusChanged(state);
}

void TCPClient::OnReadyRead()
{
    // Read until a read finds nothing: only that one reaches past the
    // socket's buffer, and so lets it take from the system again once a
    // full buffer had stopped it.
    while (MayRead("TCPClient")) {
        const QByteArray bytes = socket_->read(kReadPieceBytes);
        if (bytes.isEmpty())
            break;
        emit ToDecode(bytes);
    }
}

void TCPClient::ResumeReading()
{
    OnReadyRead();
}

void RegisterLinkMetaTypes()
{
    qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
}
