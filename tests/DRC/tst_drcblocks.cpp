// Stages of the dynamics pass: sample conversions, filters (measured on sine
// sweeps made by sox and on steady tones), the steep high-pass tables, the
// resampler, the normaliser, the limiter and the loudness check.
#include "AudioTestTools.h"
#include "ButterworthTables.h"
#include "DrcBlocks.h"
#include "WavFile.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <complex>
#include <cstring>

using namespace audiotest;

namespace {

using Complex = std::complex<double>;

// A mono record read through the reader from a canonical file in memory.
std::unique_ptr<WavAudio> Record(quint32 rate, quint16 bits, quint16 channels, const QByteArray& data)
{
    // Builds the WAV bytes from the given fields and parses them with the reader, so each test
    // starts from what the reader itself produces. A null result means the reader refused the
    // bytes, and callers check for it with QVERIFY.
    WavBytes bytes;
    bytes.rate = rate;
    bytes.bits = bits;
    bytes.channels = channels;
    bytes.data = data;
    return ReadWavBytes(bytes.Build());
}

// A float record of the given samples at `rate`, as DrcPcmToFloat leaves it.
std::unique_ptr<WavAudio> FloatRecord(quint32 rate, const std::vector<float>& samples)
{
    // Zero-filled 16-bit data with one slot per sample gives a header whose sizes already match
    // the sample count after conversion. The converted zeros are then swapped for the wanted
    // samples. A null record from the reader is passed on for the caller to check.
    std::unique_ptr<WavAudio> wav = Record(rate, 16, 1, QByteArray(int(2 * samples.size()), '\0'));
    if (wav) {
        DrcPcmToFloat(*wav);
        wav->samples = samples;
    }
    return wav;
}

std::vector<float> Tone(double hz, double rate, double seconds, double amplitude = 0.5)
{
    // The length truncates seconds * rate, so 4.0 s at 16000 Hz gives 64000 samples. Sample i has
    // phase 2π·hz·i/rate, so every tone starts at zero.
    std::vector<float> out(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate));
    return out;
}

double Rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    // Squares are summed in double over the half-open range [from, to), so long windows keep full
    // precision.
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(to - from));
}

double GainDb(const std::vector<float>& in, const std::vector<float>& out, std::size_t from, std::size_t to)
{
    // The result is the ratio of output to input RMS over the same window, in dB. A signal halved
    // in amplitude gives 20·log10(0.5) ≈ -6.02 dB.
    return 20.0 * std::log10(Rms(out, from, to) / Rms(in, from, to));
}

// Response of one cookbook section designed in double precision, evaluated at f.
Complex CookbookSection(bool highPass, double f0, double q, double rate, double f)
{
    // w0 is the corner as a digital angle, and alpha sets the resonance from q. The denominator
    // keeps its a0 term, since a0 scales numerator and denominator alike and cancels in the ratio.
    const double w0 = 2 * M_PI * f0 / rate;
    const double alpha = std::sin(w0) / (2 * q);
    const double c = std::cos(w0);
    const double b0 = highPass ? (1 + c) / 2 : (1 - c) / 2;
    const double b1 = highPass ? -(1 + c) : (1 - c);
    // z1 is z^-1 taken on the unit circle at f, so the ratio below is the steady-state gain and
    // phase for a tone at f.
    const Complex z1 = std::polar(1.0, -2 * M_PI * f / rate);
    return (b0 + b1 * z1 + b0 * z1 * z1) / ((1 + alpha) - 2 * c * z1 + (1 - alpha) * z1 * z1);
}

// Response in dB of a steep high-pass table as stored, at f (16000 Hz).
double TableResponseDb(const ButterworthTable& t, double f)
{
    // The stored tables are designed for 16 kHz only, so the rate is fixed here rather than passed
    // in.
    const Complex z1 = std::polar(1.0, -2 * M_PI * f / 16000.0);
    Complex h = 1.0;
    // Sections multiply in cascade. In each row, entries 0..2 are the numerator and 3..5 the
    // denominator of z^-1, and scale[k] is that section's gain factor.
    for (int k = 0; k < kButterworthHpSections; ++k) {
        const float* r = t.rows[k];
        h *= double(t.scale[k]) * (double(r[0]) + double(r[1]) * z1 + double(r[2]) * z1 * z1)
            / (double(r[3]) + double(r[4]) * z1 + double(r[5]) * z1 * z1);
    }
    return 20.0 * std::log10(std::abs(h));
}

std::vector<std::int16_t> RandomInt16(std::size_t n, quint32 seed)
{
    // The fixed seed repeats the data on every run. The upper bound of bounded() is exclusive, so
    // values span the whole int16 range from -32768 to 32767.
    QRandomGenerator rng(seed);
    std::vector<std::int16_t> out(n);
    for (auto& v : out)
        v = std::int16_t(rng.bounded(-32768, 32768));
    return out;
}

std::vector<float> RandomFloats(std::size_t n, quint32 seed, double amplitude)
{
    // generateDouble lies in [0, 1), so each value is uniform in [-amplitude, amplitude) and the
    // same for a given seed.
    QRandomGenerator rng(seed);
    std::vector<float> out(n);
    for (auto& v : out)
        v = float(amplitude * (2.0 * rng.generateDouble() - 1.0));
    return out;
}

} // namespace

// Each slot drives one stage of the dynamics pass on data built in memory or made by sox, and
// compares it with expectations computed here in double precision.
class TstDrcBlocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pcmToFloat_data();
    void pcmToFloat();
    void floatToInt16_data();
    void floatToInt16();
    void int16RoundTripAndPcmBytes();

    void biquadDesignFollowsCookbook_data();
    void biquadDesignFollowsCookbook();
    void cascadeSectionsKeepTheirOwnState();
    void directFormsAgree();
    void filtersOnSoxSweep_data();
    void filtersOnSoxSweep();
    void antiAliasChoosesItsDesign();

    void steepTablesFollowTheDesignRule();
    void steepHighPassOnTones_data();
    void steepHighPassOnTones();

    void resampleTakesEveryThirdSampleFrom48k_data();
    void resampleTakesEveryThirdSampleFrom48k();
    void resampleInterpolatesHalfway();
    void resampleHoldsLastSamplePastTheEnd();
    void resampleLeavesEqualRateAlone();
    void resampleOfNothing();

    void normalizePeak();
    void limiterHoldsCeiling();
    void limiterSettlesOnTheKneeCurve_data();
    void limiterSettlesOnTheKneeCurve();
    void limiterLeavesQuietSignalExactly();
    void limiterReleasesWithItsTimeConstants();
    void rmsDb();
    void loudnessCheckQuiet();
    void loudnessCheckReportsLoudWindow();

