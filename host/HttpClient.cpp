#include "HttpClient.h"

#include "AppSettings.h"
#include "FileNames.h"
#include "Globals.h"
#include "TcpSendMeter.h"
#include "UploadMeasure.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// How often a running request looks at stopFlag when no data arrives.
constexpr int kStopPollMs = 50;

// Download buffering: what the network layer may hold, and one read's size.
// A small hold keeps the bytes in the processor's cache between the network
// thread and the file (4 MiB cost a fast local download a fifth more CPU).
constexpr qint64 kReadBufferBytes = 1024 * 1024;
constexpr int kChunkBytes = 256 * 1024;

const QString kPartSuffix = QStringLiteral(".part");

// The network layer hands a transfer's bytes over in buffers of up to a few
// MiB, allocated in its own thread and freed in ours once written. With
// glibc's defaults many of them are mapped fresh from the system and given
// back when freed, so every page of a large file costs page faults on the way
// (more than the copying itself). Buffers of up to kHeapBufferBytes stay in
// the heap instead, and up to twice that of free heap is kept for the next
// ones. Set for the whole process with the first transfer; the program's
// memory before it stays as it was.
constexpr int kHeapBufferBytes = 16 * 1024 * 1024;

void KeepTransferBuffersInHeap()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kHeapBufferBytes);
        mallopt(M_TRIM_THRESHOLD, 2 * kHeapBufferBytes);
    });
#endif
}

// Whole percent of done/total, truncated; equal counts give exactly 100. An
// unknown total (negative) gives -1: nothing is reported for it.
int PercentOf(qint64 done, qint64 total)
{
    if (total < 0 || done < 0)
        return -1;
    if (done >= total)
        return 100;
    const double percent = done / (total / 100.0);
    return std::clamp(static_cast<int>(percent), 0, 100);
}

// The answer's status, once its head is in, is a 2xx.
bool AnswerIsSuccess(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
}

// A transfer failed when the network layer says so, and also when the answer
// is not a 2xx: a redirect page or the like must never pass for the file.
bool ReplyFailed(QNetworkReply* reply, QString* text)
{
    if (reply->error() != QNetworkReply::NoError) {
        *text = reply->errorString();
        return true;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < 200 || code > 299) {
            *text = QStringLiteral("HTTP status %1 %2")
                        .arg(code)
                        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
            return true;
        }
    }
    return false;
}

QString ErrorName(QNetworkReply::NetworkError error)
{
    const QMetaEnum meta = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    const char* key = meta.valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

// A file name inside a multipart Content-Disposition, escaped the way browsers
// do it for form uploads, so that a quote or a line break in a name cannot end
// the header early or add another one.
QByteArray EscapeDispositionName(const QString& name)
{
    QByteArray out;
    const QByteArray utf8 = name.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "%22"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c; break;
        }
    }
    return out;
}

// The shared reply check of the log service. With absPath the upload's "data"
// member is asked for too and its path written there. Returns false after
// logging the failed check.
bool CheckServiceReply(const QByteArray& body, QString* absPath)
{
    const bool wantData = absPath != nullptr;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qDebug() << "Error parsing JSON:" << parseError.errorString();
        return false;
    }
    if (!doc.isObject()) {
        qDebug() << "JSON document is not an object.";
        return false;
    }
    const QJsonObject obj = doc.object();
    if (!obj.contains(QLatin1String("msg")) || !obj.contains(QLatin1String("code"))
        || (wantData && !obj.contains(QLatin1String("data")))) {
        qDebug() << "return data invalid!";
        return false;
    }
    if (obj.value(QLatin1String("msg")).toString() != QStringLiteral("操作成功")) {
        qDebug() << "msg error";
        return false;
    }
    if (obj.value(QLatin1String("code")).toInt(0) != 200
        || !obj.value(QLatin1String("code")).isDouble()) {
        qDebug() << "code error";
        return false;
    }
    if (!wantData)
        return true;
    const QJsonValue data = obj.value(QLatin1String("data"));
    const QJsonObject entry = data.isObject() ? data.toObject() : data.toArray().at(0).toObject();
    if (!entry.contains(QLatin1String("absPath"))) {
        qDebug() << "data error";
        return false;
    }
    const QString path = entry.value(QLatin1String("absPath")).toString();
    if (path.isEmpty()) {
        qDebug() << "absPath error";
        return false;
    }
    *absPath = path;
    return true;
}

