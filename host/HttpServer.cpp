#include "HttpServer.h"

#include "FileNames.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#endif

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

const QByteArray k403 = QByteArrayLiteral(
    "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n");

const QByteArray k503 = QByteArrayLiteral(
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n");

// The end of the header: the first empty line, whether the lines end in CRLF
// or in a bare LF (some device firmware sends those), or in a mix of both.
int HeaderEnd(const QByteArray& buffer)
{
    for (int i = buffer.indexOf('\n'); i >= 0; i = buffer.indexOf('\n', i + 1)) {
        if (i + 1 < buffer.size() && buffer.at(i + 1) == '\n')
            return i + 2;
        if (i + 2 < buffer.size() && buffer.at(i + 1) == '\r' && buffer.at(i + 2) == '\n')
            return i + 3;
    }
    return -1;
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

// The target up to its first '?' or '#'. (A plain search: a regular
// expression here was compiled anew for every request.)
QString WithoutQueryOrFragment(const QString& target)
{
    const auto end = std::find_if(target.cbegin(), target.cend(),
                                  [](QChar c) { return c == QLatin1Char('?') || c == QLatin1Char('#'); });
    return target.left(int(end - target.cbegin()));
}

QStringList RequestLineParts(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QStringList();
    QString first = lines.first();
    if (first.endsWith(QLatin1Char('\r')))
        first.chop(1);
    return first.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

} // namespace

HttpRequestHead ReadHttpRequestHead(const QByteArray& received, int maxBytes)
{
    HttpRequestHead head;
    // A request line that is already complete and plainly wrong is refused at
    // once; otherwise the whole head is read first, so that closing the
    // connection never throws away unread bytes (which would reset it and
    // could cut off our answer).
    const int firstLineEnd = received.indexOf('\n');
    if (firstLineEnd >= 0 && !RequestLineValid(RequestLineParts(DecodeRequest(received.left(firstLineEnd))))) {
        head.verdict = HttpRequestHead::Refused;
        return head;
    }
    const int end = HeaderEnd(received);
    if (end < 0 || end > maxBytes) {
        head.verdict = end < 0 && received.size() <= maxBytes ? HttpRequestHead::NeedMore : HttpRequestHead::Refused;
        return head;
    }
    const QStringList parts = RequestLineParts(DecodeRequest(received.left(end)));
    if (!RequestLineValid(parts)) {
        head.verdict = HttpRequestHead::Refused;
        return head;
    }
    head.verdict = HttpRequestHead::Request;
    head.method = parts.first();
    head.target = parts.mid(1, parts.size() - 2).join(QLatin1Char(' '));
    head.version = parts.last();
    head.headBytes = end;
    return head;
}

QString HttpTargetPath(const QString& target)
{
    return QUrl::fromPercentEncoding(WithoutQueryOrFragment(target).toUtf8());
}

bool HttpPathIsRegistered(const QString& path, const QString& registered)
{
    return !registered.isEmpty() && WithoutLeadingSlashes(path) == WithoutLeadingSlashes(registered);
}

HttpServer::HttpServer(const QHostAddress& address, QObject* parent)
    : QTcpServer(parent)
    , stopPoll(new QTimer(this))
    , idle(new QTimer(this))
{
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, this, &HttpServer::OnIdle);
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
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A transfer under way (either way) is never cut off by someone else's
    // connection (a second device, a retry, a port probe).
    if (serving || uploadFile) {
        TurnAway(socket);
        return;
    }
    // Otherwise the newest connection is served; an older one still open,
    // which has asked for nothing, is closed.
    if (currentSocket)
        Stop();
    currentSocket = socket;
    requestBuffer.clear();
    requestHandled = false;
    idle->start(idleLimitMs);

    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 count) {
        if (socket == currentSocket) {
            if (serving)
                idle->start(idleLimitMs);
            OnBytesWritten(count);
        }
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == currentSocket && serving)
            FailTransfer("Error writing to socket");
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == currentSocket && uploadFile)
            Stop();
    });
}

