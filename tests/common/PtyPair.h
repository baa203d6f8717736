#pragma once

// A connected pair of pseudo-terminals made by socat, for serial tests:
// whatever is written to one end is read at the other. The ends appear as
// symbolic links inside a temporary folder, usable as QSerialPort port names.
//
//   PtyPair pair;
//   QVERIFY2(pair.start(), "socat not available");
//   serial.setPortName(pair.a());  // the peer opens pair.b()
//
// Or with a program as the peer, talking on its standard input and output:
//
//   PtyPair pair;
//   QVERIFY(pair.startWithPeer("rb", {"--ymodem"}, outDir));
//   serial.Open(pair.a(), 115200);  // rb starts now
//   QVERIFY(pair.waitForFinished(60000));
//
// The peer's side is a socket pair, not a terminal: lrzsz flushes its
// terminal's output queue right after its last ACK when it exits, which on a
// pty can swallow that ACK before socat has read it.

#include "TestTimeScale.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QElapsedTimer>

class PtyPair
{
public:
    PtyPair() = default;
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair() { stop(); }

    static bool available() { return !QStandardPaths::findExecutable("socat").isEmpty(); }

    // Starts socat and waits until both links exist. Returns false when socat
    // is missing or does not come up within two seconds.
    bool start()
    {
        if (!available() || !dir_.isValid())
            return false;
        return Launch({QStringLiteral("pty,raw,echo=0,link=%1").arg(a()),
                       QStringLiteral("pty,raw,echo=0,link=%1").arg(b())},
                      true);
    }

    // One pty at a(); on the other side socat runs program with args, wired
    // to its stdin and stdout. The program starts only once something opened
    // a(), so nothing it says first is lost. socat parses the command itself
    // (no shell); arguments with blanks or socat's special characters are
    // refused. b() is not used in this mode.
    bool startWithPeer(const QString& program, const QStringList& args, const QString& workDir = QString())
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (!available() || !dir_.isValid() || path.isEmpty())
            return false;
        QStringList words{path};
        for (const QString& arg : args) {
            for (const QChar c : arg) {
                if (c.isSpace() || QStringLiteral(",:!\"'\\()").contains(c))
                    return false;
            }
            words << arg;
        }
        if (!workDir.isEmpty())
            socat_.setWorkingDirectory(workDir);
        socat_.setStandardInputFile(QProcess::nullDevice());
        return Launch({QStringLiteral("pty,raw,echo=0,wait-slave,link=%1").arg(a()),
                       QStringLiteral("EXEC:%1").arg(words.join(QLatin1Char(' ')))},
                      false);
    }

    // Waits for socat to end (with startWithPeer: when the program ended);
    // ms at time scale 1.
    bool waitForFinished(int ms)
    {
        return socat_.state() == QProcess::NotRunning || socat_.waitForFinished(TestTime::scaled(ms));
    }
    // For waits that must keep the event loop running (QTRY_VERIFY).
    bool finished() const { return socat_.state() == QProcess::NotRunning; }

    // Ends socat: both ptys vanish, as when a USB adapter is unplugged.
    void stop()
    {
        if (socat_.state() != QProcess::NotRunning) {
            socat_.terminate();
            if (!socat_.waitForFinished(TestTime::scaled(2000))) {
                socat_.kill();
                socat_.waitForFinished(TestTime::scaled(2000));
            }
        }
    }

    QString a() const { return dir_.filePath(QStringLiteral("ttyA")); }
    QString b() const { return dir_.filePath(QStringLiteral("ttyB")); }

private:
    // Runs socat with these addresses and waits up to two seconds for a()
    // to appear, and b() as well when both ends are ptys.
    bool Launch(const QStringList& addresses, bool bothEnds)
    {
        socat_.setProgram(QStandardPaths::findExecutable("socat"));
        socat_.setArguments(addresses);
        socat_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        socat_.start();
        if (!socat_.waitForStarted(TestTime::scaled(2000)))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < TestTime::scaled(2000)) {
            if (QFileInfo::exists(a()) && (!bothEnds || QFileInfo::exists(b())))
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcess socat_;
};
