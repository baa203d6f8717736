#include "WavFile.h"

#include "DrcMessage.h"
#include "SampleMath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kCanonicalHeaderLength = 44;
constexpr std::size_t kDataTagSearchStart = 36;
constexpr std::uint32_t kToneRate = 16000;

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

void PutLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

struct DataScan
{
    std::uint64_t headerLength = 8; // bytes from the start through the data size field
    std::uint32_t dataSize = 0;
    bool found = false;
};

// Looks for the first "data" tag after the RIFF size, one byte at a time, the
// way the header check searches. Gives up at the end of the file or once as
// many attempts have failed as the RIFF size says.
DataScan ScanForDataTag(std::FILE* file, std::uint32_t riffSize)
{
    static const char kRest[] = "ata";
    DataScan scan;
    std::uint64_t failed = 0;
    int c = std::getc(file);
    if (c == EOF)
        return scan;
    ++scan.headerLength;
    for (;;) {
        if (c == 'd') {
            int matched = 0;
            for (; matched < 3; ++matched) {
                c = std::getc(file);
                if (c == EOF)
                    return scan;
                ++scan.headerLength;
                if (c != kRest[matched])
                    break;
            }
            if (matched == 3) {
                std::uint8_t size[4];
                if (std::fread(size, 1, 4, file) == 4)
                    scan.dataSize = Le32(size);
                scan.headerLength += 4;
                scan.found = true;
                return scan;
            }
            if (++failed >= riffSize)
                return scan;
            if (c == 'd')
                continue; // the byte that broke the sequence starts the next attempt
        } else if (++failed >= riffSize) {
            return scan;
        }
        c = std::getc(file);
        if (c == EOF)
            return scan;
        ++scan.headerLength;
    }
}

// Finds the data chunk by walking the chunk list from the first chunk after
// "WAVE", the way players do, so the letters "data" inside an earlier chunk (a
// title in a LIST chunk, say) are not taken for the tag. Chunks must lie
// inside the RIFF chunk and the file; a data chunk that would overlap the
// fixed format fields does not count.
DataScan WalkToDataChunk(std::FILE* file, std::uint32_t riffSize, std::uint64_t fileSize)
{
    DataScan scan;
    const std::uint64_t end = std::min<std::uint64_t>(fileSize, std::uint64_t(riffSize) + 8);
    std::uint64_t pos = 12;
    while (pos + 8 <= end) {
        std::uint8_t chunk[8];
        if (std::fseek(file, long(pos), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8)
            return scan;
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (pos < kDataTagSearchStart)
                return scan;
            scan.headerLength = pos + 8;
            scan.dataSize = size;
            scan.found = true;
            return scan;
        }
        pos += 8 + std::uint64_t(size) + (size & 1);
    }
    return scan;
}

// The same walk over header bytes in memory; the offset of the data tag or -1.
long long WalkToDataTag(const std::vector<std::uint8_t>& b, std::uint32_t riffSize)
{
    const std::uint64_t end = std::min<std::uint64_t>(b.size(), std::uint64_t(riffSize) + 8);
    std::uint64_t pos = 12;
    while (pos + 8 <= end) {
        const std::uint32_t size = Le32(&b[pos + 4]);
        if (std::memcmp(&b[pos], "data", 4) == 0)
            return pos >= kDataTagSearchStart ? (long long)pos : -1;
        pos += 8 + std::uint64_t(size) + (size & 1);
    }
    return -1;
}

constexpr std::uint64_t kUnknownSize = std::numeric_limits<std::uint64_t>::max();

// The length of the whole stream, or kUnknownSize when the stream cannot
// tell; the position is left where it was.
std::uint64_t StreamSize(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return kUnknownSize;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < 0 ? kUnknownSize : std::uint64_t(end);
}

// Bytes between the current position and the end of the stream, or
// kUnknownSize when the stream cannot tell.
std::uint64_t BytesLeft(std::FILE* file)
{
    const long here = std::ftell(file);
    const std::uint64_t size = StreamSize(file);
    if (here < 0 || size == kUnknownSize || size < std::uint64_t(here))
        return kUnknownSize;
    return size - std::uint64_t(here);
}

void PutSamples16(std::vector<std::uint8_t>& out, const std::vector<float>& tone)
{
    for (float v : tone) {
        const auto s = std::uint16_t(TruncateToInt32(v * 32768.0f));
        out.push_back(std::uint8_t(s));
        out.push_back(std::uint8_t(s >> 8));
    }
}

} // namespace

std::FILE* WavOpenRead(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        DrcPrint("%s can't open read audio file\n", path);
    return file;
}

