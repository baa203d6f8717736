#pragma once

// Runs the Python device simulator (tests/sim/kolpsim) as a child process and
// talks to it the way its command line documents: it prints "READY tcp HOST
// PORT" / "READY pty PATH" when it serves, then one event line per happening
// ("CONNECTED", "UPLOADED name size sha256", ...), and takes control lines on
// its standard input ("down", "up", "drop", "failure MODE", "opt K=V").
//
//   SimProcess sim;
//   QVERIFY2(sim.start({"--tcp", "127.0.0.1:0", "--folder", dir.path()}), qPrintable(sim.error()));
//   TCPClient client(nullptr, sim.host(), sim.port(), {});
//   ...
//   const QStringList ev = sim.waitFor("UPLOADED");   // {"UPLOADED", name, size, sha256}
//   QVERIFY(sim.control("down"));
//
// Waits run the caller's event loop, so objects of the test thread keep
// working meanwhile. Set KOLPSIM_TRACE=1 to see every byte on stderr.

#include "TestTimeScale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

class SimProcess
{
public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess() { stop(); }

    // Starts the simulator with args and waits for its READY line(s): one per
    // --tcp and --pty given. Generous: a loaded machine can take long to start
    // python.
    bool start(const QStringList& args, int timeoutMs = 60000)
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) {
            error_ = QStringLiteral("python3 not found");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONPATH"), QStringLiteral(OVU_SIM_DIR));
        env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
        proc_.setProcessEnvironment(env);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.setProgram(python);
        proc_.setArguments(QStringList{QStringLiteral("-m"), QStringLiteral("kolpsim")} + args);
        proc_.start();
        if (!proc_.waitForStarted(TestTime::scaled(5000))) {
            error_ = QStringLiteral("simulator did not start: ") + proc_.errorString();
            return false;
        }
        const int expected = args.count(QStringLiteral("--tcp")) + args.count(QStringLiteral("--pty"));
        for (int i = 0; i < expected; ++i) {
            const QStringList ready = waitFor(QStringLiteral("READY"), timeoutMs);
            if (ready.isEmpty()) {
                error_ = QStringLiteral("simulator not ready");
                return false;
            }
            if (ready.value(1) == QLatin1String("tcp")) {
                host_ = ready.value(2);
                port_ = quint16(ready.value(3).toUInt());
            }
        }
        return true;
    }

    QString host() const { return host_; }
    quint16 port() const { return port_; }
    QString error() const { return error_; }

    // The words of the first unseen event line that begins with prefix; empty
    // when none came within the time (timeoutMs at time scale 1) or the
    // simulator ended.
    QStringList waitFor(const QString& prefix, int timeoutMs = 30000)
    {
        const int limitMs = TestTime::scaled(timeoutMs);
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            readLines();
            for (int i = 0; i < lines_.size(); ++i) {
                if (lines_[i].startsWith(prefix)) {
                    const QString line = lines_.takeAt(i);
                    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                }
            }
            const qint64 left = limitMs - timer.elapsed();
            if (left <= 0 || proc_.state() == QProcess::NotRunning)
                return {};
            QEventLoop loop;
            QTimer::singleShot(int(qMin<qint64>(left, 100)), &loop, &QEventLoop::quit);
            QObject::connect(&proc_, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    // Every event line read so far and not yet taken by waitFor.
    QStringList pending()
    {
        readLines();
        return lines_;
    }

    // Sends a control line and waits for the simulator's "OK <command>".
    bool control(const QString& line, int timeoutMs = 10000)
    {
        proc_.write(line.toUtf8() + '\n');
        const QString cmd = line.section(QLatin1Char(' '), 0, 0);
        return !waitFor(QStringLiteral("OK ") + cmd, timeoutMs).isEmpty();
    }

    void stop()
    {
        if (proc_.state() == QProcess::NotRunning)
            return;
        proc_.write("quit\n");
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(TestTime::scaled(5000))) {
            proc_.kill();
            proc_.waitForFinished(TestTime::scaled(2000));
        }
    }

private:
    void readLines()
    {
        buffer_ += proc_.readAllStandardOutput();
        int nl;
        while ((nl = buffer_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(buffer_.left(nl)).trimmed();
            buffer_.remove(0, nl + 1);
        }
    }

    QProcess proc_;
    QByteArray buffer_;
    QStringList lines_;
    QString host_;
    quint16 port_ = 0;
    QString error_;
};
