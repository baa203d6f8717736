/*
 * Builds KOLP frames and finds them in byte streams. Examine classifies one position as a frame
 * start, and Fill copies a found frame into a zeroed T_kolpCmd. KOLPDecodeOnce makes one stateless
 * pass over a buffer. Decode instead collects chunks in buffer_, scans them with ScanBuffer, and
 * emits each frame by toHandle or toTunnel. A shared atomic counter tracks frames emitted but not
 * yet taken: HoldFrame raises it, FrameTaken and dropped tokens lower it, and ReadGate reads it to
 * throttle the link.
 */
#include "Kolp.h"

#include <QMetaMethod>

#include <cstring>

QByteArray BuildKolpFrame(const QByteArray& payload, int cmd)
{
    // For a 3-byte payload, L = 9, written high byte first: 0x00, 0x09.
    const int length = payload.size() + Kolp::kMinFrameLength;
    QByteArray frame;
    frame.reserve(length);
    frame.append('$');
    frame.append(char((length >> 8) & 0xFF));
    frame.append(char(length & 0xFF));
    frame.append(char(cmd & 0xFF));
    frame.append(payload);
    frame.append('\0');
    frame.append('#');
    return frame;
}

QByteArray BuildKolpFrame8(int a, int b, int cmd)
{
    const char payload[2] = {char(a & 0xFF), char(b & 0xFF)};
    return BuildKolpFrame(QByteArray(payload, 2), cmd);
}

QByteArray BuildKolpFrame7(int data, int cmd)
{
    return BuildKolpFrame(QByteArray(1, char(data & 0xFF)), cmd);
}

QByteArray BuildKolpFrame6(int cmd)
{
    return BuildKolpFrame(QByteArray(), cmd);
}

namespace {

enum class Candidate { NotAStart, Short, TooLong, Incomplete, BadTrailer, Frame };

// Classifies the bytes at i as a frame start. length receives L when read.
Candidate Examine(const uint8_t* p, int n, int i, int* length)
{
    if (p[i] != '$')
        return Candidate::NotAStart;
    // With fewer than three bytes from i, the length field cannot be read yet.
    if (i >= n - 2)
        return Candidate::Short;
    // For length bytes 0x01 0x02, L = 258.
    const int L = p[i + 1] * 256 + p[i + 2];
    *length = L;
    // A length below 6 cannot hold the header and trailer; pass it like an
    // oversized one.
    if (L > Kolp::kMaxFrameLength || L < Kolp::kMinFrameLength)
        return Candidate::TooLong;
    // The frame runs past the bytes received so far.
    if (i + L > n)
        return Candidate::Incomplete;
    if (p[i + L - 2] == 0x00 && p[i + L - 1] == '#')
        return Candidate::Frame;
    return Candidate::BadTrailer;
}

void Fill(T_kolpCmd* record, const uint8_t* frame, int L)
{
    // Zeroing the whole array keeps every byte after the payload NUL.
    std::memset(record->data, 0, sizeof(record->data));
    record->cmd = frame[3];
    // The payload starts after '$', the two length bytes and the command. It ends before the 0x00
    // '#' trailer.
    record->len = uint16_t(L - Kolp::kMinFrameLength);
    std::memcpy(record->data, frame + 4, size_t(record->len));
}

} // namespace

T_kolpCmd KOLPDecodeOnce(const QByteArray& bytes, bool* ok)
{
    T_kolpCmd record;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int n = bytes.size();
    // On NotAStart, TooLong or BadTrailer, the search moves one byte on. A stray '$' or a bad
    // length therefore costs only that byte.
    for (int i = 0; i < n; ++i) {
        int L = 0;
        switch (Examine(p, n, i, &L)) {
        case Candidate::Short:
        // A start that may still complete ends the search without a record, and no later position
        // is tried.
        case Candidate::Incomplete:
            *ok = false;
            return record;
        case Candidate::Frame:
            Fill(&record, p + i, L);
            *ok = true;
            return record;
        default:
            break;
        }
    }
    *ok = false;
    return record;
}

