#pragma once

#include <QByteArray>
#include <QObject>

#include "ReadGate.h"

// What every link to a device offers its owner, whatever carries the bytes
// (a serial port, a TCP connection): writing, the bytes received, and the
// news that a new connection came up. How a link opens and how it reports
// its state stay with each kind (MySerial::SerialStatusChanged,
// TCPClient::StatusChanged).
// A link lives in a worker thread of its owner; owners call its slots across
// threads by queued calls and connect to its signals by member pointer, so
// the compiler checks them. Slots stay slots, so they may still be invoked
// by name.
class DeviceLink : public QObject, public ReadGate
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Every received chunk, unchanged (in pieces, while the read gate is
    // open).
    void ToDecode(QByteArray data);
    // A connection came up (the port was opened); emitted before any of its
    // bytes, so whoever decodes them can start afresh.
    void StreamRestarted();

public slots:
    // Sends data; dropped while the link is not connected.
    virtual void Write(QByteArray data) = 0;
    // The read gate may be open again: reads what waits.
    virtual void ResumeReading() = 0;
};
