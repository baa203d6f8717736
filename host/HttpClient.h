#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>

class QNetworkReply;
class TcpSendMeter;
class UploadMeasure;

// One HTTP request per object. A controller creates the client without a
// parent, moves it into its HTTP worker thread and invokes one request slot by
// name (queued). The slot runs the request to its end in a local event loop and
// only then returns; every signal is emitted in the worker thread while it runs.
//
// Every request that a slot accepts ends with exactly one of Finish() and
// Error(), including requests refused before anything is sent (bad URL, empty
// argument, file that cannot be opened, service not configured).
class HttpClient : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);

    // Written by the owning controller from its own thread while a request
    // runs; the request ends with Error() shortly after it is set, whether or
    // not data is flowing.
    std::atomic<bool> stopFlag{false};

    // A download on which nothing arrives for this long ends with Error()
    // (a device that stalls would otherwise hold the transfer forever).
    // Set before the request slot runs.
    static constexpr int kDownloadIdleLimitMs = 30000;
    int downloadIdleLimitMs = kDownloadIdleLimitMs;

    // An upload (or a log registration) on which the body makes no progress
    // for uploadIdleLimitMs ends with Error(); progress is what the peer
    // takes of it (the bytes it acknowledged, where the system tells), so a
    // slow but steady device is never cut off while it reads, and one that
    // stops reading is. Once the peer has the whole body, a device may be
    // busy with it before it answers (MightBeWaiting): a raw upload and a
    // log upload then wait answerWaitLimitMs for the answer. Set before the
    // request slot runs.
    static constexpr int kUploadIdleLimitMs = 30000;
    static constexpr int kAnswerWaitLimitMs = 120000;
    int uploadIdleLimitMs = kUploadIdleLimitMs;
    int answerWaitLimitMs = kAnswerWaitLimitMs;

    // Text sent as "appVersion" with every log registration.
    static constexpr const char* kAppVersion = "1.2.5";
    static constexpr const char* kUploadPath = "/web/oss/uploadFileLogProduct";
    static constexpr const char* kSaveLogPath = "/log/saveLogData";

signals:
    // Whole percent, never going back. An upload counts what the peer took
    // of the body (see UploadMeasure); a download counts the file's bytes of
    // a success answer, and says 100 only once the file is complete.
    void Progress(int percent);
    void Start();
    void Finish(QString path);
    void Error();
    // Post only: the device has taken the whole body (Progress 100 came
    // first) and may be busy with it before it answers.
    void MightBeWaiting();

public slots:
    void Stop();
    // Downloads url into the folder savePath. The file is written as
    // "<name>.part" and renamed to <name> once complete; an older <name>
    // stays untouched until then.
    void GetToFile(QString url, QString savePath);
    // Sends the file as the raw body of a POST to url + "/" + file name.
    void Post(QString url, QString filePath);
    // Multipart upload of a log archive to the log service; Start once the
    // request has gone out.
    void PostEncryptLog(QString filePath);
    // Registers an uploaded log with the log service.
    void SaveLogData(QString model, QString SN, QString logName, QString logUrl);

private:
    // What RunUntilFinished watches of an upload, and what it tells of it.
    struct UploadWatch
    {
        TcpSendMeter* meter = nullptr;     // the request's connection, when it can be seen
        UploadMeasure* measure = nullptr;  // what the peer took of the body
        bool progress = false;             // Progress follows what the peer took
        bool waitHint = false;             // MightBeWaiting once the peer has it all
    };

    // Runs the local loop until the reply has finished. A timer watches
    // stopFlag so that a stop also ends a request on which nothing arrives.
    // With idleLimitMs > 0 the request is aborted once no byte arrived or
    // was taken by the peer for that long (taken: what the upload's measure
    // says); the return value then is false. With answerLimitMs > 0 that
    // limit takes over once the peer has the whole request body, until the
    // answer begins. *allSent tells which phase it was.
    bool RunUntilFinished(QNetworkReply* reply, int idleLimitMs = 0, int answerLimitMs = 0,
                          bool* allSent = nullptr, const UploadWatch* upload = nullptr);
    void AbortForStop();
    // Aborts the running request; an upload's connection ends with a reset.
    void AbortActive();
    // Emits Progress when the whole percent went up; returns whether it did.
    bool EmitPercent(int percent);

    QNetworkReply* activeReply = nullptr;
    TcpSendMeter* activeMeter = nullptr;
    int lastPercent = -1;
};

// MD5 of the file's whole content as 32 lower-case hex digits; empty when the
// file cannot be opened or read.
QString GetFileMd5(const QString& path);

// A file name that came from outside (the last segment of a device URL) as
// the base name we write in a folder of our choice. Returns an empty string
// for names FileNames::IsPlainFileName refuses: empty, ".", "..", or holding
// '/', '\' or a control character.
QString SafeBaseName(const QString& name);

// True for an absolute http or https URL with a host.
bool IsHttpUrl(const QUrl& url);

// The log service's endpoint: the configured base URL (production, or the test
// instance while debugMode is set) with path appended. Without a scheme the
// base is taken as https. Returns an invalid URL when the service is not
// configured or its base is not an http(s) URL.
QUrl LogServiceUrl(const QString& path);

// Firmware server: port 4201 in test mode, 4543 otherwise. The first asks
// the program's test mode, the second takes it from the caller.
quint16 FirmwareServerPort();
quint16 FirmwareServerPortFor(bool testMode);
// "http://<host>:<port><path>?<key>=<value>", the value percent-encoded as a
// query value.
QUrl FirmwareServerUrl(const QString& host, quint16 port, const QString& path, const QString& key,
                       const QString& value);
// "http://<host>:<port>/file/download?fileName=<firmwareUrl>", the file name
// percent-encoded as a query value.
QUrl FirmwareDownloadUrl(const QString& host, quint16 port, const QString& firmwareUrl);
