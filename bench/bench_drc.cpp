// Speed of each stage of the dynamics pass on one minute of audio, reported as
// a real-time factor: seconds of audio per CPU second ("rtf").
//
// bench/drc_vs_sox.sh runs this next to sox on the same files. On its own it
// reads OVU_BENCH_WAV (16 kHz mono) and OVU_BENCH_WAV48 (48 kHz mono) when set
// and otherwise makes a minute of noise of its own.
#include "DrcBlocks.h"
#include "DrcChain.h"
#include "WavFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// Length of the noise made when no file is given: 960,000 samples at 16 kHz and 2,880,000 at 48
// kHz.
constexpr double kSeconds = 60.0;

std::unique_ptr<WavAudio> Load(const char* variable, std::uint32_t rate)
{
    // If the variable names a file that cannot be read, a warning is printed and noise is used
    // instead of failing; if it is unset, noise is used directly.
    if (const char* path = std::getenv(variable)) {
        if (std::unique_ptr<WavAudio> wav = WavRead(path))
            return wav;
        std::fprintf(stderr, "%s: cannot read %s, using noise\n", variable, path);
    }
    // A minute of half-scale noise as a 16-bit mono file in memory.
    const std::size_t n = std::size_t(kSeconds * rate);
    // The buffer holds 44 header bytes plus two bytes per sample, so at 16 kHz it is 1,920,044
    // bytes.
    std::vector<std::uint8_t> file(44 + 2 * n);
    // Stores v lowest byte first, the little-endian order of WAV header fields.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = std::uint8_t(v >> (8 * i));
    };
    std::memcpy(file.data(), "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24);
    // The RIFF size counts everything after its own first 8 bytes: 36 header bytes plus the data.
    put32(4, std::uint32_t(36 + 2 * n));
    put32(24, rate);
    // The byte rate is two bytes per mono 16-bit sample times the rate, so 32,000 at 16 kHz.
    put32(28, 2 * rate);
    std::memcpy(file.data() + 32, "\x02\0\x10\0data", 8);
    put32(40, std::uint32_t(2 * n));
    // A fixed seed means every run times the same samples.
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> sample(-16384, 16383);
    for (std::size_t i = 0; i < n; ++i) {
        // Negative values wrap to their two's-complement 16-bit form and are stored low byte
        // first.
        const auto v = std::uint16_t(sample(rng));
        file[44 + 2 * i] = std::uint8_t(v);
        file[45 + 2 * i] = std::uint8_t(v >> 8);
    }
    // fmemopen exposes the vector as a stream, so WavReadStream parses the made file without
    // touching the disk.
    std::FILE* stream = fmemopen(file.data(), file.size(), "rb");
    std::unique_ptr<WavAudio> wav = WavReadStream(stream);
    std::fclose(stream);
    return wav;
}

const WavAudio& Input16()
{
    // Because this is static, the input is loaded once and shared by every benchmark that uses it.
    static const std::unique_ptr<WavAudio> wav = Load("OVU_BENCH_WAV", 16000);
    return *wav;
}

const WavAudio& Input48()
{
    static const std::unique_ptr<WavAudio> wav = Load("OVU_BENCH_WAV48", 48000);
    return *wav;
}

// The record as the stage finds it in the pass.
WavAudio AsFloat(const WavAudio& input, float peakDb)
{
    // A copy is taken so that the shared input stays as it was loaded.
    WavAudio wav = input;
    DrcPcmToFloat(wav);
    DrcNormalizePeak(wav, peakDb);
    return wav;
}

double AudioSeconds(const WavAudio& wav)
{
    // Divides whole frames by the rate, using a block size of 2 when the header gives 0. For
    // example, 1,920,000 bytes / 2 / 16000 = 60 s. The division is integer, so a trailing partial
    // frame is dropped.
    return double(wav.size_byte / (wav.header.BlockAlign ? wav.header.BlockAlign : 2)) / double(wav.header.sample_rate);
}

