// RX55 against its simulated payload (tests/sim/kolpsim, model rx55) at the
// model's real address inside a private network namespace. Every file moves
// by YModem inside KOLP frames on the one link: the firmware (checked with
// openssl enc on the device's side), the log archive and the songs, which
// are made by sox and ffmpeg, converted by the program's chain and checked
// with ffprobe on the device's side. Deletion beyond the rows the device can
// number, free memory, the stop and the operations that run without the
// link. What RX55 does like the other audio payloads (identity, the log
// archive, the media list, deletion, refusals, silence, late answers...) is
// in tst_audiomodels.
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "AppSettings.h"
#include "AudioFamilyFixture.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "RX55.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using TestFiles::ReadFile;

using ModelInfo = AudioModelInfo;

const ModelInfo kModels[] = {{"RX55", "rx55", "5QWE", "RX55_V", [] { return new RX55; }}};

const QString kSn = QStringLiteral("5QWE20240001");
const QString kFirmwareName = QStringLiteral("RX55_V01.02.03.04.bin");
const QString kStopText = QStringLiteral("传输已停止");

} // namespace

class TestRX55 : public QObject, AudioFamilyFixture<ModelInfo>
{
    Q_OBJECT

public:
    TestRX55() : AudioFamilyFixture(kModels) {}

private:
    bool Start(const QStringList& opts = {}) { return AudioFamilyFixture::Start(QStringLiteral("RX55"), opts); }

private slots:
    void initTestCase() { QVERIFY(SetUpSuite()); }
    void init() { QVERIFY(SetUpTest()); }
    void cleanup() { TearDownTest(); }

    // --- frames nobody asked for ----------------------------------------------------

