// HB70, HB70V2, HB90Mini and ZOR300 against their simulated payloads
// (tests/sim/kolpsim, each model's own module) at their real addresses inside
// a private network namespace: identification and general information
// (ZOR300's four strings), free memory and the firmware check against it,
// the firmware hand-over and the log fetch in each model's transport (HB70
// in mode 3 through the program's own server: the device pulls the firmware
// and pushes its log), refusals and silence, ZOR300's keep-alive and its
// connect guard, the online upgrade and the log registration.
//
// The simulator reports what it stored (STORED op transport name, UPLOADED)
// and served (SERVED, DOWNLOADED), so each transfer is checked on both ends.
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "AppSettings.h"
#include "DeviceRegistry.h"
#include "HB70.h"
#include "HB70V2.h"
#include "HB90Mini.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "Kolp.h"
#include "SimDeviceFixture.h"
#include "TestFiles.h"
#include "ZOR300.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using TestFiles::ReadFile;

QByteArray RandomBytes(int size)
{
    return TestFiles::RandomBytes(size, quint32(size) * 2654435761u);
}

// What the test knows of each model, written down here rather than read from
// the class, so that the class is checked against it.
struct ModelInfo
{
    const char* name;
    const char* endpoint; // where the simulator listens: the model's real address
    const char* simModel; // kolpsim model module
    const char* sn;       // serial number the simulated payload answers
    const char* archive;  // log name registered with the log service
    bool memory;          // reports its free memory
    std::function<NetworkController*()> make;
};

const ModelInfo kModels[] = {
    {"HB70", "169.254.37.3:8310", "hb70", "3QWC20240001", "hb70log.tar", false, [] { return new HB70; }},
    {"HB70V2", "169.254.37.112:25003", "hb70v2", "5QWC20240001", "hb70v2log.tar", true, [] { return new HB70V2; }},
    {"HB90Mini", "169.254.37.4:8311", "hb90mini", "8QWD20240001", "hb90minilog.tar", false,
     [] { return new HB90Mini; }},
    {"ZOR300", "192.168.16.160:25007", "zor300", "ZOR300TEST0001", "zor300log.tar", true, [] { return new ZOR300; }},
};

const ModelInfo& Model(const QString& name)
{
    return ModelRow(kModels, name);
}

const int kZor300 = int(E_OVUDevice::ZOR300);
const QString kStopText = QStringLiteral("传输已停止");

} // namespace

class TestFixedTransport : public QObject, SimDeviceFixture<NetworkController>
{
    Q_OBJECT

    QString model_;

    NetworkController* controller() { return rig_->controller; }
    const ModelInfo& info() const { return Model(model_); }

    // The controller of the model and its simulated payload. ZOR300 runs as
    // in the extended test mode, its registry entry enabled.
    bool Start(const QString& model, const QStringList& opts = {}, int mode = 0)
    {
        model_ = model;
        deviceRegistry.setEnabled(kZor300, true);
        rig_ = std::make_unique<ControllerRig<NetworkController>>(info().make());
        if (!StartSim(QString::fromLatin1(info().endpoint), QString::fromLatin1(info().simModel), opts))
            return false;
        if (!ConnectDevice())
            return false;
        if (info().memory && !ConnectWithMemory(QString::fromLatin1(info().sn), QStringLiteral("1.00 GB")))
            return false;
        return mode == 0 || UseMode(mode);
    }

    bool ConnectDevice(const QString& sn = QString())
    {
        return SimDeviceFixture::ConnectDevice(sn.isEmpty() ? QString::fromLatin1(info().sn) : sn);
    }

    // One guard interval of the link has run (its timer's slot, in its own
    // thread); a link that may connect has begun to by then.
    void LinkTick()
    {
        QMetaObject::invokeMethod(controller()->link(), "Tick", Qt::BlockingQueuedConnection);
    }

    QString FirmwareName() const { return QStringLiteral("%1_V01.02.03.04.bin").arg(model_); }

private slots:
    void initTestCase() { QVERIFY(SetUpSuite()); }
    void init() { QVERIFY(SetUpTest()); }
    void cleanup()
    {
        TearDownTest();
        deviceRegistry.setEnabled(kZor300, false);
    }

    // --- identification and general information ---------------------------------

