#pragma once

#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <atomic>

class QFile;
class QSocketNotifier;
class QTcpSocket;
class QTimer;

// How the server reads what a connection has sent so far: the head of one
// request, whose lines may end in CRLF or in a bare LF.
struct HttpRequestHead
{
    enum Verdict { NeedMore, Refused, Request };
    Verdict verdict = NeedMore;
    // For a Request: "GET" or "POST", the target as sent (spaces inside
    // kept), and a version beginning "HTTP".
    QString method;
    QString target;
    QString version;
    int headBytes = 0; // the head's length, its blank line included
};
// Refused: a request line that is complete and plainly wrong, or no end of
// the head within maxBytes. How the bytes came in pieces never changes the
// verdict.
HttpRequestHead ReadHttpRequestHead(const QByteArray& received, int maxBytes);
// The file path a request target names: query and fragment cut off, then
// percent-decoded.
QString HttpTargetPath(const QString& target);
// Whether a request's path names the registered file (leading slashes aside;
// see HttpServer). Nothing else is ever served.
bool HttpPathIsRegistered(const QString& path, const QString& registered);

// The program's own small HTTP server, from which a device on the USB link
// pulls one file with GET. The owner creates it for one transfer on the
// address it announces to the device, registers the file, and tells the device
// "<address>:<port>/<RegisteredPath()>".
//
// Only the registered file is ever served; every other path gets 404 and
// nothing is read from disk for it. Uploads are refused (403) unless the
// owner arms one (AcceptOneUpload). One request per connection. A newer connection
// replaces the current one while that has not asked for anything yet; once a
// transfer runs, it runs to its end, and a newcomer is answered 503 and
// closed. A transfer that makes no progress for idleLimitMs ends with Error().
//
// Serving does not block the thread: pieces of kPieceSize bytes are written as
// the socket drains, so a queued Stop() is handled while a transfer runs, and
// stopFlag is checked before every piece. On Linux the header and the pieces
// go to the socket's descriptor straight from one reused buffer, each piece
// read into it just before it is sent; elsewhere they go through the socket
// object's own buffer.
class HttpServer : public QTcpServer
{
    Q_OBJECT
public:
    // Starts listening at once on address with a port the system chooses.
    // port is 0 when listening failed.
    explicit HttpServer(const QHostAddress& address, QObject* parent = nullptr);
    ~HttpServer() override;

    // Large pieces keep the cost per byte down (one read and one hand-over
    // per piece); the limit on what waits in the socket's buffer keeps memory
    // bounded and lets a slow reader hold the sender back.
    static constexpr qint64 kPieceSize = 256 * 1024;
    // The first piece of a direct send: the answer starts without waiting
    // for a whole piece to be read.
    static constexpr qint64 kFirstPieceSize = 16 * 1024;
    // Pieces that may wait in the socket object's buffer at once (where the
    // pieces go through it).
    static constexpr int kPiecesInFlight = 4;
    // Pieces sent straight to the socket in one turn of the event loop at
    // most, so that a queued Stop() or a newcomer is seen while a fast reader
    // takes the file.
    static constexpr int kPiecesPerTurn = 16;
    // Progress steps as if the file went out in pieces of this size, however
    // large the pieces written are: each such piece's whole percent is
    // reported once when it differs from the one before.
    static constexpr qint64 kProgressStep = 4096;
    // A request whose header is not complete within this many bytes is refused.
    static constexpr int kMaxRequestBytes = 16384;
    // Delay between the last piece and Finish().
    static constexpr int kFinishDelayMs = 500;
    // A transfer on which the device takes no byte for this long has
    // stalled; so has a connection whose request does not come in this time.
    static constexpr int kIdleLimitMs = 30000;
    // Set before the connection comes.
    int idleLimitMs = kIdleLimitMs;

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

    // Takes the next POST as an upload, once: its body (Content-Length
    // required) is stored in folder under the base name of the request path,
    // or defaultName when the path has none, written to "<name>.part" and
    // renamed when complete. Progress as for a GET, then Finish with the
    // stored file's path; a refused or broken upload gives Error and leaves
    // no file. Callable from any thread.
    void AcceptOneUpload(const QString& folder, const QString& defaultName);
    // Takes back an upload not begun yet; callable from any thread.
    void RefuseUploads();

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
    // A connection that came while a transfer runs: its request is read and
    // answered 503, and the running transfer is left alone.
    void TurnAway(QTcpSocket* socket);
    void OnIdle();
    void HandleRequest(const HttpRequestHead& head, const QByteArray& request);
    void ServePath(const QString& target);
    void Refuse404(const QString& path);
    // A POST that is not the armed upload: answered 403, and the connection
    // closed once the body it announced is in.
    void RefuseUpload(const QByteArray& header, qint64 bodyBytesIn);
    void SendPieces();
    // Pieces sent straight to the socket's descriptor; false when that is not
    // to be used (then SendPieces writes through the socket object),
    // otherwise it has done its part.
    bool SendPiecesDirect();
    void OnBytesWritten(qint64);
    // The progress of the body's bytes from before to now (both counted
    // from the body's start), in kProgressStep steps.
    void ReportSent(qint64 before, qint64 now);
    void EndTransfer();
    void FailTransfer(const char* why);
    // Ends the transfer's state (file, stop poll); reports nothing.
    void ReleaseTransfer();

    // An armed upload: its POST header was read (bodyStart: what came with
    // it); false when the POST is not taken.
    bool BeginUpload(const QString& target, const QByteArray& header, const QByteArray& bodyStart);
    void ReceiveUpload(const QByteArray& bytes);
    void FailUpload(const char* why);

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
    bool directSend = false;
    // The direct path's buffer: the bytes from outBegin to outEnd are not
    // sent yet; the first headerLeft of them are the header's, the rest a
    // piece of the file, which ends at readBody.
    QByteArray outBuffer;
    qint64 outBegin = 0;
    qint64 outEnd = 0;
    qint64 headerLeft = 0;
    qint64 readBody = 0;
    // Tells when the socket takes more after a direct send filled it.
    QSocketNotifier* socketWritable = nullptr;
    QTimer* stopPoll = nullptr;
    QTimer* idle = nullptr;

    // The upload the owner armed, and the one being received.
    QString uploadFolder;   // under registeredLock; empty: none armed
    QString uploadDefaultName;
    QByteArray pendingBody; // body bytes read with the request's header
    QFile* uploadFile = nullptr;
    QString uploadTarget;
    qint64 uploadExpected = 0;
    qint64 uploadReceived = 0;
};
