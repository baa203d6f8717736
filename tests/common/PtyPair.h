#pragma once

// A connected pair of pseudo-terminals made by socat, for serial tests:
// whatever is written to one end is read at the other. The ends appear as
// symbolic links inside a temporary folder, usable as QSerialPort port names.
//
//   PtyPair pair;
//   QVERIFY2(pair.start(), "socat not available");
//   serial.setPortName(pair.a());  // the peer opens pair.b()

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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
        socat_.setProgram(QStandardPaths::findExecutable("socat"));
        socat_.setArguments({QStringLiteral("pty,raw,echo=0,link=%1").arg(a()),
                             QStringLiteral("pty,raw,echo=0,link=%1").arg(b())});
        socat_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        socat_.start();
        if (!socat_.waitForStarted(2000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 2000) {
            if (QFileInfo::exists(a()) && QFileInfo::exists(b()))
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    // Ends socat: both ptys vanish, as when a USB adapter is unplugged.
    void stop()
    {
        if (socat_.state() != QProcess::NotRunning) {
            socat_.terminate();
            if (!socat_.waitForFinished(2000)) {
                socat_.kill();
                socat_.waitForFinished(2000);
            }
        }
    }

    QString a() const { return dir_.filePath(QStringLiteral("ttyA")); }
    QString b() const { return dir_.filePath(QStringLiteral("ttyB")); }
    // The real device node behind a link (/dev/pts/N).
    static QString target(const QString& link) { return QFileInfo(link).symLinkTarget(); }

private:
    QTemporaryDir dir_;
    QProcess socat_;
};
