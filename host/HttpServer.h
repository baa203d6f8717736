#pragma once

#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <atomic>

class QFile;
class QTcpSocket;
class QTimer;

// The program's own small HTTP server, from which a device on the USB link
// pulls one file with GET. The owner creates it for one transfer on the
// address it announces to the device, registers the file, and tells the device
// "<address>:<port>/<RegisteredPath()>".
//
// Only the registered file is ever served; every other path gets 404 and
// nothing is read from disk for it. Uploads are refused. One request per
// connection; a newer connection replaces the current one.
//
// Serving does not block the thread: pieces of kPieceSize bytes are written as
// the socket drains, so a queued Stop() is handled while a transfer runs, and
// stopFlag is checked before every piece.
class HttpServer : public QTcpServer
{
    Q_OBJECT
public:
    // Starts listening at once on address with a port the system chooses.
    // port is 0 when listening failed.
    explicit HttpServer(const QHostAddress& address, QObject* parent = nullptr);
    ~HttpServer() override;

    static constexpr qint64 kPieceSize = 4096;
    // Pieces that may wait in the socket's buffer at once.
    static constexpr int kPiecesInFlight = 16;
    // A request whose header is not complete within this many bytes is refused.
    static constexpr int kMaxRequestBytes = 16384;
    // Delay between the last piece and Finish().
    static constexpr int kFinishDelayMs = 500;

    quint16 port = 0;
    // Set by the owner, from any thread, to end a running transfer; accepting
    // a GET clears it.
    std::atomic<bool> stopFlag{true};
    // Folder for uploads. Uploads are refused, so it is never written to.
    QString saveDir;

    // The one file this server hands out; callable from any thread.
    void RegisterFile(const QString& path);
    // The registered file's absolute path, as the device is to ask for it.
    QString RegisteredPath() const;

signals:
    void Progress(int percent);
    void Start();
    void Finish(QString path);
    void Error();

public slots:
    void Stop();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void OnReadyRead(QTcpSocket* socket);
    void HandleRequest(const QByteArray& request);
    void ServePath(const QString& target);
    void Refuse404(const QString& path);
    void SendPieces();
    void OnBytesWritten(qint64);
    void EndTransfer();
    void FailTransfer(const char* why);
    // Ends the transfer's state (file, stop poll); reports nothing.
    void ReleaseTransfer();

    QPointer<QTcpSocket> currentSocket;
    QByteArray requestBuffer;
    bool requestHandled = false;

    mutable QMutex registeredLock;
    QString registeredPath;

    // The transfer of the current connection.
    QFile* servedFile = nullptr;
    bool serving = false;
    qint64 fileBytes = 0;
    qint64 queuedBody = 0;
    int lastPercent = 0;
    QTimer* stopPoll = nullptr;
};