// A URL as a device or the user gives it: a missing scheme means http. Text
// that names a scheme is parsed as it stands, so that a broken URL is refused
// instead of being guessed into some other host.
QUrl ParseUserUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    static const QRegularExpression withScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (withScheme.match(trimmed).hasMatch())
        return QUrl(trimmed, QUrl::TolerantMode);
    return QUrl::fromUserInput(trimmed);
}

// The last segment of the URL's path, percent-decoded only after it was cut
// off, so that an encoded '/' stays inside the name (and gets it refused).
QString LastSegmentDecoded(const QUrl& url)
{
    const QString encoded = url.path(QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(encoded.section(QLatin1Char('/'), -1).toLatin1());
}

// Points meter at the connection a request to url is about to open (a URL
// without a port is reached on its scheme's).
void ArmFor(TcpSendMeter& meter, const QUrl& url)
{
    const int defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    meter.Arm(url.host(), quint16(url.port(defaultPort)));
}

// Why an upload was given up: the body stopped moving, or the peer had it
// all and never answered.
QString UploadTimeoutText(bool allSent, int limitMs)
{
    return allSent ? QStringLiteral("no answer %1 s after the whole body was sent, upload given up").arg(limitMs / 1000.0)
                   : QStringLiteral("upload made no progress for %1 s, given up").arg(limitMs / 1000.0);
}

// The file a Post sends, read once from its start. The network layer sends a
// request again when its connection closes before the answer (a POST too),
// rewinding the body for it; a device would then store the file twice. The
// rewind is refused once the file has been read, which ends such a request
// with an error instead.
class SendOnceFile : public QFile
{
public:
    using QFile::QFile;
    bool seek(qint64 pos) override { return !started_ && QFile::seek(pos); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        started_ = true;
        return QFile::readData(data, maxSize);
    }

private:
    bool started_ = false;
};

} // namespace

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
{
}

void HttpClient::Stop()
{
    stopFlag = true;
    AbortForStop();
}

bool HttpClient::EmitPercent(int percent)
{
    // Never back: a bar that shrinks tells of bytes that were never lost.
    if (percent < 0 || percent <= lastPercent)
        return false;
    lastPercent = percent;
    emit Progress(percent);
    return true;
}

void HttpClient::AbortForStop()
{
    QNetworkReply* reply = activeReply;
    if (!reply || !reply->isRunning())
        return;
    qDebug() << "下载终止";
    AbortActive();
}

void HttpClient::AbortActive()
{
    QNetworkReply* reply = activeReply;
    if (!reply || !reply->isRunning())
        return;
    // A plain close lets the kernel go on sending what it holds of the body,
    // for as long as a slow device takes to read it, and the device then
    // finds an ordinary end: it must learn now that this upload is over,
    // before another one comes.
    if (activeMeter && !activeMeter->ResetOnClose())
        qDebug() << "upload connection not found, closed without a reset";
    reply->abort();
}

