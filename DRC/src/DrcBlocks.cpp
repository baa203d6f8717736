#include "DrcBlocks.h"

#include "ButterworthTables.h"
#include "DrcMessage.h"
#include "SampleMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kTargetRateHz = 16000;

// One-pole smoothers of the limiter gain, α = e^(−ln 9 / (t × 16000)):
// t = 2 ms attack / 64 ms release for the first, 0.2 ms / 6.4 ms for the second.
constexpr float kAttack1 = 0.93364102f;
constexpr float kAttack1In = 0.066358984f;
constexpr float kRelease1 = 0.99785656f;
constexpr float kRelease1In = 0.0021434426f;
constexpr float kAttack2 = 0.50326788f;
constexpr float kAttack2In = 0.49673212f;
constexpr float kRelease2 = 0.97877127f;
constexpr float kRelease2In = 0.021228731f;
constexpr float kKneeDb = 3.0f;

// Fixed-point resampler: positions in 1/32768 of an input sample.
constexpr int kFractionBits = 15;
constexpr std::int64_t kOne = std::int64_t(1) << kFractionBits;
// The most 16-bit samples that a WAV data chunk (32-bit size, marker tones
// included) can describe; a longer result could never be written.
constexpr std::uint64_t kMaxResampledSamples = (0xFFFFFFFFull - 0x10000ull) / 2;

// Floor of v / 2^15, independent of how the compiler shifts negative values.
std::int64_t ShiftDown15(std::int64_t v)
{
    return v >= 0 ? v / kOne : -((-v + kOne - 1) / kOne);
}

float Knee(float level, float thresholdDb)
{
    const float d = level - thresholdDb;
    if (2.0f * d > kKneeDb)
        return thresholdDb;
    if (2.0f * std::fabs(d) <= kKneeDb) {
        const double over = double(d) + kKneeDb / 2.0;
        return float(double(level) - over * over / (2.0 * kKneeDb));
    }
    return level;
}

void RunSteep(std::vector<float>& x, const ButterworthTable& table)
{
    for (int k = 0; k < kButterworthHpSections; ++k) {
        const float* row = table.rows[k];
        const float b0 = row[0], b1 = row[1], b2 = row[2], a1 = row[4], a2 = row[5];
        const float scale = table.scale[k];
        float s1 = 0.0f, s2 = 0.0f;
        for (float& v : x) {
            const float in = v;
            const float o = b0 * in + s1;
            s1 = b1 * in - a1 * o + s2;
            s2 = b2 * in - a2 * o;
            v = scale * o;
        }
    }
}

} // namespace

void DrcPcmToFloat(WavAudio& wav)
{
    const unsigned bits = wav.header.BitsPerSample;
    const std::size_t width = bits / 8;
    const std::size_t channels = wav.header.channels;
    const std::size_t bytes = std::size_t(std::min<std::uint64_t>(wav.size_byte, wav.pcm.size()));
    // A width below one byte or no channels carries no samples we could take.
    const std::size_t frames = (width == 0 || channels == 0) ? 0 : bytes / width / channels;
    const std::size_t stride = width * channels;

    std::vector<float> out(frames);
    const std::uint8_t* p = wav.pcm.data();
    for (std::size_t i = 0; i < frames; ++i, p += stride) {
        switch (bits) {
        case 16:
            out[i] = float(std::int16_t(std::uint16_t(p[0] | p[1] << 8))) / 32768.0f;
            break;
        case 24: {
            std::int32_t v = std::int32_t(p[0] | p[1] << 8 | p[2] << 16);
            if (v & 0x800000)
                v -= 0x1000000;
            out[i] = float(v) / 8388608.0f;
            break;
        }
        case 32:
            std::memcpy(&out[i], p, sizeof(float));
            break;
        default:
            out[i] = 0.0f;
            break;
        }
    }
    wav.samples.swap(out);
    wav.size_data = frames;
    wav.header.channels = 1;
    wav.header.BitsPerSample = 16;
    WavUpdateHeader(wav);
}

