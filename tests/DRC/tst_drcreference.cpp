// The dynamics pass against a plain reference form of itself: every output
// sample within one step of 16 bits of what the reference gives, on inputs
// made here (sweeps, clipped noise, a burst before long silence, silence,
// lengths around the block and cascade sizes, every kind of rate conversion,
// 16-bit, 24-bit and float input, mono and stereo) with each parameter set.
//
// The reference is the pass written the simple way: a new buffer per stage,
// each section of a cascade over the whole audio in turn, log10 and pow per
// sample in the limiter. It lives only here, as the yardstick the program's
// own faster form must keep to; the filter designs and tables it reads are
// the program's, which their own tests pin.
#include "AudioTestTools.h"
#include "ButterworthTables.h"
#include "DrcBlocks.h"
#include "DrcChain.h"
#include "SampleMath.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace audiotest;

namespace reference {

// Level in dB of one sample's magnitude, worked in double. The 1e-55 floor turns an exact zero
// into about -1100 dB instead of minus infinity, so the limiter's gain arithmetic stays finite on
// silent samples.
float LevelDb(float x)
{
    return float(20.0 * std::log10(std::fabs(double(x)) + 1e-55));
}

// Inverse of LevelDb, 10^(db/20), with the division done in float before widening; for example, -6
// dB gives about 0.501.
float GainOfDb(float db)
{
    return float(std::pow(10.0, double(db / 20.0f)));
}

// Scales to 16-bit steps and converts through TruncateToInt32, then keeps the integer's low 16
// bits as the sample; 0.5 gives 16384 and -0.25 gives -8192.
std::int16_t To16(float v)
{
    return std::int16_t(std::uint16_t(TruncateToInt32(v * 32768.0f)));
}

// Decodes only the first channel of each frame to floats with full scale 1.0. The byte count is
// capped at both the declared size and what was read, so a short file yields only the whole frames
// present. Zero width or zero channels yields no samples. Depths other than 16, 24 and 32 leave
// zeros.
std::vector<float> FirstChannel(const WavAudio& wav)
{
    const unsigned bits = wav.header.BitsPerSample;
    const std::size_t width = bits / 8, channels = wav.header.channels;
    const std::size_t bytes = std::size_t(std::min<std::uint64_t>(wav.size_byte, wav.pcm.size()));
    const std::size_t frames = (width == 0 || channels == 0) ? 0 : bytes / width / channels;
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint8_t* p = wav.pcm.data() + i * width * channels;
        if (bits == 16) {
            x[i] = float(std::int16_t(std::uint16_t(p[0] | p[1] << 8))) / 32768.0f;
        } else if (bits == 24) {
            // Three little-endian bytes with the sign taken from bit 23: FF FF FF is 16777215 -
            // 16777216 = -1, which becomes -1/8388608.
            std::int32_t v = std::int32_t(p[0] | p[1] << 8 | p[2] << 16);
            x[i] = float(v & 0x800000 ? v - 0x1000000 : v) / 8388608.0f;
        } else if (bits == 32) {
            // 32-bit input is taken as float bytes, copied as they lie.
            std::memcpy(&x[i], p, sizeof(float));
        }
    }
    return x;
}

// Direct form II biquad run in place over the whole buffer from zero state. w is the internal
// node; it is fed back through a1 and a2, and all three b terms read it.
void Df2(std::vector<float>& x, const BiquadCoeffs& k)
{
    float w1 = 0.0f, w2 = 0.0f;
    for (float& v : x) {
        const float w = v - k.a1 * w1 - k.a2 * w2;
        v = k.b0 * w + k.b1 * w1 + k.b2 * w2;
        w2 = w1;
        w1 = w;
    }
}

// Each section over the whole audio before the next one.
void Tdf2(std::vector<float>& x, const float* const* rows, const float* scales, int sections)
{
    // Each row holds b0, b1 and b2 at 0..2 and a1 and a2 at 4..5; index 3 is never read. Every
    // section starts from zero state. Its output is multiplied by scales[k] before the next
    // section sees it.
    for (int k = 0; k < sections; ++k) {
        const float* r = rows[k];
        float s1 = 0.0f, s2 = 0.0f;
        for (float& v : x) {
            const float o = r[0] * v + s1;
            s1 = r[1] * v - r[4] * o + s2;
            s2 = r[2] * v - r[5] * o;
            v = scales[k] * o;
        }
    }
}

// One low-pass design run six times in cascade with unit scales. The 1.0 placed at row index 3 is
// the slot Tdf2 skips.
void AntiAlias(std::vector<float>& x, float rate, float corner)
{
    const BiquadCoeffs c = BiquadDesign({ rate, corner, 0.75f, LowPass, 6 });
    const float row[6] = { c.b0, c.b1, c.b2, 1.0f, c.a1, c.a2 };
    const float* rows[6] = { row, row, row, row, row, row };
    const float ones[6] = { 1, 1, 1, 1, 1, 1 };
    Tdf2(x, rows, ones, 6);
}