bool HttpClient::RunUntilFinished(QNetworkReply* reply, int idleLimitMs, int answerLimitMs, bool* allSent,
                                  const UploadWatch* watch)
{
    const UploadWatch upload = watch ? *watch : UploadWatch();
    activeReply = reply;
    activeMeter = upload.meter;
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool idleExpired = false;
    // The peer has taken the whole body (as far as can be told).
    bool bodyTaken = false;
    QTimer idle;
    idle.setSingleShot(true);
    // A limit of 30 s is never up after 28.5 s (a coarse timer may be 5% early).
    idle.setTimerType(Qt::PreciseTimer);
    connect(&idle, &QTimer::timeout, this, [&] {
        idleExpired = true;
        AbortActive();
    });
    if (idleLimitMs > 0) {
        connect(reply, &QNetworkReply::downloadProgress, &idle, [&] { idle.start(idleLimitMs); });
        idle.start(idleLimitMs);
    }

    // What the peer took of an upload: shown, and acted on. Each piece
    // restarts the send limit; after the last one the peer may need a while
    // before it answers.
    UploadMeasure* measure = upload.measure;
    auto update = [&](bool moved) {
        if (upload.progress)
            EmitPercent(measure->Percent());
        if (bodyTaken)
            return;
        if (measure->AllTaken()) {
            bodyTaken = true;
            if (idleLimitMs > 0)
                idle.start(answerLimitMs > 0 ? answerLimitMs : idleLimitMs);
            if (upload.waitHint)
                emit MightBeWaiting();
        } else if (moved && idleLimitMs > 0) {
            idle.start(idleLimitMs);
        }
    };
    QTimer takenPoll;
    if (measure) {
        connect(reply, &QNetworkReply::uploadProgress, this, [&](qint64 sent, qint64 total) {
            if (!measure->Handed(sent, total))
                return;
            // Without a look at the connection, handed over counts as taken.
            if (upload.meter)
                measure->Saw(upload.meter->Read());
            update(true);
        });
        // A success answer comes once the body is in, maybe before the next
        // look at the connection.
        connect(reply, &QNetworkReply::metaDataChanged, this, [&] {
            if (!AnswerIsSuccess(reply))
                return;
            measure->Answered();
            update(false);
        });
        if (upload.meter) {
            // Every piece the peer takes counts, however seldom the library
            // reports its own progress (once its buffers are full, in steps
            // of their size).
            takenPoll.setInterval(qBound(10, idleLimitMs > 0 ? idleLimitMs / 8 : 200, 200));
            connect(&takenPoll, &QTimer::timeout, this, [&] { update(measure->Saw(upload.meter->Read())); });
            takenPoll.start();
        }
    }
    QTimer stopPoll;
    stopPoll.setInterval(kStopPollMs);
    connect(&stopPoll, &QTimer::timeout, this, [this] {
        if (stopFlag)
            AbortForStop();
    });
    stopPoll.start();
    // A stop that came before the request went out is honoured, not forgotten.
    if (stopFlag)
        AbortForStop();
    if (reply->isRunning())
        loop.exec();
    // The loop also ends when the thread is told to quit (shut-down): the
    // request then ends as stopped, never as a success with half the data.
    if (reply->isRunning()) {
        stopFlag = true;
        AbortForStop();
    }
    stopPoll.stop();
    takenPoll.stop();
    idle.stop();
    activeReply = nullptr;
    activeMeter = nullptr;
    if (allSent)
        *allSent = bodyTaken;
    return !idleExpired;
}

