// QJ70 and ZE70 against the simulated payload (tests/sim/kolpsim, models qj70
// and ze70) on the far end of a socat pty pair: the controller takes the port
// as the main window hands it over (TrySerialConnect, blocking), polls with
// Detacting during the answer window, reads the general information, and
// sends firmware by YModem on the raw port. For the raw phase the simulator
// hands its end to lrzsz `rb --ymodem` (raw_receiver=rb), so an independent
// receiver judges the transfer; the simulator reports what it stored
// (STORED firmware raw name, UPLOADED name size sha256) and a stop it saw
// (CANCELLED firmware).
//
// The network namespace (tests/sim/netns-run.sh) is for the firmware server
// of the online upgrade, played on loopback.
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "HttpPeers.h"
#include "MySerial.h"
#include "PtyPair.h"
#include "QJ70.h"
#include "SimDeviceFixture.h"
#include "TestFiles.h"
#include "ZE70.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using TestFiles::ReadFile;

// A firmware image of that size; the size picks its content.
QByteArray Firmware(int size)
{
    return TestFiles::RandomBytes(size, quint32(size));
}

// What the test knows of each model, written down here rather than read from
// the class, so that the class is checked against it.
struct ModelInfo
{
    const char* name;
    const char* simModel;
    const char* code;    // the serial number begins with it
    bool logsEverySwitch; // "Switch decode to ..." lines
    bool closesPort;      // the port is closed after a hand-over
    std::function<SerialKolpController*()> make;
};

const ModelInfo kModels[] = {
    {"QJ70", "qj70", "6QWC", true, false, [] { return new QJ70; }},
    {"ZE70", "ze70", "Q3QF", false, true, [] { return new ZE70; }},
};

enum ModelRow { kQJ70 = 0, kZE70 = 1 };

const QString kStopText = QStringLiteral("传输已停止");

} // namespace

class TestSerialKolp : public QObject, SimDeviceFixture<SerialKolpController>
{
    Q_OBJECT

    const ModelInfo* info_ = &kModels[kQJ70];
    QString sn_;
    std::unique_ptr<PtyPair> pair_;

    SerialKolpController* controller() { return rig_->controller; }
    const ModelInfo& info() const { return *info_; }
    QString name() const { return QString::fromLatin1(info_->name); }

    // The controller of the model, and its simulated payload on the far end
    // of a new pty pair.
    bool Start(int model, const QStringList& opts = {})
    {
        info_ = &kModels[model];
        sn_ = QString::fromLatin1(info().code) + QStringLiteral("20240001");
        pair_ = std::make_unique<PtyPair>();
        if (!pair_->start())
            return false;
        rig_ = std::make_unique<ControllerRig<SerialKolpController>>(info().make());
        return StartSimOn({QStringLiteral("--pty"), pair_->b()}, QString::fromLatin1(info().simModel),
                          QStringList{QStringLiteral("sn=") + sn_} + opts);
    }

    // TrySerialConnect as the main window calls it: blocking.
    bool Try(const QString& port) { return rig_->TrySerialConnect(port); }

    // The port handed over and the device identified in its answer window.
    bool Connect() { return Try(pair_->a()) && ConnectDevice(sn_); }

    // Polls as the main window does until the answer window has ended;
    // whether it ended with the device connected.
    bool PollUntilWindowEnds(bool* connected) { return rig_->PollUntilWindowEnds(connected); }

    // Every slot invoked before has run, and what it emitted has arrived.
    void Settle()
    {
        Upgrading();
        QCoreApplication::processEvents();
    }

    // The simulated device's general information changes; the controller
    // asks for it and sees the change: the port is with the frame decoder.
    bool FramesHeard(const QString& version)
    {
        if (!sim_->control(QStringLiteral("opt version=") + version))
            return false;
        rig_->invoke("GetGeneral");
        QElapsedTimer timer;
        timer.start();
        while (controller()->GeneralInfo().software_version != version) {
            if (timer.elapsed() > TestTime::scaled(20000))
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    QString FirmwareName(const QString& version = QStringLiteral("01.02.03.04")) const
    {
        return name() + QStringLiteral("_V") + version + QStringLiteral(".bin");
    }

    static QString Sha256(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    // The words of the simulator's next event line of that kind.
    QStringList Sim(const QString& prefix) { return sim_->waitFor(prefix); }

    // Where the first signal of that name is in the log; -1 when none came.
    int IndexOf(const QString& name)
    {
        const QList<Emitted> all = log().all();
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).name == name)
                return i;
        return -1;
    }

    // Whether the simulator reported a line beginning with prefix among the
    // lines not taken yet.
    bool SimSaw(const QString& prefix)
    {
        for (const QString& line : sim_->pending())
            if (line.startsWith(prefix))
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        if (!PtyPair::available())
            QSKIP("socat is needed for the serial tests");
        QVERIFY(SetUpSuite());
    }
    void init() { QVERIFY(SetUpTest()); }
    void cleanup()
    {
        TearDownTest();
        pair_.reset();
    }

    // --- the answer window ---------------------------------------------------------

    void answerWindow_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("answer"); // the serial number the device gives; empty: silent
        QTest::addColumn<bool>("accepted");
        QTest::newRow("QJ70, its own code") << int(kQJ70) << "6QWC20240001" << true;
        QTest::newRow("ZE70, its own code") << int(kZE70) << "Q3QF20240001" << true;
        QTest::newRow("QJ70 given ZE70's code") << int(kQJ70) << "Q3QF20240001" << false;
        QTest::newRow("ZE70 given QJ70's code") << int(kZE70) << "6QWC20240001" << false;
        QTest::newRow("ZE70 given a lower-case code") << int(kZE70) << "q3qf20240001" << false;
        QTest::newRow("QJ70, silent device") << int(kQJ70) << "" << false;
    }

