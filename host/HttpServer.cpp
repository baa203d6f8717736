#include "HttpServer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// How often a running transfer looks at stopFlag while the socket is stalled.
constexpr int kStopPollMs = 100;

const QByteArray k404 = QByteArrayLiteral(
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n");

// Paths are compared without their leading slashes: a device asked for
// "<address>:<port>/<absolute path>" sends "//home/..." on Linux and
// "/C:/..." on Windows, and some clients fold a doubled slash.
QString WithoutLeadingSlashes(QString path)
{
    int i = 0;
    while (i < path.size() && path.at(i) == QLatin1Char('/'))
        ++i;
    return path.mid(i);
}

int HeaderEnd(const QByteArray& buffer)
{
    const int crlf = buffer.indexOf("\r\n\r\n");
    if (crlf >= 0)
        return crlf + 4;
    const int lf = buffer.indexOf("\n\n");
    return lf >= 0 ? lf + 2 : -1;
}

// The request line as the request handler checks it; false when the line is
// not one we answer at all.
bool RequestLineValid(const QStringList& parts)
{
    if (parts.size() < 2)
        return false;
    return (parts.first() == QLatin1String("GET") || parts.first() == QLatin1String("POST"))
           && parts.last().startsWith(QLatin1String("HTTP"));
}

QString DecodeRequest(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? bytes.left(nul) : bytes).trimmed();
}

QStringList RequestLineParts(const QString& text)
{
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QStringList();
    return lines.first().split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

} // namespace

HttpServer::HttpServer(const QHostAddress& address, QObject* parent)
    : QTcpServer(parent)
    , stopPoll(new QTimer(this))
{
    stopPoll->setInterval(kStopPollMs);
    connect(stopPoll, &QTimer::timeout, this, [this] {
        if (serving && stopFlag)
            FailTransfer("Transfer stopped");
    });
    if (listen(address, 0))
        port = serverPort();
    else
        qDebug() << "HttpServer cannot listen on" << address.toString() << errorString();
}

HttpServer::~HttpServer()
{
    delete servedFile;
    if (uploadFile) {
        uploadFile->close();
        uploadFile->remove();
        delete uploadFile;
    }
}

void HttpServer::RegisterFile(const QString& path)
{
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&registeredLock);
    registeredPath = QDir::cleanPath(absolute);
}

QString HttpServer::RegisteredPath() const
{
    QMutexLocker lock(&registeredLock);
    return registeredPath;
}

void HttpServer::AcceptOneUpload(const QString& folder, const QString& defaultName)
{
    QMutexLocker lock(&registeredLock);
    uploadFolder = folder;
    uploadDefaultName = defaultName;
}

void HttpServer::RefuseUploads()
{
    QMutexLocker lock(&registeredLock);
    uploadFolder.clear();
}

void HttpServer::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // Only the newest connection is served; an older one still open is closed.
    if (currentSocket)
        Stop();
    currentSocket = socket;
    requestBuffer.clear();
    requestHandled = false;

    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 count) {
        if (socket == currentSocket)
            OnBytesWritten(count);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == currentSocket && serving)
            FailTransfer("Error writing to socket");
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == currentSocket && uploadFile)
            Stop();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void HttpServer::OnReadyRead(QTcpSocket* socket)
{
    if (socket == currentSocket && uploadFile) {
        ReceiveUpload(socket->readAll());
        return;
    }
    if (socket != currentSocket || requestHandled) {
        socket->readAll();
        return;
    }
    requestBuffer += socket->readAll();

    // A request line that is already complete and plainly wrong is refused at
    // once; otherwise the whole header is read first, so that closing the
    // connection never throws away unread bytes (which would reset it and
    // could cut off our answer).
    const int firstLineEnd = requestBuffer.indexOf('\n');
    if (firstLineEnd >= 0) {
        const QStringList parts = RequestLineParts(DecodeRequest(requestBuffer.left(firstLineEnd)));
        if (!RequestLineValid(parts)) {
            requestHandled = true;
            HandleRequest(requestBuffer);
            return;
        }
    }
    const int end = HeaderEnd(requestBuffer);
    if (end < 0 && requestBuffer.size() <= kMaxRequestBytes)
        return;
    requestHandled = true;
    const QByteArray request = end < 0 ? QByteArray() : requestBuffer.left(end);
    pendingBody = end < 0 ? QByteArray() : requestBuffer.mid(end);
    requestBuffer.clear();
    HandleRequest(request);
}