std::unique_ptr<WavAudio> WavRead(const char* path)
{
    std::FILE* file = WavOpenRead(path);
    if (!file)
        return nullptr;
    std::unique_ptr<WavAudio> wav = WavReadStream(file);
    std::fclose(file);
    return wav;
}

std::unique_ptr<WavAudio> WavReadStream(std::FILE* file)
{
    std::uint64_t want = 0;
    std::unique_ptr<WavAudio> wav = WavReadHeaderStream(file, want);
    if (wav && want > 0) {
        wav->pcm.resize(std::size_t(want));
        wav->pcm.resize(std::fread(wav->pcm.data(), 1, wav->pcm.size(), file));
    }
    if (wav)
        wav->size_byte = wav->pcm.size();
    return wav;
}

std::unique_ptr<WavAudio> WavReadHeaderStream(std::FILE* file, std::uint64_t& audioBytes)
{
    audioBytes = 0;
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return nullptr;
    std::uint8_t start[8];
    const bool haveStart = std::fread(start, 1, sizeof start, file) == sizeof start;
    const std::uint32_t riffSize = haveStart ? Le32(start + 4) : 0;

    DataScan scan;
    // Anything but a RIFF file fails the first check whatever follows, so the
    // search through it would only cost time.
    if (haveStart && std::memcmp(start, "RIFF", 4) == 0 && riffSize != 0) {
        scan = WalkToDataChunk(file, riffSize, StreamSize(file));
        // A file whose chunk list does not hold together may still have its
        // data tag somewhere; look for it byte by byte.
        if (!scan.found && std::fseek(file, long(sizeof start), SEEK_SET) == 0)
            scan = ScanForDataTag(file, riffSize);
    }

    // Without a data tag the check fails on the first 44 bytes just as on the
    // whole scanned stretch; only a header that can pass is kept whole.
    std::uint64_t keep = scan.headerLength;
    if (!scan.found)
        keep = std::min<std::uint64_t>(keep, kCanonicalHeaderLength);
    if (keep > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
        // The header length is a 32-bit count; gigabytes of other chunks
        // before the audio are no header we keep.
        DrcPrint("data ERROR!!!\n");
        return nullptr;
    }

    auto wav = std::make_unique<WavAudio>();
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return nullptr;
    wav->headerBytes.resize(std::size_t(keep));
    wav->headerBytes.resize(std::fread(wav->headerBytes.data(), 1, wav->headerBytes.size(), file));

    if (WavCheckHeader(*wav) != WavHeaderOk)
        return nullptr;

    // A declared size beyond the end of the file (a cut-off download, a
    // streaming writer's placeholder, a forged header) buys no more memory
    // than the bytes that are really there.
    audioBytes = std::min<std::uint64_t>(scan.dataSize, BytesLeft(file));
    return wav;
}

int WavCheckHeader(WavAudio& wav)
{
    const std::vector<std::uint8_t>& b = wav.headerBytes;
    const std::size_t length = b.size();
    WavHeader& h = wav.header;
    h = WavHeader {};
    auto has = [&](std::size_t offset, std::size_t width) { return offset + width <= length; };
    auto tagAt = [&](std::size_t offset, const char* tag, char* field) {
        if (!has(offset, 4))
            return false;
        std::memcpy(field, &b[offset], 4);
        return std::memcmp(field, tag, 4) == 0;
    };

    if (!tagAt(0, "RIFF", h.ChunkID)) {
        DrcPrint("RIFF ERROR!!!\n");
        return WavErrorRiff;
    }
    if (has(4, 4))
        h.ChunkSize = Le32(&b[4]);
    if (!tagAt(8, "WAVE", h.Format)) {
        DrcPrint("WAVE ERROR!!!\n");
        return WavErrorWave;
    }
    if (!tagAt(12, "fmt ", h.Subchunk1ID)) {
        DrcPrint("fmt ERROR!!!\n");
        return WavErrorFmt;
    }
    if (has(16, 4))
        h.Subchunk1Size = Le32(&b[16]);
    if (has(20, 2))
        h.AudioFormat = Le16(&b[20]);
    if (has(22, 2))
        h.channels = Le16(&b[22]);
    if (has(24, 4))
        h.sample_rate = Le32(&b[24]);
    if (has(28, 4))
        h.ByteRate = Le32(&b[28]);
    if (has(32, 2))
        h.BlockAlign = Le16(&b[32]);
    if (has(34, 2))
        h.BitsPerSample = Le16(&b[34]);

    long long tag = WalkToDataTag(b, h.ChunkSize);
    for (std::size_t offset = kDataTagSearchStart; tag < 0 && has(offset, 8); ++offset) {
        if (std::memcmp(&b[offset], "data", 4) == 0)
            tag = (long long)offset;
    }
    if (tag >= 0) {
        std::memcpy(h.Subchunk2ID, &b[std::size_t(tag)], 4);
        h.Subchunk2Size = Le32(&b[std::size_t(tag) + 4]);
    } else {
        DrcPrint("data ERROR!!!\n");
        return WavErrorData;
    }
    if (h.channels == 0 || h.BitsPerSample == 0 || h.sample_rate == 0) {
        DrcPrint("fmt value ERROR!!!\n");
        return WavErrorFormatValues;
    }
    return WavHeaderOk;
}

