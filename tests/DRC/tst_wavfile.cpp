// The WAV reader and writer against files made and read by sox, soxi and
// ffmpeg, and against broken files built byte by byte.
#include "AudioTestTools.h"
#include "DrcBlocks.h"
#include "WavFile.h"

#include <QTemporaryDir>
#include <QProcess>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

using namespace audiotest;

// Every file a test makes or writes lives in m_dir. Any test that calls sox, soxi or ffmpeg
// depends on initTestCase having found them.
class TstWavFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsFilesOfRealWriters_data();
    void readsFilesOfRealWriters();
    void refusesBrokenHeaders_data();
    void refusesBrokenHeaders();
    void refusesFileThatIsNoWav();
    void refusesMissingFile();
    void declaredSizeBeyondFileKeepsTheBytesThere();
    void hugeDeclaredSizeAllocatesNoMore();
    void findsTagAfterStrayD();
    void titleContainingDataDoesNotMisleadReader();
    void writtenFileReadsBackInSox();
    void markerTones_data();
    void markerTones();
    void writeIntoMissingFolderFails();
    void failedWriteLeavesNoFile();

private:
    // Names resolve inside the temporary folder, so reused names such as in.wav or cut.wav replace
    // the files that an earlier test left there.
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Runs sox with the null input -n, synthesising into name. Arguments before "synth" are output
    // format options and go before the path; the rest follow it. Returns the path only if the file
    // exists, otherwise an empty string; a tool error is only warned.
    QString MakeBySox(const QString& name, const QStringList& args);
    // Converts input into name, with args as output options. Like MakeBySox, it returns an empty
    // string when no file appears.
    QString MakeByFfmpeg(const QString& name, const QString& input, const QStringList& args);

    // QTemporaryDir removes the folder and its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TstWavFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A missing tool fails the run by name instead of skipping tests.
    for (const char* tool : { "sox", "soxi", "ffmpeg" }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QFAIL(qPrintable(QString("%1 is needed (scripts/install-deps.sh)").arg(tool)));
    }
}

QString TstWavFile::MakeBySox(const QString& name, const QStringList& args)
{
    QString error;
    const QString out = Path(name);
    QStringList all = { "-n" };
    const int synth = int(args.indexOf("synth"));
    // For example, {"-r","16000","synth","1","sine","440"} becomes sox -n -r 16000 <out> synth 1
    // sine 440.
    all << args.mid(0, synth) << out << args.mid(synth);
    if (!RunTool("sox", all, nullptr, &error))
        qWarning("%s", qPrintable(error));
    return QFile::exists(out) ? out : QString();
}

QString TstWavFile::MakeByFfmpeg(const QString& name, const QString& input, const QStringList& args)
{
    QString error;
    const QString out = Path(name);
    // -nostdin keeps ffmpeg off the terminal's input, and -y overwrites a file of the same name.
    QStringList all = { "-nostdin", "-loglevel", "error", "-y", "-i", input };
    all << args << out;
    if (!RunTool("ffmpeg", all, nullptr, &error))
        qWarning("%s", qPrintable(error));
    return QFile::exists(out) ? out : QString();
}

void TstWavFile::readsFilesOfRealWriters_data()
{
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    // Tells whether a LIST chunk sits between fmt and data in the header.
    QTest::addColumn<bool>("hasList");

    // sox: canonical 44-byte header; extensible fmt chunk and fact chunk for
    // 24-bit stereo; float with a fact chunk.
    QTest::newRow("sox 16 kHz mono 16-bit") << "sox"
        << QStringList { "-r", "16000", "-c", "1", "-b", "16", "synth", "0.5", "sine", "440", "vol", "0.5" }
        << 1 << 16000 << 16 << false;
    QTest::newRow("sox 44.1 kHz stereo 24-bit") << "sox"
        << QStringList { "-r", "44100", "-c", "2", "-b", "24", "synth", "0.3", "sine", "440", "sine", "1000", "vol", "0.5" }
        << 2 << 44100 << 24 << false;
    QTest::newRow("sox 48 kHz mono float") << "sox"
        << QStringList { "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", "synth", "0.3", "sine", "440", "vol", "0.5" }
        << 1 << 48000 << 32 << false;
    // ffmpeg as the conversion step runs it; it puts a LIST chunk before the data.
    QTest::newRow("ffmpeg 16 kHz 16-bit") << "ffmpeg"
        << QStringList { "-ar", "16000", "-acodec", "pcm_s16le" } << 2 << 16000 << 16 << true;
    QTest::newRow("ffmpeg 22.05 kHz mono 24-bit") << "ffmpeg"
        << QStringList { "-ar", "22050", "-ac", "1", "-acodec", "pcm_s24le" } << 1 << 22050 << 24 << true;
}

