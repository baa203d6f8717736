#include "DrcBlocks.h"

#include "ButterworthTables.h"
#include "DrcMessage.h"
#include "SampleMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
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

std::uint32_t BitsOf(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float FloatOf(std::uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// `a` where `condition` holds, else `b`. Both are worked out either way; as a
// plain ?: the compiler would keep a branch, and a loop with one stays scalar.
float Select(bool condition, float a, float b)
{
    const std::uint32_t mask = 0u - std::uint32_t(condition);
    return FloatOf((BitsOf(a) & mask) | (BitsOf(b) & ~mask));
}

// The threshold above the knee, the level below it, a parabola between.
// Without branches, so that a loop over a block of levels runs in vector lanes.
float Knee(float level, float thresholdDb)
{
    const float d = level - thresholdDb;
    const double over = double(d) + kKneeDb / 2.0;
    const float curve = float(double(level) - over * over / (2.0 * kKneeDb));
    return Select(2.0f * d > kKneeDb, thresholdDb, Select(2.0f * std::fabs(d) <= kKneeDb, curve, level));
}

// One step of a one-pole smoother: `attack` while the target lies below it.
float Smooth(float s, float target, float attack, float attackIn, float release, float releaseIn)
{
    const float a = attack * s + attackIn * target;
    const float r = release * s + releaseIn * target;
    return s >= target ? a : r;
}

// The 16-bit value of a float sample: truncated, wrapping, no saturation.
std::int16_t To16(float v)
{
    return std::int16_t(std::uint16_t(TruncateToInt32(v * 32768.0f)));
}

// A float sample of a whole 16-bit value.
float From16(float whole)
{
    return whole * (1.0f / 32768.0f);
}

// ---- cascades of second-order sections ----

// One section in transposed direct form II, followed by an output scale.
struct Section
{
    float b0, b1, b2, a1, a2, scale;
};

// Four sections side by side, one per lane.
typedef float Lanes __attribute__((vector_size(16)));
constexpr int kLanes = 4;
constexpr int kMaxGroups = 6; // 24 sections in one sweep

// Runs `count` (1 to 4 × Groups) sections over x in place, in one sweep. A
// cascade is latency-bound when each section runs alone: every output waits
// for the one before. Here section k works on sample t - k while section 0
// takes sample t, so the sections of one step are independent and share the
// vector lanes. Each section still sees its input in order and does exactly
// the arithmetic of the plain loop, so the output is the same to the bit.
template <int Groups>
void RunSectionLanes(float* x, std::size_t n, const Section* sections, int count)
{
    Lanes b0[Groups], b1[Groups], b2[Groups], a1[Groups], a2[Groups], scale[Groups];
    Lanes s1[Groups], s2[Groups], out[Groups];
    for (int g = 0; g < Groups; ++g) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const int k = g * kLanes + lane;
            // Lanes past the last section compute what nobody reads.
            const Section c = k < count ? sections[k] : Section { 0, 0, 0, 0, 0, 0 };
            b0[g][lane] = c.b0;
            b1[g][lane] = c.b1;
            b2[g][lane] = c.b2;
            a1[g][lane] = c.a1;
            a2[g][lane] = c.a2;
            scale[g][lane] = c.scale;
        }
        s1[g] = s2[g] = out[g] = Lanes {};
    }
    const int last = count - 1;
    const auto lag = std::size_t(last);
    auto step = [&](float input) {
        // Each section takes what the one before it gave in the last step.
        Lanes in[Groups];
        in[0] = __builtin_shufflevector(out[0], out[0], 0, 0, 1, 2);
        in[0][0] = input;
        for (int g = 1; g < Groups; ++g)
            in[g] = __builtin_shufflevector(out[g - 1], out[g], 3, 4, 5, 6);
        for (int g = 0; g < Groups; ++g) {
            const Lanes o = b0[g] * in[g] + s1[g];
            s1[g] = b1[g] * in[g] - a1[g] * o + s2[g];
            s2[g] = b2[g] * in[g] - a2[g] * o;
            out[g] = scale[g] * o;
        }
        return out[last / kLanes][last % kLanes];
    };
    // The first `lag` steps fill the later sections with zeros, as their
    // state is before the first sample; the last `lag` steps drain them.
    for (std::size_t t = 0; t < n; ++t) {
        const float y = step(x[t]);
        if (t >= lag)
            x[t - lag] = y;
    }
    for (std::size_t t = n; t < n + lag; ++t) {
        const float y = step(0.0f);
        if (t >= lag)
            x[t - lag] = y;
    }
}