void HttpServer::HandleRequest(const QByteArray& request)
{
    const QString text = DecodeRequest(request);
    qDebug() << text;
    const QStringList parts = RequestLineParts(text);
    if (!RequestLineValid(parts)) {
        qDebug() << "Invalid request line:" << text.section(QStringLiteral("\r\n"), 0, 0);
        Stop();
        return;
    }
    qDebug() << parts;
    const QString method = parts.first();
    const QString path = parts.mid(1, parts.size() - 2).join(QLatin1Char(' '));
    const QString version = parts.last();
    qDebug() << "mmm:" << method;
    qDebug() << "uuu:" << path;
    qDebug() << "vvv:" << version;

    if (method == QLatin1String("GET")) {
        stopFlag = false;
        ServePath(path);
        return;
    }
    if (method == QLatin1String("POST") && BeginUpload(path, request, pendingBody))
        return;
    qDebug() << "Method" << method << "not surported!";
    Stop();
}

void HttpServer::Refuse404(const QString& path)
{
    qDebug() << "Could not open file: " << path;
    if (currentSocket)
        currentSocket->write(k404);
    emit Error();
    Stop();
}

void HttpServer::ServePath(const QString& target)
{
    QString raw = target;
    const int cut = raw.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        raw.truncate(cut);
    const QString path = QUrl::fromPercentEncoding(raw.toUtf8());

    // The request names a file only by being exactly the registered one;
    // nothing the device sends is ever opened as a path of its own.
    const QString registered = RegisteredPath();
    if (registered.isEmpty() || WithoutLeadingSlashes(path) != WithoutLeadingSlashes(registered)) {
        Refuse404(path);
        return;
    }

    auto* file = new QFile(registered);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        Refuse404(registered);
        return;
    }
    delete servedFile;
    servedFile = file;
    fileBytes = file->size();
    queuedBody = 0;
    lastPercent = 0;

    emit Start();
    const QByteArray header = "HTTP/1.1 200 OK\r\n"
                              "Content-Type: application/octet-stream\r\n"
                              "Content-Length: "
                              + QByteArray::number(fileBytes) + "\r\n\r\n";
    serving = true;
    if (currentSocket->write(header) != header.size()) {
        FailTransfer("Error writing to socket");
        return;
    }
    if (fileBytes == 0) {
        EndTransfer();
        return;
    }
    stopPoll->start();
    SendPieces();
}

void HttpServer::SendPieces()
{
    while (serving && currentSocket && queuedBody < fileBytes
           && currentSocket->bytesToWrite() < kPiecesInFlight * kPieceSize) {
        if (stopFlag) {
            FailTransfer("Transfer stopped");
            return;
        }
        const QByteArray piece = servedFile->read(std::min(kPieceSize, fileBytes - queuedBody));
        if (piece.isEmpty()) {
            // The file shrank or cannot be read: the device would wait for
            // bytes that never come.
            FailTransfer("Error reading file");
            return;
        }
        if (currentSocket->write(piece) != piece.size()) {
            FailTransfer("Error writing to socket");
            return;
        }
        queuedBody += piece.size();
        // Progress counts the pieces handed to the socket, one step per piece.
        const int percent = static_cast<int>(queuedBody * 100.0 / fileBytes);
        if (percent != lastPercent) {
            lastPercent = percent;
            emit Progress(percent);
        }
    }
}

void HttpServer::OnBytesWritten(qint64)
{
    if (!serving || !currentSocket)
        return;
    if (queuedBody == fileBytes) {
        if (currentSocket->bytesToWrite() == 0)
            EndTransfer();
        return;
    }
    SendPieces();
}

void HttpServer::ReleaseTransfer()
{
    serving = false;
    stopPoll->stop();
    delete servedFile;
    servedFile = nullptr;
}

void HttpServer::EndTransfer()
{
    ReleaseTransfer();
    QTimer::singleShot(kFinishDelayMs, this, [this] { emit Finish(QString()); });
    Stop();
}

void HttpServer::FailTransfer(const char* why)
{
    if (!serving)
        return;
    qDebug() << why;
    ReleaseTransfer();
    emit Error();
    Stop();
}

