// RX55 against its simulated payload (tests/sim/kolpsim, model rx55) at the
// model's real address inside a private network namespace. Every file moves
// by YModem inside KOLP frames on the one link: the firmware (checked with
// openssl enc on the device's side), the log archive, the media list and the
// songs, which are made by sox and ffmpeg, converted by the program's chain
// and checked with ffprobe on the device's side. Deletion with the rows the
// device counts from 1, free memory, refusals, silence, late answers, the
// stop and the operations that run without the link.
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
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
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

    // --- identification and general information ---------------------------------

    // "5QWE" is RX55's code, in upper case only; the general information is
    // the device's.
    void identity()
    {
        QVERIFY(Start({QStringLiteral("sn=5qwe20240001")}));
        QVERIFY(WaitForRefusal(QStringLiteral("RX55  SN Start Error: 5qwe20240001")));
        QVERIFY(sim_->control(QStringLiteral("opt sn=4QYE20240001")));
        QVERIFY(WaitForRefusal(QStringLiteral("RX55  SN Start Error: 4QYE20240001")));
        for (const Emitted& e : log().named("ConnectStatus"))
            QVERIFY(!e.args.value(0).toBool());

        QVERIFY(sim_->control(QStringLiteral("opt sn=") + kSn));
        QVERIFY(ConnectDevice());
        QVERIFY(sim_->control(QStringLiteral("opt version=01.05.00.02")));
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().software_version, QStringLiteral("01.05.00.02"), 20000);
        QCOMPARE(controller()->GeneralInfo().model, QStringLiteral("RX55"));
    }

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

    void firmwareAgainstFreeMemory_data()
    {
        QTest::addColumn<QString>("memory"); // empty: never asked
        QTest::addColumn<bool>("sent");
        QTest::newRow("free memory not asked yet") << "" << false;
        QTest::newRow("as large as the free memory") << "1000" << false;
        QTest::newRow("one byte smaller") << "1001" << true;
    }

    // A firmware must be smaller than the free memory the device reported;
    // a refused one is not even prepared.
    void firmwareAgainstFreeMemory()
    {
        QFETCH(QString, memory);
        QFETCH(bool, sent);
        QVERIFY(Start({QStringLiteral("restart=0"), QStringLiteral("memory=") + memory}));
        if (memory.isEmpty())
            QVERIFY(ConnectDevice());
        else
            QVERIFY(ConnectWithMemory(MemoryController::MemoryText(memory.toLongLong())));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(kFirmwareName, RandomBytes(1000))));
        if (sent) {
            QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
            QCOMPARE(Sim(QStringLiteral("STORED")).value(3), kFirmwareName);
            return;
        }
        QVERIFY(WaitForAll({"SnakeMessage=设备内存不足！", "StateUpdatePrint=设备内存不足!", "MemoryError"}));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));
        QVERIFY(!QFile::exists(PctmpPath() + QStringLiteral("/tmpenc.bin")));
        QCOMPARE(log().count("FileSendBar"), 0);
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

    // The archive arrives byte for byte in the chosen folder under the
    // device's name for it.
    void logFetch()
    {
        const QByteArray archive = RandomBytes(50000 + 7);
        const QString served = WriteDeviceLog(QStringLiteral("rx55log.tar"), archive);
        QVERIFY(Start({QStringLiteral("serve=") + served}));
        QVERIFY(ConnectDevice());
        const QString folder = NewFolder(QStringLiteral("logs"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        QVERIFY(WaitForAll({"LogRecvBar=0", "StartProcessing=日志获取", "StateUpdatePrint=日志接收中..."}));
        QVariantList got;
        QVERIFY(log().waitFor("LogRecvFinished", {}, 60000, &got));
        QCOMPARE(got.value(0).toString(), folder + QStringLiteral("/rx55log.tar"));
        QCOMPARE(ReadFile(got.value(0).toString()), archive);
        QVERIFY(log().saw("LogRecvBar", {100}));
        QCOMPARE(Sim(QStringLiteral("FRAME f3")).value(2), QStringLiteral("1"));
        QCOMPARE(Sim(QStringLiteral("SERVED")).mid(1, 2), (QStringList{"log", "frames"}));
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("FileSendBar"), 0);
    }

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

    void mediaList_data()
    {
        QTest::addColumn<bool>("crlf");
        QTest::newRow("LF") << false;
        QTest::newRow("CR LF") << true;
    }

    // The list comes by YModem as a file in the temporary folder: first its
    // announcement, then the names in order; the file is gone afterwards.
    void mediaList()
    {
        QFETCH(bool, crlf);
        QVERIFY(Start({QStringLiteral("songs=a.mp3,b song.mp3,三.mp3"), QStringLiteral("list_crlf=%1").arg(int(crlf))}));
        QVERIFY(ConnectDevice());
        rig_->invoke("StartGetList");
        QVERIFY(WaitForAll({"StartGettingList", "LogRecvBar=0"}));
        QVariantList got;
        QVERIFY(log().waitFor("MediaListRecvFinished", {}, 20000, &got));
        QCOMPARE(got.value(0).toString(), InPctmp(QStringLiteral("medialist.txt")));
        QVERIFY(WaitForAll({"AddMusic=a.mp3", "AddMusic=b song.mp3", "AddMusic=三.mp3"}));
        QCOMPARE(log().count("AddMusic"), 3);
        QVERIFY(log().saw("MediaListBar", {100}));
        QTRY_VERIFY(!QFile::exists(got.value(0).toString()));
        QCOMPARE(Sim(QStringLiteral("FRAME f3")).value(2), QStringLiteral("1"));
        QCOMPARE(Sim(QStringLiteral("SERVED")).mid(1, 2), (QStringList{"list", "frames"}));
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("StartProcessing"), 0);
    }

    void deleteSong_data()
    {
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("status"); // the device's answer: 0 deletes
        QTest::newRow("row 0") << 3 << 0 << 0;
        QTest::newRow("row 1") << 3 << 1 << 0;
        QTest::newRow("row 254, the last the device can number") << 255 << 254 << 0;
        QTest::newRow("row without a song") << 3 << 3 << 1;
        QTest::newRow("busy device") << 3 << 1 << 3;
    }

    // The row goes out counted from 1; the device's answer brings it back to
    // the row of the list, and the list no longer holds the song.
    void deleteSong()
    {
        QFETCH(int, songs);
        QFETCH(int, row);
        QFETCH(int, status);
        QStringList names;
        for (int i = 0; i < songs; ++i)
            names << QStringLiteral("s%1.mp3").arg(i);
        QStringList opts{QStringLiteral("songs=") + names.join(QLatin1Char(','))};
        if (status == 3)
            opts << QStringLiteral("delete_status=3");
        QVERIFY(Start(opts));
        QVERIFY(ConnectDevice());
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(row)));
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("删除下标歌曲： %1").arg(row + 1)));
        if (status == 0) {
            QVERIFY(log().waitFor("DelMusic", {row}));
            QCOMPARE(Sim(QStringLiteral("DELETED")).mid(1), (QStringList{QString::number(row), names.at(row)}));
            QVERIFY(DebugCapture::instance().contains(QStringLiteral("删除文件成功！index: %1").arg(row + 1)));
            names.removeAt(row);
        } else {
            QCOMPARE(Sim(QStringLiteral("REFUSED")).mid(1), (QStringList{"delete", QString::number(row)}));
            QVERIFY(DeviceCaughtUp());
            QCOMPARE(log().count("DelMusic"), 0);
            const QString line = status == 1 ? QStringLiteral("删除文件失败！index: %1") : QStringLiteral("删除文件忙！index: %1");
            QVERIFY(DebugCapture::instance().contains(line.arg(row + 1)));
        }

        rig_->invoke("StartGetList");
        QVERIFY(log().waitFor("MediaListRecvFinished"));
        QTRY_COMPARE(log().count("AddMusic"), names.size());
        QStringList listed;
        for (const Emitted& e : log().named("AddMusic"))
            listed << e.args.value(0).toString();
        QCOMPARE(listed, names);
    }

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
            QVERIFY(WaitForAll({QStringLiteral("StateUpdatePrint=Waiting"),
                                       QStringLiteral("StartProcessing=音乐传输(%1/2)").arg(i + 1),
                                       QStringLiteral("StateUpdatePrint=音乐文件处理中..."),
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

    void musicFileProblems_data()
    {
        QTest::addColumn<QString>("name"); // empty: a file that does not exist
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        const QStringList failed{"StateUpdatePrint=音乐文件处理失败!", "MusicProcessingError"};
        QTest::newRow("missing") << "" << QByteArray()
                                 << QStringList{"FileSendBar=0", "StopProcessing=音乐文件 gone.wav 不存在！"};
        QTest::newRow("corrupt WAV") << "noise.wav" << RandomBytes(4000) << (QStringList{"MusicProcessing=0"} + failed);
        QTest::newRow("corrupt MP3") << "noise.mp3" << RandomBytes(4000) << (QStringList{"MusicProcessing=0"} + failed);
        QTest::newRow("upper-case extension") << "SONG.MP3" << RandomBytes(4000) << failed;
        QTest::newRow("ogg") << "song.ogg" << RandomBytes(4000) << failed;
    }

    // A song that cannot be made ready ends its batch with the failure text;
    // nothing is asked of the device.
    void musicFileProblems()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QVERIFY(Start());
        QVERIFY(ConnectWithMemory());
        const QString path = name.isEmpty() ? Path(QStringLiteral("gone.wav")) : WriteChosenFile(name, content);
        const QString next = WriteChosenFile(QStringLiteral("next.mp3"), RandomBytes(100));
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, (QStringList{path, next})));
        QVERIFY(WaitForAll(expected));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));
        QVERIFY(!log().saw("MusicProcessing", {23}));
        QCOMPARE(log().count("StartProcessing"), 1); // the batch stops at its first song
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

    // --- refusals, silence, late answers, stop, no link ----------------------------------

    void refusals_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        // Texts marked with their translation context; a device's refusal of
        // a firmware is shown as it is.
        QTest::newRow("firmware") << "firmware" << QStringList{"StopProcessing=升级固件失败:设备拒绝"};
        QTest::newRow("log") << "log"
                             << QStringList{"StopProcessing=DeviceController:接收日志失败:设备拒绝",
                                            "SnakeMessage=DeviceController:接收日志失败:设备拒绝"};
        QTest::newRow("music") << "music"
                               << QStringList{"StopProcessing=DeviceController:传输音频失败:设备拒绝",
                                              "SnakeMessage=DeviceController:传输音频失败:设备拒绝"};
        QTest::newRow("list") << "list" << QStringList{"SnakeMessage=DeviceController:接收媒体列表开始失败！"};
    }

    // Each operation refused alone: uploads by the receiver's CAN in its
    // first answer, downloads by status 1.
    void refusals()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        ContextMarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        QVERIFY(Start({QStringLiteral("refuse=") + operation}));
        QVERIFY(ConnectWithMemory());
        StartOperation(operation);
        QVERIFY(WaitForAll(expected));
        QCOMPARE(Sim(QStringLiteral("REFUSED")).value(1), operation);
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("StopProcessing"), int(operation != QLatin1String("list")));
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("FirmwareTransmissionFinished") + log().count("FileSendFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
        QVERIFY(!SimSaw(QStringLiteral("SERVED")));
    }

    void silence_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("stopText"); // empty: none
        QTest::newRow("firmware") << "firmware" << 1 << 3000 << "发送固件失败:负载回复超时";
        QTest::newRow("log") << "log" << 2 << 10000 << "日志获取失败:负载回复超时";
        QTest::newRow("music") << "music" << 3 << 3000 << "发送音乐失败:负载回复超时";
        QTest::newRow("list") << "list" << 4 << 3000 << "";
    }

    // Without the device's first answer the reply timer ends the operation
    // with its type after its full time; a media list says nothing more.
    void silence()
    {
        QFETCH(QString, operation);
        QFETCH(int, type);
        QFETCH(int, timeoutMs);
        QFETCH(QString, stopText);
        QVERIFY(Start({QStringLiteral("silent=") + operation}));
        QVERIFY(ConnectWithMemory());
        // A song's conversion comes before its request and only adds to the
        // time measured.
        QElapsedTimer sinceStart;
        sinceStart.start();
        StartOperation(operation);
        QVERIFY(log().waitFor("TimeoutError", {type}, timeoutMs + 60000));
        QVERIFY(sinceStart.elapsed() >= timeoutMs);
        if (!stopText.isEmpty())
            QVERIFY(log().waitFor("StopProcessing", {stopText}));
        QCOMPARE(Sim(QStringLiteral("IGNORED")).value(1), operation);
        QVERIFY(DeviceCaughtUp());
        if (stopText.isEmpty())
            QCOMPARE(log().count("StopProcessing"), 0);
        QCOMPARE(log().count("TimeoutError"), 1);
    }

    void lateAnswer_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("debugLine");
        QTest::newRow("firmware") << "firmware" << 1 << "YModem 未初始化！";
        QTest::newRow("log") << "log" << 2 << "RX55 243 already timeout";
        QTest::newRow("list") << "list" << 4 << "RX55 243 already timeout";
    }

    // An answer after the time-out finds the engine gone (uploads) or
    // nothing pending (downloads): only a debug line, nothing moves.
    void lateAnswer()
    {
        QFETCH(QString, operation);
        QFETCH(int, type);
        QFETCH(QString, debugLine);
        QVERIFY(Start({QStringLiteral("delay_ms=1500"), QStringLiteral("serve=") + WriteDeviceLog("l.tar", "log")}));
        QVERIFY(ConnectWithMemory());
        SetAllReplyTimeouts(300);
        StartOperation(operation);
        QVERIFY(log().waitFor("TimeoutError", {type}));
        QVERIFY(DebugCapture::instance().waitFor(debugLine));
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("StartProcessing"), 0);
        QCOMPARE(log().count("LogRecvFinished") + log().count("MediaListRecvFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
    }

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

private:
    // Any operation; a music batch of one short song.
    void StartOperation(const QString& operation)
    {
        SimDeviceFixture::StartOperation(operation, kFirmwareName, ChosenSong(QStringLiteral("a.wav"), 1));
    }
};

QTEST_GUILESS_MAIN(TestRX55)
#include "tst_rx55.moc"