// A cascade of any length, in sweeps of up to 24 sections.
void RunCascade(std::vector<float>& x, const Section* sections, int count)
{
    while (count > 0) {
        const int now = std::min(count, kMaxGroups * kLanes);
        switch ((now + kLanes - 1) / kLanes) {
        case 1: RunSectionLanes<1>(x.data(), x.size(), sections, now); break;
        case 2: RunSectionLanes<2>(x.data(), x.size(), sections, now); break;
        case 3: RunSectionLanes<3>(x.data(), x.size(), sections, now); break;
        case 4: RunSectionLanes<4>(x.data(), x.size(), sections, now); break;
        case 5: RunSectionLanes<5>(x.data(), x.size(), sections, now); break;
        default: RunSectionLanes<6>(x.data(), x.size(), sections, now); break;
        }
        sections += now;
        count -= now;
    }
}

// ---- resampler ----

// Linear interpolation of n values to m at positions k × step, in 1/32768 of
// an input sample. With out == x it works in place when step >= 1 (a
// downward conversion): every read lies at or after the value written.
template <typename T>
void ResampleValues(const T* x, std::size_t n, T* out, std::size_t m, std::uint64_t step)
{
    // Interpolation at the end can ask for the samples after the last one;
    // the last sample is held there instead of reading past the buffer.
    auto at = [&](std::uint64_t i) -> std::int64_t { return std::int64_t(x[std::size_t(std::min<std::uint64_t>(i, n - 1))]); };
    for (std::size_t k = 0; k < m; ++k) {
        // 64-bit positions hold k × step exactly for any length we can store.
        const std::uint64_t p = std::uint64_t(k) * step;
        const std::uint64_t i = p >> kFractionBits;
        const std::int64_t f = std::int64_t(p & std::uint64_t(kOne - 1));
        std::int64_t v = (kOne - f) * at(i) + kOne / 2;
        if (f != 0)
            v += f * at(i + 1);
        out[k] = T(std::clamp<std::int64_t>(ShiftDown15(v), -32768, 32767));
    }
}

struct ResamplePlan
{
    std::size_t length; // output samples
    std::uint64_t step;
};

// Output length and step for `n` inputs; false when nothing is to be done.
bool PlanResample(const DrcRates& rates, std::size_t n, ResamplePlan& plan)
{
    if (rates.ratio == 1.0f)
        return false;
    if (!(rates.ratio > 0.0f) || !std::isfinite(rates.ratio))
        return false; // no rate to convert from
    const double wanted = std::trunc(double(rates.ratio) * double(n) + 0.5);
    const std::size_t m = std::size_t(std::min<double>(wanted, double(kMaxResampledSamples)));
    const double stepExact = std::trunc((1.0 / double(rates.ratio)) * double(kOne) + 0.5);
    plan.step = std::uint64_t(std::min<double>(stepExact, 9.0e15));
    plan.length = n == 0 ? 0 : m;
    return true;
}

void FinishResample(WavAudio& wav, DrcRates& rates, std::size_t length)
{
    wav.size_data = length;
    wav.header.sample_rate = kTargetRateHz;
    WavUpdateHeader(wav);
    if (rates.ratio < 1.0f)
        rates.ratio = 1.0f;
}

// ---- limiter ----

// The limiter works through the audio in blocks: levels of a block first,
// then the two smoothers sample by sample, then the gains.
constexpr std::size_t kLimiterBlock = 512;
// A smoother closer to 0 dB than this gives a gain of exactly 1 and no longer
// changes any later value; left alone it would decay into subnormal numbers,
// whose arithmetic is slow, and never reach 0.
constexpr float kAtRestDb = 1e-30f;