void HttpClient::GetToFile(QString url, QString savePath)
{
    const QUrl target = ParseUserUrl(url);
    if (!IsHttpUrl(target)) {
        qDebug() << "无效Url" << url;
        emit Error();
        return;
    }
    if (savePath.isEmpty()) {
        qDebug() << "文件打开失败" << "(no folder given)";
        emit Error();
        return;
    }

    const QString name = SafeBaseName(LastSegmentDecoded(target));
    if (name.isEmpty()) {
        qDebug() << "Refused file name from URL:" << target.toString(QUrl::FullyEncoded);
        emit Error();
        return;
    }
    QString finalPath = savePath;
    if (!finalPath.endsWith(QLatin1Char('/')) && !finalPath.endsWith(QLatin1Char('\\')))
        finalPath += QLatin1Char('/');
    finalPath += name;
    const QString partPath = finalPath + kPartSuffix;

    // Declared before the manager, so the reply goes before the file does.
    QFile file(partPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "文件打开失败" << partPath;
        emit Error();
        return;
    }

    emit Start();

    KeepTransferBuffersInHeap();
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(target));
    bool writeFailed = false;
    qint64 received = 0;

    // A bounded read buffer holds the network back while the disk catches up,
    // so a large download never piles up in memory; chunks go through one
    // reused buffer.
    reply->setReadBufferSize(kReadBufferBytes);
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    auto drain = [&] {
        while (!writeFailed && reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(chunk.data(), chunk.size());
            if (n <= 0)
                break;
            if (file.write(chunk.constData(), n) != n) {
                qDebug() << "文件写入失败" << file.errorString();
                writeFailed = true;
                reply->abort();
                return;
            }
            received += n;
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, [&] {
        drain();
        if (stopFlag)
            AbortForStop();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [&](qint64 done, qint64 total) {
        if (stopFlag) {
            AbortForStop();
            return;
        }
        // An error page's bytes are no part of the file; and the file is
        // whole only once it is in place: until then 99 at most.
        if (!AnswerIsSuccess(reply))
            return;
        if (EmitPercent(std::min(PercentOf(done, total), 99)))
            qDebug() << "Download percent:" << lastPercent;
    });

    const bool inTime = RunUntilFinished(reply, downloadIdleLimitMs);

    // Whatever is still buffered belongs to the file too.
    drain();
    if (!file.flush())
        writeFailed = true;
    file.close();

    QString errorText;
    bool failed = ReplyFailed(reply, &errorText);
    if (!inTime) {
        failed = true;
        errorText = QStringLiteral("no data for %1 s, download given up").arg(downloadIdleLimitMs / 1000.0);
    }
    if (!failed && writeFailed) {
        failed = true;
        errorText = QStringLiteral("file write failed");
    }
    // A peer that closes early must not leave a short file behind as if whole.
    // (With a content coding the announced length counts the coded bytes.)
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray coding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool plainBody = coding.isEmpty() || coding == "identity";
    if (!failed && plainBody && announced.isValid() && announced.toLongLong() != received) {
        failed = true;
        errorText = QStringLiteral("received %1 of %2 bytes").arg(received).arg(announced.toLongLong());
    }
    if (!failed && stopFlag) {
        failed = true;
        errorText = QStringLiteral("stopped");
    }
    // rename(2) puts the complete file in place of an older one in one step:
    // a failed download never costs the good copy the user already had.
    if (!failed && std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        failed = true;
        errorText = QStringLiteral("cannot rename %1").arg(partPath);
    }
    reply->deleteLater();

    if (failed) {
        QFile::remove(partPath);
        qDebug() << "Http网络错误：" << errorText;
        emit Error();
        return;
    }
    EmitPercent(100);
    emit Finish(finalPath);
}

void HttpClient::Post(QString url, QString filePath)
{
    if (filePath.isEmpty()) {
        qDebug() << "无法打开文件:" << filePath;
        emit Error();
        return;
    }
    // Declared before the manager, so the reply goes before the file does.
    SendOnceFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "无法打开文件:" << filePath;
        emit Error();
        return;
    }

    const QString fileName = QFileInfo(filePath).fileName();
    const QString full = url.trimmed() + QLatin1Char('/')
                         + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    const QUrl target = ParseUserUrl(full);
    // An empty url leaves "/<name>", a local path, which IsHttpUrl refuses.
    if (!IsHttpUrl(target)) {
        qDebug() << "无效Url" << url;
        emit Error();
        return;
    }

    const qint64 fileSize = file.size();
    emit Start();

    const QString md5 = GetFileMd5(filePath);
    qDebug() << "md5:" << md5;
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, fileSize);
    request.setRawHeader("ovumd5", md5.toLatin1());

    KeepTransferBuffersInHeap();
    QNetworkAccessManager manager;
    TcpSendMeter meter;
    ArmFor(meter, target);
    QNetworkReply* reply = manager.post(request, &file);

    connect(reply, &QNetworkReply::errorOccurred, this, [&](QNetworkReply::NetworkError) {
        qDebug() << "Http error:" << reply->errorString();
        stopFlag = true;
    });
    connect(reply, &QNetworkReply::uploadProgress, this, [&](qint64, qint64 total) {
        // The library closes a request that never reported upload progress with
        // 0 of 0; only reports about our file count.
        if (total != fileSize) {
            qDebug() << "Not transporing";
            return;
        }
        if (stopFlag)
            AbortForStop();
    });

    // The percent and the wait hint follow what the device took, not what
    // went into the kernel's buffers.
    UploadMeasure measure(fileSize);
    UploadWatch watch;
    watch.meter = &meter;
    watch.measure = &measure;
    watch.progress = true;
    watch.waitHint = true;
    bool allSent = false;
    const bool inTime = RunUntilFinished(reply, uploadIdleLimitMs, answerWaitLimitMs, &allSent, &watch);

    QString errorText;
    bool failed = ReplyFailed(reply, &errorText);
    if (!inTime) {
        failed = true;
        errorText = UploadTimeoutText(allSent, allSent ? answerWaitLimitMs : uploadIdleLimitMs);
    }
    if (failed) {
        qDebug() << "请求失败，错误:" << errorText;
        emit Error();
    } else {
        qDebug() << "请求成功，服务器响应:" << reply->readAll();
        emit Finish(filePath);
    }
    qDebug() << "任务完结";
    reply->deleteLater();
    qDebug() << "Event loop finish";
}