// Scales the buffer so its largest magnitude lands at db dB of full scale; a peak of 0.5 with db
// -6 gives a factor of 0.501/0.5 ≈ 1.002. An all-zero buffer is left untouched. A NaN sample does
// not move the peak, because std::max keeps its first argument when the comparison is false.
void NormalizePeak(std::vector<float>& x, float db)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    if (peak == 0.0f)
        return;
    const float factor = GainOfDb(db) / peak;
    for (float& v : x)
        v *= factor;
}

// Linear interpolation in 15-bit fixed point. The output length is ratio × n rounded, and the
// input step per output is 32768/ratio rounded. For 44.1 kHz to 16 kHz, 88200 samples give 32000
// outputs and a step of 90317, so output 1 reads input 2 with fraction 24781/32768. Reads past the
// end repeat the last sample. An empty input returns empty and never evaluates n - 1.
std::vector<std::int16_t> Resample(const std::vector<std::int16_t>& x, float ratio)
{
    const std::size_t n = x.size();
    const std::size_t m = std::size_t(std::trunc(double(ratio) * double(n) + 0.5));
    const auto step = std::uint64_t(std::trunc((1.0 / double(ratio)) * 32768.0 + 0.5));
    std::vector<std::int16_t> out(n == 0 ? 0 : m);
    auto at = [&](std::uint64_t i) -> std::int64_t { return x[std::size_t(std::min<std::uint64_t>(i, n - 1))]; };
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::uint64_t p = k * step, i = p >> 15;
        const std::int64_t f = std::int64_t(p & 32767);
        std::int64_t v = (32768 - f) * at(i) + 16384 + (f != 0 ? f * at(i + 1) : 0);
        // Adding 16384 and then flooring (the negative branch rounds toward minus infinity) rounds
        // to nearest, with halves going up; the result is clamped to 16 bits.
        v = v >= 0 ? v / 32768 : -((-v + 32767) / 32768);
        out[k] = std::int16_t(std::clamp<std::int64_t>(v, -32768, 32767));
    }
    return out;
}

// A soft knee 3 dB wide, centred on the threshold. More than 1.5 dB above it, the output is the
// threshold; within 1.5 dB either side, a quadratic joins the two lines; below, the level passes
// unchanged. With threshold -3 and level -3, over is 1.5 and the result is -3 - 2.25/6 = -3.375.
// At d = +1.5 it gives exactly the threshold, so the curve has no step.
float Knee(float level, float threshold)
{
    const float d = level - threshold;
    if (2.0f * d > 3.0f)
        return threshold;
    if (2.0f * std::fabs(d) <= 3.0f) {
        const double over = double(d) + 1.5;
        return float(double(level) - over * over / 6.0);
    }
    return level;
}

// Two smoothed gains in dB, applied per sample. s1 follows the knee's gain for the raw level, and
// s2 follows the knee's gain for the level after s1. When the wanted gain is at or below the
// state, the state closes the gap faster than when it rises: for s1, 6.6% against 0.21% per
// sample. The summed gain is applied and the sample is then clamped to ±ceiling.
void Limiter(std::vector<float>& x, float threshold)
{
    const float ceiling = GainOfDb(threshold);
    float s1 = 0.0f, s2 = 0.0f;
    for (float& v : x) {
        const float level = LevelDb(v);
        const float g1 = Knee(level, threshold) - level;
        s1 = s1 >= g1 ? 0.93364102f * s1 + 0.066358984f * g1 : 0.99785656f * s1 + 0.0021434426f * g1;
        const float level2 = level + s1;
        const float g2 = Knee(level2, threshold) - level2;
        s2 = s2 >= g2 ? 0.50326788f * s2 + 0.49673212f * g2 : 0.97877127f * s2 + 0.021228731f * g2;
        v = std::clamp(v * GainOfDb(s1 + s2), -ceiling, ceiling);
    }
}

// RMS of n samples expressed through LevelDb; an empty window counts as silence.
float RmsDb(const float* x, std::size_t n)
{
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        sum += x[i] * x[i];
    return LevelDb(n == 0 ? 0.0f : std::sqrt(sum / float(n)));
}

