#pragma once

// Real HTTP peers on loopback for tests: tests/sim/httpsim.py (device endpoint,
// firmware server with its version list and downloads, and log service,
// recording every request),
// tests/sim/http_status_server.py (HEAD answers with a chosen status) and
// Python's own "python3 -m http.server". All bind an ephemeral port on
// 127.0.0.1.
//
//   HttpSim sim;
//   QVERIFY2(sim.start(rootDir), "python3 not available");
//   QUrl url = sim.url("/files/a.bin");
//   ... sim.records() ...

#include "TestTimeScale.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

// One request as the simulator recorded it.
struct HttpRecord
{
    QString method;
    QString path; // as sent (without a mark), still percent-encoded
    QString mark; // the test's mark the path began with, or empty
    QList<QPair<QString, QString>> headers;
    QByteArray body;

    QString header(const QString& name) const
    {
        for (const auto& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return QString();
    }
};

class PythonPeer
{
public:
    PythonPeer() = default;
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;
    ~PythonPeer() { stop(); }

    static QString python() { return QStandardPaths::findExecutable(QStringLiteral("python3")); }

    quint16 port() const { return port_; }
    QUrl url(const QString& pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pathAndQuery));
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        process_.kill();
        process_.waitForFinished(TestTime::scaled(5000));
    }

protected:
    // Starts python3 with args and reads the port from its first output line.
    bool startProcess(const QStringList& args)
    {
        if (python().isEmpty())
            return false;
        process_.setProgram(python());
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(TestTime::scaled(5000)))
            return false;
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        static const QRegularExpression portRe(QStringLiteral("(?:^|port )(\\d+)"));
        // Generous: a loaded machine can take long to start python.
        while (timer.elapsed() < TestTime::scaled(30000)) {
            if (!process_.waitForReadyRead(200) && process_.state() == QProcess::NotRunning)
                return false;
            out += process_.readAllStandardOutput();
            const int nl = out.indexOf('\n');
            if (nl < 0)
                continue;
            const auto m = portRe.match(QString::fromUtf8(out.left(nl)));
            if (!m.hasMatch())
                return false;
            port_ = quint16(m.captured(1).toUInt());
            return port_ != 0;
        }
        return false;
    }

    QProcess process_;
    quint16 port_ = 0;
};

// python3 -m http.server serving one folder.
class PlainHttpServer : public PythonPeer
{
public:
    bool start(const QString& root)
    {
        return startProcess({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                             QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--directory"), root});
    }
};

// tests/sim/http_status_server.py: HEAD /status/<code> is answered with that
// code, HEAD /redirect with a 301 to a 404.
class HttpStatusServer : public PythonPeer
{
public:
    bool start() { return startProcess({QStringLiteral(OVU_SIM_DIR "/http_status_server.py")}); }
};

// tests/sim/slowreader.py: a device on a slow link that takes a POST body
// at a fixed rate, or stops taking it after some bytes and holds on.
class SlowReader : public PythonPeer
{
public:
    // pauseAt >= 0: the device stops reading after that many body bytes
    // until resume(). answer: the body of its answer (empty: "upload ok").
    bool start(int bytesPerSecond, qint64 stopAfter = -1, qint64 pauseAt = -1,
               const QByteArray& answer = QByteArray())
    {
        QStringList args{QStringLiteral(OVU_SIM_DIR "/slowreader.py"), QStringLiteral("--rate"),
                         QString::number(bytesPerSecond), QStringLiteral("--stop-after"),
                         QString::number(stopAfter), QStringLiteral("--pause-at"), QString::number(pauseAt)};
        if (!answer.isEmpty())
            args << QStringLiteral("--answer") << QString::fromUtf8(answer);
        return startProcess(args);
    }

    // Ends the pause: the device reads on at bytesPerSecond (0: as fast as
    // it can; -1: at its rate from the start).
    bool resume(int bytesPerSecond = -1)
    {
        const QByteArray line = bytesPerSecond < 0 ? QByteArray("go\n") : "go " + QByteArray::number(bytesPerSecond) + '\n';
        return process_.write(line) == line.size() && process_.waitForBytesWritten(TestTime::scaled(5000));
    }

    // The words of the peer's next line that begins with one of words
    // ("HEAD", "STOPPED", "PAUSED", "READ", "GONE", "RESET"); the lines
    // before it are passed over. Empty when none came in time: dueMs after
    // now, when the line is due at the peer's own pace (not scaled), and a
    // margin for a loaded machine after that (scaled).
    QStringList waitFor(const QStringList& words, int marginMs = 5000, int dueMs = 0)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            partial_ += process_.readAllStandardOutput();
            int nl;
            while ((nl = partial_.indexOf('\n')) >= 0) {
                lines_ << QString::fromUtf8(partial_.left(nl)).trimmed();
                partial_.remove(0, nl + 1);
            }
            while (!lines_.isEmpty()) {
                const QStringList line = lines_.takeFirst().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (words.contains(line.value(0)))
                    return line;
            }
            if (timer.elapsed() > dueMs + TestTime::scaled(marginMs) || process_.state() == QProcess::NotRunning)
                return {};
            process_.waitForReadyRead(50);
        }
    }

private:
    QByteArray partial_;
    QStringList lines_;
};

