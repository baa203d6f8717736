// The TZ speaker payloads (TZ210, TZ210V, TZ230Pro) against the simulated
// payload (tests/sim/kolpsim, the model's own module) at the model's real
// address inside a private network namespace; TZ210 sits on a network of its
// own, 192.168.88.1. Each is the RX40 with its own constants and preparation:
//  - TZ210's firmware comes sealed with a secret of the model's own; it is
//    opened with that secret and sealed again with ours, and the device gets
//    the original under our encryption. A file the secret does not open is
//    refused before anything goes to the device.
//  - every audio file is converted by ffmpeg to a mono 16 kHz MP3 (ffprobe
//    reads what the device stored) and sent under its own name with ".mp3";
//  - TZ210V tells from each general-information reply whether it is the
//    aircraft maker's variant (IsDji);
//  - TZ230Pro waits 5 s for its log and notes every expiry of its reply timer.
// What they do like the other audio payloads (identity, the log archive and
// its registration, the media list, deletion) is in tst_audiomodels.
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "../DRC/AudioTestTools.h"
#include "AppSettings.h"
#include "AudioFamilyFixture.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "Openssl.h"
#include "TZ210.h"
#include "TZ210V.h"
#include "TZ230Pro.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using audiotest::FfProbe;
using audiotest::RunTool;
using TestFiles::ReadFile;

// What the test knows of each model, written down here rather than read from
// the class, so that the class is checked against it.
struct ModelInfo : AudioModelInfo
{
    const char* musicFailure;   // debug line of a failed conversion
    const char* encryptFailure; // debug line of a failed encryption
};

const ModelInfo kModels[] = {
    {{"TZ210", "tz210", "4KWG", "TZ210_V", [] { return new TZ210; }}, "ToMP3Compress错误", "设备加密失败！"},
    {{"TZ210V", "tz210v", "4QWH", "TZ210V_V", [] { return new TZ210V; }}, "算法处理错误", "固件加密失败！"},
    {{"TZ230Pro", "tz230pro", "5KSJ", "TZ230Pro_V", [] { return new TZ230Pro; }}, "算法处理错误", "固件加密失败！"},
};

const QString kPreDecrypted = QStringLiteral("tmppredec.bin");
const QString kScratch = QStringLiteral("tmpenc.bin");

bool IsTimeoutLine(const QString& line)
{
    return line == QLatin1String("timeout");
}

} // namespace

class TestTZModels : public QObject, AudioFamilyFixture<ModelInfo>
{
    Q_OBJECT

public:
    TestTZModels() : AudioFamilyFixture(kModels) {}

private:
    QString openssl_;

    bool IsTZ210() const { return model_ == QLatin1String("TZ210"); }

    // The controller of the model and its simulated payload; TZ210V's own
    // signal is recorded with the others.
    bool Start(const QString& model, const QStringList& opts = {})
    {
        if (!AudioFamilyFixture::Start(model, opts))
            return false;
        if (auto* tz210v = qobject_cast<TZ210V*>(rig_->controller)) {
            SignalLog* log = &rig_->log;
            connect(tz210v, &TZ210V::IsDji, log, [log](bool dji) { log->add("IsDji", {dji}); }, Qt::QueuedConnection);
        }
        return true;
    }

    QString InPctmp(const QString& name) const { return PctmpPath() + QLatin1Char('/') + name; }

    // plain, sealed by openssl with passPhrase and the program's salt, written
    // into folder under name.
    QString Sealed(const QString& folder, const QString& name, const QByteArray& plain, const QByteArray& passPhrase)
    {
        const QString plainPath = Path(QStringLiteral("unsealed.bin"));
        const QString out = folder + QLatin1Char('/') + name;
        if (!QDir().mkpath(folder) || !TestFiles::WriteFile(plainPath, plain)
            || !Openssl::Encrypt(openssl_, plainPath, out, passPhrase, AppSettings::EncryptionSalt(), 30000))
            return QString();
        return out;
    }