// Times `stage` on a fresh copy of `prepared` per iteration.
template <typename Stage>
void Run(benchmark::State& state, const WavAudio& prepared, double seconds, Stage stage)
{
    for (auto _ : state) {
        // The copy is kept out of the timing. Stages change the record in place through the
        // reference, so each iteration needs a fresh copy to start from the same input.
        state.PauseTiming();
        WavAudio wav = prepared;
        state.ResumeTiming();
        stage(wav);
        // All three buffers are marked because stages write different ones, and no result may be
        // optimised away.
        benchmark::DoNotOptimize(wav.samples.data());
        benchmark::DoNotOptimize(wav.samples16.data());
        benchmark::DoNotOptimize(wav.pcm.data());
    }
    // kIsRate divides the total audio seconds by the measured time: 200 iterations over a 60 s
    // input in 1 s give an rtf of 12,000.
    state.counters["rtf"] = benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PcmToFloat(benchmark::State& state)
{
    Run(state, Input16(), AudioSeconds(Input16()), [](WavAudio& w) { DrcPcmToFloat(w); });
}

void BM_HighPass(benchmark::State& state)
{
    const WavAudio in = AsFloat(Input16(), -6.7f);
    Run(state, in, AudioSeconds(Input16()), [](WavAudio& w) { DrcHighPass(w, 350.0f); });
}

void BM_AntiAlias48k(benchmark::State& state)
{
    const WavAudio in = AsFloat(Input48(), -6.7f);
    // Converts from 48 kHz to 16 kHz at a ratio of one third.
    const DrcRates rates { 48000.0f, 16000.0f, 16000.0f / 48000.0f };
    Run(state, in, AudioSeconds(Input48()), [&](WavAudio& w) { DrcAntiAlias(w, rates); });
}

void BM_NormalizePeak(benchmark::State& state)
{
    const WavAudio in = AsFloat(Input16(), -3.0f);
    Run(state, in, AudioSeconds(Input16()), [](WavAudio& w) { DrcNormalizePeak(w, -8.2f); });
}

void BM_FloatToInt16(benchmark::State& state)
{
    const WavAudio in = AsFloat(Input16(), -6.7f);
    Run(state, in, AudioSeconds(Input16()), [](WavAudio& w) { DrcFloatToInt16(w); });
}

void BM_Resample48kTo16k(benchmark::State& state)
{
    WavAudio in = AsFloat(Input48(), -6.7f);
    // This runs before timing, so the resampler is handed 16-bit samples.
    DrcFloatToInt16(in);
    Run(state, in, AudioSeconds(Input48()), [](WavAudio& w) {
        DrcRates rates { 48000.0f, 16000.0f, 16000.0f / 48000.0f };
        DrcResample(w, rates);
    });
}

void BM_Resample44k1To16k(benchmark::State& state)
{
    // The same minute taken as 44.1 kHz: a step that is no whole number.
    WavAudio in = AsFloat(Input48(), -6.7f);
    DrcFloatToInt16(in);
    // Only the header rate changes, so the same samples are read as 44.1 kHz and the ratio
    // 16000/44100 gives a step that is not a whole number.
    in.header.sample_rate = 44100;
    // Length at the new rate: 2,880,000 samples of made noise / 44,100 ≈ 65.3 s rather than 60 s.
    const double seconds = double(in.samples16.size()) / 44100.0;
    Run(state, in, seconds, [](WavAudio& w) {
        DrcRates rates { 44100.0f, 16000.0f, 16000.0f / 44100.0f };
        DrcResample(w, rates);
    });
}

void BM_Int16ToFloat(benchmark::State& state)
{
    WavAudio in = AsFloat(Input16(), -6.7f);
    DrcFloatToInt16(in);
    Run(state, in, AudioSeconds(Input16()), [](WavAudio& w) { DrcInt16ToFloat(w); });
}

void BM_SteepHighPass(benchmark::State& state)
{
    const WavAudio in = AsFloat(Input16(), -6.7f);
    Run(state, in, AudioSeconds(Input16()), [](WavAudio& w) { DrcSteepHighPass(w, 400.0f); });
}

void BM_Limiter(benchmark::State& state)
{
    const WavAudio in = AsFloat(Input16(), -8.2f);
    Run(state, in, AudioSeconds(Input16()), [](WavAudio& w) { DrcLimiter(w, -11.2f); });
}

void BM_LoudnessCheck(benchmark::State& state)
{
    // After the limiter no window is loud, so this is the measuring pass alone.
    WavAudio in = AsFloat(Input16(), -8.2f);
    // The limiter is applied once before timing, so every iteration checks audio that is already
    // limited.
    DrcLimiter(in, -11.2f);
    Run(state, in, AudioSeconds(Input16()), [](WavAudio& w) { DrcLoudnessCheck(w, -10.0f); });
}

void BM_FloatToPcm(benchmark::State& state)
{
    const WavAudio in = AsFloat(Input16(), -11.2f);
    Run(state, in, AudioSeconds(Input16()), [](WavAudio& w) { DrcFloatToPcm(w); });
}

void BM_Read(benchmark::State& state)
{
    const char* path = std::getenv("OVU_BENCH_WAV");
    // This benchmark needs a file on disk; the made noise exists only in memory, so it is skipped
    // when no file is given.
    if (!path) {
        state.SkipWithError("OVU_BENCH_WAV not set");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<WavAudio> wav = WavRead(path);
        benchmark::DoNotOptimize(wav.get());
    }
    // Input16 loads the same OVU_BENCH_WAV when it is readable, so its length is the length of the
    // file being read.
    state.counters["rtf"] = benchmark::Counter(AudioSeconds(Input16()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Write(benchmark::State& state)
{
    WavAudio in = AsFloat(Input16(), -11.2f);
    // Converted back to PCM first, so the writer is given PCM data.
    DrcFloatToPcm(in);
    // The process id keeps parallel runs from writing the same file; the file is removed once all
    // iterations finish.
    const std::string path = "/tmp/ovu_bench_drc_" + std::to_string(getpid()) + ".wav";
    Run(state, in, AudioSeconds(Input16()), [&](WavAudio& w) { WavWrite(path.c_str(), w); });
    std::remove(path.c_str());
}

void BM_AllStages16k(benchmark::State& state)
{
    // The whole pass as the program runs it, from PCM to PCM, at 16 kHz.
    const std::unique_ptr<DrcParams> params = DrcParamsForType(2);
    DrcControl control;
    // running is set to 1 once before timing, and every iteration shares this same control.
    control.running.store(1);
    Run(state, Input16(), AudioSeconds(Input16()), [&](WavAudio& w) { DrcChain(w, *params, control); });
}

} // namespace

// Every stage reports in milliseconds; BENCHMARK_MAIN supplies main and runs the benchmarks in
// this registration order.
BENCHMARK(BM_PcmToFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AntiAlias48k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizePeak)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatToInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample48kTo16k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample44k1To16k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Int16ToFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteepHighPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Limiter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoudnessCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatToPcm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllStages16k)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