private:
    std::vector<float> SoxSweep(int rate, double seconds, int from, int to);
    // Holds the sox sweeps for the whole run, so rows that ask for the same sweep file read it
    // again instead of calling sox twice.
    QTemporaryDir m_dir;
};

void TstDrcBlocks::initTestCase()
{
    // Every sweep row depends on sox, so a missing executable fails the run once, up front,
    // instead of in each row.
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable("sox").isEmpty())
        QFAIL("sox is needed (scripts/install-deps.sh)");
}

std::vector<float> TstDrcBlocks::SoxSweep(int rate, double seconds, int from, int to)
{
    // A linear sweep at half scale, as 32-bit float WAV, read through our reader.
    const QString path = m_dir.filePath(QString("sweep-%1-%2-%3.wav").arg(rate).arg(from).arg(to));
    // A sweep written by an earlier row is reused. The file name carries the rate and both end
    // frequencies.
    if (!QFile::exists(path)) {
        QString error;
        // sox synthesises a mono linear sine sweep from no input (-n), from `from` to `to` Hz over
        // `seconds`, as 32-bit float samples scaled by 0.5.
        if (!RunTool("sox", { "-n", "-r", QString::number(rate), "-c", "1", "-e", "floating-point", "-b", "32", path,
                              "synth", QString::number(seconds), "sine", QString("%1:%2").arg(from).arg(to), "vol", "0.5" },
                     nullptr, &error)) {
            qWarning("%s", qPrintable(error));
            // An empty vector makes the caller's length comparison fail with a visible mismatch
            // instead of indexing into nothing.
            return {};
        }
    }
    std::unique_ptr<WavAudio> wav = ReadCapturing(path, nullptr);
    if (!wav)
        return {};
    // The float file goes through the same conversion as every stage input; a 32-bit float row
    // above expects such samples to stay as stored.
    DrcPcmToFloat(*wav);
    return wav->samples;
}

// ---- conversions ----

void TstDrcBlocks::pcmToFloat_data()
{
    // Each row pairs raw data bytes with the floats the conversion must leave: one per whole
    // frame, taken from the first channel.
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<float>>("expected");

    // 16-bit values are divided by 32768, so the largest positive value stays just below 1, at
    // 32767/32768.
    QTest::newRow("16-bit extremes") << 16 << 1 << QByteArray::fromHex("0080ff7f0000")
                                     << QList<float> { -1.0f, 32767.0f / 32768.0f, 0.0f };
    // 24-bit values are divided by 8388608 (2^23), so the smallest step is 1/8388608.
    QTest::newRow("24-bit extremes") << 24 << 1 << QByteArray::fromHex("000080ffff7f010000")
                                     << QList<float> { -1.0f, 0.99999988f, 1.0f / 8388608.0f };
    float quarter = 0.25f, minus = -3.5f;
    QByteArray floats(8, '\0');
    std::memcpy(floats.data(), &quarter, 4);
    std::memcpy(floats.data() + 4, &minus, 4);
    QTest::newRow("32-bit float as stored") << 32 << 1 << floats << QList<float> { 0.25f, -3.5f };
    // Ten bytes of 16-bit stereo are two four-byte frames plus two left over. The leftover is
    // dropped, and only each frame's left value is kept.
    QTest::newRow("stereo keeps the left channel, drops a part frame")
        << 16 << 2 << QByteArray::fromHex("0040ff7f00c00100ff7f") << QList<float> { 0.5f, -0.5f };
    // Eighteen bytes of three-channel 24-bit audio are exactly two nine-byte frames, and only the
    // first sample of each frame survives.
    QTest::newRow("three channels of 24 bits")
        << 24 << 3 << QByteArray::fromHex("000040" "ffff7f" "000080" "0000c0" "010000" "020000")
        << QList<float> { 0.5f, -0.5f };
    // An 8-bit input is not converted but still yields one zero per frame, so the length matches
    // the frame count.
    QTest::newRow("8-bit gives silence") << 8 << 1 << QByteArray::fromHex("00ff7f80") << QList<float> { 0, 0, 0, 0 };
}

void TstDrcBlocks::pcmToFloat()
{
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<float>, expected);
    std::unique_ptr<WavAudio> wav = Record(44100, quint16(bits), quint16(channels), bytes);
    QVERIFY(wav);
    DrcPcmToFloat(*wav);
    QCOMPARE(QList<float>(wav->samples.begin(), wav->samples.end()), expected);
    // After conversion the record describes mono 16-bit at the same rate. size_data counts samples
    // and size_byte counts two bytes for each.
    QCOMPARE(wav->size_data, quint64(expected.size()));
    QCOMPARE(wav->size_byte, quint64(2 * expected.size()));
    QCOMPARE(int(wav->header.channels), 1);
    QCOMPARE(int(wav->header.BitsPerSample), 16);
    QCOMPARE(int(wav->header.BlockAlign), 2);
    QCOMPARE(wav->header.ByteRate, quint32(2 * 44100));
    // The input bytes stay until they are replaced.
    QCOMPARE(wav->pcm.size(), std::size_t(bytes.size()));
}

void TstDrcBlocks::floatToInt16_data()
{
    QTest::addColumn<float>("sample");
    QTest::addColumn<int>("value");
    // Scaling is by 32768 with truncation toward zero. So 0.5 gives 16384, and 0.99999 gives
    // 32767.67, kept as 32767.
    QTest::newRow("half") << 0.5f << 16384;
    QTest::newRow("minus one") << -1.0f << -32768;
    QTest::newRow("just below one") << 0.99999f << 32767;
    QTest::newRow("tiny negative truncates to zero") << -0.00001f << 0;
    // No clipping is expected. 1.0 becomes 32768, which wraps to -32768, and 1.5 becomes 49152,
    // which wraps to 49152 - 65536 = -16384.
    QTest::newRow("one wraps") << 1.0f << -32768;
    QTest::newRow("one and a half wraps") << 1.5f << -16384;
    // Inputs with no usable integer value, NaN or far beyond 32 bits, must come out as zero.
    QTest::newRow("not a number") << std::nanf("") << 0;
    QTest::newRow("beyond 32 bits") << 1e10f << 0;
}