void TstWavFile::readsFilesOfRealWriters()
{
    QFETCH(QString, maker);
    QFETCH(QStringList, args);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(bool, hasList);

    QString path;
    if (maker == "sox") {
        path = MakeBySox("in.wav", args);
    } else {
        // Every ffmpeg row converts this 44.1 kHz stereo 16-bit tone, so each one also changes
        // rate.
        const QString source = MakeBySox("source.wav",
            { "-r", "44100", "-c", "2", "-b", "16", "synth", "0.4", "sine", "330", "sine", "550", "vol", "0.5" });
        QVERIFY(!source.isEmpty());
        path = MakeByFfmpeg("in.wav", source, args);
    }
    QVERIFY(!path.isEmpty());
    const QByteArray file = ReadFile(path);

    QByteArray messages;
    std::unique_ptr<WavAudio> wav = ReadCapturing(path, &messages);
    QVERIFY2(wav, messages.constData());
    // A clean read must print nothing.
    QVERIFY(messages.isEmpty());

    // Header: everything through the data chunk's size field, as a chunk walk finds it.
    quint32 declared = 0;
    // DataPayloadOffset walks the chunks for the first audio byte and the declared data size. The
    // reader's headerBytes must be exactly the file's bytes up to there.
    const int payload = DataPayloadOffset(file, &declared);
    QVERIFY(payload > 0);
    QCOMPARE(int(wav->headerBytes.size()), payload);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(wav->headerBytes.data()), payload), file.left(payload));
    QCOMPARE(file.mid(payload - 8, 4), QByteArray("data"));
    QCOMPARE(file.left(payload).contains("LIST"), hasList);
    // The canonical header is 12 bytes of RIFF, 24 of fmt and 8 of data tag and size.
    if (!hasList && maker == "sox" && bits == 16)
        QCOMPARE(payload, 44);

    // PCM: the data chunk's bytes.
    QCOMPARE(wav->size_byte, quint64(declared));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(wav->pcm.data()), int(wav->pcm.size())),
             file.mid(payload, int(declared)));

    // Parsed fields agree with what soxi reads.
    QByteArray out;
    QVERIFY(RunTool("soxi", { "-c", path }, &out));
    QCOMPARE(int(wav->header.channels), out.trimmed().toInt());
    QCOMPARE(channels, out.trimmed().toInt());
    QVERIFY(RunTool("soxi", { "-r", path }, &out));
    QCOMPARE(int(wav->header.sample_rate), out.trimmed().toInt());
    QCOMPARE(rate, out.trimmed().toInt());
    QVERIFY(RunTool("soxi", { "-b", path }, &out));
    QCOMPARE(int(wav->header.BitsPerSample), out.trimmed().toInt());
    QCOMPARE(bits, out.trimmed().toInt());
    // For example, 24-bit stereo gives 2 × 24 / 8 = 6.
    QCOMPARE(int(wav->header.BlockAlign), channels * bits / 8);
    QCOMPARE(wav->header.Subchunk2Size, declared);

    // Samples: the first channel exactly as sox decodes it.
    const QString raw = Path("first-channel.f32");
    // remix 1 keeps channel 1 only, as raw little-endian float. The reader's floats are compared
    // with vector equality, so no tolerance is allowed.
    QVERIFY(RunTool("sox", { path, "-t", "raw", "-e", "floating-point", "-b", "32", "-L", raw, "remix", "1" }));
    const std::vector<float> expected = FloatsOf(ReadFile(raw));
    // Converts the first channel to floats and rewrites the header's numbers for 16-bit mono,
    // which the checks below pin.
    DrcPcmToFloat(*wav);
    QCOMPARE(wav->samples.size(), expected.size());
    QVERIFY(wav->samples == expected);

    // The header now describes 16-bit mono of the same rate.
    const quint64 n = expected.size();
    QCOMPARE(wav->size_data, n);
    QCOMPARE(wav->size_byte, 2 * n);
    QCOMPARE(int(wav->header.channels), 1);
    QCOMPARE(int(wav->header.BitsPerSample), 16);
    QCOMPARE(int(wav->header.BlockAlign), 2);
    QCOMPARE(wav->header.ByteRate, quint32(2 * rate));
    QCOMPARE(wav->header.Subchunk2Size, quint32(2 * n));
    // The RIFF size counts everything after its own first 8 bytes: a 44-byte header with 8000
    // samples gives 44 + 16000 - 8 = 16036.
    QCOMPARE(wav->header.ChunkSize, quint32(payload + 2 * n - 8));
    const uchar* hb = wav->headerBytes.data();
    QCOMPARE(qFromLittleEndian<quint32>(hb + payload - 4), quint32(2 * n));
    // In a fmt chunk starting at byte 12, the format code is at 20, channels at 22, rate at 24,
    // byte rate at 28, block align at 32 and bits at 34.
    QCOMPARE(qFromLittleEndian<quint16>(hb + 22), quint16(1));
    QCOMPARE(qFromLittleEndian<quint16>(hb + 34), quint16(16));
    // Only the size and format numbers change; the format code, the fmt
    // chunk's length and every chunk in between stay as they came.
    QByteArray unchanged = file.left(payload);
    QByteArray updated(reinterpret_cast<const char*>(hb), payload);
    // Masks the RIFF size (4..7), the 14 bytes from channels through bits (22..35) and the data
    // size in both copies. The rate is masked too, though it stays the same.
    for (QByteArray* bytes : { &unchanged, &updated }) {
        bytes->replace(4, 4, "....");
        bytes->replace(22, 14, "..............");
        bytes->replace(payload - 4, 4, "....");
    }
    QCOMPARE(updated, unchanged);
}

