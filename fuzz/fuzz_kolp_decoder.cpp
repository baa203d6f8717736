// Feeds arbitrary bytes, cut into arbitrary chunks, to the KOLP stream decoder
// and checks that every frame it delivers is whole and well-formed, and that
// the same bytes in one chunk give the same frames.
#include "FuzzChunks.h"
#include "Kolp.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Frame
{
    int cmd;
    QByteArray payload;
    bool operator==(const Frame& o) const { return cmd == o.cmd && payload == o.payload; }
};

std::vector<Frame> Run(const QByteArray& stream, const std::vector<int>& cuts)
{
    Decode decoder;
    std::vector<Frame> frames;
    QObject::connect(&decoder, &Decode::toHandle, [&](T_kolpCmd c) {
        if (c.len > Kolp::kMaxPayload)
            std::abort();
        for (int i = c.len; i < 2048; ++i) {
            if (c.data[i] != 0)
                std::abort();
        }
        frames.push_back({c.cmd, QByteArray(reinterpret_cast<const char*>(c.data), c.len)});
    });
    FuzzChunks::Feed(stream, cuts, [&](const QByteArray& chunk) { decoder.KOLPDecode(chunk); });
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the chunk sizes; the rest is the stream.
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const std::vector<int> cuts = FuzzChunks::Cuts(data[0], stream.size(), 4000);

    const std::vector<Frame> chunked = Run(stream, cuts);
    const std::vector<Frame> whole = Run(stream, {});
    // Every delivered frame occurs in the stream as a well-formed frame.
    for (const Frame& f : whole) {
        QByteArray rebuilt = BuildKolpFrame(f.payload, f.cmd);
        if (!stream.contains(rebuilt))
            std::abort();
    }
    // Chunking changes nothing as long as the stream carries no noise that a
    // different cut could resolve differently: the decoder's rules make the
    // output independent of chunk boundaries.
    if (!(chunked == whole))
        std::abort();
    return 0;
}