void TstDrcBlocks::floatToInt16()
{
    QFETCH(float, sample);
    QFETCH(int, value);
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, { sample });
    QVERIFY(wav);
    DrcFloatToInt16(*wav);
    // The conversion consumes the float samples, so only samples16 holds data afterwards.
    QVERIFY(wav->samples.empty());
    QCOMPARE(wav->samples16.size(), std::size_t(1));
    QCOMPARE(int(wav->samples16[0]), value);
}

void TstDrcBlocks::int16RoundTripAndPcmBytes()
{
    // The four values cover both extremes, a half and the smallest negative step, so each
    // direction of scaling is exercised.
    std::unique_ptr<WavAudio> wav = Record(16000, 16, 1, Int16Bytes({ -32768, 16384, -1, 32767 }));
    QVERIFY(wav);
    DrcPcmToFloat(*wav);
    DrcFloatToInt16(*wav);
    DrcInt16ToFloat(*wav);
    // Going back to float frees the 16-bit copy. -1 returns as exactly -1/32768, so the round trip
    // through int16 loses nothing.
    QVERIFY(wav->samples16.empty());
    QCOMPARE(QList<float>(wav->samples.begin(), wav->samples.end()),
             (QList<float> { -1.0f, 0.5f, -1.0f / 32768.0f, 32767.0f / 32768.0f }));
    // Written back as bytes, the samples must equal the 16-bit little-endian encoding of the
    // original values, and size_byte must count those eight bytes.
    DrcFloatToPcm(*wav);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(wav->pcm.data()), int(wav->pcm.size())),
             QByteArray::fromHex("00800040ffffff7f"));
    QCOMPARE(wav->size_byte, quint64(8));
}

// ---- second-order sections ----

void TstDrcBlocks::biquadDesignFollowsCookbook_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<float>("rate");
    QTest::addColumn<float>("freq");
    QTest::addColumn<float>("q");
    QTest::newRow("high-pass 350 Hz at 16 kHz") << int(HighPass) << 16000.0f << 350.0f << 0.8f;
    QTest::newRow("high-pass 250 Hz at 44.1 kHz") << int(HighPass) << 44100.0f << 250.0f << 0.8f;
    QTest::newRow("low-pass 8 kHz at 48 kHz") << int(LowPass) << 48000.0f << 8000.0f << 0.75f;
    QTest::newRow("low-pass 4 kHz at 16 kHz") << int(LowPass) << 16000.0f << 4000.0f << 0.75f;
}

void TstDrcBlocks::biquadDesignFollowsCookbook()
{
    QFETCH(int, kind);
    QFETCH(float, rate);
    QFETCH(float, freq);
    QFETCH(float, q);
    // The last field is the section count. It comes back as a float in the coefficients and tells
    // the runners how many times to apply the section.
    const BiquadCoeffs c = BiquadDesign({ rate, freq, q, kind, 6 });
    QCOMPARE(c.sections, 6.0f);
    // Against the cookbook in double precision, normalised by a0.
    const double w0 = 2 * M_PI * freq / rate;
    const double alpha = std::sin(w0) / (2 * q), cw = std::cos(w0), a0 = 1 + alpha;
    const bool hp = kind == HighPass;
    // Each coefficient is compared with the cookbook value divided by a0, which gives a
    // denominator with a leading 1. The 2e-6 bound leaves room for float rounding of values near
    // 2.
    QVERIFY(std::fabs(c.b0 - (hp ? (1 + cw) / 2 : (1 - cw) / 2) / a0) < 2e-6);
    QVERIFY(std::fabs(c.b1 - (hp ? -(1 + cw) : (1 - cw)) / a0) < 2e-6);
    // Both kinds have symmetric numerators, so b2 must equal b0 exactly.
    QCOMPARE(c.b2, c.b0);
    QVERIFY(std::fabs(c.a1 - (-2 * cw) / a0) < 2e-6);
    QVERIFY(std::fabs(c.a2 - (1 - alpha) / a0) < 2e-6);
    // At its corner a cookbook section has the magnitude q.
    const Complex z1 = std::polar(1.0, -w0);
    const double magnitude = std::abs((double(c.b0) + double(c.b1) * z1 + double(c.b2) * z1 * z1)
                                      / (1.0 + double(c.a1) * z1 + double(c.a2) * z1 * z1));
    QVERIFY2(std::fabs(magnitude - q) < 1e-4, qPrintable(QString::number(magnitude)));
}

void TstDrcBlocks::cascadeSectionsKeepTheirOwnState()
{
    // Six sections in one run equal six runs of one section.
    const std::vector<float> noise = RandomFloats(4000, 7, 0.5);
    // One design is shared, and the loop repeats the whole check for both direct forms.
    BiquadCoeffs c = BiquadDesign({ 48000.0f, 8000.0f, 0.75f, LowPass, 6 });
    for (auto run : { &BiquadRunTdf2, &BiquadRunDf2 }) {
        std::unique_ptr<WavAudio> once = FloatRecord(48000, noise);
        std::unique_ptr<WavAudio> single = FloatRecord(48000, noise);
        QVERIFY(once && single);
        run(*once, c);
        // A copy with sections set to 1 keeps the same coefficients, so six passes over the buffer
        // apply the same cascade, each pass starting with fresh state.
        BiquadCoeffs one = c;
        one.sections = 1.0f;
        for (int i = 0; i < 6; ++i)
            run(*single, one);
        // Exact equality holds only if each of the six sections in a single run keeps its own
        // delay values. Shared state would mix the sections and change the output.
        QVERIFY(once->samples == single->samples);
    }
}