void HttpClient::PostEncryptLog(QString filePath)
{
    const QString fileName = QFileInfo(filePath).fileName();
    if (filePath.isEmpty() || fileName.isEmpty()) {
        qWarning() << "Cannot open file for reading:" << filePath;
        emit Error();
        return;
    }

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // Raw headers keep the order in which they are set.
    part.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\"" + EscapeDispositionName(fileName) + '"');
    part.setRawHeader("Content-Type", "text/plain");

    auto* file = new QFile(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open file for reading:" << filePath;
        delete file;
        delete multiPart;
        emit Error();
        return;
    }
    part.setBodyDevice(file);
    file->setParent(multiPart);
    multiPart->append(part);

    qDebug() << "debugMode:" << (debugMode ? "true" : "false");
    const QUrl target = LogServiceUrl(QLatin1String(kUploadPath));
    if (!target.isValid()) {
        qDebug() << "Log service address not configured or invalid";
        delete multiPart;
        emit Error();
        return;
    }

    QNetworkAccessManager manager;
    TcpSendMeter meter;
    ArmFor(meter, target);
    QNetworkReply* reply = manager.post(QNetworkRequest(target), multiPart);
    multiPart->setParent(reply);
    // The upload is under way: its owner's hint may show.
    emit Start();

    connect(reply, &QNetworkReply::errorOccurred, this, [&](QNetworkReply::NetworkError error) {
        qDebug() << "H error" << ErrorName(error);
        stopFlag = true;
    });
    connect(reply, &QNetworkReply::uploadProgress, this, [&] {
        if (stopFlag)
            AbortForStop();
    });

    // The body's length, its multipart frame included, comes with the
    // library's first report; the percent counts the frame with the file.
    UploadMeasure measure;
    UploadWatch watch;
    watch.meter = &meter;
    watch.measure = &measure;
    watch.progress = true;
    bool allSent = false;
    const bool inTime = RunUntilFinished(reply, uploadIdleLimitMs, answerWaitLimitMs, &allSent, &watch);

    QString errorText;
    QString absPath;
    if (!inTime || ReplyFailed(reply, &errorText)) {
        if (!inTime)
            errorText = UploadTimeoutText(allSent, allSent ? answerWaitLimitMs : uploadIdleLimitMs);
        qDebug() << "H error" << errorText;
        emit Error();
    } else {
        const QByteArray body = reply->readAll();
        qDebug() << "Server response:" << body;
        if (CheckServiceReply(body, &absPath)) {
            qDebug() << "Final absPath:" << absPath;
            emit Finish(absPath);
        } else {
            emit Error();
        }
    }
    qDebug() << "H Finished";
    reply->deleteLater();
}

