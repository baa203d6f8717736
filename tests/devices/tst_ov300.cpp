// OV300 against independent peers on socat pty pairs: a flight controller
// built on node-mavlink (tests/sim/mavlink-fc/fc.js: heartbeats, the log
// list and data, erase, command acknowledgements; it records every message
// it could parse) and the PX4-style bootloader simulator
// (tests/sim/px4bl_sim.py), whose end of its own pair the fake port lister
// shows with the board's USB ids, so the bootloader client finds it as it
// finds a board that has just rebooted.
//
// The controller runs in its own thread and is reached by slot name, as the
// main window does it.
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "ControllerHarness.h"
#include "DebugCapture.h"
#include "MySerial.h"
#include "NodePeer.h"
#include "OV300.h"
#include "PX4Bootloader.h"
#include "PeerLine.h"
#include "PlatformFakes.h"
#include "TestFiles.h"
#include "TimerOrder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kVid = QStringLiteral("3163");
const QString kPid = QStringLiteral("004C");
const QString kStopText = QStringLiteral("传输已停止");

QByteArray Image(int size)
{
    return TestFiles::RandomBytes(size, quint32(size) + 11);
}

} // namespace

class TestOV300 : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<ControllerRig<OV300>> rig_;
    std::unique_ptr<PeerLine> fc_;
    std::unique_ptr<PeerLine> bl_;
    std::shared_ptr<FakeSerialPortLister> lister_;
    std::unique_ptr<ScopedSerialPortLister> listerInstalled_;
    QMap<uint16_t, QByteArray> fcLogs_;

    OV300* controller() { return rig_->controller; }
    SignalLog& log() { return rig_->log; }
    QString fcRecord() const { return dir_.filePath(QStringLiteral("fc.jsonl")); }
    QString blRecord() const { return dir_.filePath(QStringLiteral("bl.jsonl")); }
    QString flashOut() const { return dir_.filePath(QStringLiteral("flash.bin")); }

    void MakeController()
    {
        rig_ = std::make_unique<ControllerRig<OV300>>();
        OV300* c = rig_->controller;
        SignalLog* l = &rig_->log;
        const auto q = Qt::QueuedConnection;
        connect(c, &OV300::SerialConnectCallback, l, [l](bool on) { l->add("SerialConnectCallback", {on}); }, q);
        connect(c, &OV300::StartGettingLogList, l, [l] { l->add("StartGettingLogList", {}); }, q);
        connect(c, &OV300::AddLog, l,
                [l](T_LogDataStruct e) { l->add("AddLog", {uint(e.time_utc), uint(e.size), uint(e.id)}); }, q);
        connect(c, &OV300::LoglistRecvFinished, l, [l](uint16_t n) { l->add("LoglistRecvFinished", {uint(n)}); }, q);
        connect(c, &OV300::LoglistRecvError, l, [l] { l->add("LoglistRecvError", {}); }, q);
        connect(c, &OV300::StartGettingLog, l,
                [l](T_MavLogInfo i, int cur, int total) { l->add("StartGettingLog", {uint(i.id), cur, total}); }, q);
        connect(c, &OV300::LogRecvBar, l, [l](double p) { l->add("LogRecvBar", {p}); }, q);
        connect(c, &OV300::LogRecvFinished, l,
                [l](QString path, int cur, int total) { l->add("LogRecvFinished", {path, cur, total}); }, q);
        connect(c, &OV300::OnetimeUpgrade, l, [l] { l->add("OnetimeUpgrade", {}); }, q);
    }

    // The flight controller on a new pty pair; it sends a heartbeat every
    // second, when the probe asks and on the control line "heartbeat".
    bool StartFc(const QList<FcLog>& logs = {}, const QStringList& extra = {})
    {
        const QStringList logArgs = WriteFcLogs(logs, dir_.path(), &fcLogs_);
        if (logArgs.isEmpty() && !logs.isEmpty())
            return false;
        const QStringList args = QStringList{QStringLiteral("--record"), fcRecord()} + logArgs;
        fc_ = std::make_unique<PeerLine>();
        const QString why = fc_->start([&](QProcess& p, const QString& end) {
            NodePeer::Prepare(p, QStringLiteral("fc.js"), QStringList{QStringLiteral("--port"), end} + args + extra);
        });
        if (!why.isEmpty())
            qWarning().noquote() << why;
        return why.isEmpty();
    }

    // The bootloader simulator on a new pty pair; its port is listed with
    // the board's ids only when plug is set.
    bool StartBootloaderSim(const QStringList& args = {}, bool plug = true)
    {
        bl_ = std::make_unique<PeerLine>();
        const QString why = bl_->start([&](QProcess& p, const QString& end) {
            p.setProgram(QStringLiteral("python3"));
            p.setArguments(QStringList{QStringLiteral(OVU_SIM_DIR "/px4bl_sim.py"), "--port", end, "--record",
                                       blRecord(), "--flash-out", flashOut()}
                           + args);
        });
        if (!why.isEmpty()) {
            qWarning().noquote() << why;
            return false;
        }
        if (plug)
            PlugBootloader();
        return true;
    }

    void PlugBootloader() { lister_->Plug(bl_->ours(), kVid, kPid); }

    QStringList BootloaderCommands() const
    {
        QStringList out;
        for (const QJsonObject& o : Records(blRecord()))
            out << o.value("cmd").toString();
        return out;
    }

    // Shortened stage limits for the runs that fail; the real ones are the
    // bootloader client's own tests' business.
    void ShortenBootloaderLimits()
    {
        PX4Bootloader::Timings& t = controller()->bootloaderClient()->timings;
        t.stageLimitMs = 1500;
        t.replyWaitMs = 400;
        t.eraseStageLimitMs = 2000;
        t.eraseReplyWaitMs = 800;
        t.pieceWaits = 3;
    }

    bool Try(const QString& port) { return rig_->TrySerialConnect(port); }

    // Polls as the main window does until the answer window has ended.
    bool PollUntilWindowEnds(bool* connected) { return rig_->PollUntilWindowEnds(connected); }

    bool Connect()
    {
        bool connected = false;
        return Try(fc_->ours()) && PollUntilWindowEnds(&connected) && connected
               && log().waitFor("ConnectStatus", {true, QString(), QString()});
    }

    // Every slot invoked before has run.
    void Settle()
    {
        bool upgrading = false;
        QMetaObject::invokeMethod(controller(), "UpgradingStatus", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(bool, upgrading));
        QCoreApplication::processEvents();
    }

    // Waits until the flight controller has recorded count messages of name.
    bool FcSaw(const QString& name, int count = 1)
    {
        return QTest::qWaitFor([&] { return Named(Records(fcRecord()), name).size() >= count; }, TestTime::scaled(20000));
    }

    QString WriteImage(const QString& name, const QByteArray& content)
    {
        const QString path = dir_.filePath(name);
        return TestFiles::WriteFile(path, content) ? path : QString();
    }

    // Whether the bootloader client was never started: every timer of the
    // controller due within the start delay has run (so a deferred start
    // has been handed over), then every timer of the client due within its
    // own start delay, and still it has not looked for a port.
    bool BootloaderNeverStarted()
    {
        PX4Bootloader* client = controller()->bootloaderClient();
        return RunTimersDueWithin(controller(), OV300::kBootloaderStartDelayMs)
               && RunTimersDueWithin(client, client->timings.startDelayMs + client->timings.stepDelayMs)
               && lister_->queries() == 0 && client->stopped;
    }

    // The texts StateUpdatePrint showed, in order.
    QStringList StatusTexts()
    {
        QStringList out;
        for (const Emitted& e : log().named(QStringLiteral("StateUpdatePrint")))
            out << e.args.value(0).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        RegisterMavlinkMetaTypes();
        DebugCapture::instance().install();
        if (!PtyPair::available())
            QSKIP("socat is needed for the serial tests");
    }

    void init()
    {
        QVERIFY(dir_.isValid());
        DebugCapture::instance().clear();
        lister_ = std::make_shared<FakeSerialPortLister>();
        listerInstalled_ = std::make_unique<ScopedSerialPortLister>(lister_);
        MakeController();
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            for (PeerLine* peer : {fc_.get(), bl_.get()}) {
                if (peer)
                    qWarning().noquote() << "peer's errors:" << peer->errors();
            }
        }
        rig_.reset();
        fc_.reset();
        bl_.reset();
        listerInstalled_.reset();
        lister_.reset();
        for (const QString& f : QDir(dir_.path()).entryList(QDir::Files))
            QFile::remove(dir_.filePath(f));
    }

    // --- the link ----------------------------------------------------------------------

    // Only a quadrotor's heartbeat in the answer window connects; the probe
    // is a MAVLink 2 frame node-mavlink accepts, numbered on from the last.
    void answerWindow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("connects");
        QTest::newRow("quadrotor") << 2 << true;
        QTest::newRow("ground station") << 6 << false;
    }

    void answerWindow()
    {
        SKIP_WITHOUT_NODE_PEER();
        QFETCH(int, type);
        QFETCH(bool, connects);
        QVERIFY(StartFc({}, {QStringLiteral("--type"), QString::number(type)}));
        QVERIFY(Try(fc_->ours()));
        QVERIFY(!Try(fc_->ours()));
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("OV300 is try connecting!Try failed")));
        bool connected = !connects;
        QVERIFY(PollUntilWindowEnds(&connected));
        QCOMPARE(connected, connects);
        Settle();

        const QList<QJsonObject> probes = Named(Records(fcRecord()), QStringLiteral("COMMAND_LONG"));
        QVERIFY(!probes.isEmpty());
        int seq = probes.first().value("seq").toInt();
        for (const QJsonObject& p : probes) {
            QCOMPARE(p.value("seq").toInt(), seq);
            seq = (seq + 1) & 0xFF;
            QCOMPARE(p.value("sysid").toInt(), 4);
            QCOMPARE(p.value("compid").toInt(), 11);
            QCOMPARE(p.value("magic").toInt(), 0xFD);
            QCOMPARE(p.value("incompat").toInt(), 0);
            const QJsonObject f = p.value("fields").toObject();
            QCOMPARE(f.value("command").toInt(), 512);
            QCOMPARE(f.value("targetSystem").toInt(), 1);
            QCOMPARE(f.value("targetComponent").toInt(), 1);
        }
        // The ground station's own heartbeat behind each probe (MAVLink 1).
        QVERIFY(Named(Records(fcRecord()), QStringLiteral("HEARTBEAT")).size() >= probes.size());

        if (!connects) {
            QCOMPARE(log().count("ConnectStatus"), 0);
            QVERIFY(!controller()->link()->IsOpen());
            return;
        }
        const QList<Emitted> all = log().all();
        int callback = -1, status = -1;
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].name == "SerialConnectCallback")
                callback = i;
            if (all[i].name == "ConnectStatus")
                status = i;
        }
        QVERIFY(callback >= 0 && callback < status);
        QCOMPARE(all[status].args, (QVariantList{true, QString(), QString()}));
        const T_OvuGeneralStruct general = controller()->GeneralInfo();
        QCOMPARE(general.model, QStringLiteral("OV300"));
        QCOMPARE(general.software_version, QStringLiteral("01.00.02.01"));
        QVERIFY(!controller()->IsTrying());
        QVERIFY(!Try(fc_->ours()));
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("OV300 is connecting!Try failed")));

        // Connected: polls write nothing more, further heartbeats report
        // nothing. The list request behind them, and the device's answer
        // (no logs), show where the port's writes and reads stand.
        const int before = probes.size();
        QVERIFY(fc_->control("heartbeat", "ok heartbeat"));
        QVERIFY(fc_->control("heartbeat", "ok heartbeat"));
        rig_->invoke("Detacting");
        rig_->invoke("GetGeneral");
        rig_->invoke("StartGetLogList");
        QVERIFY(log().waitFor("LoglistRecvFinished", {0u}));
        QCOMPARE(Named(Records(fcRecord()), QStringLiteral("COMMAND_LONG")).size(), before);
        QCOMPARE(log().count("SerialConnectCallback"), 1);
        QCOMPARE(log().count("ConnectStatus"), 1);
        rig_->invoke("ClearGeneral");
        Settle();
        QCOMPARE(controller()->GeneralInfo().model, QStringLiteral("OV300"));

        // The cable goes: reported once.
        fc_->stop();
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("OV300 serial disconnected")));
        Settle();
        QCOMPARE(log().count("ConnectStatus"), 2);
    }

    // --- flight logs ---------------------------------------------------------------------

    // Three logs listed, downloaded byte for byte while a quarter of the data
    // packets get lost, then erased.
    void logsListDownloadErase()
    {
        SKIP_WITHOUT_NODE_PEER();
        const QList<FcLog> logs = {{3, 100000, 1700000000}, {5, 4321, 1700003600}, {9, 0, 1700007200}};
        QVERIFY(StartFc(logs, {QStringLiteral("--drop"), QStringLiteral("0.25"), QStringLiteral("--seed"),
                               QStringLiteral("7")}));
        QVERIFY(Connect());

        rig_->invoke("StartGetLogList");
        QVERIFY(log().waitFor("StartGettingLogList"));
        QList<T_MavLogInfo> infos;
        for (const FcLog& l : logs) {
            QVERIFY(log().waitFor("AddLog", {uint(l.time), uint(l.size), uint(l.id)}));
            infos << T_MavLogInfo{l.id, uint32_t(l.size), l.time};
        }
        QVERIFY(log().waitFor("LoglistRecvFinished", {3u}));
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->IsReceivingLogList(), 20000);
        const QJsonObject listRequest = Named(Records(fcRecord()), QStringLiteral("LOG_REQUEST_LIST")).value(0);
        QCOMPARE(listRequest.value("sysid").toInt(), 1);
        QCOMPARE(listRequest.value("compid").toInt(), 11);
        QCOMPARE(listRequest.value("fields").toObject().value("start").toInt(), 0);
        QCOMPARE(listRequest.value("fields").toObject().value("end").toInt(), 65535);
        QCOMPARE(listRequest.value("fields").toObject().value("targetSystem").toInt(), 0);
        QCOMPARE(listRequest.value("fields").toObject().value("targetComponent").toInt(), 255);

        const QString folder = dir_.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(folder));
        rig_->invoke("StartDownloadLogList", Q_ARG(QList<T_MavLogInfo>, infos), Q_ARG(QString, folder));
        for (int i = 0; i < logs.size(); ++i) {
            QVERIFY(log().waitFor("StartGettingLog", {uint(logs[i].id), i, 3}, 120000));
            if (i + 1 < logs.size())
                QVERIFY(log().waitFor("PrintBar", {QStringLiteral("日志下载成功:%1/3").arg(i + 1), 2000}, 120000));
        }
        const QString last = folder + QLatin1Char('/') + FlightLogFileName(9, 1700007200);
        QVERIFY(log().waitFor("LogRecvFinished", {last, 3, 3}, 120000));
        QVERIFY(!controller()->IsDownloadingLogs());
        for (const FcLog& l : logs) {
            const QString path = folder + QLatin1Char('/') + FlightLogFileName(l.id, l.time);
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QVERIFY2(TestFiles::ReadFile(path) == fcLogs_[l.id], qPrintable(path));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
        QCOMPARE(log().named("LogRecvBar").last().args.value(0).toDouble(), 100.0);
        // The losses were asked for again.
        QVERIFY(Named(Records(fcRecord()), QStringLiteral("LOG_REQUEST_DATA")).size() > 5);

        rig_->invoke("DeleteAllLog");
        QVERIFY(FcSaw(QStringLiteral("LOG_ERASE")));
        const QJsonObject erase = Named(Records(fcRecord()), QStringLiteral("LOG_ERASE")).value(0);
        QCOMPARE(erase.value("sysid").toInt(), 1);
        QCOMPARE(erase.value("compid").toInt(), 11);
        QCOMPARE(erase.value("fields").toObject().value("targetSystem").toInt(), 0);
        QCOMPARE(erase.value("fields").toObject().value("targetComponent").toInt(), 255);
        // The list and the erase share one numbering.
        QCOMPARE(erase.value("seq").toInt(), (listRequest.value("seq").toInt() + 1) & 0xFF);

        // Nothing is left: the device's answer that counts no log makes no row.
        rig_->invoke("StartGetLogList");
        QVERIFY(log().waitFor("LoglistRecvFinished", {0u}));
        QCOMPARE(log().count("AddLog"), 3);
    }

    // A list whose answer stops short of its last entry (entries missing,
    // the next one cut off mid-frame, or no answer at all) ends 5 s after
    // its latest entry with LoglistRecvError; a whole answer leaves nothing
    // waiting.
    void logListIncomplete_data()
    {
        QTest::addColumn<QStringList>("fcArgs");
        QTest::addColumn<int>("rows");
        QTest::newRow("no answer") << QStringList{"--list-keep", "0"} << 0;
        QTest::newRow("last entry missing") << QStringList{"--list-keep", "2"} << 2;
        QTest::newRow("second entry cut off") << QStringList{"--list-keep", "1", "--list-truncate"} << 1;
        QTest::newRow("whole answer") << QStringList() << 3;
    }

    void logListIncomplete()
    {
        SKIP_WITHOUT_NODE_PEER();
        QFETCH(QStringList, fcArgs);
        QFETCH(int, rows);
        const QList<FcLog> logs = {{1, 100, 1700000000}, {2, 200, 1700000100}, {3, 300, 1700000200}};
        QVERIFY(StartFc(logs, fcArgs));
        QVERIFY(Connect());
        QElapsedTimer clock;
        clock.start();
        rig_->invoke("StartGetLogList");
        QVERIFY(log().waitFor("StartGettingLogList"));
        QVERIFY(FcSaw(QStringLiteral("LOG_REQUEST_LIST")));
        if (rows == logs.size()) {
            QVERIFY(log().waitFor("LoglistRecvFinished", {3u}));
            QVERIFY(RunTimersDueWithin(controller(), OV300::kLogListAnswerMs));
            Settle();
            QCOMPARE(log().count("LoglistRecvError"), 0);
            return;
        }
        QVERIFY(log().waitFor("LoglistRecvError", {}, OV300::kLogListAnswerMs + 30000));
        QVERIFY2(clock.elapsed() >= OV300::kLogListAnswerMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(log().count("AddLog"), rows);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(log().named("AddLog").at(i).args.value(2).toUInt(), uint(logs[i].id));
        QCOMPARE(log().count("LoglistRecvFinished"), 0);
        QVERIFY(!controller()->IsReceivingLogList());
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("OV300 log list incomplete")));
        // The device stays connected.
        QVERIFY(controller()->link()->IsOpen());
        QCOMPARE(log().count("LoglistRecvError"), 1);
    }

    // How a batch ends early: stopped, the cable pulled, a folder that
    // cannot be written, a device that never sends the second file.
    void downloadEndsEarly_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop during the second file") << "stop";
        QTest::newRow("link lost during the second file") << "unplug";
        QTest::newRow("folder cannot be written") << "folder";
        QTest::newRow("no data for the second file") << "silence";
    }

    void downloadEndsEarly()
    {
        SKIP_WITHOUT_NODE_PEER();
        QFETCH(QString, how);
        const QList<FcLog> logs = {{1, 500, 1700000000}, {2, 50000, 1700000100}, {4, 90, 1700000200}};
        QVERIFY(StartFc(logs, {QStringLiteral("--silent-log"), QStringLiteral("2")}));
        QVERIFY(Connect());
        QList<T_MavLogInfo> infos;
        for (const FcLog& l : logs)
            infos << T_MavLogInfo{l.id, uint32_t(l.size), l.time};
        QString folder = dir_.filePath(QStringLiteral("logs"));
        if (how == "folder")
            folder = dir_.filePath(QStringLiteral("no/such/folder"));
        else
            QVERIFY(QDir().mkpath(folder));

        rig_->invoke("StartDownloadLogList", Q_ARG(QList<T_MavLogInfo>, infos), Q_ARG(QString, folder));
        if (how == "folder") {
            QVERIFY(log().waitFor("StartGettingLog", {1u, 0, 3}));
            QVERIFY(log().waitFor("LoglistRecvError"));
            Settle();
            QCOMPARE(log().count("LogRecvFinished"), 0);
            QCOMPARE(log().count("StartGettingLog"), 1);
            QVERIFY(!controller()->IsDownloadingLogs());
            return;
        }
        QVERIFY(log().waitFor("StartGettingLog", {2u, 1, 3}, 60000));
        QVERIFY(controller()->IsDownloadingLogs());
        if (how == "stop") {
            rig_->invoke("StopProcessLog");
            QVERIFY(log().waitFor("LogRecvFinished", {QString(), 1, 3}));
            QVERIFY(DebugCapture::instance().contains(QStringLiteral("SendStoped")));
        } else if (how == "unplug") {
            fc_->stop();
            QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        } else {
            // Asked again and again, then given up with a text; the batch
            // ends as for a file that cannot be written.
            QVERIFY(log().waitFor("LoglistRecvError", {}, MavLogGetter::kStallLimitMs + 60000));
            QVERIFY(log().waitFor("SnakeMessage", {QStringLiteral("日志下载失败:设备无响应")}));
            QVERIFY(Named(Records(fcRecord()), QStringLiteral("LOG_REQUEST_DATA")).size() >= 3);
        }
        Settle();
        QVERIFY(!controller()->IsDownloadingLogs());
        QCOMPARE(log().count("StartGettingLog"), 2);
        QCOMPARE(log().count("LoglistRecvError"), how == "silence" ? 1 : 0);
        if (how != "stop")
            QCOMPARE(log().count("LogRecvFinished"), 0);
        if (how == "silence")
            QVERIFY(!QFile::exists(folder + QLatin1Char('/') + FlightLogFileName(2, 1700000100) + ".part"));
        // The first file is whole; the second never got a final name.
        QCOMPARE(TestFiles::ReadFile(folder + QLatin1Char('/') + FlightLogFileName(1, 1700000000)), fcLogs_[1]);
        QVERIFY(!QFile::exists(folder + QLatin1Char('/') + FlightLogFileName(2, 1700000100)));
        QVERIFY(!QFile::exists(folder + QLatin1Char('/') + FlightLogFileName(4, 1700000200)));
    }

    // --- firmware ------------------------------------------------------------------------

    // The whole road through the reboot: the reboot command, its
    // acknowledgement, the bootloader's stages with their texts and the
    // progress, the device dropped, and the verdict at the next connection.
    void flashThroughReboot_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("installed");
        QTest::newRow("the version the device reports") << "01.00.02.01" << true;
        QTest::newRow("another version") << "01.00.03.00" << false;
    }

    void flashThroughReboot()
    {
        SKIP_WITHOUT_NODE_PEER();
        QFETCH(QString, version);
        QFETCH(bool, installed);
        QVERIFY(StartFc());
        QVERIFY(StartBootloaderSim());
        QVERIFY(Connect());
        const QByteArray content = Image(600);
        const QString name = QStringLiteral("OV300_V%1.bin").arg(version);
        const QString path = WriteImage(name, content);

        rig_->invoke("StartSendFirmware", Q_ARG(QString, path));
        QVERIFY(log().waitFor("PrintBar", {QStringLiteral("开始发送固件：%1").arg(name), 5000}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QVERIFY(log().waitFor("FileSendFinished", {path}, 60000));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished"));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));

        const QJsonObject reboot = Named(Records(fcRecord()), QStringLiteral("COMMAND_LONG")).last();
        QCOMPARE(reboot.value("sysid").toInt(), 1);
        QCOMPARE(reboot.value("compid").toInt(), 11);
        QCOMPARE(reboot.value("fields").toObject().value("command").toInt(), 246);
        QCOMPARE(reboot.value("fields").toObject().value("_param1").toDouble(), 1.0);

        QCOMPARE(StatusTexts(),
                 (QStringList{"传输准备中...", "正在握手板子...", "正在获取板子ID...", "正在获取板子flash容量...",
                              "正在擦除...", "正在传输...", "文件传输中...", "文件传输中...", "文件传输中...",
                              "文件传输中...", "正在校验...", "固件传输完成！", "发送完成！"}));
        QList<int> bars;
        for (const Emitted& e : log().named("FileSendBar"))
            bars << e.args.value(0).toInt();
        QCOMPARE(bars, (QList<int>{0, 42, 84, 100, 100}));
        QCOMPARE(log().count("StopProcessing"), 0);
        QCOMPARE(log().count("OnetimeUpgrade"), 0);
        const QByteArray flashed = TestFiles::ReadFile(flashOut());
        QVERIFY(flashed.startsWith(content));
        QCOMPARE(BootloaderCommands().count(QStringLiteral("erase")), 1);
        QVERIFY(controller()->UpgradingStatus());
        QVERIFY(controller()->IsRebooting());
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("bootloader not return")));

        // The main window lets the device go; it comes back on its port.
        controller()->ClearRebooting();
        QVERIFY(Connect());
        if (installed)
            QVERIFY(log().waitFor("FirmwareUpgradeFinished", {version}));
        else
            QVERIFY(log().waitFor("FirmwareUpgradeFailed", {version, QStringLiteral("01.00.02.01")}));
        QVERIFY(!controller()->UpgradingStatus());
    }

    // A board plugged in already in bootloader mode; when the main window
    // has let OV300 go before the board shows up, the upgrade says so once.
    void oneTimeFlash_data()
    {
        QTest::addColumn<bool>("droppedMeanwhile");
        QTest::newRow("still the current device") << false;
        QTest::newRow("dropped before the board shows up") << true;
    }

    void oneTimeFlash()
    {
        QFETCH(bool, droppedMeanwhile);
        QVERIFY(StartBootloaderSim({}, false));
        const QByteArray content = Image(300);
        const QString path = WriteImage(QStringLiteral("fw.bin"), content);
        rig_->invoke("StartSendFirmwareOnetime", Q_ARG(QString, path));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("请将OV300接入PC开始升级...")}));
        QVERIFY(controller()->IsRebooting());
        // The client looks for the board, with no time limit.
        QTRY_VERIFY_WITH_TIMEOUT(lister_->queries() >= 2, 20000);
        if (droppedMeanwhile)
            controller()->ClearRebooting();
        PlugBootloader();
        QVERIFY(log().waitFor("FileSendFinished", {path}, 60000));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QCOMPARE(log().count("OnetimeUpgrade"), droppedMeanwhile ? 1 : 0);
        QVERIFY(controller()->IsRebooting());
        QVERIFY(TestFiles::ReadFile(flashOut()).startsWith(content));
        QVERIFY(StatusTexts().contains(QStringLiteral("正在握手板子...")));
        // "fw.bin" carries "w" for a version.
        QVERIFY(controller()->UpgradingStatus());
    }

    // Every way a flash goes wrong ends the processing page with a text; an
    // image that cannot go onto the board is refused before it is erased.
    void flashFailures_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("size");     // -1: the image is gone when the board shows up
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("erased");
        const auto fail = [](const char* mode) { return QStringList{"--fail", mode}; };
        QTest::newRow("sync silent") << fail("sync:silent") << 600 << "握手阶段错误！请重试" << false;
        QTest::newRow("board id silent") << fail("board_id:silent") << 600 << "获取ID错误！请重试" << false;
        QTest::newRow("flash size wrong") << fail("flash_size:wrong") << 600 << "获取设备大小错误！请重试" << false;
        QTest::newRow("image larger than the flash")
            << QStringList{"--flash-size", "1024"} << 1025 << "获取设备大小错误！请重试" << false;
        QTest::newRow("image gone") << QStringList() << -1 << "获取设备大小错误！请重试" << false;
        QTest::newRow("erase silent") << fail("erase:silent") << 600 << "清除FLASH超时！请重试" << true;
        QTest::newRow("piece refused") << fail("program:wrong:1") << 600 << "传输固件错误！请重试" << true;
        QTest::newRow("CRC mismatch") << fail("crc:mismatch") << 600 << "校验错误！请重试" << true;
        QTest::newRow("reboot silent") << fail("reboot:silent") << 600 << "设备重启超时！请重新上电" << true;
    }

    void flashFailures()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(int, size);
        QFETCH(QString, text);
        QFETCH(bool, erased);
        ShortenBootloaderLimits();
        QVERIFY(StartBootloaderSim(simArgs, false));
        const QString path = WriteImage(QStringLiteral("OV300_V01.00.02.01.bin"), Image(qMax(size, 10)));
        rig_->invoke("StartSendFirmwareOnetime", Q_ARG(QString, path));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        if (size < 0)
            QVERIFY(QFile::remove(path));
        PlugBootloader();
        QVERIFY(log().waitFor("StopProcessing", {text}, 60000));
        QCOMPARE(BootloaderCommands().contains(QStringLiteral("erase")), erased);
        QVERIFY(RunTimersDueWithin(controller()->bootloaderClient(), 2500));
        Settle();
        QCOMPARE(log().count("StopProcessing"), 1);
        QCOMPARE(log().count("FileSendFinished"), 0);
        QVERIFY(!controller()->UpgradingStatus());
    }

    // The user stops while the board is being programmed: the client ends
    // its wait at once, and the stop's text stays the last word.
    void stopDuringFlash()
    {
        QVERIFY(StartBootloaderSim({"--fail", "program:silent:3"}));
        controller()->bootloaderClient()->timings.pieceWaits = 120;   // a minute
        const QString path = WriteImage(QStringLiteral("OV300_V01.00.02.01.bin"), Image(5000));
        rig_->invoke("StartSendFirmwareOnetime", Q_ARG(QString, path));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("文件传输中...")}, 30000));
        rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
        QVERIFY(log().waitFor("StopProcessing", {kStopText}));
        QVERIFY(RunTimersDueWithin(controller()->bootloaderClient(), 100, 20000));
        Settle();
        QCOMPARE(log().count("StopProcessing"), 1);
        QCOMPARE(log().count("FileSendFinished"), 0);
        QVERIFY(!controller()->UpgradingStatus());
        QVERIFY(controller()->IsRebooting());
        QVERIFY(controller()->bootloaderClient()->stopped);
    }

    // A board whose port will not open ends the flash too, instead of
    // leaving it waiting.
    void bootloaderPortDoesNotOpen()
    {
        const QString path = WriteImage(QStringLiteral("fw.bin"), Image(100));
        lister_->Plug(dir_.filePath(QStringLiteral("ttyGone")), kVid, kPid);
        rig_->invoke("StartSendFirmwareOnetime", Q_ARG(QString, path));
        QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("打开升级端口失败！请重试")}, 30000));
        QVERIFY(RunTimersDueWithin(controller()->bootloaderClient(), 1000));
        Settle();
        QCOMPARE(log().count("StopProcessing"), 1);
        QVERIFY(controller()->bootloaderClient()->stopped);
    }

    // The reboot acknowledgement starts the bootloader only for a flash
    // request that waits for it, and a stop before the start cancels it.
    void rebootAcknowledgements_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("accepted, without a request") << "stray";
        QTest::newRow("for another command") << "other";
        QTest::newRow("refused, then accepted without a request") << "refused";
        QTest::newRow("stop during the start delay") << "stop";
    }

    void rebootAcknowledgements()
    {
        SKIP_WITHOUT_NODE_PEER();
        QFETCH(QString, scenario);
        QStringList fcArgs;
        if (scenario == "refused")
            fcArgs = QStringList{"--reboot-result", "4"};
        else if (scenario == "other")
            fcArgs = QStringList{"--reboot-result", "5"};
        QVERIFY(StartFc({}, fcArgs));
        QVERIFY(Connect());
        const QString path = WriteImage(QStringLiteral("OV300_V01.00.02.01.bin"), Image(100));
        DebugCapture& debug = DebugCapture::instance();

        if (scenario == "stray") {
            QVERIFY(fc_->control("ack 246 0", "ok ack"));
            QVERIFY(debug.waitFor(QStringLiteral("OV300 reboot acknowledged without a flash request, ignored")));
        } else if (scenario == "other") {
            // The device is still busy with the reboot when it acknowledges
            // another command: the request stays pending, and only its own
            // acceptance starts the flash.
            rig_->invoke("StartSendFirmware", Q_ARG(QString, path));
            QVERIFY(debug.waitFor(QStringLiteral("ack!!! 246 5")));
            QVERIFY(fc_->control("ack 400 0", "ok ack"));
            QVERIFY(debug.waitFor(QStringLiteral("ack!!! 400 0")));
            QVERIFY(BootloaderNeverStarted());
            QCOMPARE(log().count("StartProcessing"), 0);
            QVERIFY(fc_->control("ack 246 0", "ok ack"));
            QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
            rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
            QVERIFY(log().waitFor("StopProcessing", {kStopText}));
        } else if (scenario == "refused") {
            rig_->invoke("StartSendFirmware", Q_ARG(QString, path));
            QVERIFY(debug.waitFor(QStringLiteral("ack!!! 246 4")));
            QVERIFY(fc_->control("ack 246 0", "ok ack"));
            QVERIFY(debug.waitFor(QStringLiteral("OV300 reboot acknowledged without a flash request, ignored")));
        } else {
            rig_->invoke("StartSendFirmware", Q_ARG(QString, path));
            QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
            rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
            QVERIFY(log().waitFor("StopProcessing", {kStopText}));
        }

        QVERIFY(BootloaderNeverStarted());
        Settle();
        QVERIFY(!controller()->UpgradingStatus());
        if (scenario == "stray" || scenario == "refused") {
            QCOMPARE(log().count("StartProcessing"), 0);
            QCOMPARE(log().count("ConnectStatus"), 1);
            QVERIFY(!controller()->IsRebooting());
            QVERIFY(controller()->link()->IsOpen());
            // Still connected: a log list goes out and is answered.
            rig_->invoke("StartGetLogList");
            QVERIFY(FcSaw(QStringLiteral("LOG_REQUEST_LIST")));
        } else {
            // The device went to its bootloader; the main window's back
            // button lets it go.
            QVERIFY(controller()->IsRebooting());
            QCOMPARE(log().count("StopProcessing"), 1);
        }
    }

    // Through the reboot, the bootloader's port must show up within its
    // limit; when it does not, the flash ends with a text.
    void noBootloaderPort()
    {
        SKIP_WITHOUT_NODE_PEER();
        QVERIFY(StartFc());
        QVERIFY(Connect());
        const QString path = WriteImage(QStringLiteral("OV300_V01.00.02.01.bin"), Image(100));
        QElapsedTimer clock;
        clock.start();
        rig_->invoke("StartSendFirmware", Q_ARG(QString, path));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("未找到升级端口！请重试")}, 30000));
        QVERIFY(clock.elapsed() >= OV300::kBootloaderStartDelayMs + int(OV300::kBootloaderPortWaitMs) - 100);
        QVERIFY(lister_->queries() > 0);
        QVERIFY(controller()->IsRebooting());
        QVERIFY(!controller()->UpgradingStatus());
    }

    // Requests that need the device, made without it, change nothing.
    void firmwareWithoutDevice()
    {
        const QString path = WriteImage(QStringLiteral("OV300_V01.00.02.01.bin"), Image(100));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, path));
        rig_->invoke("StartSendFirmwareOnetime", Q_ARG(QString, dir_.filePath(QStringLiteral("absent.bin"))));
        QVERIFY(log().waitFor("SnakeMessage", {QStringLiteral("文件不存在！")}));
        rig_->invoke("StartDownloadLogList", Q_ARG(QList<T_MavLogInfo>, QList<T_MavLogInfo>()),
                     Q_ARG(QString, dir_.path()));
        rig_->invoke("StopProcessLog");
        Settle();
        QCOMPARE(log().all().size(), 1);
        QVERIFY(!controller()->IsRebooting());
        QVERIFY(!controller()->IsDownloadingLogs());
        QVERIFY(BootloaderNeverStarted());
    }
};

QTEST_GUILESS_MAIN(TestOV300)
#include "tst_ov300.moc"