// Levels of a block as LevelDb gives them, to within about 1e-5 dB, without a
// call to log10 per sample: log2 of the mantissa by its atanh series. False
// when a sample is subnormal, infinite or not a number; those take LevelDb.
bool FastLevels(const float* x, std::size_t n, float* level)
{
    constexpr std::uint32_t kMinNormal = 0x00800000u, kInfinity = 0x7f800000u;
    constexpr std::uint32_t kSqrtHalf = 0x3f3504f3u; // mantissas from √½ to √2
    constexpr float kDbPerOctave = 6.0205999132796239f; // 20 log10(2)
    constexpr float c1 = 2.8853900817779268f; // 2 / ln 2
    constexpr float c3 = c1 / 3, c5 = c1 / 5, c7 = c1 / 7, c9 = c1 / 9;
    const float silence = LevelDb(0.0f);
    std::uint32_t unusual = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t bits = BitsOf(x[i]) & 0x7fffffffu;
        unusual |= std::uint32_t(bits != 0) & std::uint32_t(bits - kMinNormal >= kInfinity - kMinNormal);
        const std::uint32_t octave = (bits + 0x40000000u - kSqrtHalf) >> 23; // exponent + 128
        const float m = FloatOf(bits - ((octave - 128u) << 23));
        const float t = (m - 1.0f) / (m + 1.0f);
        const float t2 = t * t;
        const float log2m = t * (c1 + t2 * (c3 + t2 * (c5 + t2 * (c7 + t2 * c9))));
        const float db = kDbPerOctave * (float(int(octave) - 128) + log2m);
        level[i] = Select(bits == 0, silence, db);
    }
    return unusual == 0;
}

// x[i] × GainOfDb(gainDb[i]), held within ±ceiling, without a call to pow per
// sample: 2^y by its series around the middle of each octave, to within about
// 2e-7. A gain of 0 dB multiplies by exactly 1. False, with x untouched, when
// a gain lies beyond the fast form's range (below -750 dB) or is not a number.
bool ApplyFastGains(float* x, std::size_t n, const float* gainDb, float ceiling)
{
    constexpr float kOctavesPerDb = 0.1660964047443681f; // log2(10) / 20
    constexpr float c0 = 1.4142135623730951f, c1 = 0.9802581434685472f, c2 = 0.3397315841830749f,
                    c3 = 0.07849466324122069f, c4 = 0.013602088628663626f, c5 = 0.0018856498765369369f,
                    c6 = 0.00021783881590746446f, c7 = 2.157062300896799e-05f; // √2 (ln 2)^k / k!
    std::uint32_t unusual = 0;
    for (std::size_t i = 0; i < n; ++i)
        unusual |= std::uint32_t(!(gainDb[i] >= -750.0f)) | std::uint32_t(!(gainDb[i] <= 0.0f));
    if (unusual)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const float y = gainDb[i] * kOctavesPerDb; // -125 <= y <= 0
        const int whole = int(y) - int(float(int(y)) > y); // floor
        const float u = y - float(whole) - 0.5f;
        const float p = c0 + u * (c1 + u * (c2 + u * (c3 + u * (c4 + u * (c5 + u * (c6 + u * c7))))));
        const float gain = Select(gainDb[i] == 0.0f, 1.0f, FloatOf(BitsOf(p) + (std::uint32_t(whole) << 23)));
        const float v = x[i] * gain;
        x[i] = v < -ceiling ? -ceiling : (ceiling < v ? ceiling : v);
    }
    return true;
}

// True when the limiter at rest leaves every sample of the block as it is:
// the loudest one lies below the knee. Levels rise with the magnitude, so the
// loudest sample decides; a sample that is not a number never passes.
bool BelowKnee(const float* x, std::size_t n, float thresholdDb)
{
    // Magnitudes in their bit patterns: the order is that of the values, and
    // anything above infinity is not a number.
    std::uint32_t top = 0;
    for (std::size_t i = 0; i < n; ++i)
        top = std::max(top, BitsOf(x[i]) & 0x7fffffffu);
    // Knee gives back the level itself exactly when 2d < -kKneeDb.
    return top <= 0x7f800000u && 2.0f * (LevelDb(FloatOf(top)) - thresholdDb) < -kKneeDb;
}