    // A device that identifies itself in the window is connected at once and
    // keeps its port after the window; any other answer, or none, ends the
    // window after its full 2500 ms with the port closed and no connection.
    // A second attempt is refused while a window runs or while connected.
    void answerWindow()
    {
        QFETCH(int, model);
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QVERIFY(Start(model, answer.isEmpty() ? QStringList{} : QStringList{QStringLiteral("sn=") + answer}));
        if (answer.isEmpty())
            QVERIFY(sim_->control(QStringLiteral("failure silent")));

        QElapsedTimer window;
        window.start();
        QVERIFY(Try(pair_->a()));
        QVERIFY(controller()->IsTrying());
        QVERIFY(!Try(pair_->a()));
        QVERIFY(DebugCapture::instance().contains(name() + QStringLiteral(" is try connecting!Try failed")));

        bool connected = false;
        QVERIFY(PollUntilWindowEnds(&connected));
        QCOMPARE(connected, accepted);
        QVERIFY(!controller()->IsTrying());
        if (!accepted) {
            QVERIFY2(window.elapsed() >= 2500, qPrintable(QString::number(window.elapsed())));
            QCOMPARE(log().count("ConnectStatus"), 0);
            if (!answer.isEmpty())
                QVERIFY(DebugCapture::instance().contains(name() + QStringLiteral("  SN Start Error: ") + answer));
            // The port was closed, and a new attempt may open it again.
            DebugCapture::instance().clear();
            rig_->invoke("GetGeneral");
            QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("串口未打开")));
            QVERIFY(Try(pair_->a()));
            return;
        }

        // Connected once, before the window's end; the port stays open.
        const QList<Emitted> statuses = log().named("ConnectStatus");
        QCOMPARE(statuses.size(), 1);
        QCOMPARE(statuses.at(0).args, (QVariantList{true, sn_, QString()}));
        QVERIFY(IndexOf("ConnectStatus") < IndexOf("SerialConnectCallback"));
        QVERIFY(!Try(pair_->a()));
        QVERIFY(DebugCapture::instance().contains(name() + QStringLiteral(" is connecting!Try failed")));
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().sn, sn_, 20000);
        QCOMPARE(controller()->GeneralInfo().model, name());

        // While connected the poll asks nothing; a later identity reply
        // (asked here by hand) only refreshes the serial number.
        while (!sim_->waitFor(QStringLiteral("FRAME f0"), 0).isEmpty()) {
        }
        for (int i = 0; i < 3; ++i)
            rig_->invoke("Detacting");
        QVERIFY(FramesHeard(QStringLiteral("01.00.00.07")));
        QVERIFY(!SimSaw(QStringLiteral("FRAME f0")));
        QCOMPARE(log().count("ConnectStatus"), 1);
    }

    // A port that does not open is tried three times, then refused; the
    // controller takes the next port it is given.
    void portThatDoesNotOpen()
    {
        QVERIFY(Start(kQJ70));
        QVERIFY(!Try(Path(QStringLiteral("no-such-port"))));
        for (const char* line : {"QJ70 open serial failed!Retry time: 3 ...", "QJ70 open serial failed!Retry time: 2 ...",
                                 "QJ70 open serial failed!Retry time: 1 ...", "Open serial failed!Returning..."})
            QVERIFY2(DebugCapture::instance().contains(QString::fromUtf8(line)), line);
        QVERIFY(!controller()->IsTrying());
        QVERIFY(Connect());
    }

    // The port going away while connected is reported once, with the last
    // serial number; a port closed at the end of an unanswered window is not.
    void linkLoss()
    {
        QVERIFY(Start(kZE70));
        QVERIFY(Connect());
        QVERIFY(log().waitFor("SerialConnectCallback", {true}));
        pair_->stop();
        QVERIFY(log().waitFor("ConnectStatus", {false, sn_, QString()}));
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("ZE70 serial disconnected")));
        Settle();
        QCOMPARE(log().count("ConnectStatus"), 2);
        // Nothing to hand over to a device that is gone.
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), Firmware(100))));
        Settle();
        QCOMPARE(log().count("FileSendBar"), 0);
    }

    // --- firmware ----------------------------------------------------------------------

    void upgrade_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("comesBackWith"); // empty: the version of the file
        QTest::addColumn<int>("size");
        QTest::newRow("QJ70") << int(kQJ70) << "" << 70000 + 123;
        QTest::newRow("ZE70") << int(kZE70) << "" << 3 * 1024;
        QTest::newRow("QJ70, another version after the restart") << int(kQJ70) << "01.02.03.05" << 100;
    }

    // The file goes to the device unencrypted by YModem on the raw port
    // after the device's answer to 0xF1, and lrzsz stores it byte for byte.
    // QJ70 keeps its port and is heard again after the restart; ZE70's port
    // is closed, and the restarted device is connected anew. The next
    // general information gives the verdict.
    void upgrade()
    {
        QFETCH(int, model);
        QFETCH(QString, comesBackWith);
        QFETCH(int, size);
        QStringList opts{QStringLiteral("raw_receiver=rb"), QStringLiteral("restart_ms=300")};
        if (!comesBackWith.isEmpty())
            opts << QStringLiteral("next_version=") + comesBackWith;
        QVERIFY(Start(model, opts));
        QVERIFY(Connect());
        QVERIFY(log().waitFor("SerialConnectCallback", {true}));

        const QByteArray firmware = Firmware(size);
        const QString name = FirmwareName();
        DebugCapture::instance().clear();
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(name, firmware)));
        QVERIFY(log().waitFor("FileSendBar", {0}));
        QVERIFY(log().waitFor("PrintBar", {QStringLiteral("开始发送固件：") + name, 5000}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("传输准备中...")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("文件传输中...")}));
        const QString workingCopy = PctmpPath() + QLatin1Char('/') + name;
        QVERIFY(log().waitFor("FileSendFinished", {workingCopy}, 60000));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("发送完成！")}));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished"));
        QVERIFY(log().saw("FileSendBar", {100}));
        QVERIFY(Upgrading());
        QCOMPARE(ReadFile(workingCopy), firmware);

        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", "raw", name}));
        QCOMPARE(Sim(QStringLiteral("UPLOADED")).mid(1),
                 (QStringList{name, QString::number(size), Sha256(firmware)}));
        QCOMPARE(ReadFile(simFolder_ + QLatin1Char('/') + name), firmware);
        QCOMPARE(DebugCapture::instance().contains(QStringLiteral("Switch decode to ymodem")), info().logsEverySwitch);

        QVERIFY(!Sim(QStringLiteral("RESTARTED")).isEmpty());
        if (info().closesPort) {
            QVERIFY(log().waitFor("ConnectStatus", {false, sn_, QString()}));
            QVERIFY(DebugCapture::instance().contains(QStringLiteral("Deteching")));
            QVERIFY(Upgrading());
            QVERIFY(Connect());
        }
        QVERIFY(Verdict(QStringLiteral("01.02.03.04"), comesBackWith));
        QVERIFY(!Upgrading());
        QCOMPARE(log().count("TimeoutError"), 0);
        if (!info().closesPort)
            QVERIFY(!log().saw("ConnectStatus", {false, sn_, QString()}));
    }

    // A stop while the device has gone silent in the middle of the transfer
    // aborts it on the port with CAN CAN, ends the page at once, and gives
    // the port back to the frame decoder; any mode but 1 means frames.
    void stopMidTransfer()
    {
        QVERIFY(Start(kQJ70, {QStringLiteral("raw_receiver=rb"), QStringLiteral("raw_hold_after=3")}));
        QVERIFY(Connect());
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), Firmware(20000))));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QCOMPARE(Sim(QStringLiteral("HOLDING")).mid(1), (QStringList{"firmware", "3"}));

        DebugCapture::instance().clear();
        rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
        QVERIFY(log().waitFor("StopProcessing", {kStopText}));
        QCOMPARE(Sim(QStringLiteral("CANCELLED")).mid(1), QStringList{"firmware"});
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("Switch decode to kolp")));
        QVERIFY(!Upgrading());
        QVERIFY(FramesHeard(QStringLiteral("01.00.00.08")));
        QVERIFY(!SimSaw(QStringLiteral("UPLOADED")));

        for (int mode : {2, -1}) {
            DebugCapture::instance().clear();
            rig_->invoke("SwitchSerialHandle", Q_ARG(int, mode));
            QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("Switch mode invalid, use default KOLP")));
            QVERIFY(FramesHeard(QStringLiteral("01.00.00.0%1").arg(mode + 3)));
        }
        QCOMPARE(log().count("FirmwareTransmissionFinished"), 0);
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    // Stopped before the device answered 0xF1: the answer that still comes
    // shows the title, but nothing goes raw: the device is told CAN CAN,
    // the page ends, and the device is heard in frames again.
    void stopBeforeTheAnswer()
    {
        QVERIFY(Start(kZE70, {QStringLiteral("hold_start=1")}));
        ReplyTimeouts timeouts = controller()->replyTimeouts();
        timeouts.firmwareYModem = 120000;
        controller()->setReplyTimeouts(timeouts);
        QVERIFY(Connect());
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), Firmware(5000))));
        QVERIFY(!Sim(QStringLiteral("FRAME f1")).isEmpty());
        rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
        QVERIFY(log().waitFor("StopProcessing", {kStopText}));

        QVERIFY(sim_->control(QStringLiteral("opt hold_start=0")));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("固件发送失败！")}));
        QCOMPARE(Sim(QStringLiteral("CANCELLED")).mid(1), QStringList{"firmware"});
        QVERIFY(FramesHeard(QStringLiteral("01.00.00.09")));
        QCOMPARE(log().count("FirmwareTransmissionFinished"), 0);
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    // No answer to 0xF1 in 3000 ms (the real length): the time-out and its
    // text; the port stays with the frame decoder, and an answer that comes
    // after all finds no sender.
    void firmwareReplyTimeout()
    {
        QVERIFY(Start(kQJ70, {QStringLiteral("hold_start=1")}));
        QCOMPARE(controller()->replyTimeouts().firmwareYModem, 3000);
        QVERIFY(Connect());
        QElapsedTimer waited;
        waited.start();
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), Firmware(5000))));
        QVERIFY(log().waitFor("TimeoutError", {1}));
        QVERIFY2(waited.elapsed() >= 3000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("发送固件失败:负载回复超时")}));
        QVERIFY(FramesHeard(QStringLiteral("01.00.00.0A")));

        DebugCapture::instance().clear();
        QVERIFY(sim_->control(QStringLiteral("opt hold_start=0")));
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("YModem 未初始化！")));
        QVERIFY(!DebugCapture::instance().contains(QStringLiteral("Switch decode to ymodem")));
        QCOMPARE(log().count("StartProcessing"), 0);
    }

    // Before any connection the hand-overs do nothing; a missing file is
    // said so.
    void firmwareRefusedEarly()
    {
        QVERIFY(Start(kZE70));
        const QString chosen = WriteChosenFile(FirmwareName(), Firmware(1000));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, chosen));
        rig_->invoke("OnlineUpdate", Q_ARG(QString, QStringLiteral("01.02.03.04")), Q_ARG(QString, QStringLiteral("fw.bin")));
        Settle();
        QVERIFY(log().all().isEmpty());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));

        QVERIFY(Connect());
        rig_->invoke("StartSendFirmware", Q_ARG(QString, Path(QStringLiteral("chosen/missing.bin"))));
        QVERIFY(log().waitFor("SnakeMessage", {QStringLiteral("文件不存在！")}));
        Settle();
        QCOMPARE(log().count("FileSendBar"), 0);
    }

    // An online upgrade fetches the firmware from the server, names it after
    // the model and the version, and hands it over as it is.
    void onlineUpdate()
    {
        QVERIFY(Start(kZE70, {QStringLiteral("raw_receiver=rb"), QStringLiteral("restart=0")}));
        QVERIFY(Connect());
        const QByteArray firmware = Firmware(30000);
        const QString root = WriteServedFirmware(QStringLiteral("remote fw.bin"), firmware);
        QVERIFY(!root.isEmpty());
        HttpSim server;
        QVERIFY(server.start(root, 4543));

        QVERIFY(OnlineUpgradeHandedOver(QStringLiteral("01.02.03.04"), QStringLiteral("remote fw.bin")));

        const QList<HttpRecord> requests = server.records();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).path, QStringLiteral("/file/download?fileName=remote%20fw.bin"));
        const QString name = FirmwareName();
        QCOMPARE(Sim(QStringLiteral("UPLOADED")).mid(1),
                 (QStringList{name, QString::number(firmware.size()), Sha256(firmware)}));
        QCOMPARE(ReadFile(PctmpPath() + QLatin1Char('/') + name), firmware);
        QVERIFY(Upgrading());
    }
};

QTEST_GUILESS_MAIN(TestSerialKolp)
#include "tst_serialkolp.moc"
