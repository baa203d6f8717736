#pragma once

// The Node flight controller (tests/sim/mavlink-fc/fc.js) on one end of a
// socat pty pair, and our side of the link on the other end: a QSerialPort
// whose bytes go through a Decode object, as the flight-control controller
// wires it.

#include "Kolp.h"
#include "NodePeer.h"
#include "PtyPair.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>

class FcPeer
{
public:
    FcPeer() = default;
    FcPeer(const FcPeer&) = delete;
    FcPeer& operator=(const FcPeer&) = delete;
    ~FcPeer() { stop(); }

    // Starts the pty pair and the simulator with the given arguments (the port
    // is added), opens our end and waits for "ready". Empty on success,
    // otherwise what went wrong.
    QString start(const QStringList& args)
    {
        if (!pair_.start())
            return QStringLiteral("socat pty pair did not start");
        NodePeer::Prepare(node_, QStringLiteral("fc.js"), QStringList{QStringLiteral("--port"), pair_.b()} + args);
        node_.setStandardInputFile(QProcess::nullDevice());
        node_.setProcessChannelMode(QProcess::SeparateChannels);
        node_.start();
        if (!node_.waitForStarted(10000))
            return QStringLiteral("node did not start");
        QElapsedTimer t;
        t.start();
        while (!node_.canReadLine() && t.elapsed() < 20000) {
            if (!node_.waitForReadyRead(500) && node_.state() == QProcess::NotRunning)
                break;
        }
        if (!node_.canReadLine() || node_.readLine().trimmed() != "ready")
            return QStringLiteral("fc.js did not come up: ") + QString::fromUtf8(node_.readAllStandardError());
        port_.setPortName(pair_.a());
        if (!port_.open(QIODevice::ReadWrite))
            return QStringLiteral("cannot open ") + pair_.a() + QStringLiteral(": ") + port_.errorString();
        QObject::connect(&port_, &QSerialPort::readyRead, &decoder_, [this] {
            const QByteArray bytes = port_.readAll();
            wireBytes_ += bytes.size();
            decoder_.MavlinkDecode(bytes);
        });
        return QString();
    }

    void stop()
    {
        port_.close();
        if (node_.state() != QProcess::NotRunning) {
            node_.terminate();
            if (!node_.waitForFinished(5000)) {
                node_.kill();
                node_.waitForFinished(5000);
            }
        }
        pair_.stop();
    }

    QSerialPort& port() { return port_; }
    Decode& decoder() { return decoder_; }
    qint64 wireBytes() const { return wireBytes_; }
    QByteArray nodeErrors() { return node_.readAllStandardError(); }

private:
    PtyPair pair_;
    QProcess node_;
    QSerialPort port_;
    Decode decoder_;
    qint64 wireBytes_ = 0;
};