    // Frames of transfers nobody asked for, as the device greets a new
    // connection: a download's acceptance before any download, tunnel bytes
    // without an engine, a URL answer this model never asks for. Each is
    // only noted, and the device is still taken.
    void framesNobodyAskedFor()
    {
        model_ = QStringLiteral("RX55");
        sn_ = kSn;
        rig_ = std::make_unique<ControllerRig<AudioController>>(new RX55);
        QVERIFY(StartSim(QStringLiteral("home"), QStringLiteral("rx55"), {QStringLiteral("sn=") + kSn},
                         QStringLiteral("240007f3000023" "240007f4430023" "240009f7ffff000023")));
        QVERIFY(ConnectDevice());
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("last index error! 255")));
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("YModem 未初始化！")));
        QVERIFY(!DebugCapture::instance().contains(QStringLiteral("Http")));
        QVERIFY(!DebugCapture::instance().contains(QStringLiteral("already timeout")));
        QCOMPARE(log().count("StartProcessing"), 0);
    }

    // --- firmware -------------------------------------------------------------------

    void upgrade_data()
    {
        QTest::addColumn<QString>("comesBackWith"); // empty: the version of the file
        QTest::newRow("new version") << QString();
        QTest::newRow("other version") << "01.02.03.05";
    }

    // The device's YModem receiver gets our encrypted file under its own
    // name inside 0xF1/0xF2 frames, restarts, and the verdict follows its
    // next report.
    void upgrade()
    {
        QFETCH(QString, comesBackWith);
        QStringList opts{QStringLiteral("restart_ms=300")};
        if (!comesBackWith.isEmpty())
            opts << QStringLiteral("next_version=") + comesBackWith;
        QVERIFY(Start(opts));
        QVERIFY(ConnectWithMemory());

        const QByteArray firmware = RandomBytes(70000 + 123);
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(kFirmwareName, firmware)));
        QVERIFY(log().waitFor("FileSendBar", {0}));
        QVERIFY(log().waitFor("PrintBar", {QStringLiteral("开始发送固件：") + kFirmwareName, 5000}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("传输准备中...")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("文件传输中...")}));
        QVERIFY(log().waitFor("FileSendFinished", {InPctmp(kFirmwareName)}, 60000));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("发送完成！")}));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished"));
        QVERIFY(log().saw("FileSendBar", {100}));
        QVERIFY(Upgrading());

        QCOMPARE(Sim(QStringLiteral("FRAME f1")).value(2), QStringLiteral("1"));
        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", "frames", kFirmwareName}));
        QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + kFirmwareName), firmware);

        QVERIFY(!Sim(QStringLiteral("RESTARTED")).isEmpty());
        QVERIFY(ConnectDevice());
        rig_->invoke("GetGeneral");
        if (comesBackWith.isEmpty())
            QVERIFY(log().waitFor("FirmwareUpgradeFinished", {QStringLiteral("01.02.03.04")}));
        else
            QVERIFY(log().waitFor("FirmwareUpgradeFailed", {QStringLiteral("01.02.03.04"), comesBackWith}));
        QVERIFY(!Upgrading());
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("SnakeMessage"), 0);
    }

    // The encrypted firmware cannot take its name in the temporary folder
    // (a folder holds it): only the debug lines tell, and nothing goes out.
    void firmwareNameTaken()
    {
        QVERIFY(Start());
        QVERIFY(ConnectWithMemory());
        QVERIFY(QDir().mkpath(PctmpPath() + QLatin1Char('/') + kFirmwareName + QStringLiteral("/inside")));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(kFirmwareName, RandomBytes(3000))));
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("发送固件初始化错误！")));
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("Move to ")));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));
        QCOMPARE(log().count("SnakeMessage"), 0);
        QCOMPARE(log().count("FileSendBar"), 0);
        QCOMPARE(log().count("StartProcessing"), 0);
    }

    // The firmware server's file arrives under the model's name and goes on
    // to the device by YModem; the download gives no wait hint.
    void onlineUpgrade()
    {
        QVERIFY(Start({QStringLiteral("restart=0")}));
        QVERIFY(ConnectWithMemory());
        const QByteArray firmware = RandomBytes(30000);
        const QString root = WriteServedFirmware(QStringLiteral("fw.bin"), firmware);
        QVERIFY(!root.isEmpty());
        HttpSim server;
        QVERIFY(server.start(root, 4543));
        rig_->invoke("OnlineUpdate", Q_ARG(QString, QStringLiteral("01.02.03.04")), Q_ARG(QString, QStringLiteral("fw.bin")));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("联网下载中...")}));
        QVERIFY(log().waitFor("OnlineDownloadBar", {100}));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", "frames", kFirmwareName}));
        QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + kFirmwareName), firmware);
        QVERIFY(!log().saw("StateUpdatePrint", {QStringLiteral("请耐心等待...")}));
    }

    // --- log archive ----------------------------------------------------------------

    // A folder that does not exist: nothing is asked of the device, and the
    // page is told.
    void logIntoMissingFolder()
    {
        QVERIFY(Start());
        QVERIFY(ConnectDevice());
        rig_->invoke("StartGetLog", Q_ARG(QString, Path(QStringLiteral("no/such/folder"))));
        QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("日志获取失败！")}));
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("[YModem]接收初始化错误！")));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f3")));
        QVERIFY(!QDir(Path(QStringLiteral("no"))).exists());
    }

    // --- media list and deletion ---------------------------------------------------------

    // The 256th row cannot be numbered in the device's byte: it is refused
    // with a text and nothing goes out (it would delete nothing, or worse).
    void deleteRowBeyondTheDevice()
    {
        QVERIFY(Start({QStringLiteral("songs=a.mp3")}));
        QVERIFY(ConnectDevice());
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(255)));
        QVERIFY(log().waitFor("SnakeMessage", {QStringLiteral("第256首无法删除：超出设备可删除的范围！")}));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME 23")));
        QCOMPARE(log().count("DelMusic"), 0);
    }

    // --- music ------------------------------------------------------------------------

    // Two songs, a WAV and an MP3, each converted and sent in turn; the
    // temporary folder is emptied first; the device stores MP3 files that
    // ffprobe reads at 16 kHz; the batch ends at once with the path of the
    // last converted file.
    void musicBatch()
    {
        QVERIFY(Start());
        QVERIFY(ConnectWithMemory());
        const QStringList paths{ChosenSong(QStringLiteral("a.wav"), 2), ChosenSong(QStringLiteral("b.mp3"), 2)};
        QVERIFY(!paths.contains(QString()));
        const QStringList uploads{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
        QVERIFY(QDir().mkpath(PctmpPath() + QStringLiteral("/left/over")));
        QVERIFY(TestFiles::WriteFile(PctmpPath() + QStringLiteral("/stale.bin"), "x"));

        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, paths));
        for (int i = 0; i < paths.size(); ++i) {
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("Waiting")}));
            QVERIFY(NextTitle(QStringLiteral("音乐传输(%1/2)").arg(i + 1)));
            QVERIFY(WaitForAll({QStringLiteral("StateUpdatePrint=音乐文件处理中..."),
                                       "MusicProcessing=0", "MusicProcessing=23", "MusicProcessing=46",
                                       "MusicProcessing=78", "MusicProcessing=100", "FileSendBar=0",
                                       "StateUpdatePrint=文件传输中..."}));
            QVERIFY(log().waitFor("Finished_DeleteMusicList", {paths[i]}, 120000));
            QVERIFY(log().waitFor("PrintBar", {QStringLiteral("\"%1\" 上传成功").arg(QFileInfo(paths[i]).fileName()), 2000}));
            QCOMPARE(Sim(QStringLiteral("FRAME f1")).value(2), QStringLiteral("1"));
            QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", "frames", uploads[i]}));
            QCOMPARE(Probe(simFolder_ + QLatin1Char('/') + uploads[i]), QStringLiteral("mp3 16000"));
        }
        QVERIFY(WaitForAll({QStringLiteral("FileSendFinished=") + InPctmp(QStringLiteral("b.mp3")),
                                   "StateUpdatePrint=发送完成！"}));
        QVERIFY(!QFile::exists(PctmpPath() + QStringLiteral("/stale.bin")));
        QVERIFY(!QDir(PctmpPath() + QStringLiteral("/left")).exists());
        // What the device stored is what the program converted.
        QCOMPARE(ReadFile(simFolder_ + QStringLiteral("/b.mp3")), ReadFile(InPctmp(QStringLiteral("b.mp3"))));
        // The processing title stands from the start of each song.
        QCOMPARE(log().count("StartProcessing"), 2);
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("MusicProcessingError"), 0);
    }

    void musicAgainstFreeMemory_data()
    {
        QTest::addColumn<QString>("memory");
        QTest::addColumn<bool>("sent");
        // The user's WAV (3 s, 44.1 kHz stereo) is about 529 kB; its MP3 is
        // far smaller.
        QTest::newRow("WAV larger, MP3 smaller than the free memory") << "300000" << true;
        QTest::newRow("MP3 larger than the free memory") << "1000" << false;
    }

    // What is compared with the free memory is the converted MP3.
    void musicAgainstFreeMemory()
    {
        QFETCH(QString, memory);
        QFETCH(bool, sent);
        QVERIFY(Start({QStringLiteral("memory=") + memory}));
        QVERIFY(ConnectWithMemory(MemoryController::MemoryText(memory.toLongLong())));
        const QString path = ChosenSong(QStringLiteral("long.wav"), 3);
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).size() > memory.toLongLong());
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{path}));
        QVERIFY(log().waitFor("MusicProcessing", {100}, 120000));
        if (sent) {
            QVERIFY(log().waitFor("FileSendFinished", {InPctmp(QStringLiteral("long.mp3"))}, 60000));
            QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", "frames", "long.mp3"}));
            return;
        }
        QVERIFY(WaitForAll({"SnakeMessage=设备内存不足！", "StateUpdatePrint=设备内存不足!", "MemoryError"}));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));
    }

    void musicAtTheFreeMemory_data()
    {
        QTest::addColumn<int>("spare"); // free memory less the MP3's size
        QTest::addColumn<bool>("sent");
        QTest::newRow("MP3 as large as the free memory") << 0 << false;
        QTest::newRow("MP3 one byte smaller") << 1 << true;
    }

    // A converted song must be smaller than the free memory, as a firmware
    // must. The MP3's size is learnt from a first upload with room to spare;
    // the device then reports a free memory that size away, with a new
    // identity that starts the count of checked songs again.
    void musicAtTheFreeMemory()
    {
        QFETCH(int, spare);
        QFETCH(bool, sent);
        const qint64 plenty = 100000000;
        QVERIFY(Start({QStringLiteral("memory=") + QString::number(plenty)}));
        QVERIFY(ConnectWithMemory(MemoryController::MemoryText(plenty)));
        const QString path = ChosenSong(QStringLiteral("s.wav"), 1);
        QVERIFY(!path.isEmpty());
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{path}));
        QVERIFY(log().waitFor("FileSendFinished", {InPctmp(QStringLiteral("s.mp3"))}, 120000));
        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", "frames", "s.mp3"}));
        const qint64 mp3 = Sim(QStringLiteral("UPLOADED")).value(2).toLongLong();
        QVERIFY(mp3 > 0);

        const qint64 memory = mp3 + spare;
        QVERIFY(sim_->control(QStringLiteral("opt memory=") + QString::number(memory)));
        QVERIFY(ConnectWithMemory(MemoryController::MemoryText(memory)));
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{path}));
        // Whichever comes first decides: the refusal or the song sent.
        QTRY_VERIFY_WITH_TIMEOUT(log().count("MemoryError") > 0 || log().count("FileSendFinished") > 1, 120000);
        QCOMPARE(log().count("MemoryError"), sent ? 0 : 1);
        if (sent) {
            QVERIFY(log().waitFor("FileSendFinished", {InPctmp(QStringLiteral("s.mp3"))}, 60000));
            QCOMPARE(Sim(QStringLiteral("UPLOADED")).value(2).toLongLong(), mp3);
            QCOMPARE(log().count("MemoryError"), 0);
            return;
        }
        QVERIFY(WaitForAll({"SnakeMessage=设备内存不足！", "StateUpdatePrint=设备内存不足!", "MemoryError"}));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
    }

    // --- stop, no link --------------------------------------------------------------------

    void stop_data()
    {
        QTest::addColumn<QString>("deviceOption");
        QTest::addColumn<QStringList>("after"); // what follows the stop's own text
        QTest::newRow("device silent")
            << "silent=firmware" << QStringList{"TimeoutError=1", "StopProcessing=发送固件失败:负载回复超时"};
        QTest::newRow("device answers late")
            << "delay_ms=4000" << QStringList{"StartProcessing=固件传输", "StopProcessing=固件发送失败！"};
    }

    // A stop ends the page at once with the caller's text and keeps the
    // request pending: the time-out still comes, or the device's late
    // acceptance meets a stopped sender and ends the page again.
    void stop()
    {
        QFETCH(QString, deviceOption);
        QFETCH(QStringList, after);
        QVERIFY(Start({deviceOption, QStringLiteral("restart=0")}));
        QVERIFY(ConnectWithMemory());
        if (deviceOption.startsWith(QLatin1String("delay")))
            SetAllReplyTimeouts(60000); // the late answer must come within the time
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(kFirmwareName, RandomBytes(4000))));
        QVERIFY(log().waitFor("FileSendBar", {0}));
        rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
        QVERIFY(log().waitFor("StopProcessing", {kStopText}));
        QVERIFY(WaitForAll(after));
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("FirmwareTransmissionFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
    }

    // The music batch and the media list look at no link: without one their
    // requests find no device and time out. The firmware, the log and the
    // online upgrade need the link and do nothing at all.
    void withoutTheLink()
    {
        QVERIFY(Start());
        QVERIFY(ConnectWithMemory());
        QVERIFY(sim_->control(QStringLiteral("down")));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        SetAllReplyTimeouts(500);
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(kFirmwareName, RandomBytes(100))));
        rig_->invoke("StartGetLog", Q_ARG(QString, NewFolder(QStringLiteral("logs"))));
        rig_->invoke("OnlineUpdate", Q_ARG(QString, QStringLiteral("01.02.03.04")), Q_ARG(QString, QStringLiteral("fw.bin")));
        rig_->invoke("StartGetList");
        QVERIFY(log().waitFor("TimeoutError", {4}));
        QCOMPARE(log().count("StopProcessing"), 0);
        QCOMPARE(log().count("StartProcessing"), 0);
        QCOMPARE(log().count("SnakeMessage"), 0);
        QCOMPARE(log().count("FileSendBar"), 0);
        QCOMPARE(log().count("LogRecvBar"), 1); // the list's

        // The free memory went with the link: the two songs after the last
        // identity are refused by their check, the third is not checked and
        // its request finds no device.
        const QString song = ChosenSong(QStringLiteral("s.wav"), 1);
        QVERIFY(!song.isEmpty());
        for (int i = 0; i < 2; ++i) {
            rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
            QVERIFY(WaitForAll({"MusicProcessing=100", "MemoryError"}));
        }
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
        QVERIFY(WaitForAll({"MusicProcessing=100", "FileSendBar=0", "TimeoutError=3",
                                   "StopProcessing=发送音乐失败:负载回复超时"}));
    }
};

QTEST_GUILESS_MAIN(TestRX55)
#include "tst_rx55.moc"
