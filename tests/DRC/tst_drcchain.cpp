// The dynamics pass as a whole, on WAV files that sox makes at the test's
// start; its outputs are measured by sox (stats) and read back by soxi.
#include "AudioTestTools.h"
#include "DrcBlocks.h"
#include "DrcChain.h"
#include "WavFile.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace audiotest;

namespace {

constexpr int kToneSamples = 3200; // the two marker tones ahead of the audio

QString Soxi(const QString& option, const QString& file)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("soxi"), { option, file }, &out))
        return {};
    return QString::fromLatin1(out).trimmed();
}

// Audio samples of a file the pass wrote (marker tones included).
std::vector<std::int16_t> OutputSamples(const QString& path)
{
    const QByteArray file = ReadFile(path);
    const int at = DataPayloadOffset(file);
    return at < 0 ? std::vector<std::int16_t> {} : Int16sOf(file.mid(at));
}

// Level in dB of the component at `hz` (Goertzel over the range).
double ToneDb(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to, double hz, double rate)
{
    const double w = 2 * M_PI * hz / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double s = double(x[i]) / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 20 * std::log10(2 * std::sqrt(std::max(power, 1e-30)) / double(to - from));
}

bool Process(const QString& in, const QString& out, int type, int mode = 0)
{
    DrcControl control;
    control.type = type;
    control.mode = mode;
    StdoutCapture quiet;
    const bool result = DrcProcessFile(QFile::encodeName(in).constData(), QFile::encodeName(out).constData(), control);
    quiet.Text();
    return result && control.running.load() == 0;
}

} // namespace