void HttpServer::TurnAway(QTcpSocket* socket)
{
    qDebug() << "HttpServer busy, turning a connection away";
    // Read its request first: closing on unread bytes would reset the
    // connection and could lose the answer.
    struct Request
    {
        QByteArray head;
        bool answered = false;
    };
    auto request = std::make_shared<Request>();
    connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
        const QByteArray bytes = socket->readAll();
        if (request->answered)
            return;
        request->head += bytes;
        if (ReadHttpRequestHead(request->head, kMaxRequestBytes).verdict == HttpRequestHead::NeedMore)
            return;
        request->answered = true;
        request->head.clear();
        socket->write(k503);
        socket->disconnectFromHost();
    });
}

void HttpServer::OnIdle()
{
    if (serving) {
        qDebug() << "Transfer stalled: no progress for" << idleLimitMs / 1000.0 << "s";
        FailTransfer("Transfer stalled");
        return;
    }
    if (currentSocket && !requestHandled) {
        qDebug() << "No request within" << idleLimitMs / 1000.0 << "s, closing";
        Stop();
    }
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
    idle->start(idleLimitMs);

    const HttpRequestHead head = ReadHttpRequestHead(requestBuffer, kMaxRequestBytes);
    if (head.verdict == HttpRequestHead::NeedMore)
        return;
    requestHandled = true;
    const QByteArray request = requestBuffer.left(head.headBytes);
    pendingBody = requestBuffer.mid(head.headBytes);
    requestBuffer.clear();
    HandleRequest(head, request);
}