// Bytes of one frame of the record's audio; 0 when a width below one byte or
// no channels carries no samples we could take.
std::size_t FrameBytes(const WavAudio& wav)
{
    return std::size_t(wav.header.BitsPerSample / 8) * wav.header.channels;
}

// The first channel of `frames` frames at p, as floats.
void FramesToFloat(const std::uint8_t* p, std::size_t frames, unsigned bits, std::size_t stride, float* out)
{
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
}

void FinishPcmToFloat(WavAudio& wav)
{
    wav.size_data = wav.samples.size();
    wav.header.channels = 1;
    wav.header.BitsPerSample = 16;
    WavUpdateHeader(wav);
}

void FloatsToPcm(const float* in, std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = std::uint16_t(To16(in[i]));
        out[2 * i] = std::uint8_t(v);
        out[2 * i + 1] = std::uint8_t(v >> 8);
    }
}

// Audio moves between a file and the record in pieces of about this size.
constexpr std::size_t kPieceBytes = 1 << 16;

} // namespace

void DrcPcmToFloat(WavAudio& wav)
{
    const std::size_t bytes = std::size_t(std::min<std::uint64_t>(wav.size_byte, wav.pcm.size()));
    const std::size_t stride = FrameBytes(wav);
    wav.samples.resize(stride == 0 ? 0 : bytes / stride);
    FramesToFloat(wav.pcm.data(), wav.samples.size(), wav.header.BitsPerSample, stride, wav.samples.data());
    FinishPcmToFloat(wav);
}

void DrcPcmToFloatFrom(std::FILE* file, std::uint64_t bytes, WavAudio& wav)
{
    const std::size_t stride = FrameBytes(wav);
    std::vector<float>& out = wav.samples;
    out.clear();
    if (stride != 0) {
        out.reserve(std::size_t(bytes / stride));
        std::vector<std::uint8_t> piece(std::max<std::size_t>(1, kPieceBytes / stride) * stride);
        // Whole frames per read; a short read ends the audio where the file
        // does, its part of a frame left out as DrcPcmToFloat leaves it.
        for (std::uint64_t left = bytes; left >= stride;) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(left / stride * stride, piece.size()));
            const std::size_t got = std::fread(piece.data(), 1, want, file);
            const std::size_t at = out.size();
            out.resize(at + got / stride);
            FramesToFloat(piece.data(), got / stride, wav.header.BitsPerSample, stride, out.data() + at);
            if (got < want)
                break;
            left -= got;
        }
    }
    wav.pcm.clear();
    FinishPcmToFloat(wav);
}

bool DrcFloatToPcmInto(std::FILE* file, const WavAudio& wav)
{
    std::vector<std::uint8_t> piece(kPieceBytes);
    const std::size_t n = wav.samples.size();
    for (std::size_t start = 0; start < n; start += kPieceBytes / 2) {
        const std::size_t count = std::min(n - start, kPieceBytes / 2);
        FloatsToPcm(wav.samples.data() + start, count, piece.data());
        if (std::fwrite(piece.data(), 1, 2 * count, file) != 2 * count)
            return false;
    }
    return true;
}