class TstDrcChain : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Loud material across the band: a low hum, a tone and pink noise, near
    // full scale, at any rate and channel count.
    QString LoudInput(int rate, int channels)
    {
        const QString path = Path(QStringLiteral("loud_%1_%2.wav").arg(rate).arg(channels));
        if (!QFile::exists(path)) {
            QString error;
            const bool made = MakeLoudWav(path, rate, channels, &error);
            if (!made)
                qWarning() << error;
        }
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void parameterSets()
    {
        struct Row
        {
            int type;
            DrcParams p;
        };
        const Row rows[] = {
            { 1, { 12, -14.0f, -19.7f, -16.9f, 300.0f, -16.0f, -20.0f } },
            { 2, { 10, -11.2f, -10.0f, -14.9f, 400.0f, -16.0f, -20.0f } },
            { 3, { 2, -5.5f, 0.0f, 0.0f, 400.0f, -16.0f, -20.0f } },
        };
        for (const Row& row : rows) {
            const std::unique_ptr<DrcParams> p = DrcParamsForType(row.type);
            QVERIFY(p);
            QCOMPARE(p->agcTarget, row.p.agcTarget);
            QCOMPARE(p->limitDb, row.p.limitDb);
            QCOMPARE(p->loudDb, row.p.loudDb);
            QCOMPARE(p->auxDb1, row.p.auxDb1);
            QCOMPARE(p->bandHz, row.p.bandHz);
            QCOMPARE(p->auxDb2, row.p.auxDb2);
            QCOMPARE(p->auxDb3, row.p.auxDb3);
        }
        for (int type : { -1, 0, 4, 100 })
            QVERIFY(!DrcParamsForType(type));
    }

    // Every set on every input rate and channel count: a 16000 Hz mono 16-bit
    // file with the audio's own length (0.2 s of marker tones ahead), every
    // sample within the set's bound, and the limiter really at work: the
    // output peak lies within 1 dB of the bound.
    void outputFormatAndPeak_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        for (int type : { 1, 2, 3 })
            for (int rate : { 8000, 16000, 44100, 48000 })
                for (int channels : { 1, 2 })
                    QTest::addRow("set%d_%dHz_%dch", type, rate, channels) << type << rate << channels;
    }

    void outputFormatAndPeak()
    {
        QFETCH(int, type);
        QFETCH(int, rate);
        QFETCH(int, channels);
        const QString in = LoudInput(rate, channels);
        QVERIFY(QFile::exists(in));
        const QString out = Path(QStringLiteral("out_%1.wav").arg(QTest::currentDataTag()));
        QVERIFY(Process(in, out, type));

        QCOMPARE(Soxi(QStringLiteral("-r"), out), QStringLiteral("16000"));
        QCOMPARE(Soxi(QStringLiteral("-c"), out), QStringLiteral("1"));
        QCOMPARE(Soxi(QStringLiteral("-b"), out), QStringLiteral("16"));
        const qint64 inSamples = Soxi(QStringLiteral("-s"), in).toLongLong();
        const qint64 outSamples = Soxi(QStringLiteral("-s"), out).toLongLong();
        const double expected = double(inSamples) * 16000.0 / rate + kToneSamples;
        QVERIFY2(std::fabs(double(outSamples) - expected) <= 1.0,
                 qPrintable(QStringLiteral("%1 samples, expected %2").arg(outSamples).arg(expected)));

        const double bound = PeakBound(type) / 32768.0;
        const Levels levels = SoxLevels(out);
        QVERIFY(levels.ok);
        QVERIFY2(levels.max <= bound + 1e-6 && -levels.min <= bound + 1e-6,
                 qPrintable(QStringLiteral("levels %1 .. %2, bound %3").arg(levels.min).arg(levels.max).arg(bound)));
        QVERIFY2(std::max(levels.max, -levels.min) > bound * 0.89,
                 qPrintable(QStringLiteral("peak %1 far below %2").arg(levels.max).arg(bound)));

        // The exact bound on the integer samples.
        const std::vector<std::int16_t> samples = OutputSamples(out);
        QCOMPARE(qint64(samples.size()), outSamples);
        for (std::int16_t v : samples)
            QVERIFY(std::abs(int(v)) <= PeakBound(type));
    }

    // Silence stays silence after the marker tones, at every rate and in
    // every set; the tones themselves stay as quiet as they are made.
    void silenceStaysSilent_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rate");
        for (int type : { 1, 2, 3 })
            for (int rate : { 8000, 16000, 48000 })
                QTest::addRow("set%d_%dHz", type, rate) << type << rate;
    }

    void silenceStaysSilent()
    {
        QFETCH(int, type);
        QFETCH(int, rate);
        const QString in = Path(QStringLiteral("silence_%1.wav").arg(rate));
        // -D: without dither, so the input is true digital silence.
        QVERIFY(RunTool(QStringLiteral("sox"), { QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                                                 QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"),
                                                 QStringLiteral("2"), in, QStringLiteral("trim"), QStringLiteral("0"),
                                                 QStringLiteral("1") }));
        const QString out = Path(QStringLiteral("silence_out_%1.wav").arg(QTest::currentDataTag()));
        QVERIFY(Process(in, out, type));
        const Levels audio = SoxLevels(out, { QStringLiteral("trim"), QStringLiteral("%1s").arg(kToneSamples) });
        QVERIFY(audio.ok);
        QCOMPARE(audio.min, 0.0);
        QCOMPARE(audio.max, 0.0);
        const std::vector<std::int16_t> samples = OutputSamples(out);
        QCOMPARE(int(samples.size()), kToneSamples + 16000);
        for (int i = 0; i < kToneSamples; ++i)
            QVERIFY(std::abs(int(samples[std::size_t(i)])) <= 32);
    }

    // A stereo input is processed from its first channel alone: a silent left
    // channel beside a loud right one gives a silent output.
    void firstChannelOnly()
    {
        const QString loud = LoudInput(16000, 1);
        const QString in = Path(QStringLiteral("right_only.wav"));
        QVERIFY(RunTool(QStringLiteral("sox"), { loud, in, QStringLiteral("remix"), QStringLiteral("0"), QStringLiteral("1") }));
        QCOMPARE(Soxi(QStringLiteral("-c"), in), QStringLiteral("2"));
        const QString out = Path(QStringLiteral("right_only_out.wav"));
        QVERIFY(Process(in, out, 2));
        const Levels audio = SoxLevels(out, { QStringLiteral("trim"), QStringLiteral("%1s").arg(kToneSamples) });
        QVERIFY(audio.ok);
        QCOMPARE(audio.max, 0.0);
        QCOMPARE(Soxi(QStringLiteral("-c"), out), QStringLiteral("1"));
    }

    // The low end goes and the voice band stays: 100 Hz is cut by the two
    // high-passes, 1 kHz passes. An 8000 Hz input keeps its upper band: a
    // 3 kHz tone stays within a few dB of a 1 kHz tone of the same level, as
    // it would not if the anti-alias filter ran before resampling.
    void spectrum_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("lowHz");
        QTest::addColumn<double>("highHz");
        QTest::addColumn<double>("minDifferenceDb");
        QTest::addColumn<double>("maxDifferenceDb");
        QTest::newRow("16k: 100 Hz cut") << 16000 << 100.0 << 1000.0 << 60.0 << 400.0;
        QTest::newRow("48k: 100 Hz cut") << 48000 << 100.0 << 1000.0 << 60.0 << 400.0;
        QTest::newRow("8k: 3 kHz kept") << 8000 << 3000.0 << 1000.0 << -10.0 << 10.0;
        QTest::newRow("48k: 3 kHz kept") << 48000 << 3000.0 << 1000.0 << -3.0 << 3.0;
    }

    void spectrum()
    {
        QFETCH(int, rate);
        QFETCH(double, lowHz);
        QFETCH(double, highHz);
        QFETCH(double, minDifferenceDb);
        QFETCH(double, maxDifferenceDb);
        const QString in = Path(QStringLiteral("tones_%1.wav").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_')));
        QVERIFY(RunTool(QStringLiteral("sox"),
                        { QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-b"),
                          QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("1"), in, QStringLiteral("synth"),
                          QStringLiteral("2"), QStringLiteral("sine"), QString::number(lowHz), QStringLiteral("synth"),
                          QStringLiteral("2"), QStringLiteral("sine"), QStringLiteral("mix"), QString::number(highHz),
                          QStringLiteral("vol"), QStringLiteral("0.4") }));
        const QString out = in + QStringLiteral(".out.wav");
        QVERIFY(Process(in, out, 2));
        const std::vector<std::int16_t> x = OutputSamples(out);
        QVERIFY(x.size() > std::size_t(kToneSamples + 24000));
        // Half a second in, well past the filters' settling.
        const std::size_t from = kToneSamples + 8000, to = kToneSamples + 24000;
        const double difference = ToneDb(x, from, to, highHz, 16000) - ToneDb(x, from, to, lowHz, 16000);
        QVERIFY2(difference >= minDifferenceDb && difference <= maxDifferenceDb,
                 qPrintable(QStringLiteral("%1 Hz vs %2 Hz: %3 dB").arg(highHz).arg(lowHz).arg(difference)));
    }

    // Files the pass refuses or cannot write leave no output.
    void noOutputOnFailure_data()
    {
        QTest::addColumn<QByteArray>("input"); // file content; empty: no file
        QTest::addColumn<QString>("output"); // relative to the test folder
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        WavBytes good;
        good.data = Int16Bytes(std::vector<std::int16_t>(1600, 1000));
        const QByteArray wav = good.Build();
        QTest::newRow("missing input") << QByteArray() << "o.wav" << 2 << 0 << "can't open read audio file";
        QTest::newRow("mp3 bytes") << QByteArray("ID3\x03\0\0\0\0\0\0not a wav", 19) << "o.wav" << 2 << 0 << "RIFF ERROR!!!";
        QTest::newRow("type 0") << wav << "o.wav" << 0 << 0 << "no parameter set for type 0";
        QTest::newRow("type 4") << wav << "o.wav" << 4 << 0 << "no parameter set for type 4";
        QTest::newRow("mode 1") << wav << "o.wav" << 2 << 1 << "no dynamics mode 1";
        QTest::newRow("no such folder") << wav << "missing/o.wav" << 2 << 0 << "can't open write audio file";
    }

    void noOutputOnFailure()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, output);
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(QString, message);
        const QString in = Path(QStringLiteral("fail_in.wav"));
        QFile::remove(in);
        if (!input.isEmpty())
            QVERIFY(WriteFile(in, input));
        const QString out = Path(output);
        QFile::remove(out);

        DrcControl control;
        control.type = type;
        control.mode = mode;
        StdoutCapture capture;
        const bool result = DrcProcessFile(QFile::encodeName(in).constData(), QFile::encodeName(out).constData(), control);
        const QByteArray text = capture.Text();
        QVERIFY(!result);
        QVERIFY2(text.contains(message.toUtf8()), text.constData());
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(control.running.load(), 0);
    }

    // A chain whose running flag is clear stops before its first stage and
    // drops the audio; a set flag lets it run through.
    void stoppedChain()
    {
        WavBytes bytes;
        bytes.data = Int16Bytes(std::vector<std::int16_t>(3200, 5000));
        QByteArray file = bytes.Build();
        auto read = [&file] { return ReadWavBytes(file); };
        const std::unique_ptr<DrcParams> params = DrcParamsForType(2);
        DrcControl control;
        control.type = 2;

        std::unique_ptr<WavAudio> wav = read();
        QVERIFY(wav);
        control.running = 0;
        QCOMPARE(DrcChain(*wav, *params, control), int(DrcChainStopped));
        QVERIFY(wav->samples.empty() && wav->samples16.empty() && wav->pcm.empty() && wav->headerBytes.empty());

        wav = read();
        control.running = 1;
        QCOMPARE(DrcChain(*wav, *params, control), int(DrcChainDone));
        QCOMPARE(wav->pcm.size(), std::size_t(6400));
        QVERIFY(wav->samples.empty() && wav->samples16.empty());
    }

    // The file pass reads and writes the audio a piece at a time; its file is
    // byte for byte the one the pass in memory and WavWrite make, also where
    // a piece ends inside a frame, the data ends in a part frame or the
    // header declares more audio than the file holds.
    void fileMatchesPassInMemory_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("bytes"); // audio bytes in the file
        QTest::addColumn<qint64>("declared"); // -1: the real size
        QTest::newRow("16-bit mono 16 kHz") << 16000 << 1 << 16 << 6000 << qint64(-1);
        QTest::newRow("24-bit stereo 44.1 kHz, many pieces, part frame") << 44100 << 2 << 24 << 600001 << qint64(-1);
        QTest::newRow("float mono 48 kHz") << 48000 << 1 << 32 << 400000 << qint64(-1);
        QTest::newRow("16-bit stereo 8 kHz, declared beyond the end") << 8000 << 2 << 16 << 20000 << qint64(1 << 24);
        QTest::newRow("no audio") << 16000 << 1 << 16 << 0 << qint64(-1);
    }

    void fileMatchesPassInMemory()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(int, bytes);
        QFETCH(qint64, declared);
        QRandomGenerator rng { quint32(bytes) };
        WavBytes wavBytes;
        wavBytes.rate = quint32(rate);
        wavBytes.channels = quint16(channels);
        wavBytes.bits = quint16(bits);
        wavBytes.format = bits == 32 ? 3 : 1;
        wavBytes.dataSize = declared;
        for (int i = 0; i < bytes; ++i) {
            // Float samples are kept within full scale; other widths take any bytes.
            const bool exponent = bits == 32 && i % 4 == 3;
            wavBytes.data.append(char(exponent ? 0x3e : rng.bounded(256)));
        }
        const QString in = Path(QStringLiteral("pieces_%1.wav").arg(QTest::currentDataTag()));
        QVERIFY(WriteFile(in, wavBytes.Build()));
        const QString out = in + QStringLiteral(".out.wav");
        QVERIFY(Process(in, out, 2));

        std::unique_ptr<WavAudio> wav = ReadWavBytes(wavBytes.Build());
        QVERIFY(wav);
        const std::unique_ptr<DrcParams> params = DrcParamsForType(2);
        DrcControl control;
        control.running = 1;
        StdoutCapture quiet;
        QCOMPARE(DrcChain(*wav, *params, control), int(DrcChainDone));
        const QString expected = in + QStringLiteral(".expected.wav");
        QVERIFY(WavWrite(QFile::encodeName(expected).constData(), *wav));
        quiet.Text();
        QCOMPARE(ReadFile(out), ReadFile(expected));
    }
};

QTEST_GUILESS_MAIN(TstDrcChain)
#include "tst_drcchain.moc"