void HttpClient::SaveLogData(QString model, QString SN, QString logName, QString logUrl)
{
    if (model.isEmpty() || SN.isEmpty() || logName.isEmpty() || logUrl.isEmpty()) {
        qDebug() << "Log record refused: empty argument";
        emit Error();
        return;
    }
    QJsonObject record;
    record.insert(QStringLiteral("username"), SN);
    record.insert(QStringLiteral("appVersion"), QLatin1String(kAppVersion));
    record.insert(QStringLiteral("logName"), logName);
    record.insert(QStringLiteral("modelName"), model);
    record.insert(QStringLiteral("crashContent"), logUrl);
    const QByteArray body = QJsonDocument(record).toJson(QJsonDocument::Indented);

    const QUrl target = LogServiceUrl(QLatin1String(kSaveLogPath));
    if (!target.isValid()) {
        qDebug() << "Log service address not configured or invalid";
        emit Error();
        return;
    }
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    QNetworkAccessManager manager;
    TcpSendMeter meter;
    ArmFor(meter, target);
    QNetworkReply* reply = manager.post(request, body);
    connect(reply, &QNetworkReply::errorOccurred, this, [&](QNetworkReply::NetworkError) {
        qDebug() << "Http error:" << reply->errorString();
    });

    UploadMeasure measure(body.size());
    UploadWatch watch;
    watch.meter = &meter;
    watch.measure = &measure;
    bool allSent = false;
    const bool inTime = RunUntilFinished(reply, uploadIdleLimitMs, 0, &allSent, &watch);

    QString errorText;
    if (!inTime || ReplyFailed(reply, &errorText)) {
        if (!inTime)
            errorText = UploadTimeoutText(allSent, uploadIdleLimitMs);
        qDebug() << "请求失败，错误:" << errorText;
        emit Error();
    } else {
        const QByteArray answer = reply->readAll();
        qDebug() << "请求成功，服务器响应:" << answer;
        if (CheckServiceReply(answer, nullptr))
            emit Finish(logUrl);
        else
            emit Error();
    }
    qDebug() << "任务完结";
    reply->deleteLater();
}

QString GetFileMd5(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "无法以只读模式打开文件:" << path;
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) {
        qWarning() << "无法计算文件MD5:" << path;
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString SafeBaseName(const QString& name)
{
    return FileNames::IsPlainFileName(name) ? name : QString();
}

bool IsHttpUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QUrl LogServiceUrl(const QString& path)
{
    QString base = AppSettings::LogServiceBaseUrl(debugMode);
    if (base.isEmpty())
        return QUrl();
    if (!base.contains(QLatin1String("://")))
        base.prepend(QLatin1String("https://"));
    QUrl url(base, QUrl::StrictMode);
    if (!IsHttpUrl(url) || url.hasQuery() || url.hasFragment())
        return QUrl();
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

quint16 FirmwareServerPort()
{
    return FirmwareServerPortFor(debugMode);
}

quint16 FirmwareServerPortFor(bool testMode)
{
    return testMode ? 4201 : 4543;
}

QUrl FirmwareServerUrl(const QString& host, quint16 port, const QString& path, const QString& key,
                       const QString& value)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host.trimmed());
    url.setPort(port);
    url.setPath(path);
    QUrlQuery query;
    // Already-encoded text is kept as it is by QUrlQuery, so the value is fully
    // encoded first: '&', '=', '+', '%' and spaces all survive the trip.
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

QUrl FirmwareDownloadUrl(const QString& host, quint16 port, const QString& firmwareUrl)
{
    return FirmwareServerUrl(host, port, QStringLiteral("/file/download"), QStringLiteral("fileName"),
                             firmwareUrl.trimmed());
}
