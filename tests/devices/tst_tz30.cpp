// TZ30 against its simulated payload (tests/sim/kolpsim, model tz30) at the
// model's real address inside a private network namespace, in both transport
// modes the device can report: 1, every file by YModem inside KOLP frames
// (the media list asked for by 0x30), and 3, every file by HTTP served by the
// device after a 0xF7 handshake. The firmware (checked with openssl enc on
// the device's side), the log archive and its upload, songs made by sox and
// ffmpeg, run through the payload's dynamics pass and checked with ffprobe
// on the device's side, the media list, deletion, free memory, refusals,
// silence, late answers, the stop, and the modes that move nothing.
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "AppSettings.h"
#include "AudioFamilyFixture.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "TZ30.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using TestFiles::ReadFile;

using ModelInfo = AudioModelInfo;

const ModelInfo kModels[] = {{"TZ30", "tz30", "4QYH", "TZ30_V", [] { return new TZ30; }}};

const QString kFirmwareName = QStringLiteral("TZ30_V01.02.03.04.bin");
const QString kStopText = QStringLiteral("传输已停止");

// How the simulator names the carrier of a mode in its events.
QString Carried(int mode)
{
    return mode == 1 ? QStringLiteral("frames") : QStringLiteral("http");
}

// The columns and rows of a table run once in each mode.
void AddModeColumn()
{
    QTest::addColumn<int>("mode");
}

} // namespace

class TestTZ30 : public QObject, AudioFamilyFixture<ModelInfo>
{
    Q_OBJECT

public:
    TestTZ30() : AudioFamilyFixture(kModels) {}

private:
    bool Start(const QStringList& opts = {}) { return AudioFamilyFixture::Start(QStringLiteral("TZ30"), opts); }

    TZ30* tz30() { return static_cast<TZ30*>(controller()); }

    // The device started with opts, connected (with its free memory known
    // unless withMemory is false) and reporting mode.
    bool StartIn(int mode, const QStringList& opts = {}, bool withMemory = true)
    {
        if (!Start(opts))
            return false;
        if (!(withMemory ? ConnectWithMemory() : ConnectDevice()))
            return false;
        return UseMode(mode);
    }

    // The first frame the PC sent for op in mode, as the simulator logs it
    // ("FRAME cmd len").
    static QString StartFrame(const QString& operation, int mode)
    {
        if (mode != 1)
            return QStringLiteral("FRAME f7");
        if (operation == QLatin1String("log"))
            return QStringLiteral("FRAME f3");
        if (operation == QLatin1String("list"))
            return QStringLiteral("FRAME 30");
        return QStringLiteral("FRAME f1");
    }

    // Any operation; a music batch of one short song.
    void StartOperation(const QString& operation)
    {
        SimDeviceFixture::StartOperation(operation, kFirmwareName, ChosenSong(QStringLiteral("a.wav"), 1));
    }

private slots:
    void initTestCase() { QVERIFY(SetUpSuite()); }
    void init() { QVERIFY(SetUpTest()); }
    void cleanup() { TearDownTest(); }

    // --- identification, general information, transport mode ---------------------