void DrcFloatToInt16(WavAudio& wav)
{
    std::vector<std::int16_t> out(wav.samples.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = To16(wav.samples[i]);
    Release(wav.samples);
    wav.samples16.swap(out);
    wav.size_data = wav.samples16.size();
}

void DrcInt16ToFloat(WavAudio& wav)
{
    std::vector<float> out(wav.samples16.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = From16(float(wav.samples16[i]));
    Release(wav.samples16);
    wav.samples.swap(out);
    wav.size_data = wav.samples.size();
}

void DrcFloatToPcm(WavAudio& wav)
{
    // The input's bytes are no longer needed; their memory, already in use,
    // takes the output whenever it is large enough.
    const std::size_t n = wav.samples.size();
    wav.pcm.clear();
    wav.pcm.resize(2 * n);
    FloatsToPcm(wav.samples.data(), n, wav.pcm.data());
    Release(wav.samples);
    Release(wav.samples16);
    wav.size_data = n;
    wav.size_byte = wav.pcm.size();
}

void DrcFloatToInt16InPlace(WavAudio& wav)
{
    for (float& v : wav.samples)
        v = float(To16(v));
    wav.size_data = wav.samples.size();
}

void DrcInt16ToFloatInPlace(WavAudio& wav)
{
    for (float& v : wav.samples)
        v = From16(v);
    wav.size_data = wav.samples.size();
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
    // A scale of 1 leaves each section's output exactly as it is.
    const std::vector<Section> cascade(std::size_t(sections), Section { k.b0, k.b1, k.b2, k.a1, k.a2, 1.0f });
    RunCascade(wav.samples, cascade.data(), sections);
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
    ResamplePlan plan;
    if (!PlanResample(rates, wav.samples16.size(), plan))
        return;
    std::vector<std::int16_t> out(plan.length);
    ResampleValues(wav.samples16.data(), wav.samples16.size(), out.data(), out.size(), plan.step);
    wav.samples16.swap(out);
    FinishResample(wav, rates, wav.samples16.size());
}

void DrcResampleInPlace(WavAudio& wav, DrcRates& rates)
{
    ResamplePlan plan;
    std::vector<float>& x = wav.samples;
    if (!PlanResample(rates, x.size(), plan))
        return;
    if (plan.step >= std::uint64_t(kOne) && plan.length <= x.size()) {
        ResampleValues(x.data(), x.size(), x.data(), plan.length, plan.step);
        x.resize(plan.length);
    } else {
        std::vector<float> out(plan.length);
        ResampleValues(x.data(), x.size(), out.data(), out.size(), plan.step);
        x.swap(out);
    }
    FinishResample(wav, rates, x.size());
}

void DrcSteepHighPass(WavAudio& wav, float bandHz)
{
    const ButterworthTable& table = bandHz == 400.0f ? kButterworthHp400 : kButterworthHp300;
    Section cascade[std::size(ButterworthTable {}.rows)];
    const int count = std::min<int>(kButterworthHpSections, int(std::size(cascade)));
    for (int k = 0; k < count; ++k) {
        const float* row = table.rows[k];
        cascade[k] = Section { row[0], row[1], row[2], row[4], row[5], table.scale[k] };
    }
    RunCascade(wav.samples, cascade, count);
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
    float level[kLimiterBlock], knee[kLimiterBlock], first[kLimiterBlock], gainDb[kLimiterBlock];
    const std::size_t total = wav.samples.size();
    for (std::size_t start = 0; start < total; start += kLimiterBlock) {
        float* x = wav.samples.data() + start;
        const std::size_t n = std::min(kLimiterBlock, total - start);
        if (s1 == 0.0f && s2 == 0.0f && BelowKnee(x, n, thresholdDb))
            continue; // no gain but 1, and the smoothers stay at rest
        if (!FastLevels(x, n, level)) {
            for (std::size_t i = 0; i < n; ++i)
                level[i] = LevelDb(x[i]);
        }
        // The knee of the block's levels, then the first smoother sample by
        // sample; the knee of what it leaves, then the second. The knees,
        // apart from the smoothers, go through the block side by side.
        for (std::size_t i = 0; i < n; ++i)
            knee[i] = Knee(level[i], thresholdDb) - level[i];
        for (std::size_t i = 0; i < n; ++i) {
            s1 = Smooth(s1, knee[i], kAttack1, kAttack1In, kRelease1, kRelease1In);
            first[i] = s1;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const float level2 = level[i] + first[i];
            knee[i] = Knee(level2, thresholdDb) - level2;
        }
        for (std::size_t i = 0; i < n; ++i) {
            s2 = Smooth(s2, knee[i], kAttack2, kAttack2In, kRelease2, kRelease2In);
            gainDb[i] = first[i] + s2;
        }
        if (!ApplyFastGains(x, n, gainDb, ceiling)) {
            for (std::size_t i = 0; i < n; ++i)
                x[i] = std::clamp(x[i] * GainOfDb(gainDb[i]), -ceiling, ceiling);
        }
        if (std::fabs(s1) < kAtRestDb)
            s1 = 0.0f;
        if (std::fabs(s2) < kAtRestDb)
            s2 = 0.0f;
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
