// TZ30 against its simulated payload (tests/sim/kolpsim, model tz30) at the
// model's real address inside a private network namespace, in both transport
// modes the device can report: 1, every file by YModem inside KOLP frames
// (the media list asked for by 0x30), and 3, every file by HTTP served by the
// device after a 0xF7 handshake. The firmware (checked with openssl enc on
// the device's side), songs made by sox and ffmpeg, run through the
// payload's dynamics pass and checked with ffprobe on the device's side, the
// stop, and the modes that move nothing. What TZ30 does like the other audio
// payloads (identity, the log archive and its registration, the free-memory
// text, the media list, deletion, refusals, silence, late answers...) is in
// tst_audiomodels.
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
#include <QFile>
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

    // --- transport mode --------------------------------------------------------------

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
        tz30()->SetTransportModeToOne();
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
            const QString title = QStringLiteral("音乐传输(%1/2)").arg(i + 1);
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("Waiting")}));
            QVERIFY(NextTitle(title));
            QVERIFY(WaitForAll({QStringLiteral("StateUpdatePrint=音乐文件处理中..."), "MusicProcessing=0",
                                "MusicProcessing=23", "MusicProcessing=46", "MusicProcessing=78",
                                "MusicProcessing=100", "FileSendBar=0"}));
            // By HTTP the device's acceptance shows the title again.
            if (mode == 3) {
                QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("Waiting")}));
                QVERIFY(NextTitle(title));
            }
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

    // --- stop --------------------------------------------------------------------------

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
