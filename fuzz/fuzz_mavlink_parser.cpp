// Feeds arbitrary bytes, cut into arbitrary chunks, to the MAVLink stream
// decoder and the one-shot decoder. Every delivered message must be a frame
// that really occurs in the input with a good checksum, nothing may read or
// write past the record, and the chunking must not change what is delivered.
#include "FuzzChunks.h"
#include "Kolp.h"
#include "Mavlink.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<QByteArray> Run(const QByteArray& stream, const std::vector<int>& cuts)
{
    Decode decoder;
    std::vector<QByteArray> frames;
    QObject::connect(&decoder, &Decode::toHandle_Mavlink, [&](mavlink_message_t m) {
        if (m.magic != Mavlink::kMagicV1 && m.magic != Mavlink::kMagicV2)
            std::abort();
        // The record is zero behind the payload the frame carried.
        const uint8_t* payload = Mavlink::PayloadOf(m);
        for (int i = m.len; i < Mavlink::kPayloadCapacity; ++i) {
            if (payload[i] != 0)
                std::abort();
        }
        if (m.ck[0] != (m.checksum & 0xFF) || m.ck[1] != (m.checksum >> 8))
            std::abort();
        frames.push_back(Mavlink::ToBytes(m));
    });
    FuzzChunks::Feed(stream, cuts, [&](const QByteArray& chunk) { decoder.MavlinkDecode(chunk); });
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the chunk sizes; the rest is the stream.
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const std::vector<int> cuts = FuzzChunks::Cuts(data[0], stream.size(), 300);

    const std::vector<QByteArray> chunked = Run(stream, cuts);
    const std::vector<QByteArray> whole = Run(stream, {});
    if (chunked != whole)
        std::abort();
    for (const QByteArray& frame : whole) {
        if (!stream.contains(frame))
            std::abort();
    }

    // The one-shot decoder, fed the same chunks, finds the same first message.
    MavlinkParser parser;
    bool ok = false;
    mavlink_message_t first;
    FuzzChunks::Feed(stream, cuts, [&](const QByteArray& chunk) {
        if (!ok)
            first = MavlinkDecodeOnce(parser, chunk, &ok);
    });
    if (ok != !whole.empty())
        std::abort();
    if (ok && Mavlink::ToBytes(first) != whole.front())
        std::abort();
    return 0;
}
