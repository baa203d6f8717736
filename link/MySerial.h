#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>

#include "DeviceLink.h"

#include <atomic>

// A serial port that hands every received chunk on unchanged as ToDecode
// (in pieces, while its read gate is open).
// Lives in a worker thread of its owner; the slots are invoked by queued or
// blocking calls from other threads, IsOpen() is read directly from them.
class MySerial : public DeviceLink
{
    Q_OBJECT
public:
    explicit MySerial(QObject* parent = nullptr);

    // Safe from any thread.
    bool IsOpen() const { return open_.load(); }

    // Write waits for the port to drain only while more than this many
    // bytes are still unwritten, and then for at most kWriteWaitMs.
    static constexpr qint64 kWriteBacklogBytes = 16 * 1024;
    static constexpr int kWriteWaitMs = 500;

signals:
    void SerialStatusChanged(bool open);

public slots:
    // index is the baud rate. Once open: StreamRestarted, before any of the
    // port's bytes.
    bool Open(QString com_name, int index);
    void Close();
    void Write(QByteArray data) override;
    void ChangeBaud(int baud);
    void ResumeReading() override;

private slots:
    void OnReadyRead();
    void OnError(QSerialPort::SerialPortError error);

private:
    void Publish();
    // Whether the open port's line is gone (the other end hung up).
    bool HungUp() const;
    // Whether the open port's line takes bytes now.
    bool Writable() const;
    // Writes what the open port's line takes of data now, without waiting
    // and past QSerialPort's buffer; returns how many bytes it took.
    qint64 WriteNow(const QByteArray& data);
#ifdef Q_OS_UNIX
    // The open port's poll events for `events` now, without waiting; -1 when
    // poll fails.
    int PollNow(short events) const;
#endif

    QSerialPort* port_;
    std::atomic<bool> open_{false};
    // Inside Write's wait, and whether bytes came in during it.
    bool waiting_ = false;
    bool readDeferred_ = false;
};
