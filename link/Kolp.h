#pragma once

#include "DeviceRecords.h"
#include "Mavlink.h"

#include <QByteArray>
#include <QObject>

// KOLP frame: '$', 16-bit big-endian total length L (<= 2048, counting from '$'
// to '#'), command byte, L-6 payload bytes, 0x00, '#'. No escaping, no checksum.
namespace Kolp {
constexpr int kMaxFrameLength = 2048;
constexpr int kMinFrameLength = 6;
constexpr int kMaxPayload = kMaxFrameLength - kMinFrameLength;
} // namespace Kolp

QByteArray BuildKolpFrame(const QByteArray& payload, int cmd);
QByteArray BuildKolpFrame8(int a, int b, int cmd);
QByteArray BuildKolpFrame7(int data, int cmd);
QByteArray BuildKolpFrame6(int cmd);

// Stateless search for the first whole frame in bytes. *ok tells whether one was
// found; when false, the returned record carries nothing.
T_kolpCmd KOLPDecodeOnce(const QByteArray& bytes, bool* ok);

// Turns the byte stream of one link into whole frames, delivered in stream
// order by toHandle(). Lives in its controller's decoder thread; keeps the tail
// of an incomplete frame from one chunk to the next. The flight-control model
// feeds MavlinkDecode instead and gets every good MAVLink message from
// toHandle_Mavlink(); that parse state, too, belongs to this object alone.
class Decode : public QObject
{
    Q_OBJECT
public:
    explicit Decode(QObject* parent = nullptr);

    static constexpr int kBufferSize = 5120;

signals:
    void toHandle(T_kolpCmd cmd);
    void toHandle_Mavlink(mavlink_message_t message);

public slots:
    void KOLPDecode(QByteArray chunk);
    void MavlinkDecode(QByteArray chunk);   // defined in Mavlink.cpp

private:
    // Scans buffer[0, n) and delivers every whole frame; keeps the tail of an
    // incomplete one at the front and returns its length.
    int ScanBuffer(int n);

    T_kolpCmd scratch_;
    uint8_t buffer_[kBufferSize];
    int fill_ = 0;
    MavlinkParser mavlinkParser_;
};
