// Feeds arbitrary bytes to the WAV reader as a file. Whatever it accepts must
// be consistent with the bytes (header copied as it came, audio bytes no more
// than the file holds) and must survive every stage of the dynamics pass and
// a write that reads back with the same audio behind the marker tones.
#include "DrcBlocks.h"
#include "WavFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The reader and the stages write their messages on standard output; keep
// them out of the driver's report.
class QuietStdout
{
public:
    QuietStdout()
    {
        static const int devNull = open("/dev/null", O_WRONLY);
        static const int saved = dup(STDOUT_FILENO);
        m_saved = saved;
        std::fflush(stdout);
        dup2(devNull, STDOUT_FILENO);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
    }

private:
    int m_saved;
};

std::unique_ptr<WavAudio> ReadBytes(std::vector<std::uint8_t>& bytes)
{
    // fmemopen refuses an empty buffer; one spare byte outside the stream's size keeps it valid.
    bytes.push_back(0);
    std::FILE* stream = fmemopen(bytes.data(), bytes.size() - 1, "rb");
    bytes.pop_back();
    if (!stream)
        return nullptr;
    std::unique_ptr<WavAudio> wav = WavReadStream(stream);
    std::fclose(stream);
    return wav;
}

void RunStages(WavAudio& wav)
{
    DrcPcmToFloat(wav);
    Check(wav.samples.size() == wav.size_data);
    Check(wav.size_byte == 2 * wav.size_data);
    Check(wav.header.channels == 1 && wav.header.BitsPerSample == 16);

    DrcRates rates { float(wav.header.sample_rate), 16000.0f, 16000.0f / float(wav.header.sample_rate) };
    DrcHighPass(wav, 350.0f);
    // As in the processing chain: only a rate that goes down is filtered first.
    if (rates.ratio < 1.0f)
        DrcAntiAlias(wav, rates);
    DrcNormalizePeak(wav, -6.7f);
    DrcFloatToInt16(wav);
    // Very low rates blow a few bytes up into millions of samples; that costs
    // time here without reaching other code.
    if (double(rates.ratio) * double(wav.samples16.size()) < 65536.0) {
        const std::size_t n = wav.samples16.size();
        const bool converts = rates.ratio != 1.0f;
        DrcResample(wav, rates);
        if (converts) {
            Check(wav.header.sample_rate == 16000);
            Check(n == 0 || wav.samples16.size() == std::size_t(std::trunc(double(16000.0f / float(rates.inputRate)) * double(n) + 0.5)));
        }
    }
    DrcInt16ToFloat(wav);
    DrcAntiAlias(wav, rates);
    DrcSteepHighPass(wav, 400.0f);
    DrcNormalizePeak(wav, -8.2f);
    DrcLimiter(wav, -11.2f);
    for (float v : wav.samples)
        Check(!(std::fabs(v) > 0.27542287f));
    DrcLoudnessCheck(wav, -10.0f);
    DrcFloatToPcm(wav);
    Check(wav.pcm.size() == 2 * wav.size_data && wav.size_byte == wav.pcm.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietStdout quiet;
    std::vector<std::uint8_t> input(data, data + size);
    std::unique_ptr<WavAudio> wav = ReadBytes(input);
    if (!wav)
        return 0;

    // What was accepted matches the bytes.
    const std::size_t headerLength = wav->headerBytes.size();
    Check(headerLength >= 44 && headerLength <= size);
    Check(std::memcmp(wav->headerBytes.data(), data, headerLength) == 0);
    Check(std::memcmp(data + headerLength - 8, "data", 4) == 0);
    Check(wav->size_byte == wav->pcm.size());
    Check(wav->pcm.size() <= size - headerLength);
    Check(wav->pcm.empty() || std::memcmp(wav->pcm.data(), data + headerLength, wav->pcm.size()) == 0);
    Check(wav->header.channels != 0 && wav->header.BitsPerSample != 0 && wav->header.sample_rate != 0);

    RunStages(*wav);

    // The written file reads back; where its chunks are found at the same
    // place the audio behind the 6400 bytes of tones is the pass's output.
    char* written = nullptr;
    std::size_t writtenSize = 0;
    std::FILE* out = open_memstream(&written, &writtenSize);
    Check(out != nullptr);
    const bool ok = WavWriteStream(out, *wav);
    std::fclose(out);
    Check(ok);
    Check(writtenSize == headerLength + 6400 + wav->pcm.size());
    std::vector<std::uint8_t> file(written, written + writtenSize);
    std::free(written);
    std::unique_ptr<WavAudio> back = ReadBytes(file);
    if (back && back->headerBytes.size() == headerLength) {
        Check(back->size_byte == 6400 + wav->pcm.size());
        Check(wav->pcm.empty() || std::memcmp(back->pcm.data() + 6400, wav->pcm.data(), wav->pcm.size()) == 0);
    }
    return 0;
}