void WavUpdateHeader(WavAudio& wav)
{
    WavHeader& h = wav.header;
    const std::uint64_t bytesPerSample = h.BitsPerSample / 8;
    wav.size_byte = std::uint64_t(h.BitsPerSample) * wav.size_data / 8;
    h.BlockAlign = std::uint16_t(h.channels * bytesPerSample);
    h.ByteRate = std::uint32_t(bytesPerSample * h.channels * h.sample_rate);
    h.Subchunk2Size = std::uint32_t(wav.size_byte);
    h.ChunkSize = std::uint32_t(std::uint64_t(wav.headerBytes.size()) + wav.size_byte - 8);

    std::vector<std::uint8_t>& b = wav.headerBytes;
    if (b.size() >= kCanonicalHeaderLength) {
        PutLe32(&b[4], h.ChunkSize);
        PutLe16(&b[22], h.channels);
        PutLe32(&b[24], h.sample_rate);
        PutLe32(&b[28], h.ByteRate);
        PutLe16(&b[32], h.BlockAlign);
        PutLe16(&b[34], h.BitsPerSample);
        PutLe32(&b[b.size() - 4], h.Subchunk2Size);
    }
    WavCheckHeader(wav);
}

std::vector<float> MarkerTone(float frequencyHz, float amplitude, float durationSeconds)
{
    const float count = durationSeconds * float(kToneRate);
    if (!(count >= 1.0f))
        return {};
    // An hour of tone is far more than any caller wants; it keeps a wild
    // duration from asking for all memory.
    std::vector<float> tone(std::size_t(std::min(count, float(kToneRate) * 3600.0f)));
    const double twoPi = 2.0 * M_PI;
    float t = 0.0f;
    for (float& v : tone) {
        v = float(double(amplitude) * std::sin(twoPi * double(frequencyHz) * double(t)));
        t += 0.0000625f;
    }
    return tone;
}

bool WavWriteStream(std::FILE* file, const WavAudio& wav)
{
    const std::size_t audioBytes = std::size_t(std::min<std::uint64_t>(wav.size_byte, wav.pcm.size()));
    return WavWriteHeadStream(file, wav, audioBytes)
        && (audioBytes == 0 || std::fwrite(wav.pcm.data(), 1, audioBytes, file) == audioBytes);
}

bool WavWriteHeadStream(std::FILE* file, const WavAudio& wav, std::uint64_t audioBytes)
{
    if (wav.headerBytes.size() < kCanonicalHeaderLength)
        return false;
    const std::vector<float> toneA = MarkerTone(3150.0f, 0.001f, 0.1f);
    const std::vector<float> toneB = MarkerTone(4375.0f, 0.001f, 0.1f);
    std::vector<std::uint8_t> tones;
    tones.reserve(2 * (toneA.size() + toneB.size()));
    PutSamples16(tones, toneA);
    PutSamples16(tones, toneB);

    // The sizes are those of what is written, so the file is described
    // correctly even when the record's header still carries the input's sizes.
    std::vector<std::uint8_t> head = wav.headerBytes;
    const std::uint64_t dataSize = tones.size() + audioBytes;
    PutLe32(&head[4], std::uint32_t(head.size() - 8 + dataSize));
    PutLe32(&head[head.size() - 4], std::uint32_t(dataSize));

    return std::fwrite(head.data(), 1, head.size(), file) == head.size()
        && std::fwrite(tones.data(), 1, tones.size(), file) == tones.size();
}

bool WavWrite(const char* path, WavAudio& wav)
{
    if (!WavWriteFile(path, [&wav](std::FILE* file) { return WavWriteStream(file, wav); }))
        return false;
    Release(wav.pcm);
    Release(wav.headerBytes);
    return true;
}

bool WavWriteFile(const char* path, const std::function<bool(std::FILE*)>& write)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        DrcPrint(" can't open write audio file\n");
        return false;
    }
    bool ok = write(file) && std::fflush(file) == 0;
    struct stat st;
    const bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok) {
        DrcPrint("%s can't write audio file\n", path);
        // Only a file of our own making goes; a device or pipe named as the
        // output is left alone.
        if (regular)
            std::remove(path);
        return false;
    }
    return true;
}