void TstDrcBlocks::directFormsAgree()
{
    const std::vector<float> noise = RandomFloats(16000, 11, 0.5);
    const BiquadCoeffs c = BiquadDesign({ 16000.0f, 350.0f, 0.8f, HighPass, 2 });
    std::unique_ptr<WavAudio> df2 = FloatRecord(16000, noise);
    std::unique_ptr<WavAudio> tdf2 = FloatRecord(16000, noise);
    QVERIFY(df2 && tdf2);
    // Both forms compute the same difference equation and differ only in the order of float
    // rounding, so over a second of noise they must stay within 1e-5.
    BiquadRunDf2(*df2, c);
    BiquadRunTdf2(*tdf2, c);
    float worst = 0;
    for (std::size_t i = 0; i < noise.size(); ++i)
        worst = std::max(worst, std::fabs(df2->samples[i] - tdf2->samples[i]));
    QVERIFY2(worst < 1e-5f, qPrintable(QString::number(double(worst))));
}

void TstDrcBlocks::filtersOnSoxSweep_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QList<int>>("sweep"); // seconds, from Hz, to Hz
    QTest::addColumn<QList<int>>("probes");
    QTest::addColumn<double>("tolerance");
    // Each sweep starts below the lowest probe and ends above the highest, below Nyquist, so every
    // probe frequency occurs inside the file.
    QTest::newRow("high-pass 350 Hz at 16 kHz") << "highpass" << 16000 << QList<int> { 30, 50, 7900 }
                                                << QList<int> { 120, 200, 350, 600, 1500, 6000 } << 0.05;
    QTest::newRow("high-pass 350 Hz at 44.1 kHz") << "highpass" << 44100 << QList<int> { 30, 50, 21950 }
                                                  << QList<int> { 150, 350, 1000, 15000 } << 0.05;
    QTest::newRow("anti-alias from 48 kHz") << "antialias" << 48000 << QList<int> { 30, 50, 23900 }
                                            << QList<int> { 1000, 4000, 7000, 8000, 9000, 11000, 14000 } << 0.05;
    // The 40th-order filter needs a slow sweep near its corner.
    QTest::newRow("steep high-pass 400 Hz") << "steep" << 16000 << QList<int> { 40, 250, 1050 }
                                            << QList<int> { 330, 350, 370, 400, 450, 1000 } << 0.75;
}

void TstDrcBlocks::filtersOnSoxSweep()
{
    QFETCH(QString, stage);
    QFETCH(int, rate);
    QFETCH(QList<int>, sweep);
    QFETCH(QList<int>, probes);
    QFETCH(double, tolerance);
    // The sweep values are taken as double so the probe position below is not computed with
    // integer division.
    const double seconds = sweep[0], from = sweep[1], to = sweep[2];
    const std::vector<float> input = SoxSweep(rate, seconds, int(from), int(to));
    // A sox failure leaves an empty vector, which fails here. The length also confirms that sox
    // wrote exactly seconds * rate samples.
    QCOMPARE(input.size(), std::size_t(seconds * rate));
    std::unique_ptr<WavAudio> wav = FloatRecord(quint32(rate), input);
    QVERIFY(wav);
    // The high-pass stage runs at 350 Hz. The anti-alias stage is told the signal goes from `rate`
    // down to 16 kHz, with ratio 16000/rate. The steep stage uses the 400 Hz band.
    if (stage == "highpass")
        DrcHighPass(*wav, 350.0f);
    else if (stage == "antialias")
        DrcAntiAlias(*wav, { float(rate), 16000.0f, 16000.0f / float(rate) });
    else
        DrcSteepHighPass(*wav, 400.0f);

    // A 40 ms window keeps each measurement at nearly one frequency: the 30 s sweep from 50 to
    // 7900 Hz at 16 kHz moves about 10.5 Hz in 640 samples.
    const std::size_t window = std::size_t(rate) / 25; // 40 ms
    for (int f : probes) {
        // A linear sweep reaches f at (f - from)/(to - from) of its length. For 350 Hz in the
        // first row that is 300/7850 · 30 s · 16000 ≈ sample 18344, measured over samples
        // 18024..18664.
        const std::size_t centre = std::size_t((f - from) / (to - from) * seconds * rate);
        const double measured = GainDb(input, wav->samples, centre - window / 2, centre + window / 2);
        // Expectations use the same designs in double precision: one 350 Hz section at q 0.8; the
        // sixth power of one 8 kHz, q 0.75 section for the anti-alias cascade; and the stored 400
        // Hz table for the steep stage.
        double expected = 0;
        if (stage == "highpass")
            expected = 20 * std::log10(std::abs(CookbookSection(true, 350, 0.8, rate, f)));
        else if (stage == "antialias")
            expected = 20 * std::log10(std::abs(std::pow(CookbookSection(false, 8000, 0.75, rate, f), 6)));
        else
            expected = TableResponseDb(kButterworthHp400, f);
        // The steep row gets 0.75 dB rather than 0.05 dB, since its response changes fast within a
        // window near the corner.
        QVERIFY2(std::fabs(measured - expected) < tolerance,
                 qPrintable(QString("%1 Hz: measured %2 dB, expected %3 dB").arg(f).arg(measured).arg(expected)));
    }
}

void TstDrcBlocks::antiAliasChoosesItsDesign()
{
    // A 3 kHz tone lies just under the 4 kHz corner of the upward case, where the cascade still
    // has a measurable, non-zero loss.
    const std::vector<float> tone = Tone(3000, 16000, 1.0);
    // Equal rates, and no usable ratio: nothing at all happens.
    for (float ratio : { 1.0f, std::nanf("") }) {
        std::unique_ptr<WavAudio> wav = FloatRecord(16000, tone);
        QVERIFY(wav);
        DrcAntiAlias(*wav, { 16000.0f, 16000.0f, ratio });
        QVERIFY(wav->samples == tone);
    }
    // Upward (8 kHz input, samples already at 16 kHz): corner at 4 kHz, designed at 16 kHz.
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, tone);
    QVERIFY(wav);
    // Coming up from 8 kHz, the corner follows the lower rate's 4 kHz, while the design uses the
    // 16 kHz the samples are already at.
    DrcAntiAlias(*wav, { 8000.0f, 16000.0f, 2.0f });
    const double expected = 20 * std::log10(std::abs(std::pow(CookbookSection(false, 4000, 0.75, 16000, 3000), 6)));
    // The gain is measured over the second half-second, samples 8000..16000, after the six
    // sections have settled.
    QVERIFY(std::fabs(GainDb(tone, wav->samples, 8000, 16000) - expected) < 0.01);
}

