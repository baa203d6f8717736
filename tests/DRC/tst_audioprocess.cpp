// The conversion entry points on real files that sox and ffmpeg make at the
// test's start (mp3, wav, flac, aac; mono and stereo; 8, 16, 44.1 and 48 kHz),
// with ffprobe and sox reading the results. Stand-in converters (small shell
// scripts named by the "ffmpeg_path" setting) show the argument lists and the
// failure paths that the real ffmpeg cannot be made to take.
#include "AppSettings.h"
#include "AudioProcess.h"
#include "AudioTestTools.h"
#include "HostUtils.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace audiotest;

namespace {

using EntryPoint = QString (*)(const QString&);

struct Entry
{
    const char* name;
    EntryPoint run;
};

const Entry kEntries[] = {
    { "ToWAV", &AudioProcess::ToWAV },
    { "ToMP3", &AudioProcess::ToMP3 },
    { "ToMP3Compress", &AudioProcess::ToMP3Compress },
    { "RX55Algo", &AudioProcess::RX55Algo },
    { "TZ30Algo", &AudioProcess::TZ30Algo },
    { "RX40Algo", &AudioProcess::RX40Algo },
    { "TZ210Algo", &AudioProcess::TZ210Algo },
    { "TZ210VAlgo", &AudioProcess::TZ210VAlgo },
    { "TZ230ProAlgo", &AudioProcess::TZ230ProAlgo },
};

EntryPoint EntryNamed(const QString& name)
{
    for (const Entry& e : kEntries)
        if (name == QLatin1String(e.name))
            return e.run;
    return nullptr;
}

QString OutputNameOf(const QString& entry)
{
    if (entry == QLatin1String("ToWAV"))
        return QStringLiteral("tmp.wav");
    if (entry == QLatin1String("RX55Algo") || entry == QLatin1String("TZ30Algo") || entry == QLatin1String("TZ210Algo"))
        return QStringLiteral("tmp_drc.wav");
    return QStringLiteral("tmp.mp3");
}

// Output peaks the two parameter sets allow, as fractions of full scale.
double EntryPeakBound(const QString& entry)
{
    return PeakBound(entry == QLatin1String("RX55Algo") ? 2 : 3) / 32768.0;
}

bool WriteScript(const QString& path, const QByteArray& body)
{
    if (!WriteFile(path, "#!/bin/sh\n" + body))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList Lines(const QByteArray& text)
{
    QStringList out = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

class TstAudioProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_inputs; // files made at the start
    QString m_pctmp; // the temporary folder the entry points write to
    QString m_work; // working directory, with config.ini
    QString m_savedPath;
    QStringList m_inputNames; // every made input, by format, then rate, then channels

    // Eight of the inputs: every format twice (mono and stereo), every rate
    // twice; `shift` picks which format meets which rate, so entry points
    // given different shifts see different pairs.
    QStringList Selection(int shift) const
    {
        static const char* const kFormats[] = { ".wav", ".flac", ".mp3", ".aac" };
        static const int kRates[] = { 8000, 16000, 44100, 48000 };
        QStringList out;
        for (int f = 0; f < 4; ++f)
            for (int channels : { 1, 2 })
                out << QStringLiteral("loud_%1_%2").arg(kRates[(f + shift) % 4]).arg(channels) + QLatin1String(kFormats[f]);
        return out;
    }

    // Rate and channels of a made input, from its name ("loud_<rate>_<channels>.<ext>").
    static Probe Made(const QString& name)
    {
        const QStringList parts = QFileInfo(name).completeBaseName().split(QLatin1Char('_'));
        Probe p;
        p.rate = parts.value(1).toInt();
        p.channels = parts.value(2).toInt();
        return p;
    }

    QString Input(const QString& name) const { return QDir(m_inputs).filePath(name); }
    QString Pctmp(const QString& name) const { return QDir(m_pctmp).filePath(name); }

    static bool Sox(const QStringList& args)
    {
        QString error;
        if (RunTool(QStringLiteral("sox"), args, nullptr, &error))
            return true;
        qWarning() << error;
        return false;
    }

    static bool Ffmpeg(const QStringList& args)
    {
        QString error;
        if (RunTool(QStringLiteral("ffmpeg"), QStringList { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") } + args,
                    nullptr, &error))
            return true;
        qWarning() << error;
        return false;
    }

    // The WAV at `wav` again as flac (sox), mp3 and aac (ffmpeg).
    bool MakeEncodings(const QString& wav, const QString& stem)
    {
        return Sox({ wav, Input(stem + QStringLiteral(".flac")) })
            && Ffmpeg({ QStringLiteral("-i"), wav, QStringLiteral("-codec:a"), QStringLiteral("libmp3lame"),
                        Input(stem + QStringLiteral(".mp3")) })
            && Ffmpeg({ QStringLiteral("-i"), wav, QStringLiteral("-codec:a"), QStringLiteral("aac"), QStringLiteral("-f"),
                        QStringLiteral("adts"), Input(stem + QStringLiteral(".aac")) });
    }

    void SetFfmpegSetting(const QString& value)
    {
        AppSettings::SetValue(QStringLiteral("ffmpeg_path"), value);
    }

    // A stand-in converter that notes its arguments and whether its standard
    // input is at its end, then acts as `tail` says (with $out the last argument).
    QString FakeFfmpeg(const QByteArray& tail)
    {
        const QString path = QDir(m_work).filePath(QStringLiteral("fake-ffmpeg"));
        const QByteArray notes = QFile::encodeName(QDir(m_work).path());
        const QByteArray body = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + notes + "/args.txt'\n"
                                "if IFS= read -r line; then echo data; else echo eof; fi > '" + notes + "/stdin.txt'\n"
                                "for out in \"$@\"; do :; done\n" + tail + "\n";
        return WriteScript(path, body) ? path : QString();
    }

    QStringList FakeArgs() const { return Lines(ReadFile(QDir(m_work).filePath(QStringLiteral("args.txt")))); }

    // Leaves an old output of every kind in the temporary folder.
    void PlantOldOutputs()
    {
        QDir().mkpath(m_pctmp);
        for (const char* name : { "tmp.wav", "tmp.mp3", "tmp_drc.wav" })
            QVERIFY(WriteFile(Pctmp(QLatin1String(name)), "old output"));
    }

    QStringList PctmpEntries() const
    {
        return QDir(m_pctmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        for (const char* tool : { "sox", "ffmpeg", "ffprobe" })
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
        m_inputs = m_root.filePath(QStringLiteral("inputs"));
        m_pctmp = m_root.filePath(QStringLiteral("pctmp"));
        m_work = m_root.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(m_inputs) && QDir().mkpath(m_work));
        m_savedPath = qEnvironmentVariable("PATH");

        for (int rate : { 8000, 16000, 44100, 48000 }) {
            for (int channels : { 1, 2 }) {
                const QString stem = QStringLiteral("loud_%1_%2").arg(rate).arg(channels);
                const QString wav = Input(stem + QStringLiteral(".wav"));
                QString error;
                QVERIFY2(MakeLoudWav(wav, rate, channels, &error), qPrintable(error));
                QVERIFY(MakeEncodings(wav, stem));
                for (const char* ext : { ".wav", ".flac", ".mp3", ".aac" })
                    m_inputNames << stem + QLatin1String(ext);
            }
        }
        // Digital silence (no dither) in every format.
        QVERIFY(Sox({ QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                      QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("2"),
                      Input(QStringLiteral("silence.wav")), QStringLiteral("trim"), QStringLiteral("0"),
                      QStringLiteral("1.5") }));
        QVERIFY(MakeEncodings(Input(QStringLiteral("silence.wav")), QStringLiteral("silence")));
    }

    void init()
    {
        QVERIFY(QDir::setCurrent(m_work));
        QFile::remove(AppSettings::ConfigPath());
        qputenv("PATH", m_savedPath.toLocal8Bit());
        QDir(m_pctmp).removeRecursively();
        SetPctmpPath(m_pctmp);
        AudioProcess::SetConverterTimeoutMs(0);
    }

    void cleanupTestCase()
    {
        SetPctmpPath(QString());
        QDir::setCurrent(QDir::tempPath());
    }

    // The MP3 entry points: ToMP3 keeps rate and channels, the others make
    // mono 16000 Hz.
    void mp3_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("input");
        int shift = 0;
        for (const char* entry : { "ToMP3", "ToMP3Compress", "RX40Algo", "TZ210VAlgo", "TZ230ProAlgo" })
            for (const QString& name : Selection(shift++))
                QTest::newRow((QByteArray(entry) + ' ' + name.toUtf8()).constData()) << QString::fromLatin1(entry) << name;
    }

    void mp3()
    {
        QFETCH(QString, entry);
        QFETCH(QString, input);
        const QString result = EntryNamed(entry)(Input(input));
        QCOMPARE(result, Pctmp(QStringLiteral("tmp.mp3")));
        const Probe in = Made(input);
        const Probe probe = FfProbe(result);
        QCOMPARE(probe.codec, QStringLiteral("mp3"));
        QCOMPARE(probe.rate, entry == QLatin1String("ToMP3") ? in.rate : 16000);
        QCOMPARE(probe.channels, entry == QLatin1String("ToMP3") ? in.channels : 1);
    }

    // The chains of the RX55 and TZ30 controllers, between them on every
    // input: ToWAV gives 16000 Hz 16-bit PCM with the input's channels, the
    // pass mono 16000 Hz 16-bit PCM under the set's peak bound (and near it),
    // ToMP3 a mono 16000 Hz MP3.
    void chain_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("input");
        // The two sets each on all sixteen format and rate pairs; TZ210Algo
        // gives TZ30Algo's bytes (metaObjectAndAliases).
        const std::pair<const char*, QList<int>> plan[] = {
            { "RX55Algo", { 0, 2 } }, { "TZ30Algo", { 1, 3 } } };
        for (const auto& [entry, shifts] : plan)
            for (int shift : shifts)
                for (const QString& name : Selection(shift))
                    QTest::newRow((QByteArray(entry) + ' ' + name.toUtf8()).constData()) << QString::fromLatin1(entry) << name;
    }

    void chain()
    {
        QFETCH(QString, entry);
        QFETCH(QString, input);
        const QString wav = AudioProcess::ToWAV(Input(input));
        QCOMPARE(wav, Pctmp(QStringLiteral("tmp.wav")));
        const Probe converted = FfProbe(wav);
        QCOMPARE(converted.codec, QStringLiteral("pcm_s16le"));
        QCOMPARE(converted.rate, 16000);
        QCOMPARE(converted.channels, Made(input).channels);

        const QString drc = EntryNamed(entry)(wav);
        QCOMPARE(drc, Pctmp(QStringLiteral("tmp_drc.wav")));
        const Probe probe = FfProbe(drc);
        QCOMPARE(probe.codec, QStringLiteral("pcm_s16le"));
        QCOMPARE(probe.rate, 16000);
        QCOMPARE(probe.channels, 1);
        const Levels levels = SoxLevels(drc);
        QVERIFY(levels.ok);
        QVERIFY2(levels.peak() <= EntryPeakBound(entry) + 1e-6 && levels.peak() > EntryPeakBound(entry) * 0.89,
                 qPrintable(QStringLiteral("peak %1, bound %2").arg(levels.peak()).arg(EntryPeakBound(entry))));

        const QString mp3 = AudioProcess::ToMP3(drc);
        QCOMPARE(mp3, Pctmp(QStringLiteral("tmp.mp3")));
        const Probe out = FfProbe(mp3);
        QCOMPARE(out.codec, QStringLiteral("mp3"));
        QCOMPARE(out.rate, 16000);
        QCOMPARE(out.channels, 1);
    }

    // Silence through the whole chain stays silence: the pass's output is
    // zero after its 0.2 s of marker tones, and so is the MP3's audio after
    // them (0.3 s, past the encoder's delay).
    void silence_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("input");
        for (const char* entry : { "RX55Algo", "TZ30Algo" })
            for (const char* ext : { ".wav", ".flac", ".mp3", ".aac" })
                QTest::addRow("%s silence%s", entry, ext)
                    << QString::fromLatin1(entry) << QStringLiteral("silence") + QLatin1String(ext);
    }