std::vector<std::int16_t> Pass(const WavAudio& wav, const DrcParams& p)
{
    std::vector<float> x = FirstChannel(wav);
    // The ratio is 16000 divided by the input rate: 44100 gives about 0.363 (downsampling), 8000
    // gives 2 (upsampling), and 16000 gives exactly 1, which skips resampling.
    const float rate = float(wav.header.sample_rate), ratio = 16000.0f / rate;
    // High-pass at 50 Hz below the set's bandHz, designed for the input rate.
    Df2(x, BiquadDesign({ rate, p.bandHz - 50.0f, 0.8f, HighPass, 1 }));
    // Before decimation, the anti-alias corner is 8 kHz, half of the 16 kHz target, at the input
    // rate.
    if (ratio < 1.0f)
        AntiAlias(x, rate, 8000.0f);
    // The peak is set to limitDb + 4.5 dB and then quantized; the resampler works on these 16-bit
    // integers, not on floats.
    NormalizePeak(x, p.limitDb + 4.5f);
    std::vector<std::int16_t> q(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        q[i] = To16(x[i]);
    if (ratio != 1.0f)
        q = Resample(q, ratio);
    x.assign(q.size(), 0.0f);
    for (std::size_t i = 0; i < q.size(); ++i)
        x[i] = float(q[i]) * (1.0f / 32768.0f);
    // After upsampling, the corner is half the old rate, at 16 kHz: 4 kHz for 8 kHz input.
    if (ratio > 1.0f)
        AntiAlias(x, 16000.0f, 0.5f * rate);
    // Any bandHz other than 400 uses the 300 Hz table. Twenty row pointers are copied, and only
    // kButterworthHpSections of them are run.
    const ButterworthTable& t = p.bandHz == 400.0f ? kButterworthHp400 : kButterworthHp300;
    const float* rows[20];
    for (int k = 0; k < 20; ++k)
        rows[k] = t.rows[k];
    Tdf2(x, rows, t.scale, kButterworthHpSections);
    NormalizePeak(x, p.limitDb + 3.0f);
    Limiter(x, p.limitDb);
    // Windows of 32000 samples, which is 2 s at 16 kHz. Each window whose RMS exceeds loudDb
    // reruns the limiter over the whole buffer at 3 - loudDb. Later windows are therefore measured
    // after earlier reruns, and two loud windows mean two reruns.
    for (std::size_t start = 0; start < x.size(); start += 32000) {
        if (RmsDb(x.data() + start, std::min<std::size_t>(32000, x.size() - start)) > p.loudDb)
            Limiter(x, 3.0f - p.loudDb);
    }
    std::vector<std::int16_t> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = To16(x[i]);
    return out;
}

} // namespace reference

namespace {

// One channel of test material, full scale 1.0.
enum Material {
    Sweep, // exponential sine sweep 40 Hz to 0.49 × rate, 0.9
    ClippedNoise, // white noise at three times full scale, clipped
    BurstThenSilence, // 0.3 s of 1 kHz at full scale, 4 s of digital silence, 0.3 s quiet
    // All zeros: takes NormalizePeak's zero-peak branch and the LevelDb floor.
    Silence,
    NoiseWithNaN, // half-scale noise with one sample not a number (float input only)
};

// The seed fixes the noise, so equal arguments always give equal samples. The sweep's phase is the
// integral of 40·(top/40)^(t/T) Hz and starts at zero; at 16 kHz, top is 7840 Hz.
std::vector<double> Make(Material kind, int rate, std::size_t n, quint32 seed)
{
    QRandomGenerator rng(seed);
    std::vector<double> x(n, 0.0);
    const double seconds = double(n) / rate, top = 0.49 * rate;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        switch (kind) {
        case Sweep:
            x[i] = 0.9 * std::sin(2 * M_PI * 40.0 * seconds / std::log(top / 40.0)
                                  * (std::pow(top / 40.0, t / seconds) - 1.0));
            break;
        case ClippedNoise:
            x[i] = std::clamp(3.0 * (2.0 * rng.generateDouble() - 1.0), -1.0, 1.0);
            break;
        case BurstThenSilence:
            // At 16 kHz the burst is samples 0..4799 and the quiet tone starts at 68800; the
            // 73600-sample row ends 0.3 s after that.
            if (t < 0.3)
                x[i] = std::sin(2 * M_PI * 1000.0 * t);
            else if (t >= 4.3)
                x[i] = 0.01 * std::sin(2 * M_PI * 500.0 * t);
            break;
        case Silence:
            break;
        case NoiseWithNaN:
            // The NaN sits at sample n/2; with 20000 samples it is sample 10000.
            x[i] = i == n / 2 ? std::numeric_limits<double>::quiet_NaN() : 0.5 * (2.0 * rng.generateDouble() - 1.0);
            break;
        }
    }
    return x;
}