// tests/sim/httpsim.py.
class HttpSim : public PythonPeer
{
public:
    // port 0: an ephemeral one. A fixed port only inside a private network
    // namespace, where nothing else can hold it.
    // downloadDelayMs holds back the firmware server's answers.
    bool start(const QString& root, quint16 port = 0, int downloadDelayMs = 0)
    {
        if (!dir_.isValid())
            return false;
        return startProcess({QStringLiteral(OVU_SIM_DIR "/httpsim.py"), QStringLiteral("--record"),
                             recordPath(), QStringLiteral("--root"), root,
                             QStringLiteral("--reply-dir"), dir_.path(),
                             QStringLiteral("--port"), QString::number(port),
                             QStringLiteral("--download-delay-ms"), QString::number(downloadDelayMs)});
    }

    QString recordPath() const { return dir_.filePath(QStringLiteral("requests.jsonl")); }

    // From now on records() returns only the requests whose path began with
    // /mark/<mark> (empty: those without a mark), so that a late request of
    // an earlier test never counts as one of this test's.
    void setMark(const QString& mark) { mark_ = mark; }
    // A URL carrying the current mark.
    QUrl markedUrl(const QString& pathAndQuery) const
    {
        return url(mark_.isEmpty() ? pathAndQuery : QStringLiteral("/mark/") + mark_ + pathAndQuery);
    }

    // The log service's next replies; empty text restores the success reply.
    void setUploadReply(const QByteArray& body) { setReply(QStringLiteral("upload.json"), body); }
    // The log service answers an upload this long after its body came in
    // (0: at once).
    void setUploadDelay(int ms)
    {
        setReply(QStringLiteral("upload.mode"), ms > 0 ? "slow " + QByteArray::number(ms) : QByteArray());
    }
    void setSaveReply(const QByteArray& body) { setReply(QStringLiteral("save.json"), body); }
    // The status of the log service's answer to HEAD on its upload path; 0
    // restores 200.
    void setHeadStatus(int status)
    {
        setReply(QStringLiteral("head.status"), status ? QByteArray::number(status) : QByteArray());
    }
    // The firmware server answers every download with this status and an
    // error page of some KiB; 0 serves the files again.
    void setDownloadStatus(int status)
    {
        setReply(QStringLiteral("download.status"), status ? QByteArray::number(status) : QByteArray());
    }
    // The firmware server's version list as it is sent; empty text: built
    // from the firmware files in the root folder.
    void setFirmwareList(const QByteArray& body) { setReply(QStringLiteral("firmware-list.json"), body); }
    // How the version list is answered: "" at once, "silent" never,
    // "slow MS" after MS milliseconds.
    void setFirmwareListMode(const QByteArray& mode) { setReply(QStringLiteral("firmware-list.mode"), mode); }

    QList<HttpRecord> records() const
    {
        QList<HttpRecord> out;
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            HttpRecord r;
            r.method = o.value(QLatin1String("method")).toString();
            r.path = o.value(QLatin1String("path")).toString();
            r.mark = o.value(QLatin1String("mark")).toString();
            if (r.mark != mark_)
                continue;
            for (const QJsonValue& h : o.value(QLatin1String("headers")).toArray()) {
                const QJsonArray pair = h.toArray();
                r.headers.append({pair.at(0).toString(), pair.at(1).toString()});
            }
            r.body = QByteArray::fromBase64(o.value(QLatin1String("body")).toString().toLatin1());
            out.append(r);
        }
        return out;
    }

    void clearRecords() const { QFile::remove(recordPath()); }

private:
    void setReply(const QString& name, const QByteArray& body)
    {
        QFile file(dir_.filePath(name));
        if (body.isEmpty()) {
            file.remove();
            return;
        }
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(body);
    }

    QTemporaryDir dir_;
    QString mark_;
};

// tests/sim/httpsim.py as the firmware server at one of its real ports (4543,
// or 4201 for test mode; only inside a private network namespace), serving
// firmware files from a folder of its own. Its version list is built from
// the files named "<model>_V<dd.dd.dd.dd>.bin" there.
//
//   FirmwareServerSim server;
//   QVERIFY(server.serve(4543, {"NK80_V01.03.00.00.bin"}));
class FirmwareServerSim : public HttpSim
{
public:
    bool serve(quint16 port, const QStringList& names = QStringList())
    {
        if (!root_.isValid())
            return false;
        for (const QString& name : names) {
            if (!addFile(name))
                return false;
        }
        return start(root_.path(), port);
    }

    // A file the server serves from now on (and lists, by its name).
    bool addFile(const QString& name, const QByteArray& content = QByteArray("firmware"))
    {
        QFile file(root_.filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    // Back to a server with no files, its list built from them and answered
    // at once, and no requests recorded: for a server kept for a whole suite.
    bool reset()
    {
        setFirmwareList(QByteArray());
        setFirmwareListMode(QByteArray());
        clearRecords();
        QDir root(root_.path());
        for (const QString& name : root.entryList(QDir::Files)) {
            if (!root.remove(name))
                return false;
        }
        return true;
    }

private:
    QTemporaryDir root_;
};