    void silence()
    {
        QFETCH(QString, entry);
        QFETCH(QString, input);
        const QString drc = EntryNamed(entry)(AudioProcess::ToWAV(Input(input)));
        QVERIFY(!drc.isEmpty());
        const Levels audio = SoxLevels(drc, { QStringLiteral("trim"), QStringLiteral("3200s") });
        QVERIFY(audio.ok);
        QCOMPARE(audio.peak(), 0.0);
        const Levels tones = SoxLevels(drc);
        QVERIFY(tones.ok && tones.peak() <= 32 / 32768.0 + 1e-6); // sox prints six decimals

        const QString mp3 = AudioProcess::ToMP3(drc);
        QVERIFY(!mp3.isEmpty());
        // sox here reads no MP3, so ffmpeg decodes it.
        const QString decodedWav = m_root.filePath(QStringLiteral("decoded.wav"));
        QVERIFY(Ffmpeg({ QStringLiteral("-i"), mp3, decodedWav }));
        const Levels decoded = SoxLevels(decodedWav, { QStringLiteral("trim"), QStringLiteral("0.3") });
        QVERIFY(decoded.ok);
        QVERIFY2(decoded.peak() < 0.0005, qPrintable(QString::number(decoded.peak())));
    }

    // Awkward file names, given as absolute paths and, for a leading '-',
    // also as a path relative to the working directory.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("relative");
        QTest::newRow("spaces") << "my  song 01.mp3" << false;
        QTest::newRow("single quote") << "rock'n'roll.mp3" << false;
        QTest::newRow("double quote") << "the \"best\" take.flac" << false;
        QTest::newRow("shell characters") << "a;b&c|d $(touch pwned) `x`.aac" << false;
        QTest::newRow("non-ASCII") << QStringLiteral("歌曲 Überlänge ñ.wav") << false;
        QTest::newRow("leading dash") << "-y.mp3" << false;
        QTest::newRow("leading dash, relative") << "-i.mp3" << true;
        QTest::newRow("option-like, relative") << "-version" << true;
        QTest::newRow("protocol-like, relative") << "pipe:1.wav" << true;
        QTest::newRow("folder with spaces and quotes") << QStringLiteral("a \"dir\" 'x'/中 song.mp3") << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, relative);
        const QString folder = m_root.filePath(QStringLiteral("names"));
        const QString file = QDir(folder).filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        // Same content in every case; the extension says what it claims to be.
        const QString ext = QFileInfo(name).suffix();
        const QString source = Input(QStringLiteral("loud_44100_2.") + (ext.isEmpty() ? QStringLiteral("mp3") : ext));
        QFile::remove(file);
        QVERIFY(QFile::copy(source, file));
        if (relative)
            QVERIFY(QDir::setCurrent(folder));
        const QString given = relative ? name : file;

        const QString wav = AudioProcess::ToWAV(given);
        QCOMPARE(wav, Pctmp(QStringLiteral("tmp.wav")));
        QCOMPARE(FfProbe(wav).channels, 2);
        QVERIFY(!AudioProcess::RX55Algo(wav).isEmpty());
        const QString mp3 = AudioProcess::RX40Algo(given);
        QCOMPARE(FfProbe(mp3).codec, QStringLiteral("mp3"));

        // The pass reads such a name too.
        const QString wavCopy = QDir(folder).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(" copy.wav"));
        QFile::remove(wavCopy);
        QVERIFY(QFile::copy(wav, wavCopy));
        QCOMPARE(AudioProcess::TZ30Algo(relative ? QFileInfo(wavCopy).fileName() : wavCopy), Pctmp(QStringLiteral("tmp_drc.wav")));

        QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(m_root.filePath(QStringLiteral("pwned"))));
        QVERIFY(QFile::exists(file)); // the source is never touched
    }

    // Each entry point's argument list as the converter receives it, with its
    // standard input already at its end.
    void argumentLists_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("before"); // arguments ahead of the input
        QTest::addColumn<QStringList>("after"); // between input and output
        const QStringList mono16k { "-ac", "1", "-ar", "16000" };
        QTest::newRow("ToWAV") << "ToWAV" << QStringList { "-y" } << QStringList { "-ar", "16000", "-acodec", "pcm_s16le" };
        QTest::newRow("ToMP3") << "ToMP3" << QStringList {} << QStringList {};
        QTest::newRow("ToMP3Compress") << "ToMP3Compress" << QStringList {}
                                       << QStringList { "-codec:a", "libmp3lame", "-qscale:a", "8", "-ac", "1", "-ar", "16000" };
        QTest::newRow("RX40Algo") << "RX40Algo" << QStringList {} << mono16k;
        QTest::newRow("TZ210VAlgo") << "TZ210VAlgo" << QStringList {} << mono16k;
        QTest::newRow("TZ230ProAlgo") << "TZ230ProAlgo" << QStringList {} << mono16k;
    }

    void argumentLists()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const QString fake = FakeFfmpeg("printf converted > \"$out\"");
        QVERIFY(!fake.isEmpty());
        SetFfmpegSetting(fake);
        const QString input = Input(QStringLiteral("loud_16000_1.mp3"));
        const QString output = Pctmp(OutputNameOf(entry));

        QCOMPARE(EntryNamed(entry)(input), output);
        const QStringList expected = before + QStringList { QStringLiteral("-i"), input } + after + QStringList { output };
        QCOMPARE(FakeArgs(), expected);
        QCOMPARE(ReadFile(QDir(m_work).filePath(QStringLiteral("stdin.txt"))), QByteArray("eof\n"));
        QCOMPARE(ReadFile(output), QByteArray("converted"));
    }

    // A relative input reaches the converter as the same file, absolute.
    void relativeInputMadeAbsolute()
    {
        SetFfmpegSetting(FakeFfmpeg("printf converted > \"$out\""));
        QVERIFY(QFile::copy(Input(QStringLiteral("loud_8000_1.wav")), QDir(m_work).filePath(QStringLiteral("-rel.wav"))));
        QVERIFY(!AudioProcess::ToWAV(QStringLiteral("-rel.wav")).isEmpty());
        QCOMPARE(FakeArgs().at(2), QDir(m_work).filePath(QStringLiteral("-rel.wav")));
    }

    // Runs that fail in any way return nothing and leave no output, neither
    // their own partial one nor an old one.
    void converterFailures_data()
    {
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("partial output, exit 1") << QByteArray("printf partial > \"$out\"; exit 1") << 0;
        QTest::newRow("empty output, exit 0") << QByteArray(": > \"$out\"; exit 0") << 0;
        QTest::newRow("no output, exit 0") << QByteArray("exit 0") << 0;
        QTest::newRow("killed by a signal") << QByteArray("printf partial > \"$out\"; kill -9 $$") << 0;
        QTest::newRow("hangs past the limit") << QByteArray("printf partial > \"$out\"; exec sleep 60") << 300;
    }

    void converterFailures()
    {
        QFETCH(QByteArray, behaviour);
        QFETCH(int, timeoutMs);
        SetFfmpegSetting(FakeFfmpeg(behaviour));
        AudioProcess::SetConverterTimeoutMs(timeoutMs);
        for (const char* entry : { "ToWAV", "ToMP3", "ToMP3Compress", "RX40Algo" }) {
            PlantOldOutputs();
            const QString output = Pctmp(OutputNameOf(QLatin1String(entry)));
            QVERIFY2(EntryNamed(QLatin1String(entry))(Input(QStringLiteral("loud_16000_1.wav"))).isNull(), entry);
            QVERIFY2(!QFileInfo::exists(output), entry);
        }
    }

    // The converter's time limit: ten minutes unless a test shortens it.
    void converterTimeout()
    {
        QCOMPARE(AudioProcess::ConverterTimeoutMs(), 10 * 60 * 1000);
        AudioProcess::SetConverterTimeoutMs(1234);
        QCOMPARE(AudioProcess::ConverterTimeoutMs(), 1234);
        AudioProcess::SetConverterTimeoutMs(0);
        QCOMPARE(AudioProcess::ConverterTimeoutMs(), int(AudioProcess::kDefaultConverterTimeoutMs));
    }

    // Where the converter is looked for: the setting, then ffmpeg/ffmpeg in
    // the application folder, then PATH.
    void ffmpegLookup()
    {
        const QString app = m_root.filePath(QStringLiteral("app"));
        const QString bin = m_root.filePath(QStringLiteral("bin"));
        const QString empty = m_root.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(app + QStringLiteral("/ffmpeg")) && QDir().mkpath(bin) && QDir().mkpath(empty));
        const QString beside = app + QStringLiteral("/ffmpeg/ffmpeg");
        const QString onPath = bin + QStringLiteral("/ffmpeg");
        const QString configured = m_root.filePath(QStringLiteral("my-ffmpeg"));
        for (const QString& p : { beside, onPath, configured })
            QVERIFY(WriteScript(p, "exit 0\n"));
        qputenv("PATH", QFile::encodeName(bin));

        QCOMPARE(AudioProcess::FindFfmpeg(configured, app), configured);
        QCOMPARE(AudioProcess::FindFfmpeg(QString(), app), beside);
        QCOMPARE(AudioProcess::FindFfmpeg(QString(), empty), onPath);
        QCOMPARE(AudioProcess::FindFfmpeg(QString(), QString()), onPath);
        QCOMPARE(AudioProcess::FindFfmpeg(QStringLiteral("ffmpeg"), app), onPath); // a bare name: PATH
        // A setting that names nothing usable is not replaced by another ffmpeg.
        QCOMPARE(AudioProcess::FindFfmpeg(m_root.filePath(QStringLiteral("nothing")), app), QString());
        QCOMPARE(AudioProcess::FindFfmpeg(QStringLiteral("no-such-converter"), app), QString());
        // One beside the program that cannot be run is passed over.
        QVERIFY(QFile::setPermissions(beside, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(AudioProcess::FindFfmpeg(QString(), app), onPath);
        qputenv("PATH", QFile::encodeName(empty));
        QCOMPARE(AudioProcess::FindFfmpeg(QString(), app), QString());
    }

    // No converter at all, or one the setting names that is not there: every
    // converter entry point returns nothing and removes the old output.
    void missingFfmpeg_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("emptyPath");
        QTest::newRow("setting names no file") << "/nonexistent/ffmpeg" << false;
        QTest::newRow("setting names a folder") << "/tmp" << false;
        QTest::newRow("none beside the program or on PATH") << "" << true;
    }

    void missingFfmpeg()
    {
        QFETCH(QString, setting);
        QFETCH(bool, emptyPath);
        if (!setting.isEmpty())
            SetFfmpegSetting(setting);
        if (emptyPath) {
            const QString empty = m_root.filePath(QStringLiteral("empty"));
            QVERIFY(QDir().mkpath(empty));
            qputenv("PATH", QFile::encodeName(empty));
        }
        for (const char* entry : { "ToWAV", "ToMP3", "ToMP3Compress", "RX40Algo", "TZ210VAlgo", "TZ230ProAlgo" }) {
            PlantOldOutputs();
            QVERIFY2(EntryNamed(QLatin1String(entry))(Input(QStringLiteral("loud_48000_2.flac"))).isNull(), entry);
            QVERIFY2(!QFileInfo::exists(Pctmp(OutputNameOf(QLatin1String(entry)))), entry);
        }
    }

    // Inputs that are not audio: nothing comes out, the input stays.
    void corruptInput_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QByteArray noise(4096, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QByteArray truncatedWav = ReadFile(Input(QStringLiteral("loud_16000_1.wav"))).left(30);
        // The aliases run exactly these.
        for (const Entry& e : kEntries) {
            if (QByteArray(e.name).startsWith("TZ2"))
                continue;
            QTest::addRow("%s noise.mp3", e.name) << QString::fromLatin1(e.name) << "noise.mp3" << noise;
            QTest::addRow("%s text.wav", e.name) << QString::fromLatin1(e.name) << "text.wav" << QByteArray("hello, not audio\n");
            QTest::addRow("%s truncated.wav", e.name) << QString::fromLatin1(e.name) << "truncated.wav" << truncatedWav;
            QTest::addRow("%s empty.aac", e.name) << QString::fromLatin1(e.name) << "empty.aac" << QByteArray();
        }
    }

    void corruptInput()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString path = m_root.filePath(name);
        QVERIFY(WriteFile(path, content));
        PlantOldOutputs();
        StdoutCapture quiet; // the pass's reader reports on standard output
        const QString result = EntryNamed(entry)(path);
        quiet.Text();
        QVERIFY(result.isNull());
        QVERIFY(!QFileInfo::exists(Pctmp(OutputNameOf(entry))));
        QCOMPARE(ReadFile(path), content);
    }

    // An input that is the entry point's own output file (directly or through
    // a link) is refused and left as it is; nothing runs.
    void inputIsOutput()
    {
        for (const Entry& e : kEntries) {
            const QString name = OutputNameOf(QLatin1String(e.name));
            PlantOldOutputs();
            const QString output = Pctmp(name);
            QVERIFY(QFile::remove(output));
            QVERIFY(QFile::copy(name.endsWith(QLatin1String(".wav"))
                                    ? Input(QStringLiteral("loud_16000_1.wav"))
                                    : Input(QStringLiteral("loud_16000_1.mp3")),
                                output));
            const QByteArray before = ReadFile(output);
            QTest::ignoreMessage(QtDebugMsg, "输入输出文件名一样！返回");
            QVERIFY2(e.run(output).isNull(), e.name);
            QCOMPARE(ReadFile(output), before);

            const QString link = m_root.filePath(QStringLiteral("link-to-output"));
            QFile::remove(link);
            QVERIFY(QFile::link(output, link));
            QTest::ignoreMessage(QtDebugMsg, "输入输出文件名一样！返回");
            QVERIFY2(e.run(link).isNull(), e.name);
            QCOMPARE(ReadFile(output), before);
        }
    }

    // A missing input with an old output beside: the old output goes and the
    // result is null. Without one, the two empty canonical paths meet and the
    // call is refused.
    void missingInput()
    {
        const QString missing = m_root.filePath(QStringLiteral("does-not-exist.mp3"));
        for (const Entry& e : kEntries) {
            PlantOldOutputs();
            QVERIFY2(e.run(missing).isNull(), e.name);
            QVERIFY2(!QFileInfo::exists(Pctmp(OutputNameOf(QLatin1String(e.name)))), e.name);
            QVERIFY2(e.run(missing).isNull(), e.name);
        }
    }

    // A temporary folder that cannot be made or written: null results, and no
    // file appears anywhere near it.
    void unwritablePctmp_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("pctmp is a file") << "file";
        QTest::newRow("parent of pctmp is a file") << "parent";
        if (!qEnvironmentVariableIsEmpty("OVU_IN_MOUNTNS"))
            QTest::newRow("read-only pctmp") << "readonly";
    }

    void unwritablePctmp()
    {
        QFETCH(QString, layout);
        const QString base = m_root.filePath(QStringLiteral("blocked"));
        QDir(base).removeRecursively();
        QVERIFY(QDir().mkpath(base));
        QString pctmp = QDir(base).filePath(QStringLiteral("pctmp"));
        bool mounted = false;
        if (layout == QLatin1String("file")) {
            QVERIFY(WriteFile(pctmp, "a file"));
        } else if (layout == QLatin1String("parent")) {
            QVERIFY(WriteFile(QDir(base).filePath(QStringLiteral("plain")), "a file"));
            pctmp = QDir(base).filePath(QStringLiteral("plain/pctmp"));
        } else {
            QVERIFY(QDir().mkpath(pctmp));
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), { QStringLiteral("--bind"), pctmp, pctmp }), 0);
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), pctmp, pctmp }), 0);
            mounted = true;
        }
        SetPctmpPath(pctmp);
        const QStringList before = QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        // The pass is fed a good WAV from elsewhere, so only its output can fail.
        StdoutCapture quiet;
        QStringList produced;
        for (const Entry& e : kEntries)
            if (!e.run(Input(QStringLiteral("loud_16000_1.wav"))).isNull())
                produced << QLatin1String(e.name);
        quiet.Text();
        const QStringList inside = QDir(pctmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), { pctmp });

        QVERIFY2(produced.isEmpty(), qPrintable(produced.join(QLatin1Char(' '))));
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(inside.isEmpty());
        if (layout == QLatin1String("file"))
            QCOMPARE(ReadFile(pctmp), QByteArray("a file"));
    }

    // A working folder that does not exist yet is made by the converter
    // entry points.
    void pctmpCreated()
    {
        QVERIFY(!QFileInfo::exists(m_pctmp));
        QCOMPARE(AudioProcess::ToWAV(Input(QStringLiteral("loud_8000_1.mp3"))), Pctmp(QStringLiteral("tmp.wav")));
        QCOMPARE(PctmpEntries(), QStringList { QStringLiteral("tmp.wav") });
    }

    // The nine entry points are slots of the meta-object and give there what
    // they give when called directly; the aliases give what they stand for.
    void metaObjectAndAliases()
    {
        const QMetaObject& mo = AudioProcess::staticMetaObject;
        QStringList slotNames;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == QMetaMethod::Slot)
                slotNames << QString::fromLatin1(mo.method(i).methodSignature());
        QCOMPARE(slotNames, (QStringList { "ToWAV(QString)", "ToMP3(QString)", "ToMP3Compress(QString)",
                                           "RX55Algo(QString)", "TZ30Algo(QString)", "RX40Algo(QString)",
                                           "TZ210Algo(QString)", "TZ210VAlgo(QString)", "TZ230ProAlgo(QString)" }));

        AudioProcess object;
        QString viaMeta;
        QVERIFY(QMetaObject::invokeMethod(&object, "RX40Algo", Qt::DirectConnection, Q_RETURN_ARG(QString, viaMeta),
                                          Q_ARG(QString, Input(QStringLiteral("loud_44100_2.aac")))));
        QCOMPARE(viaMeta, Pctmp(QStringLiteral("tmp.mp3")));
        const QByteArray rx40 = ReadFile(viaMeta);
        QCOMPARE(AudioProcess::TZ230ProAlgo(Input(QStringLiteral("loud_44100_2.aac"))), viaMeta);
        QCOMPARE(ReadFile(viaMeta), rx40);

        const QString wav = AudioProcess::ToWAV(Input(QStringLiteral("loud_44100_2.aac")));
        QVERIFY(QMetaObject::invokeMethod(&object, "TZ210Algo", Qt::DirectConnection, Q_RETURN_ARG(QString, viaMeta),
                                          Q_ARG(QString, wav)));
        QCOMPARE(viaMeta, Pctmp(QStringLiteral("tmp_drc.wav")));
        const QByteArray tz210 = ReadFile(viaMeta);
        QCOMPARE(AudioProcess::TZ30Algo(wav), viaMeta);
        QCOMPARE(ReadFile(viaMeta), tz210);
        QVERIFY(AudioProcess::RX55Algo(wav) == viaMeta && ReadFile(viaMeta) != tz210);
    }
};

QTEST_GUILESS_MAIN(TstAudioProcess)
#include "tst_audioprocess.moc"