// ---- steep high-pass ----

void TstDrcBlocks::steepTablesFollowTheDesignRule()
{
    // Each table holds 20 second-order sections, which makes a 40th-order design.
    QCOMPARE(int(kButterworthHpSections), 20);
    // Rows the design is known by.
    QCOMPARE(kButterworthHp400.scale[0], 0.98777765f);
    QCOMPARE(kButterworthHp400.rows[0][4], -1.96331882f);
    QCOMPARE(kButterworthHp400.rows[0][5], 0.987791777f);
    QCOMPARE(kButterworthHp400.scale[19], 0.859493434f);
    QCOMPARE(kButterworthHp400.rows[19][4], -1.70833957f);
    QCOMPARE(kButterworthHp400.rows[19][5], 0.729634225f);
    QCOMPARE(kButterworthHp300.scale[0], 0.99195683f);
    QCOMPARE(kButterworthHp300.rows[0][4], -1.97701395f);
    QCOMPARE(kButterworthHp300.rows[0][5], 0.990813375f);
    QCOMPARE(kButterworthHp300.scale[19], 0.891795695f);
    QCOMPARE(kButterworthHp300.rows[19][4], -1.77738833f);
    QCOMPARE(kButterworthHp300.rows[19][5], 0.789794385f);

    // Both tables must follow the same construction, each at its own corner frequency.
    for (const auto& [table, fc] : { std::pair { &kButterworthHp400, 400.0 }, std::pair { &kButterworthHp300, 300.0 } }) {
        // The scale array has four slots beyond the 20 sections, and each of them must hold zero.
        for (int slot = 20; slot < 24; ++slot)
            QCOMPARE(table->scale[slot], 0.0f);
        // Prewarping: wc = tan(π·fc/16000) is the analog corner that the bilinear map sends
        // exactly to fc at 16 kHz.
        const double wc = std::tan(M_PI * fc / 16000.0);
        // Stable poles have radius below 1, so a start of 2 lets the first row pass the
        // decreasing-radius check.
        double lastRadius = 2;
        for (int k = 0; k < 20; ++k) {
            const float* r = table->rows[k];
            QCOMPARE(r[0], 1.0f);
            QCOMPARE(r[1], -2.0f);
            QCOMPARE(r[2], 1.0f);
            QCOMPARE(r[3], 1.0f);
            // The 40 poles lie on a circle of radius wc, spaced 4.5° apart and starting 2.25° past
            // 90°. So k = 0 gives 92.25°, the pole closest to the imaginary axis.
            const Complex s = wc * std::polar(1.0, (90.0 + (2 * k + 1) * 2.25) * M_PI / 180.0);
            // p = (1 + s)/(1 - s) maps each s-plane pole into the z-plane. Its conjugate pair
            // gives the denominator 1 - 2Re(p)z^-1 + |p|^2 z^-2.
            const Complex p = (1.0 + s) / (1.0 - s);
            // Each stored value must equal the float rounding of the double design exactly, not
            // just approximately.
            QCOMPARE(r[4], float(-2 * p.real()));
            QCOMPARE(r[5], float(std::norm(p)));
            // Each numerator 1 - 2z^-1 + z^-2 is worth 4 at z = -1, and the denominator there is 1
            // + 2Re(p) + |p|^2. Dividing one by the other gives every section a gain of 1 at 8
            // kHz.
            QCOMPARE(table->scale[k], float((1 + 2 * p.real() + std::norm(p)) / 4));
            // From the pole pair nearest the unit circle to the farthest.
            QVERIFY(std::abs(p) < lastRadius);
            lastRadius = std::abs(p);
        }
        // The stored response: -3.01 dB at the corner, steep below it, flat above.
        QVERIFY(std::fabs(TableResponseDb(*table, fc) + 3.01) < 0.005);
        QVERIFY(std::fabs(TableResponseDb(*table, 0.9 * fc) + 36.7) < 0.1);
        for (double f = 1.1 * fc; f <= 8000; f += 10)
            QVERIFY2(std::fabs(TableResponseDb(*table, f)) < 0.003, qPrintable(QString::number(f)));
    }
}

void TstDrcBlocks::steepHighPassOnTones_data()
{
    QTest::addColumn<float>("band");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("expectedDb");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("400: 350 Hz") << 400.0f << 350.0 << -46.6 << 0.1;
    // Deep in the stop band, around -100 dB, the measurement is allowed 1.5 dB, far more than the
    // pass-band rows.
    QTest::newRow("400: 300 Hz") << 400.0f << 300.0 << -100.3 << 1.5;
    QTest::newRow("400: corner") << 400.0f << 400.0 << -3.01 << 0.01;
    QTest::newRow("400: 1000 Hz") << 400.0f << 1000.0 << 0.0 << 0.001;
    QTest::newRow("400: 6000 Hz") << 400.0f << 6000.0 << 0.0 << 0.001;
    // For the 300 table, 270 Hz is 0.9 of its corner, so it must show the same -36.7 dB as the
    // rule check on the stored table.
    QTest::newRow("300: 270 Hz") << 300.0f << 270.0 << -36.7 << 0.1;
    // Only a band of exactly 400 selects the 400 Hz table. Both 399.9 and 250 get the 300 Hz
    // table, so 350 Hz passes flat and 300 Hz sits at that table's corner.
    QTest::newRow("399.9 takes the 300 table: 350 Hz") << 399.9f << 350.0 << 0.0 << 0.01;
    QTest::newRow("any band but 400: 300 Hz corner") << 250.0f << 300.0 << -3.01 << 0.01;
}

void TstDrcBlocks::steepHighPassOnTones()
{
    QFETCH(float, band);
    QFETCH(double, hz);
    QFETCH(double, expectedDb);
    QFETCH(double, tolerance);
    // Four seconds of tone; measured over the last two, long after the start.
    const std::vector<float> tone = Tone(hz, 16000, 4.0);
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, tone);
    QVERIFY(wav);
    DrcSteepHighPass(*wav, band);
    // The window 32000..64000 holds the last two seconds at 16 kHz. A steady tone there measures
    // the running cascade, while the rule check only evaluates the stored formula.
    const double measured = GainDb(tone, wav->samples, 32000, 64000);
    QVERIFY2(std::fabs(measured - expectedDb) <= tolerance, qPrintable(QString("measured %1 dB").arg(measured)));
}