void HttpServer::Stop()
{
    if (serving)
        FailTransfer("Transfer stopped");
    if (uploadFile)
        FailUpload("Upload stopped");
    QTcpSocket* socket = currentSocket;
    currentSocket = nullptr;
    if (!socket)
        return;
    socket->flush();
    socket->disconnectFromHost();
}

// --- the one upload an owner may arm ------------------------------------------

namespace {

// The length a request header announces: -1 without one, -2 when it is not a
// plain non-negative number.
qint64 ContentLength(const QByteArray& header)
{
    qint64 length = -1;
    for (const QByteArray& raw : header.split('\n')) {
        const QByteArray line = raw.trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().toLower() != "content-length")
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        const bool digits = !value.isEmpty() && value.at(0) >= '0' && value.at(0) <= '9';
        if (!ok || !digits || n < 0 || (length >= 0 && n != length))
            return -2;
        length = n;
    }
    return length;
}

QByteArray StatusOnly(const char* status)
{
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n";
}

} // namespace

bool HttpServer::BeginUpload(const QString& target, const QByteArray& header, const QByteArray& bodyStart)
{
    QString folder;
    QString defaultName;
    {
        // One upload per arming, whatever becomes of it.
        QMutexLocker lock(&registeredLock);
        folder = uploadFolder;
        defaultName = uploadDefaultName;
        uploadFolder.clear();
    }
    if (folder.isEmpty())
        return false;

    auto refuse = [this](const char* status, const char* why) {
        qDebug() << why;
        if (currentSocket)
            currentSocket->write(StatusOnly(status));
        emit Error();
        Stop();
        return true;
    };
    const qint64 length = ContentLength(header);
    if (length == -1)
        return refuse("411 Length Required", "Invalid POST request: No Content-Length header");
    if (length < 0)
        return refuse("400 Bad Request", "Invalid POST request: bad Content-Length header");

    // The stored name comes from the device: only a plain base name is taken.
    QString raw = target;
    const int cut = raw.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        raw.truncate(cut);
    const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
    QString name = decoded.mid(decoded.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty())
        name = defaultName;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('\0')))
        return refuse("400 Bad Request", "Filepath error!");

    const QString finalPath = QDir(folder).filePath(name);
    auto* file = new QFile(finalPath + QStringLiteral(".part"));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "Could not open file: " << file->fileName();
        delete file;
        return refuse("500 Internal Server Error", "Upload not stored");
    }
    uploadFile = file;
    uploadTarget = finalPath;
    uploadExpected = length;
    uploadReceived = 0;
    lastPercent = 0;
    emit Start();
    ReceiveUpload(bodyStart);
    return true;
}

void HttpServer::ReceiveUpload(const QByteArray& bytes)
{
    if (!uploadFile)
        return;
    // Anything past the announced length is not part of the file.
    const QByteArray take = bytes.left(int(std::min<qint64>(bytes.size(), uploadExpected - uploadReceived)));
    if (!take.isEmpty()) {
        if (uploadFile->write(take) != take.size()) {
            FailUpload("Error writing file");
            Stop();
            return;
        }
        uploadReceived += take.size();
        const int percent = static_cast<int>(uploadReceived * 100.0 / uploadExpected);
        if (percent != lastPercent) {
            lastPercent = percent;
            emit Progress(percent);
        }
    }
    if (uploadReceived < uploadExpected)
        return;

    QFile* file = uploadFile;
    const QString partPath = file->fileName();
    const bool written = file->flush() && file->error() == QFileDevice::NoError;
    file->close();
    if (!written || (QFile::exists(uploadTarget) && !QFile::remove(uploadTarget))
        || !QFile::rename(partPath, uploadTarget)) {
        FailUpload("Upload not stored");
        Stop();
        return;
    }
    uploadFile = nullptr;
    delete file;
    const QString stored = uploadTarget;
    qDebug() << "Upload stored:" << stored;
    if (currentSocket)
        currentSocket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n\r\nUpload OK!");
    Stop();
    emit Finish(stored);
}

void HttpServer::FailUpload(const char* why)
{
    if (!uploadFile)
        return;
    qDebug() << why;
    QFile* file = uploadFile;
    uploadFile = nullptr;
    file->close();
    file->remove();
    delete file;
    emit Error();
}