void DrcFloatToInt16(WavAudio& wav)
{
    std::vector<std::int16_t> out(wav.samples.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::int16_t(std::uint16_t(TruncateToInt32(wav.samples[i] * 32768.0f)));
    Release(wav.samples);
    wav.samples16.swap(out);
    wav.size_data = wav.samples16.size();
}

void DrcInt16ToFloat(WavAudio& wav)
{
    std::vector<float> out(wav.samples16.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = float(wav.samples16[i]) * (1.0f / 32768.0f);
    Release(wav.samples16);
    wav.samples.swap(out);
    wav.size_data = wav.samples.size();
}

void DrcFloatToPcm(WavAudio& wav)
{
    DrcFloatToInt16(wav);
    std::vector<std::uint8_t> out(2 * wav.samples16.size());
    for (std::size_t i = 0; i < wav.samples16.size(); ++i) {
        const auto v = std::uint16_t(wav.samples16[i]);
        out[2 * i] = std::uint8_t(v);
        out[2 * i + 1] = std::uint8_t(v >> 8);
    }
    Release(wav.samples16);
    wav.pcm.swap(out);
    wav.size_byte = wav.pcm.size();
}

BiquadCoeffs BiquadDesign(const BiquadSpec& spec)
{
    const float w0 = 2.0f * float(M_PI) * (spec.freqHz / spec.sampleRate);
    const float alpha = std::sin(w0) / (2.0f * spec.q);
    const float n = 1.0f / (1.0f + alpha);
    const float c = std::cos(w0);

    BiquadCoeffs out {};
    if (spec.kind == HighPass) {
        out.b0 = (1.0f + c) / 2.0f * n;
        out.b1 = -(1.0f + c) * n;
    } else {
        out.b0 = (1.0f - c) / 2.0f * n;
        out.b1 = (1.0f - c) * n;
    }
    out.b2 = out.b0;
    out.a1 = -2.0f * c * n;
    out.a2 = (1.0f - alpha) * n;
    out.sections = float(spec.sections);
    return out;
}

void BiquadRunDf2(WavAudio& wav, const BiquadCoeffs& k)
{
    const int sections = std::max(0, int(k.sections));
    std::vector<float> w1(sections, 0.0f), w2(sections, 0.0f);
    for (float& sample : wav.samples) {
        float x = sample;
        for (int s = 0; s < sections; ++s) {
            const float w = x - k.a1 * w1[s] - k.a2 * w2[s];
            x = k.b0 * w + k.b1 * w1[s] + k.b2 * w2[s];
            w2[s] = w1[s];
            w1[s] = w;
        }
        sample = x;
    }
}

void BiquadRunTdf2(WavAudio& wav, const BiquadCoeffs& k)
{
    const int sections = std::max(0, int(k.sections));
    std::vector<float> s1(sections, 0.0f), s2(sections, 0.0f);
    for (float& sample : wav.samples) {
        float x = sample;
        for (int s = 0; s < sections; ++s) {
            const float y = k.b0 * x + s1[s];
            s1[s] = k.b1 * x - k.a1 * y + s2[s];
            s2[s] = k.b2 * x - k.a2 * y;
            x = y;
        }
        sample = x;
    }
}

void DrcHighPass(WavAudio& wav, float freqHz)
{
    const BiquadSpec spec { float(wav.header.sample_rate), freqHz, 0.8f, HighPass, 1 };
    BiquadRunDf2(wav, BiquadDesign(spec));
}

void DrcAntiAlias(WavAudio& wav, const DrcRates& rates)
{
    BiquadSpec spec { 0.0f, 0.0f, 0.75f, LowPass, 6 };
    if (rates.ratio < 1.0f) {
        spec.sampleRate = float(wav.header.sample_rate);
        spec.freqHz = 0.5f * rates.targetRate;
    } else if (rates.ratio > 1.0f) {
        spec.sampleRate = rates.targetRate;
        spec.freqHz = 0.5f * rates.inputRate;
    } else {
        return; // equal rates, or no usable ratio
    }
    BiquadRunTdf2(wav, BiquadDesign(spec));
}

void DrcResample(WavAudio& wav, DrcRates& rates)
{
    if (rates.ratio == 1.0f)
        return;
    if (!(rates.ratio > 0.0f) || !std::isfinite(rates.ratio))
        return; // no rate to convert from

    const std::vector<std::int16_t>& x = wav.samples16;
    const std::size_t n = x.size();
    const double wanted = std::trunc(double(rates.ratio) * double(n) + 0.5);
    const std::size_t m = std::size_t(std::min<double>(wanted, double(kMaxResampledSamples)));
    const double stepExact = std::trunc((1.0 / double(rates.ratio)) * double(kOne) + 0.5);
    const auto step = std::uint64_t(std::min<double>(stepExact, 9.0e15));

    std::vector<std::int16_t> out(n == 0 ? 0 : m);
    // Interpolation at the end can ask for the samples after the last one;
    // the last sample is held there instead of reading past the buffer.
    auto at = [&](std::uint64_t i) -> std::int64_t { return x[std::size_t(std::min<std::uint64_t>(i, n - 1))]; };
    for (std::size_t k = 0; k < out.size(); ++k) {
        // 64-bit positions hold k × step exactly for any length we can store.
        const std::uint64_t p = std::uint64_t(k) * step;
        const std::uint64_t i = p >> kFractionBits;
        const std::int64_t f = std::int64_t(p & std::uint64_t(kOne - 1));
        std::int64_t v = (kOne - f) * at(i) + kOne / 2;
        if (f != 0)
            v += f * at(i + 1);
        out[k] = std::int16_t(std::clamp<std::int64_t>(ShiftDown15(v), -32768, 32767));
    }

    wav.samples16.swap(out);
    wav.size_data = wav.samples16.size();
    wav.header.sample_rate = kTargetRateHz;
    WavUpdateHeader(wav);
    if (rates.ratio < 1.0f)
        rates.ratio = 1.0f;
}

void DrcSteepHighPass(WavAudio& wav, float bandHz)
{
    RunSteep(wav.samples, bandHz == 400.0f ? kButterworthHp400 : kButterworthHp300);
}

void DrcNormalizePeak(WavAudio& wav, float targetDb)
{
    float peak = 0.0f;
    for (float v : wav.samples)
        peak = std::max(peak, std::fabs(v));
    if (peak == 0.0f)
        return;
    const float factor = GainOfDb(targetDb) / peak;
    for (float& v : wav.samples)
        v *= factor;
}

void DrcLimiter(WavAudio& wav, float thresholdDb)
{
    const float ceiling = GainOfDb(thresholdDb);
    float s1 = 0.0f, s2 = 0.0f;
    for (float& x : wav.samples) {
        const float level = LevelDb(x);
        const float g1 = Knee(level, thresholdDb) - level;
        s1 = s1 >= g1 ? kAttack1 * s1 + kAttack1In * g1 : kRelease1 * s1 + kRelease1In * g1;
        const float level2 = level + s1;
        const float g2 = Knee(level2, thresholdDb) - level2;
        s2 = s2 >= g2 ? kAttack2 * s2 + kAttack2In * g2 : kRelease2 * s2 + kRelease2In * g2;
        x = std::clamp(x * GainOfDb(s1 + s2), -ceiling, ceiling);
    }
}

float RmsDb(const float* samples, std::size_t count)
{
    if (count == 0)
        return LevelDb(0.0f);
    float sum = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        sum += samples[i] * samples[i];
    return LevelDb(std::sqrt(sum / float(count)));
}

void DrcLoudnessCheck(WavAudio& wav, float loudDb)
{
    // A loud window is re-limited at 3 - loudDb dB (+13 dB for -10). That
    // keeps the audio the payloads receive exactly as it has always been: at
    // such a level the limiter leaves every sample alone, so the check only
    // reports the window.
    const float recheckDb = 3.0f - loudDb;
    const std::size_t total = wav.samples.size();
    std::size_t window = 2 * std::size_t(wav.header.sample_rate);
    if (window == 0)
        window = std::max<std::size_t>(total, 1);
    for (std::size_t start = 0; start < total; start += window) {
        const std::size_t length = std::min(window, total - start);
        const float level = RmsDb(wav.samples.data() + start, length);
        if (level > loudDb) {
            DrcPrint("i = %d , old pow = %f \n", int(start), double(level));
            DrcLimiter(wav, recheckDb);
            DrcPrint("i = %d , new pow = %f \n", int(start), double(RmsDb(wav.samples.data() + start, length)));
        }
    }
}