// ---- resampler ----

void TstDrcBlocks::resampleTakesEveryThirdSampleFrom48k_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("m");
    // The output count is n/3 rounded to nearest: 3001 gives round(1000.33) = 1000, and 3002 gives
    // round(1000.67) = 1001.
    QTest::newRow("3000") << 3000 << 1000;
    QTest::newRow("3001") << 3001 << 1000;
    QTest::newRow("3002") << 3002 << 1001;
    QTest::newRow("one minute") << 48000 * 60 << 16000 * 60;
}

void TstDrcBlocks::resampleTakesEveryThirdSampleFrom48k()
{
    QFETCH(int, n);
    QFETCH(int, m);
    // Seeding with n makes each row's data differ while staying repeatable.
    const std::vector<std::int16_t> input = RandomInt16(std::size_t(n), quint32(n));
    std::unique_ptr<WavAudio> wav = Record(48000, 16, 1, Int16Bytes(input));
    QVERIFY(wav);
    // Converting to float and back must return the input unchanged, so the resampler sees exactly
    // the random samples.
    DrcPcmToFloat(*wav);
    DrcFloatToInt16(*wav);
    QVERIFY(wav->samples16 == input);

    DrcRates rates { 48000.0f, 16000.0f, 16000.0f / 48000.0f };
    // At ratio 1/3 every output position falls exactly on an input, so output k must equal input
    // 3k with no interpolation at all.
    DrcResample(*wav, rates);
    // Once the samples are at the target rate, the stage sets the ratio in `rates` to 1.
    QCOMPARE(rates.ratio, 1.0f);
    QCOMPARE(int(wav->samples16.size()), m);
    bool same = true;
    for (int k = 0; k < m; ++k)
        same = same && wav->samples16[std::size_t(k)] == input[std::size_t(3 * k)];
    QVERIFY2(same, "output k is not input 3k");
    QCOMPARE(wav->size_data, quint64(m));
    QCOMPARE(wav->size_byte, quint64(2 * m));
    QCOMPARE(wav->header.sample_rate, 16000u);
    QCOMPARE(wav->header.ByteRate, 32000u);
    // The raw header bytes are updated along with the parsed fields. In the canonical 44-byte
    // layout, offset 24 holds the sample rate and offset 40 the data size in bytes.
    QCOMPARE(qFromLittleEndian<quint32>(wav->headerBytes.data() + 24), 16000u);
    QCOMPARE(qFromLittleEndian<quint32>(wav->headerBytes.data() + 40), quint32(2 * m));
}

void TstDrcBlocks::resampleInterpolatesHalfway()
{
    // 8 kHz up to 16 kHz: every other output lies halfway between two inputs.
    std::unique_ptr<WavAudio> wav = Record(8000, 16, 1, Int16Bytes({ 100, 201, -100, -201 }));
    QVERIFY(wav);
    DrcPcmToFloat(*wav);
    DrcFloatToInt16(*wav);
    // Ratio 2 places output k at input k/2. Even outputs copy an input, and odd ones fall halfway
    // between two neighbours.
    DrcRates rates { 8000.0f, 16000.0f, 2.0f };
    DrcResample(*wav, rates);
    // Halves round up; the last output, past the last input, holds it.
    const std::vector<std::int16_t> expected { 100, 151, 201, 51, -100, -150, -201, -201 };
    // With f = 16384, the rounding formula gives floor((a + b + 1)/2). So 100 and 201 give 151,
    // 201 and -100 give 51, and -100 and -201 give floor(-300/2) = -150.
    QCOMPARE(wav->samples16, expected);
    QCOMPARE(rates.ratio, 2.0f);
    QCOMPARE(wav->header.sample_rate, 16000u);
}

void TstDrcBlocks::resampleHoldsLastSamplePastTheEnd()
{
    // From 44.1 kHz the rounded step (90317/32768 for 2.75625) drifts ahead of
    // the exact positions; after a minute the last outputs lie past the input.
    const std::size_t n = 44100 * 60;
    // The last two inputs are set to distinct values, so holding the last sample can be told apart
    // from interpolating between the last two.
    std::vector<std::int16_t> input = RandomInt16(n, 3);
    input[n - 1] = 12345;
    input[n - 2] = -22222;
    std::unique_ptr<WavAudio> wav = Record(44100, 16, 1, Int16Bytes(input));
    QVERIFY(wav);
    DrcPcmToFloat(*wav);
    DrcFloatToInt16(*wav);
    DrcRates rates { 44100.0f, 16000.0f, 16000.0f / 44100.0f };
    DrcResample(*wav, rates);

    const std::size_t m = wav->samples16.size();
    // The output count is ratio · n rounded: 16000/44100 · 2646000 = 960000.
    QCOMPARE(m, std::size_t(std::trunc(double(16000.0f / 44100.0f) * double(n) + 0.5)));
    // Positions carry 15 fractional bits, so output k reads input (k · step) >> 15. With step
    // 90317, output 959999 lands at input 2646003, four past the last index 2645999.
    const std::uint64_t step = 90317;
    std::size_t beyond = 0;
    for (std::size_t k = 0; k < m; ++k) {
        // Any output at or past the last input index has no right neighbour and must hold
        // input[n-1], which is 12345.
        if ((k * step >> 15) >= n - 1) {
            QCOMPARE(int(wav->samples16[k]), 12345);
            ++beyond;
        }
    }
    QVERIFY2(beyond >= 1, "no output lies past the last input; the case is not covered");
    // Just before them the interpolation still uses the real neighbours.
    const std::size_t k = m - beyond - 1;
    const std::int64_t p = std::int64_t(k * step), i = p >> 15, f = p & 32767;
    QCOMPARE(int(wav->samples16[k]), int(((32768 - f) * input[std::size_t(i)] + f * input[std::size_t(i + 1)] + 16384) >> 15));
}