    void identity_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("HB70 own code") << "HB70" << "3QWC0001" << true;
        QTest::newRow("HB70 code in lower case") << "HB70" << "3qwc0001" << false;
        QTest::newRow("HB70 refuses HB70V2's code") << "HB70" << "5QWC0001" << false;
        QTest::newRow("HB70V2 refuses HB70's code") << "HB70V2" << "3QWC0001" << false;
        QTest::newRow("HB90Mini refuses NK80's code") << "HB90Mini" << "8QWA0001" << false;
        QTest::newRow("ZOR300 with anything after its code") << "ZOR300" << "ZOR300TEST-x" << true;
        QTest::newRow("ZOR300 its display name alone") << "ZOR300" << "ZOR300" << false;
    }

    // A refused answer leaves the device unidentified; the model's own is
    // taken, and its general information is the device's (ZOR300 asks with
    // 0xFD and keeps what the four strings do not carry).
    void identity()
    {
        QFETCH(QString, model);
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QVERIFY(Start(model));
        QVERIFY(sim_->control(QStringLiteral("opt sn=") + answer));
        if (accepted) {
            QVERIFY(ConnectDevice(answer));
        } else {
            QVERIFY(WaitForRefusal(QStringLiteral("%1  SN Start Error: %2").arg(model, answer)));
            QVERIFY(!log().saw("ConnectStatus", {true, answer, QString()}));
        }
        QVERIFY(sim_->control(QStringLiteral("opt version=01.05.00.02")));
        QVERIFY(sim_->control(QStringLiteral("opt hardware=H2.1")));
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().software_version, QStringLiteral("01.05.00.02"), 20000);
        const T_OvuGeneralStruct general = controller()->GeneralInfo();
        QCOMPARE(general.hardware_version, QStringLiteral("H2.1"));
        QCOMPARE(general.model, model);
        QVERIFY(!Sim(QStringLiteral("FRAME ") + (model == QLatin1String("ZOR300") ? "fd" : "ff")).isEmpty());
    }

    void fourStringGeneral_data()
    {
        QTest::addColumn<QString>("payload"); // hex
        QTest::addColumn<QStringList>("fields"); // model, sn, software, hardware
        QTest::newRow("four pieces") << "41004200430044" << QStringList{"A", "B", "C", "D"};
        QTest::newRow("four pieces, final NUL") << "4100420043004400" << QStringList{"A", "B", "C", "D"};
        QTest::newRow("two pieces") << "410042" << QStringList{"A", "B", "", ""};
        QTest::newRow("empty pieces") << "41000000" << QStringList{"A", "", "", ""};
        QTest::newRow("nothing") << "" << QStringList{"", "", "", ""};
        QTest::newRow("UTF-8") << "e6b58be8af9500534e" << QStringList{"测试", "SN", "", ""};
    }

    // ZOR300's 0xFD answer, however few pieces it has: a missing piece is
    // empty; the fields it does not carry keep what a 0xFF answer gave.
    void fourStringGeneral()
    {
        QFETCH(QString, payload);
        QFETCH(QStringList, fields);
        QVERIFY(Start(QStringLiteral("ZOR300"), {QStringLiteral("description=kept"), QStringLiteral("alias=mine"),
                                                 QStringLiteral("model=old")}));
        // ZOR300 applies a 0xFF answer too, although it never asks for one:
        // the question goes to the device past the controller.
        QVERIFY(QMetaObject::invokeMethod(controller()->link(), "Write", Qt::QueuedConnection,
                                          Q_ARG(QByteArray, BuildKolpFrame7(0x00, 0xFF))));
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().model, QStringLiteral("old"), 20000);
        QVERIFY(sim_->control(QStringLiteral("opt fd=hex:") + payload));
        rig_->invoke("GetGeneral");
        QVERIFY(!Sim(QStringLiteral("FRAME fd")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().model, fields.at(0), 20000);
        Sync();
        const T_OvuGeneralStruct g = controller()->GeneralInfo();
        QCOMPARE((QStringList{g.model, g.sn, g.software_version, g.hardware_version}), fields);
        QCOMPARE(g.description, QStringLiteral("kept"));
        QCOMPARE(g.alias, QStringLiteral("mine"));
    }

    // --- free memory ------------------------------------------------------------

    void firmwareAgainstFreeMemory_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("asked"); // the free memory was asked for
        QTest::addColumn<bool>("fits");
        for (const char* m : {"HB70V2", "ZOR300"}) {
            QTest::addRow("%s one byte smaller", m) << m << 4999 << true << true;
            QTest::addRow("%s exactly as large", m) << m << 5000 << true << false;
            QTest::addRow("%s before any answer", m) << m << 10 << false << false;
        }
    }

    // A firmware must be smaller than the device's free memory; before the
    // device has told it, nothing fits. A refused file reaches no device.
    void firmwareAgainstFreeMemory()
    {
        QFETCH(QString, model);
        QFETCH(int, size);
        QFETCH(bool, asked);
        QFETCH(bool, fits);
        model_ = model;
        deviceRegistry.setEnabled(kZor300, true);
        rig_ = std::make_unique<ControllerRig<NetworkController>>(info().make());
        QVERIFY(StartSim(QString::fromLatin1(info().endpoint), QString::fromLatin1(info().simModel),
                         {QStringLiteral("memory=5000"), QStringLiteral("restart=0")}));
        QVERIFY(ConnectDevice());
        if (asked)
            QVERIFY(ConnectWithMemory(QString::fromLatin1(info().sn), QStringLiteral("4.88 KB")));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), RandomBytes(size))));
        if (fits) {
            QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
            QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", "http", FirmwareName()}));
            QCOMPARE(log().count("MemoryError"), 0);
            return;
        }
        QVERIFY(Expect("SnakeMessage=设备内存不足！"));
        QVERIFY(Expect("StateUpdatePrint=设备内存不足!"));
        QVERIFY(Expect("MemoryError"));
        QVERIFY(DeviceCaughtUp(QString::fromLatin1(info().sn)));
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
        QCOMPARE(log().count("FileSendBar"), 0);
        QVERIFY(!QFile::exists(PctmpPath() + QStringLiteral("/tmpenc.bin")));
    }

    // The free memory as the page shows it and the window reads it; gone
    // with the link.
    void memoryForgottenWithTheLink()
    {
        QVERIFY(Start(QStringLiteral("ZOR300")));
        QCOMPARE(qobject_cast<MemoryController*>(controller())->MemoryLeftStatus(), qlonglong(1073741824));
        QVERIFY(sim_->control(QStringLiteral("down")));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QCOMPARE(qobject_cast<MemoryController*>(controller())->MemoryLeftStatus(), qlonglong(0));
    }

    // --- HB70's transport mode ----------------------------------------------------

    // The device's 0xF8 answer sets the mode (0 to 3 are taken, 4 is not);
    // the main window's reset at connect puts it back to 1.
    void hb70TransportMode()
    {
        QVERIFY(Start(QStringLiteral("HB70")));
        auto* hb70 = static_cast<HB70*>(controller());
        QCOMPARE(hb70->TransportMode(), 1);
        QVERIFY(UseMode(3));
        QCOMPARE(hb70->TransportMode(), 3);
        QVERIFY(UseMode(0));
        QCOMPARE(hb70->TransportMode(), 0);
        QVERIFY(sim_->control(QStringLiteral("opt transport=4")));
        rig_->invoke("GetTransportMode");
        for (int asked = 0; asked < 3; ++asked)
            QVERIFY(!Sim(QStringLiteral("FRAME f8")).isEmpty());
        QVERIFY(DeviceCaughtUp(QString::fromLatin1(info().sn)));
        QCOMPARE(hb70->TransportMode(), 0);
        hb70->SetTransportModeToOne();
        QCOMPARE(hb70->TransportMode(), 1);
    }

    void unaskedHttpAnswer_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("line"); // empty: none
        QTest::newRow("HB70 checks the pair") << "HB70" << "Http error!Target: 255 255 recv: 0 0";
        QTest::newRow("HB90Mini has no HTTP") << "HB90Mini" << QString();
    }

    // A 0xF7 answer nobody asked for: HB70 tells that the pair does not match;
    // HB90Mini, which moves files only by YModem, ignores it without a word.
    void unaskedHttpAnswer()
    {
        QFETCH(QString, model);
        QFETCH(QString, line);
        QVERIFY(Start(model));
        DebugCapture::instance().clear();
        // 0xF7 [00 00 00], then a YModem byte with no transfer running: its
        // debug line shows that the 0xF7 frame before it has been handled.
        QVERIFY(sim_->control(QStringLiteral("send 240009F70000000023")));
        QVERIFY(sim_->control(QStringLiteral("send 240007F2430023")));
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("YModem 未初始化！")));
        if (line.isEmpty())
            QVERIFY(!DebugCapture::instance().contains(QStringLiteral("Http error")));
        else
            QVERIFY(DebugCapture::instance().contains(line));
        QCOMPARE(log().count("StartProcessing"), 0);
        QCOMPARE(log().count("StopProcessing"), 0);
    }

    // --- firmware ------------------------------------------------------------------

    void upgrade_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");         // HB70's transport mode, 0: the model's only one
        QTest::addColumn<QString>("transport"); // how the simulator says it got the file
        QTest::addColumn<QString>("sentText");  // FileSendFinished's argument, "@path": the prepared file
        QTest::newRow("HB70 YModem in frames") << "HB70" << 1 << "frames" << "@path";
        QTest::newRow("HB70 pulled from our server") << "HB70" << 3 << "pull" << "";
        QTest::newRow("HB70V2 device HTTP") << "HB70V2" << 0 << "http" << "";
        QTest::newRow("HB90Mini YModem in frames") << "HB90Mini" << 0 << "frames" << "@path";
        QTest::newRow("ZOR300 device HTTP") << "ZOR300" << 0 << "http" << "";
    }

    // The device stores our encrypted file under the chosen name, restarts,
    // and the verdict follows its next report (ZOR300's by 0xFD).
    void upgrade()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, transport);
        QFETCH(QString, sentText);
        QVERIFY(Start(model, {QStringLiteral("restart_ms=300")}, mode));
        const QByteArray firmware = RandomBytes(30000 + 17);
        const QString name = FirmwareName();
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(name, firmware)));
        QVERIFY(Expect("FileSendBar=0"));
        QVERIFY(log().waitFor("PrintBar", {QStringLiteral("开始发送固件：") + name, 5000}));
        QVERIFY(Expect("StartProcessing=固件传输"));
        QVERIFY(Expect("StateUpdatePrint=传输准备中..."));
        const QString prepared = PctmpPath() + QLatin1Char('/') + name;
        QVERIFY(log().waitFor("FileSendFinished", {sentText == QLatin1String("@path") ? prepared : sentText}, 60000));
        QVERIFY(Expect("StateUpdatePrint=发送完成！"));
        QVERIFY(Expect("FirmwareTransmissionFinished"));
        QVERIFY(log().saw("FileSendBar", {100}));
        QVERIFY(Upgrading());

        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", transport, name}));
        if (transport == QLatin1String("http"))
            QCOMPARE(Sim(QStringLiteral("HTTPPOST")).mid(1), (QStringList{name, "md5ok"}));
        QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + name), firmware);

        QVERIFY(!Sim(QStringLiteral("RESTARTED")).isEmpty());
        QVERIFY(ConnectDevice());
        QVERIFY(Verdict(QStringLiteral("01.02.03.04"), QString()));
        QVERIFY(!Upgrading());
        QCOMPARE(log().count("TimeoutError") + log().count("StopProcessing"), 0);
    }

    void hb70ServerServesOnlyTheFirmware_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("a system file") << "/etc/passwd";
        QTest::newRow("beside the firmware") << "@pctmp/tmpenc.bin";
        QTest::newRow("climbing out of the folder") << "@pctmp/../chosen/HB70_V01.02.03.04.bin";
    }

    // The device asks our server for another path than the one announced:
    // 404, the transfer fails, and nothing is upgraded.
    void hb70ServerServesOnlyTheFirmware()
    {
        QFETCH(QString, path);
        path.replace(QStringLiteral("@pctmp"), QStringLiteral("/") + PctmpPath());
        QVERIFY(Start(QStringLiteral("HB70"), {QStringLiteral("pull_path=") + path}, 3));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), RandomBytes(5000))));
        QVERIFY(Expect("StartProcessing=固件传输"));
        QCOMPARE(Sim(QStringLiteral("FAILED")).mid(1), (QStringList{"firmware", "http_404"}));
        QVERIFY(Expect("StopProcessing=固件发送失败！"));
        Sync();
        QVERIFY(!Upgrading());
        QCOMPARE(log().count("FirmwareTransmissionFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
    }

    void hb70AnswersAfterThePull_data()
    {
        QTest::addColumn<QString>("pullPath"); // empty: the path announced
        QTest::addColumn<QString>("end");
        QTest::newRow("the file") << "" << "FirmwareTransmissionFinished";
        QTest::newRow("a path not offered") << "/etc/passwd" << "StopProcessing=固件发送失败！";
    }

    // The device pulls from our server before its answer to the request
    // comes, so the transfer ends before the answer is handled: the page
    // still opens first and ends once, and the late answer changes nothing.
    void hb70AnswersAfterThePull()
    {
        QFETCH(QString, pullPath);
        QFETCH(QString, end);
        QStringList opts{QStringLiteral("pull_first=1"), QStringLiteral("restart=0")};
        if (!pullPath.isEmpty())
            opts << QStringLiteral("pull_path=") + pullPath;
        QVERIFY(Start(QStringLiteral("HB70"), opts, 3));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), RandomBytes(5000))));
        QVERIFY(Expect("StartProcessing=固件传输"));
        QVERIFY(Expect(end));
        QCOMPARE(Sim(QStringLiteral("ANSWERED")).value(1), QStringLiteral("firmware"));
        QVERIFY(DeviceCaughtUp(QString::fromLatin1(info().sn)));
        QCOMPARE(log().count("StartProcessing"), 1);
        QCOMPARE(log().count("StopProcessing"), end.startsWith(QLatin1String("StopProcessing")) ? 1 : 0);
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    void firmwareEnds_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("device"); // the simulator's failure mode
        QTest::addColumn<QStringList>("expected");
        const QStringList timeout{"TimeoutError=1", "StopProcessing=发送固件失败:负载回复超时"};
        QTest::newRow("HB70 YModem silent, real 3000 ms") << "HB70" << 1 << "silent" << timeout;
        QTest::newRow("HB70 own server silent") << "HB70" << 3 << "silent" << timeout;
        QTest::newRow("HB70V2 silent") << "HB70V2" << 0 << "silent" << timeout;
        QTest::newRow("HB90Mini silent") << "HB90Mini" << 0 << "silent" << timeout;
        QTest::newRow("HB70 own server refused")
            << "HB70" << 3 << "refuse" << QStringList{"StopProcessing=升级固件失败:设备拒绝"};
        QTest::newRow("ZOR300 refused") << "ZOR300" << 0 << "refuse" << QStringList{"StopProcessing=升级固件失败:设备拒绝"};
        QTest::newRow("HB70 mode 2 moves nothing")
            << "HB70" << 2 << "none" << QStringList{"SnakeMessage=固件发送失败！", "StopProcessing=固件发送失败！"};
    }

    // A hand-over the device does not answer, refuses, or that the mode
    // cannot carry ends the page with its text; nothing is stored.
    void firmwareEnds()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, device);
        QFETCH(QStringList, expected);
        QVERIFY(Start(model, {}, mode));
        const bool realLength = QString::fromUtf8(QTest::currentDataTag()).contains(QLatin1String("real"));
        if (!realLength) {
            ReplyTimeouts t = controller()->replyTimeouts();
            t.firmwareHttp = t.firmwareYModem = 400;
            controller()->setReplyTimeouts(t);
        }
        if (device != QLatin1String("none"))
            QVERIFY(sim_->control(device == QLatin1String("silent") ? QStringLiteral("opt silent=firmware")
                                                                    : QStringLiteral("failure ") + device));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), RandomBytes(3000))));
        for (const QString& spec : expected)
            QVERIFY2(Expect(spec), qPrintable(spec));
        QVERIFY(DeviceCaughtUp(QString::fromLatin1(info().sn)));
        QCOMPARE(log().count("StartProcessing"), 0);
        QCOMPARE(log().count("FirmwareTransmissionFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
        if (realLength)
            QCOMPARE(controller()->replyTimeouts().firmwareYModem, 3000);
    }

    // A stop while HB70 waits for the device keeps the request; when the
    // device then accepts, our server has nothing for it any more and the
    // page is told so.
    void hb70StopBeforeThePull()
    {
        QVERIFY(Start(QStringLiteral("HB70"), {QStringLiteral("hold=1")}, 3));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), RandomBytes(4000))));
        QVERIFY(Expect("FileSendBar=0"));
        QVERIFY(!Sim(QStringLiteral("HELD")).isEmpty());
        rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
        QVERIFY(Expect(QStringLiteral("StopProcessing=") + kStopText));
        QVERIFY(sim_->control(QStringLiteral("release")));
        QVERIFY(Expect("StartProcessing=固件传输"));
        QCOMPARE(Sim(QStringLiteral("FAILED")).mid(1), (QStringList{"firmware", "http_404"}));
        QVERIFY(Expect("StopProcessing=固件发送失败！"));
        QVERIFY(!Upgrading());
    }

    // --- log archive ------------------------------------------------------------------

    void logFetch_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("pushName"); // HB70 mode 3: the name the device posts under; "-": its own
        QTest::addColumn<QString>("savedName");
        QTest::addColumn<QStringList>("texts"); // what the page shows when the device accepts
        QTest::addColumn<QString>("bar");       // the signal that carries the progress
        const QStringList receiving{"StartProcessing=日志获取", "StateUpdatePrint=日志接收中..."};
        QTest::newRow("HB70 YModem in frames") << "HB70" << 1 << "-" << "named-in-block0.tar"
                                               << QStringList{"StartProcessing=日志获取", "StateUpdatePrint=Waiting"}
                                               << "LogRecvBar";
        QTest::newRow("HB70 pushed to our server") << "HB70" << 3 << "-" << "served.tar" << receiving << "LogRecvBar";
        QTest::newRow("HB70 pushed without a name") << "HB70" << 3 << "" << "hb70log.tar" << receiving << "LogRecvBar";
        QTest::newRow("HB70 pushed under a path") << "HB70" << 3 << "logs/dev 1.tar" << "dev 1.tar" << receiving
                                                  << "LogRecvBar";
        QTest::newRow("HB70V2 device HTTP") << "HB70V2" << 0 << "-" << "served.tar"
                                            << (receiving + QStringList{"StateUpdatePrint=文件传输中..."})
                                            << "FileSendBar";
        QTest::newRow("HB90Mini YModem in frames") << "HB90Mini" << 0 << "-" << "named-in-block0.tar" << receiving
                                                   << "LogRecvBar";
        QTest::newRow("ZOR300 device HTTP") << "ZOR300" << 0 << "-" << "served.tar" << receiving << "FileSendBar";
    }

    // The archive arrives byte for byte in the chosen folder under the name
    // the device gives it, and nothing else is left there.
    void logFetch()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, pushName);
        QFETCH(QString, savedName);
        QFETCH(QStringList, texts);
        QFETCH(QString, bar);
        const QByteArray archive = RandomBytes(60000 + 3);
        QStringList opts{QStringLiteral("serve=") + WriteDeviceLog(QStringLiteral("served.tar"), archive),
                         QStringLiteral("serve_name=named-in-block0.tar")};
        if (pushName != QLatin1String("-"))
            opts << QStringLiteral("push_name=") + pushName;
        QVERIFY(Start(model, opts, mode));
        const QString folder = NewFolder(QStringLiteral("fetched"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        QVERIFY(Expect("LogRecvBar=0"));
        for (const QString& spec : texts)
            QVERIFY2(Expect(spec), qPrintable(spec));
        const QString saved = folder + QLatin1Char('/') + savedName;
        QVERIFY(log().waitFor("LogRecvFinished", {saved}, 60000));
        QVERIFY(ReadFile(saved) == archive);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{savedName});
        QVERIFY(log().saw(bar, {100}));
        if (model == QLatin1String("ZOR300"))
            QVERIFY(!log().saw("StateUpdatePrint", {QStringLiteral("文件传输中...")}));
        if (mode == 3)
            QCOMPARE(Sim(QStringLiteral("PUSHED")).value(1), QStringLiteral("200"));
        QCOMPARE(log().count("TimeoutError") + log().count("StopProcessing"), 0);
    }

    void logEnds_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("device"); // the simulator's failure mode
        QTest::addColumn<int>("timeoutMs");  // 0: the model's own
        QTest::addColumn<QStringList>("expected");
        const QStringList timeout{"TimeoutError=2", "StopProcessing=日志获取失败:负载回复超时"};
        const QStringList refusalTranslated{"StopProcessing=接收日志失败:设备拒绝", "SnakeMessage=接收日志失败:设备拒绝"};
        QTest::newRow("HB70 YModem silent, real 3000 ms") << "HB70" << 1 << "silent" << 0 << timeout;
        QTest::newRow("HB70 own server silent") << "HB70" << 3 << "silent" << 400 << timeout;
        QTest::newRow("HB90Mini silent") << "HB90Mini" << 0 << "silent" << 400 << timeout;
        QTest::newRow("ZOR300 silent") << "ZOR300" << 0 << "silent" << 400 << timeout;
        QTest::newRow("HB70 YModem refused") << "HB70" << 1 << "refuse" << 0 << refusalTranslated;
        QTest::newRow("HB70 own server refused") << "HB70" << 3 << "refuse" << 0 << refusalTranslated;
        QTest::newRow("HB90Mini refused") << "HB90Mini" << 0 << "refuse" << 0 << refusalTranslated;
        QTest::newRow("HB70V2 refused") << "HB70V2" << 0 << "refuse" << 0 << refusalTranslated;
    }

    // A fetch the device does not answer or refuses ends with its text;
    // nothing arrives. The refusal texts are checked with a translator that
    // marks what is translated.
    void logEnds()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, device);
        QFETCH(int, timeoutMs);
        QFETCH(QStringList, expected);
        ContextMarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        QVERIFY(Start(model, {QStringLiteral("serve=") + WriteDeviceLog(QStringLiteral("x.tar"), RandomBytes(500))},
                      mode));
        if (timeoutMs > 0) {
            ReplyTimeouts t = controller()->replyTimeouts();
            t.logYModem = t.logHttp = timeoutMs;
            controller()->setReplyTimeouts(t);
        }
        QVERIFY(sim_->control(device == QLatin1String("silent") ? QStringLiteral("opt silent=log")
                                                                : QStringLiteral("failure ") + device));
        const QString folder = NewFolder(QStringLiteral("logs"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        for (QString spec : expected) {
            const int eq = spec.indexOf(QLatin1Char('='));
            if (eq > 0 && !spec.startsWith(QLatin1String("TimeoutError")))
                spec.insert(eq + 1, QStringLiteral("DeviceController:"));
            QVERIFY2(Expect(spec), qPrintable(spec));
        }
        QVERIFY(DeviceCaughtUp(QString::fromLatin1(info().sn)));
        QCOMPARE(log().count("StopProcessing"), 1);
        QCOMPARE(log().count("SnakeMessage"), expected.filter(QStringLiteral("SnakeMessage")).size());
        QCOMPARE(log().count("LogRecvFinished"), 0);
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        if (timeoutMs == 0 && device == QLatin1String("silent"))
            QCOMPARE(controller()->replyTimeouts().logYModem, 3000);
    }

    // --- ZOR300's keep-alive and connect guard -----------------------------------------

    // "PING\n" goes to the device every second, between frames, without
    // disturbing them.
    void zor300KeepAlive()
    {
        QVERIFY(Start(QStringLiteral("ZOR300")));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(Sim(QStringLiteral("PING")).value(1), QString::number(n));
        QVERIFY(DeviceCaughtUp(QString::fromLatin1(info().sn)));
        QVERIFY(!SimSaw(QStringLiteral("FAILED")));
    }

    // With its registry entry off (no extended test mode), ZOR300 never
    // tries its address, even though the network is there; switched on, it
    // connects.
    void zor300WithoutTheSwitch()
    {
        model_ = QStringLiteral("ZOR300");
        deviceRegistry.setEnabled(kZor300, false);
        rig_ = std::make_unique<ControllerRig<NetworkController>>(info().make());
        QVERIFY(StartSim(QString::fromLatin1(info().endpoint), QString::fromLatin1(info().simModel), {}));
        QVERIFY(HasLocalAddressWithPrefix(QStringLiteral("192.168.16")));
        QVERIFY(!controller()->CheckBeforeConnect());
        for (int i = 0; i < 3; ++i) {
            LinkTick();
            QCOMPARE(controller()->link()->GetSocketState(), QAbstractSocket::UnconnectedState);
        }
        deviceRegistry.setEnabled(kZor300, true);
        QVERIFY(controller()->CheckBeforeConnect());
        LinkTick();
        QVERIFY(controller()->link()->GetSocketState() != QAbstractSocket::UnconnectedState);
        QVERIFY(!Sim(QStringLiteral("CONNECTED")).isEmpty());
        QCOMPARE(Sim(QStringLiteral("PING")).value(1), QStringLiteral("1"));
        QVERIFY(ConnectDevice());
    }

    // Run in a namespace without 192.168.16: with the switch on, ZOR300
    // still tries nothing; the models on the link-local network may.
    void zor300WithoutItsNetwork()
    {
        QVERIFY(!HasLocalAddressWithPrefix(QStringLiteral("192.168.16")));
        deviceRegistry.setEnabled(kZor300, true);
        model_ = QStringLiteral("ZOR300");
        rig_ = std::make_unique<ControllerRig<NetworkController>>(info().make());
        QVERIFY(!controller()->CheckBeforeConnect());
        for (int i = 0; i < 3; ++i) {
            LinkTick();
            QCOMPARE(controller()->link()->GetSocketState(), QAbstractSocket::UnconnectedState);
        }
        for (const char* other : {"HB70", "HB70V2", "HB90Mini"}) {
            const std::unique_ptr<NetworkController> c(Model(QString::fromLatin1(other)).make());
            QVERIFY2(c->CheckBeforeConnect(), other);
        }
    }

    // --- online upgrade and log registration -----------------------------------------

    void onlineUpgrade_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("startHint");
        QTest::newRow("HB70 own server") << "HB70" << 3 << false;
        QTest::newRow("HB90Mini") << "HB90Mini" << 0 << false;
        QTest::newRow("ZOR300") << "ZOR300" << 0 << true;
    }

    // The download is kept under "<model>_V<version>.bin", handed over under
    // that name, and its version is the one the verdict expects. Only ZOR300
    // shows the transmitting hint while it downloads (the server holds its
    // answer back long enough for the hint to fall due).
    void onlineUpgrade()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(bool, startHint);
        QVERIFY(Start(model, {QStringLiteral("restart_ms=300")}, mode));
        const QByteArray firmware = RandomBytes(12000);
        const QString root = WriteServedFirmware(QStringLiteral("remote.bin"), firmware);
        QVERIFY(!root.isEmpty());
        HttpSim server;
        QVERIFY(server.start(root, 4543, 1000));
        QVERIFY(OnlineUpgradeHandedOver(QStringLiteral("02.03.04.05"), QStringLiteral("remote.bin")));
        const QString name = QStringLiteral("%1_V02.03.04.05.bin").arg(model);
        QCOMPARE(Sim(QStringLiteral("STORED")).value(3), name);
        QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + name), firmware);
        // Between the download's start and the hand-over's first signal.
        bool hintWhileDownloading = false;
        bool downloading = false;
        for (const Emitted& e : log().all()) {
            if (e.name == QLatin1String("FileSendBar"))
                break;
            if (e.name == QLatin1String("StateUpdatePrint") && e.args.value(0) == QStringLiteral("固件在线下载中..."))
                downloading = true;
            if (downloading && e.name == QLatin1String("StateUpdatePrint")
                && e.args.value(0) == QStringLiteral("文件传输中..."))
                hintWhileDownloading = true;
        }
        QCOMPARE(hintWhileDownloading, startHint);
        QVERIFY(!Sim(QStringLiteral("RESTARTED")).isEmpty());
        QVERIFY(ConnectDevice());
        QVERIFY(Verdict(QStringLiteral("02.03.04.05"), QString()));
    }

    void logRegistration_data()
    {
        QTest::addColumn<QString>("model");
        for (const ModelInfo& m : kModels)
            QTest::newRow(m.name) << QString::fromLatin1(m.name);
    }

    // The log goes to the log service, with its hint while it goes, and is
    // registered under the model's name and archive name, whatever the file
    // is called.
    void logRegistration()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model));
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().sn, QString::fromLatin1(info().sn), 10000);
        HttpSim service;
        QVERIFY(service.start(Path(QString())));
        AppSettings::SetValue(QStringLiteral("log_service_url"), service.url(QString()).toString());
        // The service takes its time, so the upload's hint falls due while it runs.
        service.setUploadDelay(500);
        const QString archive = Path(QStringLiteral("fetched log.tar"));
        QVERIFY(TestFiles::WriteFile(archive, RandomBytes(3000)));
        rig_->invoke("OnlineLogUpload", Q_ARG(QString, archive));
        QVERIFY(Expect("StartProcessing=日志在线上传"));
        QVERIFY(Expect("StateUpdatePrint=日志在线上传中..."));
        QVERIFY(Expect("StateUpdatePrint=日志信息保存中..."));
        QVERIFY(Expect("StateUpdatePrint=在线上传日志完成！"));
        QVERIFY(Expect("OnlineUploadFinished=https://logs.example/stored/log.tar"));
        const QList<HttpRecord> requests = service.records();
        QCOMPARE(requests.size(), 2);
        const QJsonObject json = QJsonDocument::fromJson(requests.at(1).body).object();
        QCOMPARE(json.value(QLatin1String("modelName")).toString(), model);
        QCOMPARE(json.value(QLatin1String("logName")).toString(), QString::fromLatin1(info().archive));
        QCOMPARE(json.value(QLatin1String("username")).toString(), QString::fromLatin1(info().sn));
    }
};

QTEST_GUILESS_MAIN(TestFixedTransport)
#include "tst_fixedtransport.moc"
