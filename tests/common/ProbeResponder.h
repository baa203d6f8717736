#pragma once

// The payload side of a serial port for detection tests:
// tests/sim/serial-probe-responder.py, which reports every probe it reads
// ("PROBE <baud> <hex>") and answers the one it is told to.
//
//   ProbeResponder responder;
//   QVERIFY(responder.Start({"--own-pty", "--kolp-sn", "Q3QF0001"}));
//   QTRY_VERIFY(!responder.OwnPty().isEmpty());   // the port to plug in

#include "TestTimeScale.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class ProbeResponder
{
public:
    ~ProbeResponder() { Stop(); }

    bool Start(const QStringList& args)
    {
        lines_.clear();
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments(QStringList{QStringLiteral(OVU_SIM_DIR "/serial-probe-responder.py")} + args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine())
                lines_.append(QString::fromUtf8(process_.readLine()).trimmed());
        });
        process_.start();
        if (!process_.waitForStarted(TestTime::scaled(5000)))
            return false;
        // Only a responder that holds its port sees the first probes.
        QElapsedTimer waited;
        waited.start();
        while (!lines_.contains(QStringLiteral("READY")) && waited.elapsed() < TestTime::scaled(15000))
            process_.waitForReadyRead(100);
        return lines_.contains(QStringLiteral("READY"));
    }

    void Stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(TestTime::scaled(5000));
        QObject::disconnect(&process_, nullptr, nullptr, nullptr);
    }

    QStringList Lines(const QString& tag) const
    {
        QStringList out;
        for (const QString& line : lines_) {
            if (line.startsWith(tag + ' '))
                out.append(line.mid(tag.size() + 1));
        }
        return out;
    }
    // "<baud> <hex>" of every probe read so far.
    QStringList Probes() const { return Lines(QStringLiteral("PROBE")); }
    QString OwnPty() const { return Lines(QStringLiteral("PTY")).value(0); }

private:
    QProcess process_;
    QStringList lines_;
};