void TstDrcBlocks::resampleLeavesEqualRateAlone()
{
    const std::vector<std::int16_t> input = RandomInt16(1000, 5);
    std::unique_ptr<WavAudio> wav = Record(16000, 16, 1, Int16Bytes(input));
    QVERIFY(wav);
    DrcPcmToFloat(*wav);
    DrcFloatToInt16(*wav);
    // The header bytes are copied first, so the check below shows they end up unchanged.
    const std::vector<std::uint8_t> header = wav->headerBytes;
    DrcRates rates { 16000.0f, 16000.0f, 1.0f };
    DrcResample(*wav, rates);
    // Equal rates must pass the samples through untouched and keep the ratio at 1.
    QVERIFY(wav->samples16 == input);
    QVERIFY(wav->headerBytes == header);
    QCOMPARE(rates.ratio, 1.0f);
}

void TstDrcBlocks::resampleOfNothing()
{
    // An empty data chunk still parses into a record. Resampling it must produce no samples, yet
    // still move the header to 16 kHz with zero data bytes.
    std::unique_ptr<WavAudio> wav = Record(44100, 16, 1, QByteArray());
    QVERIFY(wav);
    DrcPcmToFloat(*wav);
    DrcFloatToInt16(*wav);
    DrcRates rates { 44100.0f, 16000.0f, 16000.0f / 44100.0f };
    DrcResample(*wav, rates);
    QVERIFY(wav->samples16.empty());
    QCOMPARE(wav->header.sample_rate, 16000u);
    QCOMPARE(wav->size_byte, quint64(0));
}

// ---- levels ----

void TstDrcBlocks::normalizePeak()
{
    // The noise stays below 0.3 in magnitude, so the -0.6 at index 1234 is the peak. It is
    // negative to show that the peak is found by magnitude.
    std::vector<float> signal = RandomFloats(5000, 13, 0.3);
    signal[1234] = -0.6f;
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, signal);
    QVERIFY(wav);
    // -1 dB as an amplitude is 10^(-1/20) ≈ 0.89125091, and the signal is scaled so its peak lands
    // exactly there.
    DrcNormalizePeak(*wav, -1.0f);
    float peak = 0;
    for (float v : wav->samples)
        peak = std::max(peak, std::fabs(v));
    QVERIFY(std::fabs(peak - 0.89125091f) < 1e-7f);
    QVERIFY(std::fabs(wav->samples[1234] + 0.89125091f) < 1e-7f);
    // Ratios between samples must be kept, so normalising applies one gain to every sample.
    QVERIFY(std::fabs(wav->samples[0] / wav->samples[1234] - signal[0] / signal[1234]) < 1e-6f);

    // An all-zero signal has no peak to scale from, and must come back as the same 100 zeros.
    std::unique_ptr<WavAudio> silent = FloatRecord(16000, std::vector<float>(100, 0.0f));
    QVERIFY(silent);
    DrcNormalizePeak(*silent, -1.0f);
    QVERIFY(silent->samples == std::vector<float>(100, 0.0f));
}

void TstDrcBlocks::limiterHoldsCeiling()
{
    // Noise and bursts well above the threshold, as the stage before leaves them.
    std::vector<float> signal = RandomFloats(64000, 17, 0.39);
    // A burst of alternating ±0.39 holds the noise's largest magnitude for 400 samples, 25 ms at
    // 16 kHz.
    for (std::size_t i = 20000; i < 20400; ++i)
        signal[i] = (i % 2) ? 0.39f : -0.39f;
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, signal);
    QVERIFY(wav);
    // -11.2 dB as an amplitude is 10^(-11.2/20) ≈ 0.27542287, and every output sample, the 0.39
    // burst included, must stay at or under it.
    DrcLimiter(*wav, -11.2f);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        QVERIFY(std::fabs(wav->samples[i]) <= 0.27542287f);
        QVERIFY(std::fabs(wav->samples[i]) <= std::fabs(signal[i])); // never raised
    }
}

void TstDrcBlocks::limiterSettlesOnTheKneeCurve_data()
{
    // A steady level L = T + d settles where both stages of the knee put it.
    // One stage takes off nothing below d = -1.5, (d + 1.5)^2 / 6 dB inside
    // the 3 dB knee and d above it; the second stage sees what the first
    // leaves, so at the threshold it is 0.375 + 0.2109375 dB in all.
    QTest::addColumn<double>("offsetDb");
    // reductionDb is the gain change, in dB, of the last sample after one second of a steady wave
    // at T + offsetDb.
    QTest::addColumn<double>("reductionDb");
    QTest::newRow("T - 2 dB") << -2.0 << 0.0;
    QTest::newRow("T - 1.6 dB") << -1.6 << 0.0;
    QTest::newRow("T - 1.5 dB, the knee's lower edge") << -1.5 << 0.0;
    QTest::newRow("T - 1.4 dB") << -1.4 << -0.0032782407;
    QTest::newRow("T - 1 dB") << -1.0 << -0.0766782407;
    QTest::newRow("T - 0.5 dB") << -0.5 << -0.2824074074;
    QTest::newRow("at the threshold") << 0.0 << -0.5859375;
    // At T + 0.5, the first stage takes (0.5 + 1.5)^2/6 ≈ 0.667 dB. The second then sees 0.5 -
    // 0.667 = -0.167 and takes (1.333)^2/6 ≈ 0.296 dB, for 0.963 dB in all.
    QTest::newRow("T + 0.5 dB") << 0.5 << -0.9629629630;
    QTest::newRow("T + 1 dB") << 1.0 << -1.3961226852;
    QTest::newRow("T + 1.4 dB") << 1.4 << -1.7758337963;
    QTest::newRow("T + 1.5 dB, the knee's upper edge") << 1.5 << -1.875;
    QTest::newRow("T + 1.6 dB") << 1.6 << -1.975;
    // Above the knee, the first stage takes all of d and leaves the second stage exactly at T,
    // where it takes 0.375 dB. So T + 2 gives 2.375.
    QTest::newRow("T + 2 dB") << 2.0 << -2.375;
    QTest::newRow("T + 3 dB") << 3.0 << -3.375;
    QTest::newRow("T + 4 dB") << 4.0 << -4.375;
}