Decode::Decode(QObject* parent)
    : QObject(parent)
{
}

void Decode::KOLPDecode(QByteArray chunk)
{
    // The carried tail is at most 2047 bytes, so the buffer always has room for
    // at least 3073 new bytes. Larger chunks are taken in pieces; frames still
    // come out whole and in order.
    const auto* in = reinterpret_cast<const uint8_t*>(chunk.constData());
    int remaining = chunk.size();
    while (remaining > 0) {
        // With fill_ at 2047 and a 5000-byte chunk, the first pass takes 3073 bytes. The loop then
        // takes the rest once ScanBuffer has shrunk the fill.
        const int take = qMin(remaining, kBufferSize - fill_);
        std::memcpy(buffer_ + fill_, in, size_t(take));
        in += take;
        remaining -= take;
        // ScanBuffer returns the length of the kept tail, which becomes the new fill.
        fill_ = ScanBuffer(fill_ + take);
    }
}

bool Decode::FrameTaken()
{
    // Resume at half the limit, so that the link does not wake for every
    // single frame taken.
    return waiting_->fetch_sub(1) == kMaxFramesWaiting / 2 + 1;
}

std::function<bool()> Decode::ReadGate() const
{
    const std::shared_ptr<std::atomic<int>> waiting = waiting_;
    // The lambda holds its own shared_ptr to the counter, so the counter outlives the Decode
    // object.
    return [waiting] { return waiting->load() < kMaxFramesWaiting; };
}

std::shared_ptr<void> Decode::HoldFrame(std::function<void()> resume) const
{
    const std::shared_ptr<std::atomic<int>> waiting = waiting_;
    waiting->fetch_add(1);
    // A shared_ptr with a null pointer still runs its deleter once, when the last copy is dropped.
    // That lowers the count and resumes only on the same 513-to-512 crossing.
    return std::shared_ptr<void>(nullptr, [waiting, resume](void*) {
        if (waiting->fetch_sub(1) == kMaxFramesWaiting / 2 + 1 && resume)
            resume();
    });
}

void Decode::SetTunnel(const QByteArray& commands)
{
    tunnel_.reset();
    for (char c : commands)
        tunnel_.set(uint8_t(c));
}

bool Decode::Tunnelled(const uint8_t* p, int L)
{
    // The signal's QMetaMethod is looked up once and reused.
    static const QMetaMethod tunnelSignal = QMetaMethod::fromSignal(&Decode::toTunnel);
    if (!tunnel_.test(p[3]) || !isSignalConnected(tunnelSignal))
        return false;
    // Only the payload goes out; the header and trailer are stripped.
    emit toTunnel(QByteArray(reinterpret_cast<const char*>(p) + 4, L - Kolp::kMinFrameLength));
    return true;
}

void Decode::Reset()
{
    fill_ = 0;
    // A fresh parser drops any half-parsed MAVLink message from the previous stream.
    mavlinkParser_ = MavlinkParser();
}

int Decode::ScanBuffer(int n)
{
    int i = 0;
    while (i < n) {
        int L = 0;
        switch (Examine(buffer_, n, i, &L)) {
        case Candidate::Short:
        case Candidate::Incomplete:
            // The possible frame start and everything after it move to the front, to be completed
            // by the next chunk.
            std::memmove(buffer_, buffer_ + i, size_t(n - i));
            return n - i;
        case Candidate::Frame:
            if (!Tunnelled(buffer_ + i, L)) {
                Fill(&scratch_, buffer_ + i, L);
                // Each frame is counted before it is emitted; tunnelled frames are never counted.
                waiting_->fetch_add(1);
                emit toHandle(scratch_);
            }
            // The whole frame is skipped, so bytes inside it are never taken as a new start.
            i += L;
            break;
        default:
            ++i;
            break;
        }
    }
    // The scan reached n with no partial frame pending, so nothing is kept.
    return 0;
}
