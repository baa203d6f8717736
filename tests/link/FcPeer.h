#pragma once

// The Node flight controller (tests/sim/mavlink-fc/fc.js) on one end of a
// socat pty pair, and our side of the link on the other end: a QSerialPort
// whose bytes go through a Decode object, as the flight-control controller
// wires it.

#include "Kolp.h"
#include "NodePeer.h"
#include "PeerLine.h"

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
    // is added), waits for "ready" and opens our end. Empty on success,
    // otherwise what went wrong.
    QString start(const QStringList& args)
    {
        const QString error = line_.start([&args](QProcess& node, const QString& peerEnd) {
            NodePeer::Prepare(node, QStringLiteral("fc.js"), QStringList{QStringLiteral("--port"), peerEnd} + args);
            node.setStandardInputFile(QProcess::nullDevice());
        });
        if (!error.isEmpty())
            return QStringLiteral("fc.js: ") + error;
        port_.setPortName(line_.ours());
        if (!port_.open(QIODevice::ReadWrite))
            return QStringLiteral("cannot open ") + line_.ours() + QStringLiteral(": ") + port_.errorString();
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
        line_.stop();
    }

    QSerialPort& port() { return port_; }
    Decode& decoder() { return decoder_; }
    qint64 wireBytes() const { return wireBytes_; }
    QByteArray nodeErrors() { return line_.errors(); }

private:
    PeerLine line_;
    QSerialPort port_;
    Decode decoder_;
    qint64 wireBytes_ = 0;
};
