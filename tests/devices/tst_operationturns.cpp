// Operations with one device run in turn, a device that goes away ends the
// one that was moving its file, and a transfer's hint shows only while its
// operation runs. Each model runs against its simulated payload
// (tests/sim/kolpsim) at its real address inside a private network
// namespace; the simulator holds its answers back until the test releases
// them, stays silent, or goes away in the middle of an upload.
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "HB70.h"
#include "HostUtils.h"
#include "NK80.h"
#include "RX40.h"
#include "RX55.h"
#include "SimDeviceFixture.h"
#include "TestFiles.h"
#include "TimerOrder.h"

#include <QDir>
#include <QtTest>

#include <functional>

namespace {

struct ModelInfo
{
    const char* name;
    const char* simModel; // kolpsim model module; it listens at the model's own address
    const char* sn;
    const char* firmwarePrefix;
    bool memory; // the firmware is checked against the free memory the device reports
    std::function<NetworkController*()> make;
};

const ModelInfo kModels[] = {
    {"RX40", "rx40", "4QYE20240001", "RX40_V", true, [] { return new RX40; }},
    {"RX40-K30", "rx40k30", "4Q5E20240001", "RX40-K30_V", true, [] { return new RX40K30; }},
    {"RX55", "rx55", "5QWE20240001", "RX55_V", true, [] { return new RX55; }},
    {"NK80", "nk80", "8QWA20240001", "NK80_V", false, [] { return new NK80; }},
    {"HB70", "hb70", "3QWC20240001", "HB70_V", false, [] { return new HB70; }},
};

const ModelInfo& Model(const QString& name)
{
    return ModelRow(kModels, name);
}

const QString kFirmwareTimeout = QStringLiteral("发送固件失败:负载回复超时");

// RX40-K30 (a hint at the start of each of its HTTP transfers) with the
// client of its last transfer in view.
class ClientWatchedRX40K30 : public RX40K30
{
public:
    using RX40K30::kHintDelayMs;
    HttpClient* Client() const { return httpClient(); }
};

} // namespace

class TestOperationTurns : public QObject, SimDeviceFixture<NetworkController>
{
    Q_OBJECT

    QString model_;
    const ModelInfo& info() const { return Model(model_); }

    // made: the controller of model, when not the table's own.
    bool Start(const QString& model, const QStringList& opts, int mode = 0, NetworkController* made = nullptr)
    {
        model_ = model;
        rig_ = std::make_unique<ControllerRig<NetworkController>>(made ? made : info().make());
        const QString sn = QString::fromLatin1(info().sn);
        if (!StartSim(QStringLiteral("home"), QString::fromLatin1(info().simModel), opts))
            return false;
        if (!(info().memory ? ConnectWithMemory(sn, QStringLiteral("1.00 GB")) : ConnectDevice(sn)))
            return false;
        return mode == 0 || UseMode(mode);
    }

    QString Firmware(int size)
    {
        const QString folder = Path(QStringLiteral("chosen"));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(info().firmwarePrefix)
                             + QStringLiteral("01.02.03.04.bin");
        return TestFiles::WriteFile(path, TestFiles::RandomBytes(size, quint32(size))) ? path : QString();
    }

    void Request(const QString& op)
    {
        if (op == QLatin1String("firmware"))
            rig_->invoke("StartSendFirmware", Q_ARG(QString, Firmware(20000)));
        else if (op == QLatin1String("list"))
            rig_->invoke("StartGetList");
        else
            rig_->invoke("StartGetLog", Q_ARG(QString, Path(QStringLiteral("logs"))));
    }

    // The signal with which op ends well.
    static QString Done(const QString& op)
    {
        if (op == QLatin1String("firmware"))
            return QStringLiteral("FirmwareTransmissionFinished");
        return op == QLatin1String("list") ? QStringLiteral("MediaListRecvFinished") : QStringLiteral("LogRecvFinished");
    }

    // What op ends with when the device never answers its request.
    static QStringList TimedOut(const QString& op)
    {
        if (op.isEmpty())
            return {};
        if (op == QLatin1String("firmware"))
            return {"TimeoutError=1", "StopProcessing=" + kFirmwareTimeout};
        if (op == QLatin1String("log"))
            return {"TimeoutError=2", "StopProcessing=日志获取失败:负载回复超时"};
        return {"TimeoutError=4"};
    }

