#pragma once

// A peer program (a simulated flight controller or bootloader) on the far end
// of a socat pty pair, and the JSON-lines record files such peers write.

#include "PtyPair.h"
#include "TestFiles.h"
#include "TestTimeScale.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

// A peer program on the far end of a socat pty pair. A second handle on our
// end keeps socat running while the controller closes and reopens the port.
class PeerLine
{
public:
    PeerLine() = default;
    PeerLine(const PeerLine&) = delete;
    PeerLine& operator=(const PeerLine&) = delete;
    ~PeerLine() { stop(); }

    // Empty on success, otherwise what went wrong. The peer must print
    // "ready" once its end is open.
    QString start(const std::function<void(QProcess&, const QString& peerEnd)>& prepare)
    {
        if (!pair_.start())
            return QStringLiteral("socat pty pair did not start");
        keepOpen_ = ::open(QFile::encodeName(pair_.a()).constData(), O_RDWR | O_NOCTTY);
        prepare(process_, pair_.b());
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(TestTime::scaled(10000)))
            return QStringLiteral("peer did not start");
        QElapsedTimer t;
        t.start();
        // Generous: a loaded machine can take long to start an interpreter.
        while (!process_.canReadLine() && t.elapsed() < TestTime::scaled(30000) && process_.state() == QProcess::Running)
            process_.waitForReadyRead(200);
        if (!process_.canReadLine() || process_.readLine().trimmed() != "ready")
            return QStringLiteral("peer did not come up: ") + QString::fromUtf8(process_.readAllStandardError());
        return QString();
    }

    // Sends a control line and waits for its answer line.
    bool control(const QByteArray& line, const QByteArray& answer)
    {
        process_.write(line + '\n');
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < TestTime::scaled(20000)) {
            while (process_.canReadLine()) {
                if (process_.readLine().trimmed() == answer)
                    return true;
            }
            process_.waitForReadyRead(100);
        }
        return false;
    }

    // The peer and both ptys go, as when the cable is pulled.
    void stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(TestTime::scaled(5000))) {
                process_.kill();
                process_.waitForFinished(TestTime::scaled(5000));
            }
        }
        pair_.stop();
        if (keepOpen_ >= 0) {
            ::close(keepOpen_);
            keepOpen_ = -1;
        }
    }

    QString ours() const { return pair_.a(); }
    // What the peer wrote on its standard error so far.
    QByteArray errors() { return process_.readAllStandardError(); }

private:
    PtyPair pair_;
    QProcess process_;
    int keepOpen_ = -1;
};

// The lines of a JSON-lines record file.
inline QList<QJsonObject> Records(const QString& path)
{
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    }
    return out;
}

inline QList<QJsonObject> Named(const QList<QJsonObject>& records, const QString& name)
{
    QList<QJsonObject> out;
    for (const QJsonObject& r : records)
        if (r.value("name").toString() == name)
            out << r;
    return out;
}

// One log the simulated flight controller (tests/sim/mavlink-fc/fc.js) holds.
struct FcLog
{
    uint16_t id;
    int size;
    uint32_t time;
};

// Writes each log's content (random bytes fixed by its id) into folder and
// returns fc.js's "--log" arguments for them, the contents by id in
// *contents; an empty list when a file could not be written.
inline QStringList WriteFcLogs(const QList<FcLog>& logs, const QString& folder, QMap<uint16_t, QByteArray>* contents)
{
    QStringList args;
    contents->clear();
    for (const FcLog& l : logs) {
        const QByteArray content = TestFiles::RandomBytes(l.size, l.id * 7919u + 1);
        const QString file = QDir(folder).filePath(QStringLiteral("fc-log-%1.bin").arg(l.id));
        if (!TestFiles::WriteFile(file, content))
            return {};
        (*contents)[l.id] = content;
        args << QStringLiteral("--log") << QStringLiteral("%1:%2:%3").arg(l.id).arg(file).arg(l.time);
    }
    return args;
}

// The name a downloaded flight log is saved under.
inline QString FlightLogFileName(uint16_t id, uint32_t time)
{
    return QStringLiteral("%1_%2.ulg")
        .arg(id)
        .arg(QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}