void TstWavFile::refusesBrokenHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("message");

    WavBytes good;
    good.data = Int16Bytes({ 1, 2, 3, 4 });
    // A 44-byte header followed by 8 data bytes; the data tag is at 36 and its size at 40.
    const QByteArray canonical = good.Build();

    // An empty file, the big-endian RIFX form and a 3-byte file all fail at the first tag.
    QTest::newRow("empty file") << QByteArray() << QByteArray("RIFF ERROR!!!\n");
    QTest::newRow("RIFX") << QByteArray("RIFX") + canonical.mid(4) << QByteArray("RIFF ERROR!!!\n");
    QTest::newRow("three bytes") << canonical.left(3) << QByteArray("RIFF ERROR!!!\n");
    QByteArray zeroRiff = canonical;
    zeroRiff.replace(4, 4, QByteArray(4, '\0'));
    // A RIFF size of zero is reported as the WAVE error.
    QTest::newRow("RIFF size 0") << zeroRiff << QByteArray("WAVE ERROR!!!\n");
    WavBytes shortRiff = good;
    shortRiff.riffSize = 20; // the search gives up before the data tag
    QTest::newRow("RIFF size short of the data tag") << shortRiff.Build() << QByteArray("data ERROR!!!\n");
    // Ten bytes hold the tag and the size but no form type.
    QTest::newRow("cut after RIFF size") << canonical.left(10) << QByteArray("WAVE ERROR!!!\n");
    QByteArray noWave = canonical;
    noWave.replace(8, 4, "AVI ");
    QTest::newRow("AVI form") << noWave << QByteArray("WAVE ERROR!!!\n");
    QByteArray noFmt = canonical;
    // The fmt tag at byte 12 is replaced.
    noFmt.replace(12, 4, "junk");
    QTest::newRow("no fmt chunk") << noFmt << QByteArray("fmt ERROR!!!\n");
    QByteArray noData = canonical;
    // The data tag at byte 36 no longer reads "data".
    noData.replace(36, 4, "dat\0");
    QTest::newRow("no data chunk") << noData << QByteArray("data ERROR!!!\n");
    // At 42 bytes the tag is there but its 4-byte size is cut in half; at 36 bytes the file ends
    // just before the tag.
    QTest::newRow("cut in data size") << canonical.left(42) << QByteArray("data ERROR!!!\n");
    QTest::newRow("cut before data tag") << canonical.left(36) << QByteArray("data ERROR!!!\n");

    // Zero channels, bits or rate keep the header well formed but have their values refused.
    WavBytes zeroChannels = good;
    zeroChannels.channels = 0;
    QTest::newRow("zero channels") << zeroChannels.Build() << QByteArray("fmt value ERROR!!!\n");
    WavBytes zeroBits = good;
    zeroBits.bits = 0;
    QTest::newRow("zero bits") << zeroBits.Build() << QByteArray("fmt value ERROR!!!\n");
    WavBytes zeroRate = good;
    zeroRate.rate = 0;
    QTest::newRow("zero rate") << zeroRate.Build() << QByteArray("fmt value ERROR!!!\n");
}

