#include "TCPClient.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QWaitCondition>

// The reconnect ticks of every client. A program waiting for its device
// keeps many links down at once; one timer for all of them, which wakes a
// link's own thread only when that link may try, keeps the waiting program
// asleep. The thread sleeps without a timer while there is no client.
class ReconnectTicks : public QThread
{
public:
    static ReconnectTicks& Instance()
    {
        // Never deleted: a client may be destroyed during the program's own
        // teardown, after static objects have gone.
        static ReconnectTicks* const ticks = new ReconnectTicks;
        return *ticks;
    }

    void Add(TCPClient* client)
    {
        QMutexLocker lock(&mutex_);
        clients_.append(client);
        if (!isRunning())
            start();
        changed_.wakeAll();
    }

    // Once it returns, the client's guard is not asked any more.
    void Remove(TCPClient* client)
    {
        QMutexLocker lock(&mutex_);
        clients_.removeOne(client);
    }

protected:
    void run() override
    {
        QMutexLocker lock(&mutex_);
        for (;;) {
            while (clients_.isEmpty())
                changed_.wait(&mutex_);
            QDeadlineTimer next(TCPClient::kReconnectIntervalMs);
            while (!clients_.isEmpty()) {
                if (!next.hasExpired()) {
                    changed_.wait(&mutex_, next);
                    continue;
                }
                for (TCPClient* client : qAsConst(clients_)) {
                    if (client->MayTry())
                        QMetaObject::invokeMethod(client, &TCPClient::Tick, Qt::QueuedConnection);
                }
                next.setRemainingTime(TCPClient::kReconnectIntervalMs);
            }
        }
    }

private:
    ReconnectTicks() { setObjectName(QStringLiteral("link-ticks")); }

    QMutex mutex_;
    QWaitCondition changed_;
    QList<TCPClient*> clients_;
};

TCPClient::TCPClient(QObject* parent, QString ip, int port, ConnectGuard canConnect)
    : DeviceLink(parent),
      ip_(std::move(ip)),
      port_(quint16(port)),
      canConnect_(std::move(canConnect)),
      socket_(new QTcpSocket(this))
{
    // The reader is attached once for the life of the socket, so each
    // arrival is emitted exactly once however often the link comes back.
    connect(socket_, &QTcpSocket::readyRead, this, &TCPClient::OnReadyRead);
    // Bounded, so that bytes left unread while the gate is shut stay in the
    // kernel, and TCP holds the peer back.
    socket_->setReadBufferSize(kReadBufferBytes);
    connect(socket_, &QAbstractSocket::stateChanged, this, &TCPClient::OnStateChanged);
    ReconnectTicks::Instance().Add(this);
}

TCPClient::~TCPClient()
{
    ReconnectTicks::Instance().Remove(this);
}

bool TCPClient::MayTry() const
{
    if (state_.load() != QAbstractSocket::UnconnectedState)
        return false;
    return !canConnect_ || canConnect_();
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