    // Whether openssl opens the file with the pass phrase (the padding of its
    // last block included).
    bool OpensslOpens(const QString& path, const QByteArray& passPhrase)
    {
        return Openssl::Decrypt(openssl_, path, path + QStringLiteral(".opened"), passPhrase,
                                AppSettings::EncryptionSalt(), 30000);
    }

    // A firmware as the maker delivers it for the model: sealed with TZ210's
    // secret for a TZ210, plain for the others.
    QString MakerFirmware(const QString& folder, const QString& name, const QByteArray& plain)
    {
        if (IsTZ210())
            return Sealed(folder, name, plain, AppSettings::Tz210PreDecryptPassPhrase());
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        return TestFiles::WriteFile(path, plain) ? path : QString();
    }

    QList<int> MusicProgress() const
    {
        QList<int> values;
        for (const Emitted& e : rig_->log.named("MusicProcessing"))
            values << e.args.value(0).toInt();
        return values;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(SetUpSuite());
        openssl_ = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        QVERIFY2(!openssl_.isEmpty(), "openssl is needed (scripts/install-deps.sh installs it)");
        for (const char* tool : {"sox", "ffmpeg", "ffprobe"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    }
    void init()
    {
        QVERIFY(SetUpTest());
        AppSettings::Remove(QStringLiteral("ffmpeg_path"));
    }
    void cleanup() { TearDownTest(); }

    // --- the network and general information ----------------------------------------

    // Without an address on TZ210's own network the PC never tries to reach
    // it; the others' guard is the link-local network. Runs in a namespace
    // that has a link-local address only.
    void guardWithoutTheWifiNetwork()
    {
        QVERIFY(!HasLocalAddressWithPrefix(QStringLiteral("192.168.88")));
        const std::unique_ptr<NetworkController> tz210(new TZ210);
        const std::unique_ptr<NetworkController> tz210v(new TZ210V);
        const std::unique_ptr<NetworkController> tz230pro(new TZ230Pro);
        QVERIFY(!tz210->CheckBeforeConnect());
        QVERIFY(tz210v->CheckBeforeConnect());
        QVERIFY(tz230pro->CheckBeforeConnect());
    }

    void isDji_data()
    {
        QTest::addColumn<QStringList>("opts");
        QTest::addColumn<int>("expected"); // -1: no IsDji at all
        const QByteArray sn = "4QWH20240001";
        // A reply with the serial number alone: no version, no description.
        const QByteArray snOnly = QByteArray("\x12") + char(sn.size()) + sn;
        QTest::newRow("Dji, any version") << QStringList{"description=Dji", "version=07.00.00.00"} << 1;
        QTest::newRow("dji") << QStringList{"description=dji", "version=01.00.01.01"} << 0;
        QTest::newRow("DJI") << QStringList{"description=DJI", "version=01.00.01.02"} << 0;
        QTest::newRow("Dji and a space") << QStringList{"description=Dji ", "version=01.00.01.01"} << 0;
        QTest::newRow("other text, a Dji version") << QStringList{"description=M30", "version=01.00.01.01"} << 0;
        QTest::newRow("no text, 01.00.01.01") << QStringList{"version=01.00.01.01"} << 1;
        QTest::newRow("no text, 01.00.01.02") << QStringList{"version=01.00.01.02"} << 1;
        QTest::newRow("no text, 01.00.01.00") << QStringList{"version=01.00.01.00"} << 0;
        QTest::newRow("no text, 01.00.01.03") << QStringList{"version=01.00.01.03"} << 0;
        QTest::newRow("no text, no version")
            << QStringList{QStringLiteral("general=hex:") + QString::fromLatin1(snOnly.toHex())} << 0;
        QTest::newRow("reply that does not parse") << QStringList{"general=hex:ff"} << -1;
    }

    // TZ210V's variant, decided afresh by each general-information reply:
    // one IsDji per reply; none for a reply that does not parse, which
    // changes nothing.
    void isDji()
    {
        QFETCH(QStringList, opts);
        QFETCH(int, expected);
        QVERIFY(Start(QStringLiteral("TZ210V"), opts));
        QVERIFY(ConnectDevice());
        for (int i = 0; i < 2; ++i) {
            rig_->invoke("GetGeneral");
            QVERIFY(!Sim(QStringLiteral("FRAME ff")).isEmpty());
            if (expected >= 0)
                QVERIFY(log().waitFor("IsDji", {expected == 1}));
        }
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("IsDji"), expected >= 0 ? 2 : 0);
        if (expected < 0)
            QVERIFY(controller()->GeneralInfo().sn.isEmpty());
    }

    // --- firmware -----------------------------------------------------------------------

    void upgrade_data()
    {
        AddModelColumn();
        AddModelRows();
    }

    // The device stores the original under our encryption and the chosen
    // name; pctmp keeps that file and no plain copy; the verdict follows the
    // next report (for TZ210V before its IsDji).
    void upgrade()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model, {QStringLiteral("restart_ms=300")}));
        QVERIFY(ConnectWithMemory());
        const QByteArray plain = RandomBytes(70000 + 123);
        const QString name = FirmwareName();
        const QString chosen = MakerFirmware(Path(QStringLiteral("chosen")), name, plain);
        QVERIFY(!chosen.isEmpty());
        rig_->invoke("StartSendFirmware", Q_ARG(QString, chosen));
        QVERIFY(log().waitFor("PrintBar", {QStringLiteral("开始发送固件：") + name, 5000}));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
        QVERIFY(log().saw("FileSendBar", {100}));

        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", "http", name}));
        QCOMPARE(Sim(QStringLiteral("HTTPPOST")).value(2), QStringLiteral("md5ok"));
        const QString stored = simFolder_ + QLatin1Char('/') + name;
        QCOMPARE(OpensslDecrypt(stored), plain);
        QCOMPARE(ReadFile(InPctmp(name)), ReadFile(stored));
        QVERIFY(!QFile::exists(InPctmp(kPreDecrypted)));
        QVERIFY(!QFile::exists(InPctmp(kScratch)));

        QVERIFY(!Sim(QStringLiteral("RESTARTED")).isEmpty());
        QVERIFY(ConnectDevice());
        rig_->invoke("GetGeneral");
        QVERIFY(log().waitFor("FirmwareUpgradeFinished", {QStringLiteral("01.02.03.04")}));
        if (model == QLatin1String("TZ210V")) {
            QVERIFY(log().waitFor("IsDji", {false}));
            QCOMPARE(log().count("IsDji"), 1);
        }
        QVERIFY(!Upgrading());
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    void tz210FirmwareRefused_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<QStringList>("expected");
        const QStringList notOpened{"FirmwareProcessingError", "SnakeMessage=固件处理失败！",
                                    "StateUpdatePrint=固件处理失败！"};
        QTest::newRow("sealed with another secret") << "other secret" << "" << notOpened;
        QTest::newRow("never sealed, whole blocks") << "plain blocks" << "" << notOpened;
        QTest::newRow("never sealed, part of a block") << "plain" << "" << notOpened;
        QTest::newRow("empty") << "empty" << "" << notOpened;
        QTest::newRow("larger than the free memory")
            << "sealed" << "1000" << QStringList{"SnakeMessage=设备内存不足！", "StateUpdatePrint=设备内存不足!", "MemoryError"};
    }

    // A TZ210 firmware that its secret does not open is refused with the
    // processing failure and leaves no plain file behind (not even an earlier
    // one); one that the free memory refuses is not even opened. Nothing is
    // asked of the device.
    void tz210FirmwareRefused()
    {
        QFETCH(QString, content);
        QFETCH(QString, memory);
        QFETCH(QStringList, expected);
        QStringList opts{QStringLiteral("restart=0")};
        if (!memory.isEmpty())
            opts << QStringLiteral("memory=") + memory;
        QVERIFY(Start(QStringLiteral("TZ210"), opts));
        QVERIFY(ConnectWithMemory(MemoryController::MemoryText(memory.isEmpty() ? 1073741824 : memory.toLongLong())));

        const QString folder = Path(QStringLiteral("chosen"));
        const QString name = FirmwareName();
        const QByteArray secret = AppSettings::Tz210PreDecryptPassPhrase();
        QString chosen;
        if (content == QLatin1String("sealed"))
            chosen = Sealed(folder, name, RandomBytes(4000), secret);
        else if (content == QLatin1String("other secret"))
            chosen = Sealed(folder, name, RandomBytes(4000), "another secret");
        else
            chosen = WriteChosenFile(name, content == QLatin1String("empty") ? QByteArray()
                                               : RandomBytes(content == QLatin1String("plain") ? 4099 : 4096));
        QVERIFY(!chosen.isEmpty());
        const bool opens = content == QLatin1String("sealed");
        // The cases are picked so that the padding check tells: openssl agrees.
        QCOMPARE(OpensslOpens(chosen, secret), opens);

        QVERIFY(QDir().mkpath(PctmpPath()));
        QVERIFY(TestFiles::WriteFile(InPctmp(kPreDecrypted), "plain firmware of an earlier try"));
        DebugCapture::instance().clear();
        rig_->invoke("StartSendFirmware", Q_ARG(QString, chosen));
        QVERIFY(WaitForAll(expected));
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(DebugCapture::instance().contains(QStringLiteral("设备预解密失败！")), !opens);
        QCOMPARE(DebugCapture::instance().contains(QStringLiteral("[DEC]")), !opens);
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
        QCOMPARE(log().count("FileSendBar"), 0);
        QVERIFY(!QFile::exists(InPctmp(kScratch)));
        QVERIFY(!QFile::exists(InPctmp(name)));
        if (!opens)
            QVERIFY(!QFile::exists(InPctmp(kPreDecrypted)));
    }

    void encryptionFails_data()
    {
        AddModelColumn();
        AddModelRows();
    }

    // Our encryption cannot write its output: the model's debug line, the
    // processing failure, nothing for the device, and no plain TZ210
    // firmware left in pctmp.
    void encryptionFails()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model));
        QVERIFY(ConnectWithMemory());
        const QString chosen = MakerFirmware(Path(QStringLiteral("chosen")), FirmwareName(), RandomBytes(5000));
        QVERIFY(!chosen.isEmpty());
        // A folder where the encrypted file should go.
        QVERIFY(QDir().mkpath(InPctmp(kScratch)));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, chosen));
        QVERIFY(WaitForAll({"FirmwareProcessingError", "SnakeMessage=固件处理失败！",
                                   "StateUpdatePrint=固件处理失败！"}));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(DebugCapture::instance().contains(QString::fromUtf8(info().encryptFailure)));
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
        QVERIFY(!QFile::exists(InPctmp(kPreDecrypted)));
        QVERIFY(!QFile::exists(InPctmp(FirmwareName())));
    }

    void onlineUpgrade_data()
    {
        AddModelColumn();
        AddModelRows();
    }

    // A firmware from the firmware server is prepared like a chosen one (a
    // TZ210's opened with its secret first) and reaches the device as
    // "<model>_V<version>.bin".
    void onlineUpgrade()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model, {QStringLiteral("restart=0")}));
        QVERIFY(ConnectWithMemory());
        const QByteArray plain = RandomBytes(30000);
        const QString root = Path(QStringLiteral("server"));
        QVERIFY(!MakerFirmware(root, QStringLiteral("fw 1.bin"), plain).isEmpty());
        HttpSim server;
        QVERIFY(server.start(root, 4543));

        rig_->invoke("OnlineUpdate", Q_ARG(QString, QStringLiteral("01.00.02.12")),
                     Q_ARG(QString, QStringLiteral("fw 1.bin")));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("联网下载中...")}));
        QVERIFY(log().waitFor("OnlineDownloadBar", {100}));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
        const QString name = FirmwareName(QStringLiteral("01.00.02.12"));
        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", "http", name}));
        QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + name), plain);
        QVERIFY(!QFile::exists(InPctmp(kPreDecrypted)));
        QVERIFY(Upgrading());
    }

    // --- log archive ------------------------------------------------------------------------

    // TZ230Pro gives the device 5 s to offer its log, at the real length, and
    // notes the expiry before it reports it.
    void logTimeoutAtRealLength()
    {
        QVERIFY(Start(QStringLiteral("TZ230Pro"), {QStringLiteral("silent=log")}));
        QVERIFY(ConnectDevice());
        QElapsedTimer clock;
        clock.start();
        rig_->invoke("StartGetLog", Q_ARG(QString, NewFolder(QStringLiteral("logs"))));
        QVERIFY(log().waitFor("TimeoutError", {2}, 30000));
        QVERIFY2(clock.elapsed() >= 4990, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(DebugCapture::instance().waitForLine(IsTimeoutLine, 0));
        QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("日志获取失败:负载回复超时")}));
        QCOMPARE(Sim(QStringLiteral("IGNORED")).value(1), QStringLiteral("log"));
    }

    void replyTimerExpiry_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("noted"); // the debug line "timeout"
        QTest::newRow("TZ230Pro, answered") << "TZ230Pro" << true << true;
        QTest::newRow("TZ230Pro, silent") << "TZ230Pro" << false << true;
        QTest::newRow("TZ210, silent") << "TZ210" << false << false;
    }

    // TZ230Pro notes every expiry of its reply timer, also of one whose
    // request the device answered in time, which says nothing more.
    void replyTimerExpiry()
    {
        QFETCH(QString, model);
        QFETCH(bool, answered);
        QFETCH(bool, noted);
        QStringList opts{QStringLiteral("songs=a.mp3")};
        if (!answered)
            opts << QStringLiteral("silent=list");
        QVERIFY(Start(model, opts));
        QVERIFY(ConnectDevice());
        ShortenHttpTimeouts(1000);
        DebugCapture::instance().clear();
        rig_->invoke("StartGetList");
        if (answered) {
            QVERIFY(log().waitFor("AddMusic", {QStringLiteral("a.mp3")}));
            QVERIFY(DebugCapture::instance().waitForLine(IsTimeoutLine));
            QVERIFY(DeviceCaughtUp());
            QCOMPARE(log().count("TimeoutError"), 0);
            QCOMPARE(log().count("StopProcessing"), 0);
        } else {
            QVERIFY(log().waitFor("TimeoutError", {4}));
            QCOMPARE(DebugCapture::instance().waitForLine(IsTimeoutLine, 0), noted);
        }
    }

    // --- music ------------------------------------------------------------------------------

    void musicBatch_data()
    {
        AddModelColumn();
        AddModelRows();
    }

    // Each file is converted (an MP3 too) and goes under its name with
    // ".mp3", also one named like the converter's own output; the user's
    // files are reported, the batch ends with the last MP3, which stays in
    // pctmp.
    void musicBatch()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model));
        QVERIFY(ConnectWithMemory());
        const QStringList names{QStringLiteral("tmp.wav"), QStringLiteral("two song.mp3"),
                                QStringLiteral("c.d.flac")};
        const QStringList sent{QStringLiteral("tmp.mp3"), QStringLiteral("two song.mp3"), QStringLiteral("c.d.mp3")};
        QStringList paths;
        for (const QString& name : names) {
            paths << ChosenSong(name);
            QVERIFY(!paths.last().isEmpty());
        }
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, paths));
        for (int i = 0; i < names.size(); ++i) {
            const QString title = QStringLiteral("音乐传输(%1/3)").arg(i + 1);
            QVERIFY(NextTitle(title));
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("音乐文件处理中...")}));
            QVERIFY(log().waitFor("FileSendBar", {0}, 60000));
            QVERIFY(NextTitle(title)); // again when the device accepts
            QVERIFY(log().waitFor("Finished_DeleteMusicList", {paths[i]}, 60000));
            QVERIFY(log().waitFor("PrintBar", {QStringLiteral("\"%1\" 上传成功").arg(names[i]), 2000}));
            QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", "http"} + sent[i].split(' ')));
            const audiotest::Probe stored = FfProbe(simFolder_ + QLatin1Char('/') + sent[i]);
            QCOMPARE(stored.codec, QStringLiteral("mp3"));
            QCOMPARE(stored.channels, 1);
            QCOMPARE(stored.rate, 16000);
        }
        QVariantList got;
        QVERIFY(log().waitFor("FileSendFinished", {}, 20000, &got));
        QCOMPARE(QFileInfo(got.value(0).toString()).canonicalFilePath(), QFileInfo(InPctmp(sent.last())).canonicalFilePath());
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("发送完成！")}));
        QCOMPARE(MusicProgress(), (QList<int>{0, 46, 100, 0, 46, 100, 0, 46, 100}));
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("MusicProcessingError"), 0);
    }

    void musicPreparationFails_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QList<int>>("progress");
        QTest::newRow("TZ210 without a converter") << "TZ210" << "no converter" << QList<int>{0};
        QTest::newRow("TZ210V, not audio") << "TZ210V" << "not audio" << QList<int>{0};
        QTest::newRow("TZ230Pro, not audio") << "TZ230Pro" << "not audio" << QList<int>{0};
        QTest::newRow("TZ210V, upper-case extension") << "TZ210V" << "SONG.WAV" << QList<int>{};
    }

    // A file that cannot be prepared ends its batch with the failure text;
    // the device is asked for nothing and the rest of the batch waits.
    void musicPreparationFails()
    {
        QFETCH(QString, model);
        QFETCH(QString, problem);
        QFETCH(QList<int>, progress);
        QVERIFY(Start(model));
        QVERIFY(ConnectWithMemory());
        QString first;
        if (problem == QLatin1String("not audio")) {
            first = WriteChosenFile(QStringLiteral("noise.wav"), RandomBytes(30000));
        } else if (problem == QLatin1String("no converter")) {
            AppSettings::SetValue(QStringLiteral("ffmpeg_path"), Path(QStringLiteral("no-such-ffmpeg")));
            first = ChosenSong(QStringLiteral("a.wav"));
        } else {
            first = ChosenSong(problem);
        }
        QVERIFY(!first.isEmpty());
        const QString second = ChosenSong(QStringLiteral("b.wav"));
        DebugCapture::instance().clear();
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, (QStringList{first, second})));
        QVERIFY(WaitForAll({"StateUpdatePrint=音乐文件处理失败!", "MusicProcessingError"}));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(DebugCapture::instance().contains(progress.isEmpty() ? QStringLiteral("不支持该音乐文件格式")
                                                                     : QString::fromUtf8(info().musicFailure)));
        QCOMPARE(MusicProgress(), progress);
        QCOMPARE(log().count("StartProcessing"), 1);
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
    }

    void memoryMeasuresTheMp3_data()
    {
        QTest::addColumn<int>("memory");
        QTest::addColumn<bool>("sent");
        QTest::newRow("the WAV would not fit, its MP3 does") << 200000 << true;
        QTest::newRow("not even the MP3 fits") << 1000 << false;
    }

    // The free memory is compared with the converted file, not the chosen one.
    void memoryMeasuresTheMp3()
    {
        QFETCH(int, memory);
        QFETCH(bool, sent);
        QVERIFY(Start(QStringLiteral("TZ230Pro"), {QStringLiteral("memory=%1").arg(memory)}));
        QVERIFY(ConnectWithMemory(MemoryController::MemoryText(memory)));
        const QString wav = ChosenSong(QStringLiteral("long.wav"), 3);
        QVERIFY(QFileInfo(wav).size() > 200000);
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{wav}));
        if (sent) {
            QVERIFY(log().waitFor("FileSendFinished", {}, 60000));
            QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", "http", "long.mp3"}));
            QVERIFY(QFileInfo(simFolder_ + QStringLiteral("/long.mp3")).size() < memory);
            return;
        }
        QVERIFY(WaitForAll({"SnakeMessage=设备内存不足！", "StateUpdatePrint=设备内存不足!", "MemoryError"}));
        QCOMPARE(MusicProgress(), (QList<int>{0, 46, 100}));
        QVERIFY(QFileInfo(InPctmp(QStringLiteral("long.mp3"))).size() > memory);
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
    }
};

QTEST_GUILESS_MAIN(TestTZModels)
#include "tst_tzmodels.moc"