void TstWavFile::refusesBrokenHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, message);
    const QString path = Path("broken.wav");
    QVERIFY(WriteFile(path, bytes));
    QByteArray messages;
    // Each broken file must fail to read and print exactly the one expected line.
    QVERIFY(!ReadCapturing(path, &messages));
    QCOMPARE(messages, message);
}

void TstWavFile::refusesFileThatIsNoWav()
{
    // A real MP3, and a sox WAV cut off inside its fmt chunk.
    const QString source = MakeBySox("tone.wav", { "-r", "16000", "-c", "1", "-b", "16", "synth", "1", "sine", "440" });
    QVERIFY(!source.isEmpty());
    const QString mp3 = MakeByFfmpeg("tone.mp3", source, {});
    QVERIFY(!mp3.isEmpty());
    QByteArray messages;
    // An MP3 does not start with the RIFF tag.
    QVERIFY(!ReadCapturing(mp3, &messages));
    QCOMPARE(messages, QByteArray("RIFF ERROR!!!\n"));

    const QString cut = Path("cut.wav");
    // Cut at 30 bytes, inside the fmt chunk, the file is reported with the data message.
    QVERIFY(WriteFile(cut, ReadFile(source).left(30)));
    QVERIFY(!ReadCapturing(cut, &messages));
    QCOMPARE(messages, QByteArray("data ERROR!!!\n"));
}

void TstWavFile::refusesMissingFile()
{
    // The name contains a space, and the message starts with the path in the file system's
    // encoding.
    const QString path = Path("no such.wav");
    QByteArray messages;
    QVERIFY(!ReadCapturing(path, &messages));
    QCOMPARE(messages, QFile::encodeName(path) + " can't open read audio file\n");
}

void TstWavFile::declaredSizeBeyondFileKeepsTheBytesThere()
{
    // A sox file cut in the middle of its audio: the audio that is there is read.
    const QString source = MakeBySox("long.wav", { "-r", "16000", "-c", "1", "-b", "16", "synth", "1", "sine", "440" });
    QVERIFY(!source.isEmpty());
    const QByteArray whole = ReadFile(source);
    const QString cut = Path("cut.wav");
    // One second at 16 kHz declares 32000 data bytes; keeping 44 + 1001 bytes leaves 1001 of them.
    // size_byte follows the bytes present, while Subchunk2Size keeps the declared 32000.
    QVERIFY(WriteFile(cut, whole.left(44 + 1001)));
    QByteArray messages;
    std::unique_ptr<WavAudio> wav = ReadCapturing(cut, &messages);
    QVERIFY(wav);
    QCOMPARE(wav->size_byte, quint64(1001));
    QCOMPARE(wav->header.Subchunk2Size, quint32(32000));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(wav->pcm.data()), 1001), whole.mid(44, 1001));
    // The odd byte is no sample.
    DrcPcmToFloat(*wav);
    // 1001 / 2 leaves 500 whole samples.
    QCOMPARE(wav->samples.size(), std::size_t(500));
}