// A WAV file of `channels` channels (the first of `kind`, the others noise)
// in 16-bit, 24-bit or 32-bit float samples.
QByteArray WavFileOf(Material kind, int rate, int channels, int bits, std::size_t n)
{
    // Seeds 1 and 2 keep the other channels' noise different from a noisy first channel.
    const std::vector<double> first = Make(kind, rate, n, 1);
    const std::vector<double> other = Make(ClippedNoise, rate, n, 2);
    QByteArray data;
    for (std::size_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double v = c == 0 ? first[i] : 0.3 * other[i];
            if (bits == 32) {
                const float f = float(v);
                quint32 u;
                std::memcpy(&u, &f, 4);
                AppendLe(data, u, 4);
            } else {
                // Integer depths round to the nearest step on a 2^23-1 or 32767 scale; at 16 bits,
                // 0.5 becomes lround(16383.5) = 16384.
                const double scale = bits == 24 ? 8388607.0 : 32767.0;
                AppendLe(data, quint32(qint32(std::lround(v * scale))), bits / 8);
            }
        }
    }
    WavBytes bytes;
    // Format code 3 marks float and 1 marks integer PCM.
    bytes.format = bits == 32 ? 3 : 1;
    bytes.rate = quint32(rate);
    bytes.channels = quint16(channels);
    bytes.bits = quint16(bits);
    bytes.data = data;
    return bytes.Build();
}

} // namespace

class TstDrcReference : public QObject
{
    Q_OBJECT

private slots:
    void withinOneStepOfReference_data()
    {
        QTest::addColumn<int>("material");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("type");
        // Each parameter set gets a 16 kHz mono sweep, which needs no resampling, and 44.1 kHz
        // stereo noise, which is downsampled and has a second channel the reference never reads.
        for (int type : { 1, 2, 3 }) {
            QTest::addRow("sweep 16 kHz mono, set %d", type) << int(Sweep) << 16000 << 1 << 16 << 48000 << type;
            QTest::addRow("clipped noise 44.1 kHz stereo, set %d", type)
                << int(ClippedNoise) << 44100 << 2 << 16 << 88200 << type;
        }
        // 73600 samples is 4.6 s: the burst, the silence and the quiet tone.
        QTest::newRow("burst before silence 16 kHz, set 3") << int(BurstThenSilence) << 16000 << 1 << 16 << 73600 << 3;
        QTest::newRow("silence 48 kHz stereo, set 1") << int(Silence) << 48000 << 2 << 16 << 48000 << 1;
        // 16001 samples at 8 kHz exercises upsampling with an odd length; the 44101-sample row
        // that follows does the same at 22.05 kHz.
        QTest::newRow("sweep 8 kHz (upward), set 2") << int(Sweep) << 8000 << 1 << 16 << 16001 << 2;
        QTest::newRow("sweep 22.05 kHz 24-bit stereo, set 3") << int(Sweep) << 22050 << 2 << 24 << 44101 << 3;
        // The only float row, and the only one carrying a NaN.
        QTest::newRow("float noise with NaN 16 kHz, set 2") << int(NoiseWithNaN) << 16000 << 1 << 32 << 20000 << 2;
        // Around the steep filter's 20 sections, the limiter's blocks and
        // the anti-alias filter's pipeline at 48 kHz.
        for (int n : { 1, 2, 19, 20, 21, 511, 512, 513, 4097 })
            QTest::addRow("clipped noise, %d samples, set 2", n) << int(ClippedNoise) << 16000 << 1 << 16 << n << 2;
        for (int n : { 1, 5, 7, 1537 })
            QTest::addRow("clipped noise 48 kHz, %d samples, set 3", n)
                << int(ClippedNoise) << 48000 << 1 << 16 << n << 3;
    }

    void withinOneStepOfReference()
    {
        QFETCH(int, material);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(int, samples);
        QFETCH(int, type);
        const QByteArray file = WavFileOf(Material(material), rate, channels, bits, std::size_t(samples));
        const std::unique_ptr<DrcParams> params = DrcParamsForType(type);
        QVERIFY(params);
        std::unique_ptr<WavAudio> wav = ReadWavBytes(file);
        QVERIFY(wav);
        // The reference must read wav before DrcChain runs, because the program's result is read
        // back from this same record's pcm afterwards.
        const std::vector<std::int16_t> expected = reference::Pass(*wav, *params);

        DrcControl control;
        control.type = type;
        control.running = 1;
        StdoutCapture quiet; // the loudness check reports loud windows
        QCOMPARE(DrcChain(*wav, *params, control), int(DrcChainDone));
        quiet.Text();
        const std::vector<std::int16_t> got
            = Int16sOf(QByteArray(reinterpret_cast<const char*>(wav->pcm.data()), int(wav->pcm.size())));

        QCOMPARE(got.size(), expected.size());
        // Finds the largest difference and its first position. One 16-bit step passes; two or more
        // fail, naming that sample.
        int worst = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const int d = std::abs(int(got[i]) - int(expected[i]));
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        if (worst > 1)
            QFAIL(qPrintable(QStringLiteral("sample %1: %2, reference %3").arg(at).arg(got[at]).arg(expected[at])));
    }
};

QTEST_GUILESS_MAIN(TstDrcReference)
#include "tst_drcreference.moc"