    // "4QYH" in upper case only, up to the first NUL; the general
    // information is the device's.
    void identity()
    {
        QVERIFY(Start({QStringLiteral("sn=4qyh20240001")}));
        QVERIFY(WaitForRefusal(QStringLiteral("TZ30  SN Start Error: 4qyh20240001")));
        QVERIFY(sim_->control(QStringLiteral("opt sn=4QYE20240001")));
        QVERIFY(WaitForRefusal(QStringLiteral("TZ30  SN Start Error: 4QYE20240001")));
        for (const Emitted& e : log().named("ConnectStatus"))
            QVERIFY(!e.args.value(0).toBool());

        // "4QYH001", NUL, "99": the serial number ends at the NUL.
        QVERIFY(sim_->control(QStringLiteral("opt sn=hex:34515948303031003939")));
        QVERIFY(SimDeviceFixture::ConnectDevice(QStringLiteral("4QYH001")));

        QVERIFY(sim_->control(QStringLiteral("opt sn=") + sn_));
        QVERIFY(ConnectDevice());
        QVERIFY(sim_->control(QStringLiteral("opt version=01.05.00.02")));
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().software_version, QStringLiteral("01.05.00.02"), 20000);
        QCOMPARE(controller()->GeneralInfo().model, QStringLiteral("TZ30"));
        QCOMPARE(controller()->GeneralInfo().sn, sn_);
    }

    // The mode is 1 until the device reports another; a report above 3 is
    // ignored; the main window's reset at connect brings back 1.
    void transportMode()
    {
        QVERIFY(Start());
        QVERIFY(ConnectDevice());
        QCOMPARE(tz30()->TransportMode(), 1);
        QVERIFY(UseMode(3));
        QCOMPARE(tz30()->TransportMode(), 3);
        QVERIFY(sim_->control(QStringLiteral("opt transport=4")));
        DebugCapture::instance().clear();
        rig_->invoke("GetTransportMode");
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!DebugCapture::instance().contains(QStringLiteral("Transport mode:")));
        QCOMPARE(tz30()->TransportMode(), 3);
        tz30()->ResetTransportMode();
        QCOMPARE(tz30()->TransportMode(), 1);
        QVERIFY(UseMode(0));
        QCOMPARE(tz30()->TransportMode(), 0);
    }

    void modesThatMoveNothing_data()
    {
        AddModeColumn();
        QTest::newRow("mode 0") << 0;
        QTest::newRow("mode 2") << 2;
    }

    // In a mode without a carrier nothing reaches the device: the firmware
    // is prepared and the page told, the log and the song end with their
    // failure texts, the media list is left as it is.
    void modesThatMoveNothing()
    {
        QFETCH(int, mode);
        QVERIFY(StartIn(mode));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(kFirmwareName, RandomBytes(3000))));
        QVERIFY(WaitForAll({"SnakeMessage=固件发送失败！", "StopProcessing=固件发送失败！"}));
        QVERIFY(QFile::exists(InPctmp(kFirmwareName)));
        rig_->invoke("StartGetLog", Q_ARG(QString, NewFolder(QStringLiteral("logs"))));
        QVERIFY(WaitForAll({"SnakeMessage=日志获取失败！", "StopProcessing=日志获取失败！"}));
        rig_->invoke("StartGetList");
        const QString song = ChosenSong(QStringLiteral("a.wav"), 1);
        QVERIFY(!song.isEmpty());
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
        QVERIFY(WaitForAll({"MusicProcessing=100", "StopProcessing=发送音乐失败！"}));
        QVERIFY(DeviceCaughtUp());
        for (const char* frame : {"FRAME f1", "FRAME f3", "FRAME f7", "FRAME 30"})
            QVERIFY2(!SimSaw(QLatin1String(frame)), frame);
        QCOMPARE(log().count("StartGettingList"), 0);
        QCOMPARE(log().count("LogRecvBar"), 0);
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    // --- firmware -------------------------------------------------------------------

    void upgrade_data()
    {
        AddModeColumn();
        QTest::addColumn<QString>("comesBackWith"); // empty: the version of the file
        QTest::newRow("YModem") << 1 << QString();
        QTest::newRow("HTTP") << 3 << QString();
        QTest::newRow("HTTP, other version") << 3 << "01.02.03.05";
    }

    // The device gets our encrypted file under its own name in the mode it
    // reported, restarts, and the verdict follows its next report.
    void upgrade()
    {
        QFETCH(int, mode);
        QFETCH(QString, comesBackWith);
        QStringList opts{QStringLiteral("restart_ms=300")};
        if (!comesBackWith.isEmpty())
            opts << QStringLiteral("next_version=") + comesBackWith;
        QVERIFY(StartIn(mode, opts));

        const QByteArray firmware = RandomBytes(70000 + 123);
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(kFirmwareName, firmware)));
        QVERIFY(log().waitFor("FileSendBar", {0}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("传输准备中...")}));
        // By HTTP the hint comes 100 ms after the upload began, maybe after its end.
        if (mode == 1)
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("文件传输中...")}, 30000));
        QVERIFY(log().waitFor("FileSendFinished", {mode == 1 ? InPctmp(kFirmwareName) : QString()}, 60000));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("发送完成！")}));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished"));
        QVERIFY(log().saw("FileSendBar", {100}));
        QVERIFY(Upgrading());
        // Only the HTTP hand-over announces itself in the status bar.
        QCOMPARE(log().saw("PrintBar", {QStringLiteral("开始发送固件：") + kFirmwareName, 5000}), mode == 3);

        const QStringList request = Sim(StartFrame(QStringLiteral("firmware"), mode));
        QCOMPARE(request.value(2), QString::number(mode == 1 ? 1 : 2));
        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", Carried(mode), kFirmwareName}));
        QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + kFirmwareName), firmware);

        QVERIFY(!Sim(QStringLiteral("RESTARTED")).isEmpty());
        QVERIFY(ConnectDevice());
        QVERIFY(Verdict(QStringLiteral("01.02.03.04"), comesBackWith));
        QVERIFY(!Upgrading());
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("SnakeMessage"), 0);
    }

    void firmwareAgainstFreeMemory_data()
    {
        AddModeColumn();
        QTest::addColumn<QString>("memory"); // empty: never asked
        QTest::addColumn<bool>("sent");
        QTest::newRow("YModem, free memory not asked yet") << 1 << "" << false;
        QTest::newRow("YModem, as large as the free memory") << 1 << "1000" << false;
        QTest::newRow("YModem, one byte smaller") << 1 << "1001" << true;
        QTest::newRow("HTTP, as large as the free memory") << 3 << "1000" << false;
        QTest::newRow("HTTP, one byte smaller") << 3 << "1001" << true;
    }

    // A firmware must be smaller than the free memory the device reported;
    // a refused one is neither prepared nor asked for.
    void firmwareAgainstFreeMemory()
    {
        QFETCH(int, mode);
        QFETCH(QString, memory);
        QFETCH(bool, sent);
        QVERIFY(Start({QStringLiteral("restart=0"), QStringLiteral("memory=") + memory}));
        if (memory.isEmpty())
            QVERIFY(ConnectDevice());
        else
            QVERIFY(ConnectWithMemory(MemoryController::MemoryText(memory.toLongLong())));
        QVERIFY(UseMode(mode));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(kFirmwareName, RandomBytes(1000))));
        if (sent) {
            QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
            QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", Carried(mode), kFirmwareName}));
            return;
        }
        QVERIFY(WaitForAll({"SnakeMessage=设备内存不足！", "StateUpdatePrint=设备内存不足!", "MemoryError"}));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
        QVERIFY(!QFile::exists(PctmpPath() + QStringLiteral("/tmpenc.bin")));
        QVERIFY(!QFile::exists(InPctmp(kFirmwareName)));
        QCOMPARE(log().count("FileSendBar"), 0);
        QCOMPARE(log().count("StartProcessing"), 0);
    }

    void onlineUpgrade_data()
    {
        AddModeColumn();
        QTest::newRow("YModem") << 1;
        QTest::newRow("HTTP") << 3;
    }

    // The firmware server's file arrives under the model's name for the
    // version and goes on to the device in the mode of the moment.
    void onlineUpgrade()
    {
        QFETCH(int, mode);
        QVERIFY(StartIn(mode, {QStringLiteral("restart=0")}));
        const QByteArray firmware = RandomBytes(30000);
        const QString root = WriteServedFirmware(QStringLiteral("fw.bin"), firmware);
        QVERIFY(!root.isEmpty());
        HttpSim server;
        QVERIFY(server.start(root, 4543));
        QVERIFY(OnlineUpgradeHandedOver(QStringLiteral("01.02.03.05"), QStringLiteral("fw.bin")));
        const QString name = QStringLiteral("TZ30_V01.02.03.05.bin");
        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", Carried(mode), name}));
        QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + name), firmware);
        QVERIFY(Upgrading());
        QVERIFY(Verdict(QStringLiteral("01.02.03.05"), QString()));
    }

    // --- log archive ----------------------------------------------------------------

    void logFetch_data()
    {
        AddModeColumn();
        QTest::addColumn<int>("prepareMs");
        QTest::newRow("YModem") << 1 << 0;
        QTest::newRow("HTTP") << 3 << 0;
        QTest::newRow("HTTP, the device prepares first") << 3 << 1500;
    }

    // The archive arrives byte for byte in the chosen folder under the
    // device's name for it, also after the device said it was still making
    // it (with no time limit then).
    void logFetch()
    {
        QFETCH(int, mode);
        QFETCH(int, prepareMs);
        const QByteArray archive = RandomBytes(50000 + 7);
        const QString served = WriteDeviceLog(QStringLiteral("tz30log.tar"), archive);
        QVERIFY(StartIn(mode, {QStringLiteral("serve=") + served, QStringLiteral("log_prepare=%1").arg(prepareMs)},
                        false));
        if (prepareMs > 0)
            ShortenHttpTimeouts(500);
        const QString folder = NewFolder(QStringLiteral("logs"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        QVERIFY(log().waitFor("LogRecvBar", {0}));
        if (prepareMs > 0)
            QVERIFY(WaitForAll({"StartProcessing=日志获取", "StateUpdatePrint=文件准备中,请耐心等待..."}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("日志获取")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {mode == 1 ? QStringLiteral("Waiting") : QStringLiteral("日志接收中...")}));
        QVariantList got;
        QVERIFY(log().waitFor("LogRecvFinished", {}, 60000, &got));
        QCOMPARE(got.value(0).toString(), folder + QStringLiteral("/tz30log.tar"));
        QCOMPARE(ReadFile(got.value(0).toString()), archive);
        // A log by YModem has a bar of its own; by HTTP it shares the upload's.
        QVERIFY(log().saw(mode == 1 ? "LogRecvBar" : "FileSendBar", {100}));
        QCOMPARE(Sim(StartFrame(QStringLiteral("log"), mode)).value(2), QString::number(mode == 1 ? 1 : 2));
        QCOMPARE(Sim(QStringLiteral("SERVED")).mid(1, 2), (QStringList{"log", Carried(mode)}));
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    // An uploaded archive is registered under the model's name, the device's
    // serial number and the model's own log name, whatever the file is called.
    void logRegistration()
    {
        QVERIFY(Start());
        QVERIFY(ConnectDevice());
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().sn, sn_, 20000);
        HttpSim service;
        QVERIFY(StartLogService(service));
        const QString archive = Path(QStringLiteral("payload log.tar"));
        QVERIFY(TestFiles::WriteFile(archive, RandomBytes(20000)));

        rig_->invoke("OnlineLogUpload", Q_ARG(QString, archive));
        QVERIFY(WaitForAll({"StartProcessing=日志在线上传", "StateUpdatePrint=Waiting",
                            "StateUpdatePrint=日志信息保存中...", "StateUpdatePrint=在线上传日志完成！"}));
        QVERIFY(log().waitFor("OnlineUploadFinished", {QStringLiteral("https://logs.example/stored/log.tar")}));
        const QList<HttpRecord> requests = service.records();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).path, QStringLiteral("/log/saveLogData"));
        const QJsonObject json = QJsonDocument::fromJson(requests.at(1).body).object();
        QCOMPARE(json.value(QLatin1String("modelName")).toString(), QStringLiteral("TZ30"));
        QCOMPARE(json.value(QLatin1String("username")).toString(), sn_);
        QCOMPARE(json.value(QLatin1String("logName")).toString(), QStringLiteral("tz30log.tar"));
    }

    // --- free memory -------------------------------------------------------------------

    void memoryText_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("bytes");
        QTest::newRow("just under a MiB") << "1048575" << "1024.00 KB" << qlonglong(1048575);
        QTest::newRow("bytes") << "1023" << "1023 byte" << qlonglong(1023);
        QTest::newRow("a GiB") << "1073741824" << "1.00 GB" << qlonglong(1073741824);
        QTest::newRow("negative") << "-2048" << "-2.00 KB" << qlonglong(-2048);
        QTest::newRow("NUL ends the number") << "hex:3135333600393939" << "1.50 KB" << qlonglong(1536);
        QTest::newRow("no number") << "abc" << "0 byte" << qlonglong(0);
    }

    // The device's free-memory answer as the page shows it and the window
    // reads it; it is forgotten when the link goes.
    void memoryText()
    {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(qlonglong, bytes);
        QVERIFY(Start({QStringLiteral("memory=") + answer}));
        QVERIFY(MemoryShownThenForgotten(text, bytes));
    }

    // --- media list and deletion ---------------------------------------------------------

    void mediaList_data()
    {
        AddModeColumn();
        QTest::addColumn<bool>("crlf");
        QTest::newRow("YModem, LF") << 1 << false;
        QTest::newRow("YModem, CR LF") << 1 << true;
        QTest::newRow("HTTP") << 3 << false;
    }

    // The list comes as a file in the temporary folder: first its
    // announcement, then the names in order; the file is gone afterwards.
    void mediaList()
    {
        QFETCH(int, mode);
        QFETCH(bool, crlf);
        QVERIFY(StartIn(mode, {QStringLiteral("songs=a.mp3,b song.mp3,三.mp3"), QStringLiteral("list_crlf=%1").arg(int(crlf))},
                        false));
        rig_->invoke("StartGetList");
        QVERIFY(WaitForAll({"StartGettingList", "LogRecvBar=0"}));
        QVariantList got;
        QVERIFY(log().waitFor("MediaListRecvFinished", {}, 20000, &got));
        QCOMPARE(got.value(0).toString(), InPctmp(QStringLiteral("medialist.txt")));
        QVERIFY(WaitForAll({"AddMusic=a.mp3", "AddMusic=b song.mp3", "AddMusic=三.mp3"}));
        QCOMPARE(log().count("AddMusic"), 3);
        QVERIFY(log().saw("MediaListBar", {100}));
        QTRY_VERIFY(!QFile::exists(got.value(0).toString()));
        QCOMPARE(Sim(StartFrame(QStringLiteral("list"), mode)).value(2), QString::number(mode == 1 ? 1 : 2));
        QCOMPARE(Sim(QStringLiteral("SERVED")).mid(1, 2), (QStringList{"list", Carried(mode)}));
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("StartProcessing"), 0);
        if (mode == 1)
            QVERIFY(DebugCapture::instance().contains(QStringLiteral("接收目录开始！")));
    }

    void deleteSong_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("status"); // the device's answer: 0 deletes
        QTest::newRow("row 0") << 0 << 0;
        QTest::newRow("row 2") << 2 << 0;
        QTest::newRow("row without a song") << 3 << 1;
        QTest::newRow("busy device") << 1 << 3;
    }

    // The row goes out as it is after a 0 byte; the device's answer names
    // it back, and the list no longer holds the song.
    void deleteSong()
    {
        QFETCH(int, row);
        QFETCH(int, status);
        const QStringList names{"a.mp3", "b.mp3", "c.mp3"};
        QStringList opts{QStringLiteral("songs=") + names.join(QLatin1Char(','))};
        if (status == 3)
            opts << QStringLiteral("delete_status=3");
        QVERIFY(StartIn(1, opts, false));
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(row)));
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("删除下标歌曲： %1").arg(row)));
        QCOMPARE(Sim(QStringLiteral("FRAME 32")).value(2), QStringLiteral("2"));
        const char* const outcome[] = {"删除文件成功！index:", "删除文件失败！index:", "", "删除文件忙！index:"};
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("%1 %2").arg(QString::fromUtf8(outcome[status])).arg(row)));
        QStringList left = names;
        if (status == 0) {
            QVERIFY(log().waitFor("DelMusic", {row}));
            QCOMPARE(Sim(QStringLiteral("DELETED")).mid(1), (QStringList{QString::number(row), names.at(row)}));
            left.removeAt(row);
        }
        rig_->invoke("StartGetList");
        QVERIFY(log().waitFor("MediaListRecvFinished"));
        QTRY_COMPARE(log().count("AddMusic"), left.size());
        QStringList listed;
        for (const Emitted& e : log().named("AddMusic"))
            listed << e.args.value(0).toString();
        QCOMPARE(listed, left);
        QCOMPARE(log().count("DelMusic"), int(status == 0));
    }

    // --- music ------------------------------------------------------------------------

    void musicBatch_data()
    {
        AddModeColumn();
        QTest::newRow("YModem") << 1;
        QTest::newRow("HTTP") << 3;
    }

    // Two songs, a WAV and a FLAC, each converted, passed through the
    // payload's dynamics and sent in turn; the temporary folder is emptied
    // first; the device stores MP3 files that ffprobe reads at 16 kHz; the
    // batch ends at once with the path of the last converted file.
    void musicBatch()
    {
        QFETCH(int, mode);
        QVERIFY(StartIn(mode));
        const QStringList paths{ChosenSong(QStringLiteral("a.b.wav"), 2), ChosenSong(QStringLiteral("c.flac"), 2)};
        QVERIFY(!paths.contains(QString()));
        const QStringList uploads{QStringLiteral("a.b.mp3"), QStringLiteral("c.mp3")};
        QVERIFY(QDir().mkpath(PctmpPath() + QStringLiteral("/left/over")));
        QVERIFY(TestFiles::WriteFile(PctmpPath() + QStringLiteral("/stale.bin"), "x"));

        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, paths));
        for (int i = 0; i < paths.size(); ++i) {
            const QString title = QStringLiteral("StartProcessing=音乐传输(%1/2)").arg(i + 1);
            QVERIFY(WaitForAll({QStringLiteral("StateUpdatePrint=Waiting"), title,
                                QStringLiteral("StateUpdatePrint=音乐文件处理中..."), "MusicProcessing=0",
                                "MusicProcessing=23", "MusicProcessing=46", "MusicProcessing=78",
                                "MusicProcessing=100", "FileSendBar=0"}));
            // By HTTP the device's acceptance shows the title again.
            if (mode == 3)
                QVERIFY(WaitForAll({QStringLiteral("StateUpdatePrint=Waiting"), title}));
            if (mode == 1)
                QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("文件传输中...")}, 30000));
            QVERIFY(log().waitFor("Finished_DeleteMusicList", {paths[i]}, 120000));
            QVERIFY(log().waitFor("PrintBar", {QStringLiteral("\"%1\" 上传成功").arg(QFileInfo(paths[i]).fileName()), 2000}));
            QCOMPARE(Sim(StartFrame(QStringLiteral("music"), mode)).value(2), QString::number(mode == 1 ? 1 : 2));
            QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", Carried(mode), uploads[i]}));
            QCOMPARE(Probe(simFolder_ + QLatin1Char('/') + uploads[i]), QStringLiteral("mp3 16000"));
        }
        QVERIFY(WaitForAll({QStringLiteral("FileSendFinished=") + InPctmp(uploads[1]),
                            "StateUpdatePrint=发送完成！"}));
        QVERIFY(!QFile::exists(PctmpPath() + QStringLiteral("/stale.bin")));
        QVERIFY(!QDir(PctmpPath() + QStringLiteral("/left")).exists());
        // What the device stored is what the program made of the song.
        QCOMPARE(ReadFile(simFolder_ + QLatin1Char('/') + uploads[1]), ReadFile(InPctmp(uploads[1])));
        QCOMPARE(log().count("StartProcessing"), mode == 1 ? 2 : 4);
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("MusicProcessingError"), 0);
        QCOMPARE(log().count("MemoryError"), 0);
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
        QTest::newRow("upper-case extension") << "SONG.MP3" << RandomBytes(4000) << failed;
    }

    // A song that cannot be made ready ends its batch with the failure text;
    // nothing is asked of the device.
    void musicFileProblems()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QVERIFY(StartIn(1));
        const QString path = name.isEmpty() ? Path(QStringLiteral("gone.wav")) : WriteChosenFile(name, content);
        const QString next = WriteChosenFile(QStringLiteral("next.mp3"), RandomBytes(100));
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, (QStringList{path, next})));
        QVERIFY(WaitForAll(expected));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));
        QVERIFY(!log().saw("MusicProcessing", {23}));
        QCOMPARE(log().count("StartProcessing"), 1); // the batch stops at its first song
    }

    void memoryCountdown_data()
    {
        AddModeColumn();
        QTest::newRow("YModem") << 1;
        QTest::newRow("HTTP") << 3;
    }

    // After an identity only the first two songs are compared with the free
    // memory (the converted MP3 is); the third goes whatever its size, and a
    // new identity starts the count again.
    void memoryCountdown()
    {
        QFETCH(int, mode);
        QVERIFY(Start({QStringLiteral("memory=1000")}));
        QVERIFY(ConnectWithMemory(QStringLiteral("1000 byte")));
        QVERIFY(UseMode(mode));
        const QString song = ChosenSong(QStringLiteral("big.wav"), 1);
        QVERIFY(!song.isEmpty());
        for (int i = 0; i < 2; ++i) {
            rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
            QVERIFY(WaitForAll({"MusicProcessing=100", "SnakeMessage=设备内存不足！", "StateUpdatePrint=设备内存不足!",
                                "MemoryError"}));
        }
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
        QVERIFY(log().waitFor("FileSendFinished", {InPctmp(QStringLiteral("big.mp3"))}, 60000));
        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", Carried(mode), "big.mp3"}));
        QCOMPARE(log().count("MemoryError"), 2);

        QVERIFY(ConnectDevice());
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
        QVERIFY(log().waitFor("MemoryError", {}, 60000));
    }

    // --- refusals, silence, late answers, stop -----------------------------------------

    void refusals_data()
    {
        AddModeColumn();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        // Texts marked with their translation context; the device's refusal
        // of a firmware, and of a log by HTTP, is shown as it is.
        const QString log = QStringLiteral("接收日志失败:设备拒绝");
        const QStringList music{"StopProcessing=DeviceController:传输音频失败:设备拒绝",
                                "SnakeMessage=DeviceController:传输音频失败:设备拒绝"};
        QTest::newRow("YModem firmware") << 1 << "firmware" << QStringList{"StopProcessing=升级固件失败:设备拒绝"};
        QTest::newRow("YModem log") << 1 << "log"
                                    << QStringList{"StopProcessing=DeviceController:" + log,
                                                   "SnakeMessage=DeviceController:" + log};
        QTest::newRow("YModem music") << 1 << "music" << music;
        QTest::newRow("YModem list") << 1 << "list" << QStringList{"SnakeMessage=DeviceController:接收目录失败！"};
        QTest::newRow("HTTP firmware") << 3 << "firmware" << QStringList{"StopProcessing=升级固件失败:设备拒绝"};
        QTest::newRow("HTTP log") << 3 << "log" << QStringList{"StopProcessing=" + log};
        QTest::newRow("HTTP music") << 3 << "music" << music;
        QTest::newRow("HTTP list") << 3 << "list"
                                   << QStringList{"SnakeMessage=DeviceController:获取媒体目录失败：负载拒绝"};
    }

    // Each operation refused alone in each mode: uploads in frames by the
    // receiver's CAN in its first answer, the rest by a status.
    void refusals()
    {
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        ContextMarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        QVERIFY(StartIn(mode, {QStringLiteral("refuse=") + operation}));
        StartOperation(operation);
        QVERIFY(WaitForAll(expected));
        QCOMPARE(Sim(QStringLiteral("REFUSED")).value(1), operation);
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("StopProcessing"), int(operation != QLatin1String("list")));
        QCOMPARE(log().count("SnakeMessage"), expected.filter(QStringLiteral("SnakeMessage")).size());
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("FirmwareTransmissionFinished") + log().count("FileSendFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
        QVERIFY(!SimSaw(QStringLiteral("SERVED")));
        if (mode == 1 && operation == QLatin1String("list"))
            QVERIFY(DebugCapture::instance().contains(QStringLiteral("接收开始失败！")));
    }

    void silence_data()
    {
        AddModeColumn();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("stopText"); // empty: none
        QTest::newRow("YModem firmware") << 1 << "firmware" << 1 << 3000 << "发送固件失败:负载回复超时";
        QTest::newRow("YModem log") << 1 << "log" << 2 << 25000 << "日志获取失败:负载回复超时";
        QTest::newRow("YModem music") << 1 << "music" << 3 << 3000 << "发送音乐失败:负载回复超时";
        QTest::newRow("YModem list") << 1 << "list" << 4 << 3000 << "";
        QTest::newRow("HTTP firmware") << 3 << "firmware" << 1 << 3000 << "发送固件失败:负载回复超时";
        QTest::newRow("HTTP log") << 3 << "log" << 2 << 10000 << "日志获取失败:负载回复超时";
        QTest::newRow("HTTP music") << 3 << "music" << 3 << 3000 << "发送音乐失败:负载回复超时";
        QTest::newRow("HTTP list") << 3 << "list" << 4 << 3000 << "";
    }

    // Without the device's first answer the reply timer ends the operation
    // with its type after the model's full time in that mode; a media list
    // says nothing more.
    void silence()
    {
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(int, type);
        QFETCH(int, timeoutMs);
        QFETCH(QString, stopText);
        QVERIFY(StartIn(mode, {QStringLiteral("silent=") + operation}));
        // A song's conversion comes before its request and only adds to the
        // time measured.
        QElapsedTimer sinceStart;
        sinceStart.start();
        StartOperation(operation);
        QVERIFY(log().waitFor("TimeoutError", {type}, timeoutMs + 60000));
        QVERIFY2(sinceStart.elapsed() >= timeoutMs, qPrintable(QString::number(sinceStart.elapsed())));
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
        AddModeColumn();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("debugLine");
        QTest::newRow("YModem firmware") << 1 << "firmware" << 1 << "YModem 未初始化！";
        QTest::newRow("YModem log") << 1 << "log" << 2 << "TZ30 243 already timeout";
        QTest::newRow("YModem music") << 1 << "music" << 3 << "YModem 未初始化！";
        QTest::newRow("YModem list") << 1 << "list" << 4 << "TZ30 48 already timeout";
        QTest::newRow("HTTP firmware") << 3 << "firmware" << 1 << "TZ30 247 already timeout";
        QTest::newRow("HTTP log") << 3 << "log" << 2 << "TZ30 247 already timeout";
        QTest::newRow("HTTP list") << 3 << "list" << 4 << "TZ30 247 already timeout";
    }

    // An answer after the time-out finds the engine gone (uploads in frames)
    // or nothing pending: only a debug line, nothing moves.
    void lateAnswer()
    {
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(int, type);
        QFETCH(QString, debugLine);
        QVERIFY(StartIn(mode, {QStringLiteral("hold=1"), QStringLiteral("serve=") + WriteDeviceLog("l.tar", "log")}));
        SetAllReplyTimeouts(300);
        StartOperation(operation);
        QVERIFY(!Sim(QStringLiteral("HELD")).isEmpty());
        QVERIFY(log().waitFor("TimeoutError", {type}));
        QVERIFY(sim_->control(QStringLiteral("release")));
        QVERIFY(DebugCapture::instance().waitFor(debugLine));
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("StartProcessing"), int(operation == QLatin1String("music")));
        QCOMPARE(log().count("LogRecvFinished") + log().count("MediaListRecvFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
        QVERIFY(!SimSaw(QStringLiteral("SERVED")));
    }

    void stop_data()
    {
        AddModeColumn();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("debugLine");
        QTest::newRow("YModem firmware") << 1 << "firmware" << "TZ30 241 already timeout";
        QTest::newRow("HTTP firmware") << 3 << "firmware" << "TZ30 247 already timeout";
        QTest::newRow("HTTP log being prepared") << 3 << "log" << "TZ30 247 already timeout";
    }

    // A stop ends the page at once with the caller's text and forgets the
    // request: the device's answer that comes after it, also the one that
    // says a log being prepared is ready, is only noted.
    void stop()
    {
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(QString, debugLine);
        const bool prepared = operation == QLatin1String("log");
        QStringList opts{QStringLiteral("restart=0"), QStringLiteral("serve=") + WriteDeviceLog("l.tar", "log")};
        opts << (prepared ? QStringLiteral("log_prepare=1500") : QStringLiteral("hold=1"));
        QVERIFY(StartIn(mode, opts));
        SetAllReplyTimeouts(60000); // no time-out can stand in for the stop
        StartOperation(operation);
        if (prepared)
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("文件准备中,请耐心等待...")}));
        else
            QVERIFY(!Sim(QStringLiteral("HELD")).isEmpty());
        rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
        QVERIFY(log().waitFor("StopProcessing", {kStopText}));
        if (!prepared)
            QVERIFY(sim_->control(QStringLiteral("release")));
        QVERIFY(DebugCapture::instance().waitFor(debugLine));
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("StopProcessing"), 1);
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("FirmwareTransmissionFinished") + log().count("LogRecvFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
        QVERIFY(!SimSaw(QStringLiteral("SERVED")));
        QVERIFY(!log().saw("StartProcessing", {QStringLiteral("固件传输")}));
    }
};

QTEST_GUILESS_MAIN(TestTZ30)
#include "tst_tz30.moc"