void TstWavFile::hugeDeclaredSizeAllocatesNoMore()
{
    WavBytes huge;
    huge.riffSize = 0xFFFFFFFF;
    // Declares about 4 GiB of data, with 1000 bytes actually present.
    huge.dataSize = 0xFFFFFFF0;
    huge.data = QByteArray(1000, '\x11');
    const QString path = Path("huge.wav");
    QVERIFY(WriteFile(path, huge.Build()));

    // In a process that cannot take the declared 4 GiB the read must still
    // succeed with the 1000 bytes that are there. The probe limits its
    // address space; under AddressSanitizer, which reserves far more address
    // space than that, the sanitizer's own allocation limit stands in.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Existing sanitizer options are kept, joined with ':'. allocator_may_return_null=0 makes an
    // allocation over the limit abort the probe instead of returning null.
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':'))
                                                   + QStringLiteral("max_allocation_size_mb=512:allocator_may_return_null=0"));
    probe.setProcessEnvironment(env);
    // The probe gets the path and the limit 512. It must exit 0 and print the number of bytes it
    // read.
    probe.start(QStringLiteral(OVU_BINARY_DIR "/tests/DRC/wav_read_probe"), { path, QStringLiteral("512") });
    QVERIFY(probe.waitForFinished(TestTime::scaled(120000)));
    // On failure, the last 2000 bytes of the probe's stderr become the message.
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
             probe.readAllStandardError().right(2000).constData());
    QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("1000"));
}

void TstWavFile::findsTagAfterStrayD()
{
    // "ddata": a stray 'd' between the fmt chunk and the data chunk.
    WavBytes base;
    base.data = Int16Bytes({ 7, -7 });
    QByteArray bytes = base.Build();
    // Inserting at 36 puts the 'd' before the data tag. The header grows to 45 bytes, and the 4
    // data bytes, two samples, are still found.
    bytes.insert(36, 'd');
    const QString path = Path("ddata.wav");
    QVERIFY(WriteFile(path, bytes));
    QByteArray messages;
    std::unique_ptr<WavAudio> wav = ReadCapturing(path, &messages);
    QVERIFY2(wav, messages.constData());
    QCOMPARE(int(wav->headerBytes.size()), 45);
    QCOMPARE(wav->size_byte, quint64(4));
    QCOMPARE(wav->header.Subchunk2Size, quint32(4));
}

void TstWavFile::titleContainingDataDoesNotMisleadReader()
{
    // ffmpeg copies a song's title into a LIST chunk ahead of the audio; the
    // letters "data" in it are no data tag.
    const QString source = MakeBySox("song.wav", { "-r", "16000", "-c", "1", "-b", "16", "synth", "0.2", "sine", "440" });
    QVERIFY(!source.isEmpty());
    const QString path = MakeByFfmpeg("titled.wav", source, { "-metadata", "title=big data", "-acodec", "pcm_s16le" });
    QVERIFY(!path.isEmpty());
    const QByteArray file = ReadFile(path);
    QVERIFY(file.indexOf("big data") > 0);
    quint32 declared = 0;
    const int payload = DataPayloadOffset(file, &declared);
    // The title text lies before the payload, so a reader that stopped at it would give a shorter
    // header than the chunk walk.
    QVERIFY(payload > file.indexOf("big data"));

    QByteArray messages;
    std::unique_ptr<WavAudio> wav = ReadCapturing(path, &messages);
    QVERIFY2(wav, messages.constData());
    QCOMPARE(int(wav->headerBytes.size()), payload);
    QCOMPARE(wav->header.Subchunk2Size, declared);
    QCOMPARE(wav->size_byte, quint64(declared));

    // After a pass the written file still reads in sox with the audio intact.
    DrcPcmToFloat(*wav);
    DrcFloatToPcm(*wav);
    const QString out = Path("titled-out.wav");
    QVERIFY(WavWrite(QFile::encodeName(out).constData(), *wav));
    QByteArray samples;
    QVERIFY(RunTool("soxi", { "-s", out }, &samples));
    // After the round trip and the write, the file holds declared/2 samples plus the 3200 marker
    // samples ahead of the audio.
    QCOMPARE(samples.trimmed().toULongLong(), quint64(declared / 2 + 3200));
}