void TstDrcBlocks::limiterSettlesOnTheKneeCurve()
{
    QFETCH(double, offsetDb);
    QFETCH(double, reductionDb);
    const double threshold = -11.2;
    // An alternating ±amplitude wave keeps a constant absolute level, so the smoothers see one
    // steady value from the first sample on.
    const float amplitude = float(std::pow(10.0, (threshold + offsetDb) / 20.0));
    std::vector<float> signal(16000);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = (i % 2) ? amplitude : -amplitude;
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, signal);
    QVERIFY(wav);
    DrcLimiter(*wav, float(threshold));
    // The last of the 16000 samples, one second in, is taken as settled, and its gain must match
    // the knee curve within 2e-4 dB.
    const double reduction = 20 * std::log10(std::fabs(double(wav->samples.back())) / double(amplitude));
    QVERIFY2(std::fabs(reduction - reductionDb) < 2e-4, qPrintable(QString::number(reduction, 'g', 9)));
}

void TstDrcBlocks::limiterLeavesQuietSignalExactly()
{
    // Everything more than 1.5 dB below the threshold passes bit for bit.
    const std::vector<float> signal = RandomFloats(32000, 19, 0.23);
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, signal);
    QVERIFY(wav);
    DrcLimiter(*wav, -11.2f);
    // Exact vector equality rules out even a rounding change below the knee.
    QVERIFY(wav->samples == signal);
}

void TstDrcBlocks::limiterReleasesWithItsTimeConstants()
{
    // A second at 0.9 (-0.915 dB) brings the first smoother to T - L and the
    // second, which then sees exactly T, to the knee's -0.375 dB. On the quiet
    // signal after it both let go, the first with 64 ms, the second with 6.4 ms
    // (each falls to a ninth in its time).
    std::vector<float> signal(16000 + 2000);
    // The loud part ends at sample 16000. After it the level drops to 0.01, about -40 dB and far
    // below the knee, so only the release decay shapes the gain.
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = ((i % 2) ? 1.0f : -1.0f) * (i < 16000 ? 0.9f : 0.01f);
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, signal);
    QVERIFY(wav);
    DrcLimiter(*wav, -11.2f);

    // first = -11.2 + 0.915 = -10.285 dB is what the first smoother holds at 0.9. second is the
    // knee's share at exactly T.
    const double first = -11.2 - 20 * std::log10(0.9), second = -0.375;
    // A per-sample factor of exp(-ln 9 / N) falls to a ninth after N samples. At 16 kHz, N = 1024
    // for 64 ms and 102.4 for 6.4 ms.
    const double release1 = std::exp(-std::log(9.0) / (0.064 * 16000));
    const double release2 = std::exp(-std::log(9.0) / (0.0064 * 16000));
    // Probes 102 and 1024 sit near the two time constants, and 2000 checks the tail, where both
    // smoothers have nearly let go.
    for (int n : { 1, 10, 102, 500, 1024, 2000 }) {
        // Sample 16000 + n - 1 is the n-th quiet sample, the one after n release steps.
        const std::size_t i = 16000 + std::size_t(n) - 1;
        const double reduction = 20 * std::log10(std::fabs(double(wav->samples[i]) / double(signal[i])));
        const double expected = first * std::pow(release1, n) + second * std::pow(release2, n);
        QVERIFY2(std::fabs(reduction - expected) < 0.003,
                 qPrintable(QString("after %1 samples: %2 dB, expected %3 dB").arg(n).arg(reduction).arg(expected)));
    }
}

void TstDrcBlocks::rmsDb()
{
    // A constant 0.5 has RMS 0.5, which is -6.02 dB. A full-scale sine has RMS 1/√2, which is
    // -3.0103 dB.
    const std::vector<float> constant(1000, 0.5f);
    QVERIFY(std::fabs(RmsDb(constant.data(), constant.size()) - 20 * std::log10(0.5)) < 1e-4);
    const std::vector<float> sine = Tone(1000, 16000, 1.0, 1.0);
    QVERIFY(std::fabs(RmsDb(sine.data(), sine.size()) + 3.0103) < 1e-3);
    const std::vector<float> silence(10, 0.0f);
    // Ten zeros and a zero-length range must both come out below -1000 dB.
    QVERIFY(RmsDb(silence.data(), silence.size()) < -1000);
    QVERIFY(RmsDb(silence.data(), 0) < -1000);
}

void TstDrcBlocks::loudnessCheckQuiet()
{
    const std::vector<float> signal = Tone(440, 16000, 5.0, 0.3); // about -13.5 dB
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, signal);
    QVERIFY(wav);
    StdoutCapture capture;
    DrcLoudnessCheck(*wav, -10.0f);
    // With every window below -10 dB, the check must print nothing and leave the samples as they
    // were.
    QCOMPARE(capture.Text(), QByteArray());
    QVERIFY(wav->samples == signal);
}

void TstDrcBlocks::loudnessCheckReportsLoudWindow()
{
    // Three 2-second windows; only the middle one is above -10 dB.
    std::vector<float> signal = Tone(440, 16000, 5.5, 0.01);
    // The loud tone overwrites samples 32000..63999, exactly the second 2-second window at 16 kHz.
    // Its RMS is 0.9/√2, about -3.92 dB.
    const std::vector<float> loud = Tone(440, 16000, 2.0, 0.9);
    std::copy(loud.begin(), loud.end(), signal.begin() + 32000);
    std::unique_ptr<WavAudio> wav = FloatRecord(16000, signal);
    QVERIFY(wav);
    StdoutCapture capture;
    DrcLoudnessCheck(*wav, -10.0f);
    const QString text = QString::fromLatin1(capture.Text());

    // The whole output must be exactly two lines. Both name the window start 32000 and give a
    // level with six decimals: first the old level, then the new one.
    const QRegularExpression lines("^i = 32000 , old pow = (-?\\d+\\.\\d{6}) \\n"
                                   "i = 32000 , new pow = (-?\\d+\\.\\d{6}) \\n$");
    const QRegularExpressionMatch match = lines.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    // A sine's RMS is its amplitude divided by √2, so the reported old level must be
    // 20·log10(0.9/√2) ≈ -3.92 dB.
    const double level = 20 * std::log10(0.9 / std::sqrt(2.0));
    QVERIFY(std::fabs(match.captured(1).toDouble() - level) < 1e-3);
    // The re-check limiter sits far above full scale and leaves the audio alone.
    QCOMPARE(match.captured(2), match.captured(1));
    // The samples must equal the input, so the check changed no audio even for the loud window.
    QVERIFY(wav->samples == signal);
}

QTEST_GUILESS_MAIN(TstDrcBlocks)
#include "tst_drcblocks.moc"
