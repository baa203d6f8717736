#pragma once

// Stream decoders must give the same output however their input is cut into
// chunks. Fuzz targets take their first byte as the seed of the cut sizes and
// the rest as the stream.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

namespace FuzzChunks {

// Chunk sizes from 1 to maxChunk covering size bytes, from a one-byte seed.
inline std::vector<int> Cuts(uint8_t seed, int size, int maxChunk)
{
    std::vector<int> cuts;
    unsigned state = seed * 2654435761u + 1;
    for (int pos = 0; pos < size;) {
        state = state * 1103515245u + 12345u;
        const int cut = int((state >> 16) % unsigned(maxChunk)) + 1;
        cuts.push_back(cut);
        pos += cut;
    }
    return cuts;
}

// Hands stream to feed in the given chunks, then whatever is left.
inline void Feed(const QByteArray& stream, const std::vector<int>& cuts,
                 const std::function<void(const QByteArray&)>& feed)
{
    int pos = 0;
    for (int cut : cuts) {
        feed(stream.mid(pos, cut));
        pos += cut;
    }
    feed(stream.mid(pos));
}

} // namespace FuzzChunks