void TstWavFile::writtenFileReadsBackInSox()
{
    const QString source = MakeBySox("in.wav",
        { "-r", "16000", "-c", "1", "-b", "16", "synth", "0.75", "sine", "300:3000", "vol", "0.7" });
    QVERIFY(!source.isEmpty());
    std::unique_ptr<WavAudio> wav = ReadCapturing(source, nullptr);
    QVERIFY(wav);
    const QByteArray pcm(reinterpret_cast<const char*>(wav->pcm.data()), int(wav->pcm.size()));
    DrcPcmToFloat(*wav);
    DrcFloatToPcm(*wav);
    const int n = int(wav->size_data);
    // 0.75 s at 16 kHz is 12000 samples.
    QCOMPARE(n, 12000);
    // The round trip through floats must give back the same 16-bit bytes.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(wav->pcm.data()), int(wav->pcm.size())), pcm);

    const QString out = Path("out.wav");
    QVERIFY(WavWrite(QFile::encodeName(out).constData(), *wav));
    // A successful write releases both pcm and headerBytes.
    QVERIFY(wav->pcm.empty());
    QVERIFY(wav->headerBytes.empty());

    const QByteArray file = ReadFile(out);
    // 44 + 6400 + 24000 = 30444 bytes; the 6400 bytes are 3200 marker samples.
    QCOMPARE(file.size(), 44 + 6400 + 2 * n);
    // The RIFF size is the file size minus 8, and the data size at 40 counts the tones and the
    // audio together.
    QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 4), quint32(file.size() - 8));
    QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 40), quint32(6400 + 2 * n));

    QByteArray value;
    QVERIFY(RunTool("soxi", { "-r", out }, &value));
    QCOMPARE(value.trimmed(), QByteArray("16000"));
    QVERIFY(RunTool("soxi", { "-c", out }, &value));
    QCOMPARE(value.trimmed(), QByteArray("1"));
    QVERIFY(RunTool("soxi", { "-b", out }, &value));
    QCOMPARE(value.trimmed(), QByteArray("16"));
    QVERIFY(RunTool("soxi", { "-s", out }, &value));
    QCOMPARE(value.trimmed().toInt(), n + 3200);
    QVERIFY(RunTool("soxi", { "-D", out }, &value));
    // (12000 + 3200) / 16000 = 0.95 s.
    QCOMPARE(value.trimmed().toDouble(), 0.95);

    // sox decodes the two tones and then the audio unchanged.
    const QString raw = Path("out.s16");
    QVERIFY(RunTool("sox", { out, "-t", "raw", "-e", "signed", "-b", "16", "-L", raw }));
    const QByteArray decoded = ReadFile(raw);
    QCOMPARE(decoded.size(), 6400 + 2 * n);
    QCOMPARE(decoded.mid(6400), pcm);
    // sox hands back the tone bytes exactly as the writer put them after the header.
    QCOMPARE(decoded.left(6400), file.mid(44, 6400));
}

void TstWavFile::markerTones_data()
{
    QTest::addColumn<float>("frequency");
    QTest::addColumn<QList<int>>("first");
    // The first eight 16-bit values expected of each tone.
    QTest::newRow("3150 Hz") << 3150.0f << QList<int> { 0, 30, 20, -17, -31, -3, 29, 22 };
    QTest::newRow("4375 Hz") << 4375.0f << QList<int> { 0, 32, -9, -29, 18, 24, -25, -16 };
}