void HttpServer::HandleRequest(const HttpRequestHead& head, const QByteArray& request)
{
    if (head.verdict != HttpRequestHead::Request) {
        qDebug() << "Invalid request";
        Stop();
        return;
    }
    qDebug() << "mmm:" << head.method;
    qDebug() << "uuu:" << head.target;
    qDebug() << "vvv:" << head.version;

    if (head.method == QLatin1String("GET")) {
        stopFlag = false;
        ServePath(head.target);
        return;
    }
    if (head.method == QLatin1String("POST") && BeginUpload(head.target, request, pendingBody))
        return;
    qDebug() << "Method" << head.method << "not surported!";
    RefuseUpload(request, pendingBody.size());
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
    const QString path = HttpTargetPath(target);

    // The request names a file only by being exactly the registered one;
    // nothing the device sends is ever opened as a path of its own.
    const QString registered = RegisteredPath();
    if (!HttpPathIsRegistered(path, registered)) {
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
#ifdef Q_OS_LINUX
    // The header leaves together with the file's first piece.
    directSend = fileBytes > 0 && currentSocket->bytesToWrite() == 0;
    if (directSend) {
        outBuffer = QByteArray(header.size() + int(kPieceSize), Qt::Uninitialized);
        std::copy(header.cbegin(), header.cend(), outBuffer.begin());
        outBegin = 0;
        outEnd = header.size();
        headerLeft = header.size();
        readBody = 0;
        stopPoll->start();
        SendPieces();
        return;
    }
#endif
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

bool HttpServer::SendPiecesDirect()
{
#ifdef Q_OS_LINUX
    if (!directSend)
        return false;
    if (!socketWritable) {
        socketWritable = new QSocketNotifier(currentSocket->socketDescriptor(), QSocketNotifier::Write, this);
        connect(socketWritable, &QSocketNotifier::activated, this, [this] {
            socketWritable->setEnabled(false);
            if (serving && currentSocket)
                SendPieces();
        });
    }
    socketWritable->setEnabled(false);
    // Each piece is read into the buffer just before it goes out, so the
    // reader takes it from the processor's cache (the kernel's own copy from
    // file to socket, sendfile, leaves the reader to fetch every byte from
    // memory, which made a fast local reader slower).
    const int socket = int(currentSocket->socketDescriptor());
    for (int i = 0; i < kPiecesPerTurn && queuedBody < fileBytes; ++i) {
        if (stopFlag) {
            FailTransfer("Transfer stopped");
            return true;
        }
        if (outBegin == outEnd || readBody == 0) {
            if (outBegin == outEnd)
                outBegin = outEnd = 0;
            // The first piece is small: the header and the first bytes
            // leave at once, before the whole buffer has been touched.
            const qint64 want = std::min(readBody == 0 ? kFirstPieceSize : kPieceSize, fileBytes - readBody);
            ssize_t n;
            do {
                n = ::pread(servedFile->handle(), outBuffer.data() + outEnd, size_t(want), off_t(readBody));
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                // The file shrank or cannot be read: the device would wait
                // for bytes that never come.
                FailTransfer("Error reading file");
                return true;
            }
            outEnd += n;
            readBody += n;
        }
        ssize_t n;
        do {
            n = ::send(socket, outBuffer.constData() + outBegin, size_t(outEnd - outBegin),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            FailTransfer("Error writing to socket");
            return true;
        }
        outBegin += n;
        const qint64 ofHeader = std::min<qint64>(n, headerLeft);
        headerLeft -= ofHeader;
        if (n == ofHeader)
            continue;
        const qint64 before = queuedBody;
        queuedBody += n - ofHeader;
        idle->start(idleLimitMs);
        ReportSent(before, queuedBody);
    }
    if (queuedBody == fileBytes)
        EndTransfer();
    else if (serving && socketWritable)
        socketWritable->setEnabled(true);
    return true;
#else
    return false;
#endif
}

void HttpServer::SendPieces()
{
    if (SendPiecesDirect())
        return;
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
        const qint64 before = queuedBody;
        queuedBody += piece.size();
        ReportSent(before, queuedBody);
    }
}

void HttpServer::ReportSent(qint64 before, qint64 now)
{
    // Every step edge passed since before, and the file's end.
    for (qint64 edge = (before / kProgressStep + 1) * kProgressStep;; edge += kProgressStep) {
        const qint64 at = std::min(edge, fileBytes);
        if (at > now)
            break;
        const int percent = static_cast<int>(at * 100.0 / fileBytes);
        if (percent != lastPercent) {
            lastPercent = percent;
            emit Progress(percent);
        }
        if (at == fileBytes)
            break;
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
    idle->stop();
    delete socketWritable;
    socketWritable = nullptr;
    delete servedFile;
    servedFile = nullptr;
    directSend = false;
    outBuffer.clear();
    outBegin = outEnd = 0;
    headerLeft = 0;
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
    idle->stop();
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

void HttpServer::RefuseUpload(const QByteArray& header, qint64 bodyBytesIn)
{
    QTcpSocket* socket = currentSocket;
    currentSocket = nullptr;
    idle->stop();
    pendingBody.clear();
    if (!socket)
        return;
    socket->write(k403);
    const qint64 length = ContentLength(header);
    const qint64 left = length > 0 ? length - bodyBytesIn : 0;
    if (left <= 0) {
        socket->disconnectFromHost();
        return;
    }
    // The rest of the body is read and dropped before the close: closing on
    // unread bytes would reset the connection and could lose the answer. A
    // peer that keeps sending is cut off after the idle limit.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    auto remaining = std::make_shared<qint64>(left);
    connect(socket, &QTcpSocket::readyRead, socket, [socket, remaining] {
        *remaining -= socket->skip(socket->bytesAvailable());
        if (*remaining <= 0)
            socket->disconnectFromHost();
    });
    QTimer::singleShot(idleLimitMs, socket, [socket] { socket->abort(); });
}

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
    const QString decoded = HttpTargetPath(target);
    QString name = decoded.mid(decoded.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty())
        name = defaultName;
    if (!FileNames::IsPlainFileName(name))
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
