#pragma once

#include "DeviceRecords.h"
#include "Mavlink.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <bitset>
#include <functional>
#include <memory>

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

    // Frames delivered by toHandle and not yet taken by their receiver. Each
    // queued frame holds a whole record (over 2 KiB, however short the frame),
    // so a peer that floods short frames would otherwise grow the program
    // without bound; the link stops reading once this many wait.
    static constexpr int kMaxFramesWaiting = 1024;
    // The receiver calls this as it takes each frame, from its own thread.
    // true: the backlog has just fallen low enough for the link to read
    // again (its ResumeReading is due).
    bool FrameTaken();
    // Whether the link may read more; safe from any thread, and valid for
    // as long as the returned gate is held (it outlives the decoder).
    std::function<bool()> ReadGate() const;
    int FramesWaiting() const { return waiting_->load(); }
    // For a frame whose bytes go on through another queue once its receiver
    // has taken it (to a transfer engine in another thread): it counts
    // against the limit again until the returned token is dropped, wherever
    // that happens (the bytes handled, or their queue discarded). resume
    // runs, in the thread that drops the token, when that drop lets the link
    // read again. The token outlives the decoder safely.
    std::shared_ptr<void> HoldFrame(std::function<void()> resume) const;

    // Frames of these commands (one byte each; none when empty) leave by
    // toTunnel instead of toHandle from now on, whenever something is
    // connected to toTunnel; with nothing connected they go on by toHandle.
    // Call in the decoder's thread (queue it from elsewhere), so that the
    // switch falls between two definite frames of the stream. Meant for a
    // byte stream carried inside frames (YModem) whose consumer lives in
    // this thread too: it is then served without a queue or a thread
    // change, which is also why tunnel frames do not count as waiting.
    void SetTunnel(const QByteArray& commands);

signals:
    void toHandle(T_kolpCmd cmd);
    void toHandle_Mavlink(mavlink_message_t message);
    // The payload of a frame of a tunnel command (see SetTunnel).
    void toTunnel(QByteArray payload);

public slots:
    void KOLPDecode(QByteArray chunk);
    void MavlinkDecode(QByteArray chunk);   // defined in Mavlink.cpp
    // A new connection starts a new stream: whatever was left of a frame from
    // the last one (a device that restarted mid-frame) must not swallow the
    // first frames of the next.
    void Reset();

private:
    // Scans buffer[0, n) and delivers every whole frame; keeps the tail of an
    // incomplete one at the front and returns its length.
    int ScanBuffer(int n);
    // Whether the frame at p (length L) goes out by toTunnel, and sends it.
    bool Tunnelled(const uint8_t* p, int L);

    std::shared_ptr<std::atomic<int>> waiting_ = std::make_shared<std::atomic<int>>(0);
    std::bitset<256> tunnel_;
    T_kolpCmd scratch_;
    uint8_t buffer_[kBufferSize];
    int fill_ = 0;
    MavlinkParser mavlinkParser_;
};