void TstWavFile::markerTones()
{
    QFETCH(float, frequency);
    QFETCH(QList<int>, first);
    const std::vector<float> tone = MarkerTone(frequency, 0.001f, 0.1f);
    QCOMPARE(tone.size(), std::size_t(1600));
    QList<int> values;
    int peak = 0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // int() truncates toward zero after scaling to 16-bit steps.
        const int v = int(tone[i] * 32768.0f);
        if (i < std::size_t(first.size()))
            values << v;
        peak = std::max(peak, std::abs(v));
    }
    QCOMPARE(values, first);
    // No value of the 1600 exceeds 32 steps.
    QVERIFY(peak <= 32);

    // The same values open the audio of a written file.
    WavBytes silent;
    // Sixteen silent samples, so any nonzero value in the written file comes from the tones.
    silent.data = Int16Bytes(std::vector<std::int16_t>(16, 0));
    const QString in = Path("silent.wav");
    QVERIFY(WriteFile(in, silent.Build()));
    std::unique_ptr<WavAudio> wav = ReadCapturing(in, nullptr);
    QVERIFY(wav);
    const QString out = Path("marked.wav");
    QVERIFY(WavWrite(QFile::encodeName(out).constData(), *wav));
    const std::vector<std::int16_t> written = Int16sOf(ReadFile(out).mid(44));
    // Both tones, 1600 samples each, precede the 16 audio samples.
    QCOMPARE(written.size(), std::size_t(3200 + 16));
    // The 3150 Hz tone comes first, and the 4375 Hz tone starts at sample 1600.
    const std::size_t offset = frequency == 3150.0f ? 0 : 1600;
    for (int i = 0; i < first.size(); ++i)
        QCOMPARE(int(written[offset + i]), first[i]);
}

void TstWavFile::writeIntoMissingFolderFails()
{
    WavBytes bytes;
    bytes.data = Int16Bytes({ 1, 2, 3 });
    const QString in = Path("small.wav");
    QVERIFY(WriteFile(in, bytes.Build()));
    std::unique_ptr<WavAudio> wav = ReadCapturing(in, nullptr);
    QVERIFY(wav);

    // The folder "missing" is never created, so the open fails.
    const QString out = Path("missing/out.wav");
    StdoutCapture capture;
    const bool written = WavWrite(QFile::encodeName(out).constData(), *wav);
    const QByteArray messages = capture.Text();
    QVERIFY(!written);
    QCOMPARE(messages, QByteArray(" can't open write audio file\n"));
    QVERIFY(!QFile::exists(out));
    // The record is still whole and can be written elsewhere.
    QCOMPARE(wav->pcm.size(), std::size_t(6));
    QCOMPARE(wav->headerBytes.size(), std::size_t(44));
}

void TstWavFile::failedWriteLeavesNoFile()
{
    const QString source = MakeBySox("in.wav", { "-r", "16000", "-c", "1", "-b", "16", "synth", "1", "sine", "440" });
    QVERIFY(!source.isEmpty());
    std::unique_ptr<WavAudio> wav = ReadCapturing(source, nullptr);
    QVERIFY(wav);

    // A file-size limit makes the disk "full" after 8 KiB of the 38 KiB file.
    const QString out = Path("partial.wav");
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft file-size limit to 8192 bytes and keeps the hard limit. With SIGXFSZ
    // ignored, crossing the limit makes the write fail with an error instead of ending the
    // process.
    const rlimit small { 8192, saved.rlim_max };
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    StdoutCapture capture;
    const bool written = WavWrite(QFile::encodeName(out).constData(), *wav);
    const QByteArray messages = capture.Text();
    // The limit and the handler are restored before any check, so a failing check, which returns
    // from the function, cannot leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QCOMPARE(messages, QFile::encodeName(out) + " can't write audio file\n");
    // No partial file may remain.
    QVERIFY(!QFile::exists(out));
    // 32000 bytes, one second of 16-bit audio at 16 kHz, remain intact for another try.
    QCOMPARE(wav->pcm.size(), std::size_t(32000));

    // With room again the same record is written whole.
    QVERIFY(WavWrite(QFile::encodeName(out).constData(), *wav));
    // 44 + 6400 + 32000 = 38444 bytes, tones included.
    QCOMPARE(QFileInfo(out).size(), qint64(44 + 6400 + 32000));
}

QTEST_GUILESS_MAIN(TstWavFile)
#include "tst_wavfile.moc"