    // The log archive the device serves.
    QString DeviceLog()
    {
        const QString path = Path(QStringLiteral("d.tar"));
        return TestFiles::WriteFile(path, "the device's log") ? path : QString();
    }

    // Takes the simulator's event lines into seen, up to and including the
    // first that begins with prefix.
    bool SimUntil(const QString& prefix, QStringList* seen)
    {
        for (;;) {
            const QStringList words = sim_->waitFor(QString());
            if (words.isEmpty())
                return false;
            seen->append(words.join(QLatin1Char(' ')));
            if (seen->last().startsWith(prefix))
                return true;
        }
    }

    // The device has read every request sent before: it has answered a
    // later one that changes nothing (an identity reply would make the
    // controller forget the answer it waits for).
    bool DeviceHeardAll()
    {
        if (info().memory) {
            rig_->invoke("GetMemoryLeft");
            return log().waitFor("UpdateMemory", {QStringLiteral("1.00 GB")});
        }
        DebugCapture::instance().clear();
        rig_->invoke("GetTransportMode");
        return DebugCapture::instance().waitFor(QStringLiteral("%1 Transport mode:").arg(model_));
    }

    // Only the silent operation's reply time-out is shortened; the other's
    // held answer is given its full time.
    void ShortenTimeoutOf(const QString& op)
    {
        ReplyTimeouts t = rig_->controller->replyTimeouts();
        if (op == QLatin1String("firmware"))
            t.firmwareYModem = t.firmwareHttp = 800;
        else if (op == QLatin1String("list"))
            t.SetMediaList(800);
        else if (op == QLatin1String("log"))
            t.logYModem = t.logHttp = 800;
        rig_->controller->setReplyTimeouts(t);
    }

private slots:
    void initTestCase() { QVERIFY(SetUpSuite()); }
    void init() { QVERIFY(SetUpTest()); }
    void cleanup() { TearDownTest(); }

    void overlappingRequests_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("silent"); // the operation the device never answers; empty: none
        for (const char* model : {"RX40", "RX55"}) {
            QTest::addRow("%s list, then firmware", model) << model << "list" << "firmware" << "";
            QTest::addRow("%s firmware, then list", model) << model << "firmware" << "list" << "";
            QTest::addRow("%s silent list, then firmware", model) << model << "list" << "firmware" << "list";
            QTest::addRow("%s silent firmware, then list", model) << model << "firmware" << "list" << "firmware";
        }
        QTest::newRow("NK80 log, then firmware") << "NK80" << "log" << "firmware" << "";
        QTest::newRow("NK80 firmware, then silent log") << "NK80" << "firmware" << "log" << "log";
    }

    // Two requests made at once, as the window makes them right after a
    // connect (the media list's refresh and the command-line upgrade), to a
    // device that answers late: each ends with its own answer, or with its
    // own time-out when the device keeps silent about it.
    void overlappingRequests()
    {
        QFETCH(QString, model);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, silent);
        const QString deviceLog = DeviceLog();
        QVERIFY(!deviceLog.isEmpty());
        QStringList opts{"hold=1", "restart=0", "songs=a.mp3,b.mp3", "serve=" + deviceLog};
        if (!silent.isEmpty())
            opts << "silent=" + silent;
        QVERIFY(Start(model, opts));
        QDir().mkpath(Path(QStringLiteral("logs")));
        ShortenTimeoutOf(silent);
        Request(first);
        Request(second);
        bool firstAnswered = false;
        for (const QString& op : {first, second}) {
            if (op == silent) {
                for (const QString& end : TimedOut(op))
                    QVERIFY(Expect(end));
                continue;
            }
            QVERIFY(!Sim(QStringLiteral("HELD")).isEmpty());
            // Whatever the controller sent meanwhile has reached the device
            // before the held answer goes out.
            if (!firstAnswered)
                QVERIFY(DeviceHeardAll());
            firstAnswered = true;
            QVERIFY(sim_->control(QStringLiteral("release")));
            QVERIFY(Expect(Done(op), 60000));
        }
        QVERIFY(DeviceCaughtUp(QString::fromLatin1(info().sn)));
        QVERIFY(!DebugCapture::instance().contains(QStringLiteral("Http error!Target")));
        QCOMPARE(log().count("TimeoutError"), silent.isEmpty() ? 0 : 1);
        // A media list says nothing more than its time-out.
        QCOMPARE(log().count("StopProcessing"), TimedOut(silent).filter(QStringLiteral("StopProcessing")).size());
        if ((first == QLatin1String("list") || second == QLatin1String("list")) && silent != QLatin1String("list"))
            QTRY_VERIFY(log().saw("AddMusic", {QStringLiteral("b.mp3")}));
    }

    void deviceLostMidUpload_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode"); // the transport mode the device reports; 0: the model's only one
        QTest::addColumn<int>("size");
        QTest::newRow("RX55 YModem in frames") << "RX55" << 0 << 64 * 1024;
        QTest::newRow("NK80 YModem in frames") << "NK80" << 1 << 64 * 1024;
        QTest::newRow("RX40 HTTP on the device") << "RX40" << 0 << 64 * 1024;
        QTest::newRow("NK80 HTTP on the device") << "NK80" << 3 << 64 * 1024;
        // More than the sockets hold: the server cannot have handed it all
        // over when the device goes.
        QTest::newRow("HB70 the program's own server") << "HB70" << 3 << 32 * 1024 * 1024;
    }

    // The device goes away in the middle of a firmware upload: the
    // operation ends with its failure text, nothing is left in the
    // temporary folder, and the device that comes back takes the file anew.
    void deviceLostMidUpload()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(int, size);
        QVERIFY(Start(model, {"vanish_after=4", "restart=0"}, mode));
        const QString firmware = Firmware(size);
        rig_->invoke("StartSendFirmware", Q_ARG(QString, firmware));
        QCOMPARE(Sim(QStringLiteral("VANISHED")).mid(1), (QStringList{"firmware", "4"}));
        QVERIFY(Expect(QStringLiteral("StopProcessing=固件发送失败！")));
        QVERIFY(Expect(QStringLiteral("SnakeMessage=固件发送失败！")));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QVERIFY(!Upgrading());
        QCOMPARE(log().count("FirmwareTransmissionFinished"), 0);
        const QDir scratch(PctmpPath());
        QTRY_COMPARE(scratch.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());

        // The same device back: a new upload starts from its beginning.
        QVERIFY(sim_->control(QStringLiteral("opt vanish_after=")));
        QVERIFY(sim_->control(QStringLiteral("up")));
        const QString sn = QString::fromLatin1(info().sn);
        QVERIFY(info().memory ? ConnectWithMemory(sn, QStringLiteral("1.00 GB")) : ConnectDevice(sn));
        if (mode != 0)
            QVERIFY(UseMode(mode));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, firmware));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
        QCOMPARE(Sim(QStringLiteral("UPLOADED")).value(1), QFileInfo(firmware).fileName());
        QCOMPARE(log().count("StopProcessing"), 1);
    }

    void yModemUploadThatStops_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("how"); // cancel: CAN CAN; mute: silence with the link up
        for (const char* how : {"cancel", "mute"}) {
            QTest::addRow("RX55, %s", how) << "RX55" << 0 << how;
            QTest::addRow("NK80, %s", how) << "NK80" << 1 << how;
        }
    }

    // The device accepted a YModem upload and then cancels it, or falls
    // silent with the link up: the upload ends with its failure text
    // instead of a page that waits, and the list asked for meanwhile runs.
    // A cancel is taken as it comes, with the silence limit at its full
    // minute; only silence waits for the limit (shortened here).
    void yModemUploadThatStops()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, how);
        QVERIFY(Start(model, {how + "_after=4", "restart=0", "songs=a.mp3,b.mp3"}, mode));
        const bool cancel = how == QLatin1String("cancel");
        ReplyTimeouts t = rig_->controller->replyTimeouts();
        QCOMPARE(t.yModemSilence, 60000);
        if (!cancel)
            t.yModemSilence = 1500;
        rig_->controller->setReplyTimeouts(t);
        DebugCapture::instance().clear();
        rig_->invoke("StartSendFirmware", Q_ARG(QString, Firmware(64 * 1024)));
        if (model == QLatin1String("RX55"))
            rig_->invoke("StartGetList");
        QCOMPARE(Sim(QStringLiteral("CUT")).mid(1), (QStringList{"firmware", how, "4"}));
        QVERIFY(Expect(QStringLiteral("StopProcessing=固件发送失败！"), cancel ? 10000 : 30000));
        QCOMPARE(DebugCapture::instance().contains(QStringLiteral("[YModem]transfer ended by the device")), cancel);
        QCOMPARE(log().count("FirmwareTransmissionFinished"), 0);
        QCOMPARE(log().count("TimeoutError"), 0);
        QVERIFY(!Upgrading());
        if (model == QLatin1String("RX55"))
            QVERIFY(Expect(QStringLiteral("MediaListRecvFinished"), 30000));
        // The link is still up and takes the next upload whole.
        QVERIFY(sim_->control(QStringLiteral("opt %1_after=").arg(how)));
        const QString firmware = Firmware(20000);
        rig_->invoke("StartSendFirmware", Q_ARG(QString, firmware));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
        QCOMPARE(Sim(QStringLiteral("UPLOADED")).value(1), QFileInfo(firmware).fileName());
    }

    void deviceWithNothingToSend_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("failure");
        QTest::newRow("RX55 media list") << "RX55" << 0 << "list" << "媒体目录获取失败！";
        QTest::newRow("RX55 log") << "RX55" << 0 << "log" << "日志获取失败！";
        QTest::newRow("NK80 log") << "NK80" << 1 << "log" << "日志获取失败！";
    }

    // A device that accepts a list or log request and then answers the
    // first 'C' with EOT where block 0 belongs has nothing to send: the
    // request ends at once with its failure text, not at the silence limit
    // (its full minute here), and the link takes the next request.
    void deviceWithNothingToSend()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, op);
        QFETCH(QString, failure);
        const QString deviceLog = DeviceLog();
        QVERIFY(!deviceLog.isEmpty());
        QVERIFY(Start(model, {"no_file=1", "songs=a.mp3", "serve=" + deviceLog}, mode));
        QCOMPARE(rig_->controller->replyTimeouts().yModemSilence, 60000);
        QDir().mkpath(Path(QStringLiteral("logs")));
        Request(op);
        QCOMPARE(Sim(QStringLiteral("FAILED")).mid(1), (QStringList{op, "no_file"}));
        QVERIFY(Expect(QStringLiteral("StopProcessing=") + failure, 10000));
        QCOMPARE(log().count(Done(op)), 0);

        QVERIFY(sim_->control(QStringLiteral("opt no_file=0")));
        Request(op);
        QVERIFY(Expect(Done(op), 30000));
    }

    // Log, firmware and log again, on a device that answers late (each
    // answer held until released): the second log is the first one, which
    // goes on; the firmware follows it, and nothing is dropped or ends
    // without its answer.
    void repeatedRequestJoinsTheRunningOne()
    {
        const QString deviceLog = DeviceLog();
        QVERIFY(!deviceLog.isEmpty());
        QVERIFY(Start(QStringLiteral("RX40"), {"hold=1", "restart=0", "serve=" + deviceLog}));
        QDir().mkpath(Path(QStringLiteral("logs")));
        QStringList events;
        Request(QStringLiteral("log"));
        QVERIFY(SimUntil(QStringLiteral("HELD"), &events));
        Request(QStringLiteral("firmware"));
        Request(QStringLiteral("log"));
        QVERIFY(DeviceHeardAll());
        QVERIFY(sim_->control(QStringLiteral("release")));
        QVERIFY(Expect(QStringLiteral("LogRecvFinished"), 30000));
        QVERIFY(SimUntil(QStringLiteral("HELD"), &events));
        QVERIFY(sim_->control(QStringLiteral("release")));
        QVERIFY(Expect(QStringLiteral("FirmwareTransmissionFinished"), 60000));
        QVERIFY(SimUntil(QStringLiteral("UPLOADED"), &events));
        QVERIFY(DeviceCaughtUp(QString::fromLatin1(info().sn)));
        QCOMPARE(log().count("LogRecvFinished"), 1);
        QCOMPARE(log().count("StopProcessing"), 0);
        QCOMPARE(log().count("SnakeMessage"), 0);
        // Two requests reached the device, the log and the firmware, and
        // the log went out once.
        events += sim_->pending();
        QCOMPARE(events.filter(QRegularExpression(QStringLiteral("^FRAME f7 "))).size(), 2);
        QCOMPARE(events.filter(QRegularExpression(QStringLiteral("^SERVED log "))).size(), 1);
    }

    void hintAfterAQuickFailure_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("failure");
        QTest::newRow("firmware to the device") << "firmware" << "文件传输中..." << "固件发送失败！";
        QTest::newRow("log to the log service") << "log upload" << "日志在线上传中..." << "在线上传日志失败！";
        QTest::newRow("firmware from the firmware server") << "download" << "文件传输中..." << "在线下载固件失败！";
    }

    // An HTTP transfer whose hint is due a moment after it starts fails
    // before that moment: the hint, due after the operation has ended,
    // never covers the failure text.
    void hintAfterAQuickFailure()
    {
        QFETCH(QString, transfer);
        QFETCH(QString, hint);
        QFETCH(QString, failure);
        auto* watched = new ClientWatchedRX40K30;
        // Nothing listens on port 1: the connection is refused at once.
        const QString refused = QStringLiteral("http://169.254.37.116:1");
        QVERIFY(Start(QStringLiteral("RX40-K30"), {"url=" + refused}, 0, watched));
        HttpSim firmwareServer; // without files: it answers 404
        if (transfer == QLatin1String("firmware")) {
            Request(transfer);
        } else if (transfer == QLatin1String("log upload")) {
            AppSettings::SetValue(QStringLiteral("log_service_url"), refused);
            rig_->invoke("OnlineLogUpload", Q_ARG(QString, DeviceLog()));
        } else {
            const QString empty = Path(QStringLiteral("no-firmware"));
            QVERIFY(QDir().mkpath(empty));
            QVERIFY(firmwareServer.start(empty, FirmwareServerPort()));
            rig_->invoke("OnlineUpdate", Q_ARG(QString, QStringLiteral("01.02.03.04")),
                         Q_ARG(QString, QStringLiteral("RX40-K30_V01.02.03.04.bin")));
        }
        QVERIFY(log().waitFor("StopProcessing", {failure}, 10000));

        // Timers of one thread run in the order they fall due: once a timer
        // of the client's thread started now for the hint's delay has run,
        // so has the hint's own. What that passed to the controller runs
        // there before a call made after it, and what the controller
        // emitted then is in the test thread's queue when that call returns.
        HttpClient* client = nullptr;
        QMetaObject::invokeMethod(watched, [&] { client = watched->Client(); }, Qt::BlockingQueuedConnection);
        QVERIFY(client);
        QVERIFY(RunTimersDueWithin(client, ClientWatchedRX40K30::kHintDelayMs, 10000));
        QMetaObject::invokeMethod(watched, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();

        QStringList sinceTheEnd;
        for (const Emitted& e : log().all()) {
            if (!sinceTheEnd.isEmpty() || (e.name == QLatin1String("StopProcessing") && e.args.value(0) == failure))
                sinceTheEnd << e.name + QLatin1Char('=') + e.args.value(0).toString();
        }
        QVERIFY2(!sinceTheEnd.contains(QStringLiteral("StateUpdatePrint=") + hint),
                 qPrintable(sinceTheEnd.join(QLatin1String(" | "))));
    }

    // A request waiting behind a firmware that the device takes, and then
    // restarts to install: the device restart drops it, and it says so.
    void requestDroppedAtTheRestart()
    {
        const QString deviceLog = DeviceLog();
        QVERIFY(!deviceLog.isEmpty());
        QVERIFY(Start(QStringLiteral("RX40"), {"hold=1", "restart_ms=3000", "serve=" + deviceLog}));
        QDir().mkpath(Path(QStringLiteral("logs")));
        Request(QStringLiteral("firmware"));
        QVERIFY(!Sim(QStringLiteral("HELD")).isEmpty());
        Request(QStringLiteral("log"));
        QVERIFY(DeviceHeardAll());
        QVERIFY(sim_->control(QStringLiteral("release")));
        QVERIFY(Expect(QStringLiteral("FirmwareTransmissionFinished"), 60000));
        QVERIFY(!Sim(QStringLiteral("RESTARTING")).isEmpty());
        QVERIFY(Expect(QStringLiteral("StopProcessing=日志获取失败！"), 30000));
        QVERIFY(Expect(QStringLiteral("SnakeMessage=日志获取失败！")));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QVERIFY(Upgrading());
        QCOMPARE(log().count("LogRecvFinished"), 0);
    }
};

QTEST_GUILESS_MAIN(TestOperationTurns)
#include "tst_operationturns.moc"
