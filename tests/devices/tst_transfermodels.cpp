// The transfer-mode controllers side by side (NK80, DW51, DW52, YQ6), each
// against the simulated payload (tests/sim/kolpsim, the model's own module)
// at the model's real address inside a private network namespace, and the
// log service played by tests/sim/httpsim.py on loopback: identification,
// the log archive in both transport modes, refusals and silence, replies that
// come too late, a stop before the device's reply, log upload and registration, the firmware
// hand-over, and what YQ6 does its own way (identity, kept transport mode,
// kept 0xF7 pair, log hint).
//
// Tables name the model in each row; where a row shows how one model differs,
// a row of another model usually stands beside it.
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "AppSettings.h"
#include "DW51.h"
#include "DW52.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "NK80.h"
#include "SimDeviceFixture.h"
#include "TestFiles.h"
#include "YQ6.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using TestFiles::ReadFile;
using TestFiles::WriteFile;

QByteArray RandomBytes(int size)
{
    return TestFiles::RandomBytes(size, quint32(size) * 2246822519u);
}

// What the test knows of each model, written down here rather than read from
// the class, so that the class is checked against it.
struct ModelInfo
{
    const char* name;
    const char* endpoint;  // where the simulator listens: the model's real address
    const char* simModel;  // kolpsim model module
    const char* sn;        // serial number the simulated payload answers
    const char* archive;   // log name registered with the log service
    std::function<NetworkController*()> make;
};

const ModelInfo kModels[] = {
    {"NK80", "169.254.37.10:8320", "nk80", "8QWA20240001", "nk80log.tar", [] { return new NK80; }},
    {"DW51", "169.254.37.9:8319", "dw51", "3QKB20240001", "dw51log.tar", [] { return new DW51; }},
    {"DW52", "169.254.37.11:8321", "dw52", "4QKB20240001", "dw52log.tar", [] { return new DW52; }},
    {"YQ6", "169.254.37.8:8315", "yq6", "K50M20240001", "yq6_log.tar", [] { return new YQ6; }},
};

const ModelInfo& Model(const QString& name)
{
    return ModelRow(kModels, name);
}

const QString kStopText = QStringLiteral("传输已停止");
// When the simulated device answers a stopped request: a late reply, and the
// URL after a "preparing" answer.
constexpr int kLateMs = 300;
constexpr int kPreparedMs = 1000;
const QString kYq6Hint = QStringLiteral("正在准备日志，请耐心等待...");

// The multipart body of a form upload: its one part's headers and content.
struct FormPart
{
    QList<QByteArray> headers;
    QByteArray content;
    int partCount = 0;
};

FormPart ParseForm(const QString& contentType, const QByteArray& body)
{
    FormPart out;
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto m = boundaryRe.match(contentType);
    if (!m.hasMatch())
        return out;
    const QByteArray delimiter = "--" + m.captured(1).toLatin1();
    const int first = body.indexOf(delimiter + "\r\n");
    const int closing = body.indexOf("\r\n" + delimiter + "--");
    if (first != 0 || closing < 0)
        return out;
    const int headersEnd = body.indexOf("\r\n\r\n", first);
    if (headersEnd < 0 || headersEnd > closing)
        return out;
    const QByteArray head = body.mid(first + delimiter.size() + 2, headersEnd - first - delimiter.size() - 2);
    out.headers = head.split('\n');
    for (QByteArray& h : out.headers)
        h = h.trimmed();
    out.content = body.mid(headersEnd + 4, closing - headersEnd - 4);
    out.partCount = body.count(delimiter + "\r\n");
    return out;
}

} // namespace

class TestTransferModels : public QObject, SimDeviceFixture<NetworkController>
{
    Q_OBJECT

    QString model_;

    NetworkController* controller() { return rig_->controller; }
    const ModelInfo& info() const { return Model(model_); }

    // The controller of the model and its simulated payload.
    bool Start(const QString& model, const QStringList& opts = {})
    {
        model_ = model;
        rig_ = std::make_unique<ControllerRig<NetworkController>>(info().make());
        return StartSim(QString::fromLatin1(info().endpoint), QString::fromLatin1(info().simModel), opts);
    }

    bool ConnectDevice(const QString& sn = QString())
    {
        return SimDeviceFixture::ConnectDevice(sn.isEmpty() ? QString::fromLatin1(info().sn) : sn);
    }

    // Every reply time-out at ms, so that a test waits briefly for one.
    void ShortenTimeouts(int ms)
    {
        ReplyTimeouts t = controller()->replyTimeouts();
        t.firmwareYModem = t.firmwareHttp = t.logYModem = t.logHttp = ms;
        controller()->setReplyTimeouts(t);
    }

    QString WriteFirmware(const QString& name, const QByteArray& content) { return WriteChosenFile(name, content); }

private slots:
    void initTestCase() { QVERIFY(SetUpSuite()); }
    void init() { QVERIFY(SetUpTest()); }
    void cleanup() { TearDownTest(); }

    // --- identification ------------------------------------------------------

    // The model codes, and a few rows of YQ6's rule through the device (its
    // whole table is checked in tst_controllercore).
    void identity_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("answer");   // hex:.. for raw bytes
        QTest::addColumn<QString>("accepted"); // empty: refused
        QTest::addColumn<QString>("shownText"); // the text in the refusal's debug line
        QTest::newRow("DW51 own code") << "DW51" << "3QKB0001" << "3QKB0001" << "";
        QTest::newRow("DW51 refuses DW52's code") << "DW51" << "4QKB0001" << "" << "4QKB0001";
        QTest::newRow("DW51 code in lower case") << "DW51" << "3qkb0001" << "" << "3qkb0001";
        QTest::newRow("DW52 own code") << "DW52" << "4QKB0001" << "4QKB0001" << "";
        QTest::newRow("YQ6 K50M and more") << "YQ6" << "K50M0001" << "K50M0001" << "";
        QTest::newRow("YQ6 exactly K97T") << "YQ6" << "K97T" << "K97T" << "";
        QTest::newRow("YQ6 cut at the first NUL") << "YQ6" << "hex:4b37354d3132003939" << "K75M12" << "";
        QTest::newRow("YQ6 lower-case k") << "YQ6" << "k50M0001" << "" << "k50M0001";
        QTest::newRow("YQ6 three bytes") << "YQ6" << "K77" << "" << "K77";
        QTest::newRow("YQ6 NK80's code") << "YQ6" << "8QWA0001" << "" << "8QWA0001";
    }

    void identity()
    {
        QFETCH(QString, model);
        QFETCH(QString, answer);
        QFETCH(QString, accepted);
        QFETCH(QString, shownText);
        QVERIFY(Start(model, {QStringLiteral("sn=") + answer}));
        if (!accepted.isEmpty()) {
            QVERIFY(ConnectDevice(accepted));
            return;
        }
        const QString line = QStringLiteral("%1  SN Start Error: %2").arg(model, shownText);
        QVERIFY(WaitForRefusal(line));
        // The link itself works: the model's own answer is accepted, and
        // nothing came of the refused one.
        QVERIFY(sim_->control(QStringLiteral("opt sn=") + QString::fromLatin1(info().sn)));
        QVERIFY(ConnectDevice());
        for (const Emitted& e : log().named("ConnectStatus"))
            QVERIFY2(!e.args.at(0).toBool() || e.args.at(1) == QString::fromLatin1(info().sn), qPrintable(log().dump()));
    }

    // --- log fetch ---------------------------------------------------------------

    void logFetch_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("preparing");
        for (const char* model : {"DW51", "DW52", "YQ6"}) {
            QTest::addRow("%s YModem in frames", model) << model << 1 << false;
            QTest::addRow("%s device HTTP", model) << model << 3 << false;
            QTest::addRow("%s device HTTP, archive being prepared", model) << model << 3 << true;
        }
    }

    // The archive arrives byte for byte in the chosen folder under the name the
    // device gives it (block 0, or the URL's last segment), never the model's
    // registration name.
    void logFetch()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(bool, preparing);
        const QByteArray archive = RandomBytes(40000 + 11);
        const QString served = WriteDeviceLog(QStringLiteral("served-by-http.tar"), archive);
        QStringList opts{QStringLiteral("serve=") + served, QStringLiteral("serve_name=named-in-block0.tar")};
        if (preparing)
            opts << QStringLiteral("log_prepare=1200");
        QVERIFY(Start(model, opts));
        if (preparing)
            ShortenTimeouts(400); // the preparing answer stops the reply timer
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        const QString folder = NewFolder(QStringLiteral("fetched"));

        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        if (model == QLatin1String("YQ6"))
            QVERIFY(Expect(QStringLiteral("SnakeMessage=") + kYq6Hint));
        QVERIFY(Expect("LogRecvBar=0"));
        QVERIFY(Expect("StartProcessing=日志获取"));
        if (preparing) {
            QVERIFY(Expect("StateUpdatePrint=文件准备中,请耐心等待..."));
            QVERIFY(Expect("StartProcessing=日志获取"));
        }
        QVERIFY(Expect(mode == 1 ? "StateUpdatePrint=Waiting" : "StateUpdatePrint=日志接收中..."));
        const QString name = mode == 1 ? QStringLiteral("named-in-block0.tar") : QStringLiteral("served-by-http.tar");
        const QString saved = folder + QLatin1Char('/') + name;
        QVERIFY(log().waitFor("LogRecvFinished", {saved}, 60000));
        QCOMPARE(ReadFile(saved), archive);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
        QVERIFY(log().saw(mode == 1 ? "LogRecvBar" : "FileSendBar", {100}));
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("StopProcessing"), 0);
        QCOMPARE(log().count("SnakeMessage"), model == QLatin1String("YQ6") ? 1 : 0);
    }

    // The device names its archive in YModem block 0. A name that does not
    // fit 128 bytes comes in a 1 KiB block 0 and is taken; a name that could
    // not be a file here, or would be shown as another one, ends the fetch at
    // once with its failure text rather than at the silence limit, and
    // leaves nothing in the folder. The end is due right after block 0, so
    // the wait for it is short of the silence limit by far.
    void logNamedByTheDevice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("200 characters") << QString(196, 'n') + ".tar" << true;
        QTest::newRow("300 characters") << QString(296, 'n') + ".tar" << false;
        // Shown as "logexe.tar.gz".
        QTest::newRow("right-to-left override") << QStringLiteral("log\u202Ezg.rat.exe") << false;
    }
    void logNamedByTheDevice()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        const QByteArray archive = RandomBytes(3000 + 5);
        QVERIFY(Start(QStringLiteral("DW51"), {QStringLiteral("serve=") + WriteDeviceLog("x.tar", archive),
                                               QStringLiteral("serve_name=") + name}));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(1));
        const QString folder = NewFolder(QStringLiteral("fetched"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        QVERIFY(Expect("StartProcessing=日志获取"));
        QTRY_VERIFY_WITH_TIMEOUT(log().count("LogRecvFinished") + log().count("StopProcessing") > 0, 10000);
        Sync();
        if (taken) {
            QCOMPARE(log().count("StopProcessing"), 0);
            QCOMPARE(log().named("LogRecvFinished").value(0).args, QVariantList{folder + QLatin1Char('/') + name});
            QCOMPARE(ReadFile(folder + QLatin1Char('/') + name), archive);
        } else {
            QCOMPARE(log().count("LogRecvFinished"), 0);
            QCOMPARE(log().named("StopProcessing").value(0).args, QVariantList{QStringLiteral("日志获取失败！")});
            QCOMPARE(log().count("StopProcessing"), 1);
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        }
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    // The device's refusal, with a translator that marks translated texts and
    // their context: translated, and in the snackbar too, in either carrier
    // (it comes before the processing page shows).
    void logRefusals_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("stopText");
        QTest::addColumn<bool>("snack");
        const QString translated = QStringLiteral("DeviceController:接收日志失败:设备拒绝");
        for (const char* model : {"DW51", "DW52", "YQ6"}) {
            QTest::addRow("%s YModem", model) << model << 1 << translated << true;
            QTest::addRow("%s device HTTP", model) << model << 3 << translated << true;
        }
    }

    void logRefusals()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, stopText);
        QFETCH(bool, snack);
        ContextMarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        QVERIFY(Start(model, {QStringLiteral("serve=") + WriteDeviceLog("x.tar", RandomBytes(500))}));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        QVERIFY(sim_->control(QStringLiteral("failure refuse")));
        rig_->invoke("StartGetLog", Q_ARG(QString, NewFolder(QStringLiteral("logs"))));
        QVERIFY(Expect(QStringLiteral("StopProcessing=") + stopText));
        Sync();
        QStringList snacks;
        for (const Emitted& e : log().named("SnakeMessage"))
            snacks << e.args.value(0).toString();
        QStringList expected;
        if (model == QLatin1String("YQ6"))
            expected << QStringLiteral("QObject:") + kYq6Hint; // YQ6's hint has a context of its own
        if (snack)
            expected << stopText;
        QCOMPARE(snacks, expected);
        QCOMPARE(log().count("StartProcessing"), 0);
        QCOMPARE(log().count("StopProcessing"), 1);
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    // A device that never answers the log request: TimeoutError(2) and the
    // time-out text. Each row runs the timer of its own transport (the other
    // ones are set far out, so that the wrong one would fail the row); one
    // row keeps the model's own 3000 ms.
    void logSilence_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("realLength");
        for (const char* model : {"NK80", "DW51", "DW52", "YQ6"}) {
            QTest::addRow("%s YModem", model) << model << 1 << false;
            QTest::addRow("%s device HTTP", model) << model << 3 << false;
        }
        QTest::newRow("DW51 YModem at its real 3000 ms") << "DW51" << 1 << true;
    }

    void logSilence()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(bool, realLength);
        QVERIFY(Start(model));
        if (!realLength) {
            ReplyTimeouts t = controller()->replyTimeouts();
            t.firmwareYModem = t.firmwareHttp = t.logYModem = t.logHttp = 600000;
            (mode == 1 ? t.logYModem : t.logHttp) = 300;
            controller()->setReplyTimeouts(t);
        }
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        QVERIFY(sim_->control(QStringLiteral("failure silent")));
        QElapsedTimer clock;
        clock.start();
        rig_->invoke("StartGetLog", Q_ARG(QString, NewFolder(QStringLiteral("logs"))));
        QVERIFY(Expect("LogRecvBar=0"));
        QVERIFY(Expect("TimeoutError=2"));
        if (realLength) {
            QCOMPARE(controller()->replyTimeouts().logYModem, 3000);
            QVERIFY2(clock.elapsed() >= 2990, qPrintable(QString::number(clock.elapsed())));
        }
        QVERIFY(Expect("StopProcessing=日志获取失败:负载回复超时"));
        Sync();
        QCOMPARE(log().count("StartProcessing"), 0);
        QCOMPARE(log().count("TimeoutError"), 1);
        QCOMPARE(log().count("StopProcessing"), 1);
    }

    // --- late replies ---------------------------------------------------------------

    // The device's acceptance comes only after the reply timer ran out, or
    // after a stop that ended the wait: it is only logged, nothing moves and
    // the page hears nothing more. Every operation of every model, in both
    // transports; YQ6's stop keeps the wait (stopBeforeTheReply).
    void lateReplyIsOnlyLogged_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("operation"); // firmware | log
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("stopFirst");
        QTest::addColumn<QString>("line");      // the debug line the late reply leaves
        for (const ModelInfo& m : kModels) {
            const QString name = QString::fromLatin1(m.name);
            // A time-out forgets the YModem sender, so its late start finds none.
            QTest::addRow("%s firmware YModem, time-out", m.name) << name << "firmware" << 1 << false << "YModem 未初始化！";
            QTest::addRow("%s firmware HTTP, time-out", m.name)
                << name << "firmware" << 3 << false << name + " 247 already timeout";
            QTest::addRow("%s log YModem, time-out", m.name) << name << "log" << 1 << false << name + " 243 already timeout";
            QTest::addRow("%s log HTTP, time-out", m.name) << name << "log" << 3 << false << name + " 247 already timeout";
        }
        QTest::newRow("NK80 firmware YModem, stopped") << "NK80" << "firmware" << 1 << true << "NK80 241 already timeout";
        QTest::newRow("NK80 firmware HTTP, stopped") << "NK80" << "firmware" << 3 << true << "NK80 247 already timeout";
        QTest::newRow("NK80 log YModem, stopped") << "NK80" << "log" << 1 << true << "NK80 243 already timeout";
        QTest::newRow("NK80 log HTTP, stopped") << "NK80" << "log" << 3 << true << "NK80 247 already timeout";
    }

    void lateReplyIsOnlyLogged()
    {
        QFETCH(QString, model);
        QFETCH(QString, operation);
        QFETCH(int, mode);
        QFETCH(bool, stopFirst);
        QFETCH(QString, line);
        const bool firmware = operation == QLatin1String("firmware");
        // The device holds its answer back until the test releases it.
        QVERIFY(Start(model, {QStringLiteral("hold=1"),
                              QStringLiteral("serve=") + WriteDeviceLog(QStringLiteral("late.tar"), RandomBytes(3000))}));
        ShortenTimeouts(300);
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        if (firmware) {
            const QString name = QStringLiteral("%1_V01.02.03.04.bin").arg(model);
            rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteFirmware(name, RandomBytes(2000))));
        } else {
            rig_->invoke("StartGetLog", Q_ARG(QString, NewFolder(QStringLiteral("logs"))));
        }
        QVERIFY(Expect(firmware ? "FileSendBar=0" : "LogRecvBar=0"));
        QVERIFY(!sim_->waitFor(QStringLiteral("HELD")).isEmpty());
        if (stopFirst) {
            rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
            QVERIFY(Expect(QStringLiteral("StopProcessing=") + kStopText));
        } else {
            QVERIFY(Expect(firmware ? "TimeoutError=1" : "TimeoutError=2"));
            QVERIFY(Expect(firmware ? "StopProcessing=发送固件失败:负载回复超时" : "StopProcessing=日志获取失败:负载回复超时"));
        }
        QVERIFY(sim_->control(QStringLiteral("release")));
        QVERIFY(!sim_->waitFor(QStringLiteral("RELEASED")).isEmpty());
        // The identity answer follows the late one on the link: once it is
        // in, the late one has been handled, and what it emitted has come.
        rig_->invoke("Detacting");
        QVERIFY(log().waitFor("ConnectStatus", {true, QString::fromLatin1(info().sn), QString()}));
        QVERIFY2(DebugCapture::instance().contains(line), qPrintable(line));
        Sync();
        QCOMPARE(log().count("StartProcessing"), 0);
        QCOMPARE(log().count("StopProcessing"), 1);
        QCOMPARE(log().count("TimeoutError"), stopFirst ? 0 : 1);
        QCOMPARE(log().count("FileSendFinished"), 0);
        QCOMPARE(log().count("LogRecvFinished"), 0);
        for (const char* moved : {"UPLOADED", "HTTPPOST", "DOWNLOADED"})
            QVERIFY2(!SimSaw(QString::fromLatin1(moved)), moved);
    }

    // --- a stop before the device's reply -------------------------------------------

    void stopBeforeTheReply_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("operation"); // firmware | log
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("device");    // silent | late | preparing
        QTest::addColumn<int>("timeoutMs");     // 0: the model's own
        QTest::addColumn<QStringList>("after"); // what follows the stop text, in order
        QTest::addColumn<bool>("transferred");  // the file moved after all

        const QStringList timeoutFw{"TimeoutError=1", "StopProcessing=发送固件失败:负载回复超时"};
        const QStringList timeoutLog{"TimeoutError=2", "StopProcessing=日志获取失败:负载回复超时"};
        // A stop clears the pending request: nothing follows.
        QTest::newRow("DW51 firmware YModem, silent") << "DW51" << "firmware" << 1 << "silent" << 400 << QStringList() << false;
        QTest::newRow("NK80 log HTTP, stopped while prepared")
            << "NK80" << "log" << 3 << "preparing" << 400 << QStringList() << false;
        QTest::newRow("DW52 log HTTP, stopped while prepared")
            << "DW52" << "log" << 3 << "preparing" << 400 << QStringList() << false;
        // YQ6's stop keeps it: the time-out still comes...
        QTest::newRow("YQ6 firmware YModem, silent, real 3000 ms")
            << "YQ6" << "firmware" << 1 << "silent" << 0 << timeoutFw << false;
        QTest::newRow("YQ6 firmware HTTP, silent") << "YQ6" << "firmware" << 3 << "silent" << 400 << timeoutFw << false;
        QTest::newRow("YQ6 log YModem, silent") << "YQ6" << "log" << 1 << "silent" << 400 << timeoutLog << false;
        QTest::newRow("YQ6 log HTTP, silent") << "YQ6" << "log" << 3 << "silent" << 400 << timeoutLog << false;
        // ...or the reply is taken as the answer to the stopped request. The
        // stopped YModem engine and HTTP upload move nothing, and the page is
        // told so; the log download starts afresh.
        QTest::newRow("YQ6 firmware YModem, late reply")
            << "YQ6" << "firmware" << 1 << "late" << 1200
            << QStringList{"StartProcessing=固件传输", "StateUpdatePrint=传输准备中...", "StopProcessing=固件发送失败！"}
            << false;
        QTest::newRow("YQ6 firmware HTTP, late reply")
            << "YQ6" << "firmware" << 3 << "late" << 1200
            << QStringList{"StartProcessing=固件传输", "StateUpdatePrint=传输准备中...", "StopProcessing=固件发送失败！"}
            << false;
        QTest::newRow("YQ6 log YModem, late reply")
            << "YQ6" << "log" << 1 << "late" << 1200
            << QStringList{"StartProcessing=日志获取", "StateUpdatePrint=Waiting", "StopProcessing=日志获取失败！"} << false;
        QTest::newRow("YQ6 log HTTP, late reply")
            << "YQ6" << "log" << 3 << "late" << 1200
            << QStringList{"StartProcessing=日志获取", "StateUpdatePrint=日志接收中...", "LogRecvFinished=@saved"} << true;
        QTest::newRow("YQ6 log HTTP, stopped while prepared")
            << "YQ6" << "log" << 3 << "preparing" << 400
            << QStringList{"StartProcessing=日志获取", "StateUpdatePrint=日志接收中...", "LogRecvFinished=@saved"} << true;
    }

    void stopBeforeTheReply()
    {
        QFETCH(QString, model);
        QFETCH(QString, operation);
        QFETCH(int, mode);
        QFETCH(QString, device);
        QFETCH(int, timeoutMs);
        QFETCH(QStringList, after);
        QFETCH(bool, transferred);
        const bool firmware = operation == QLatin1String("firmware");
        const QByteArray archive = RandomBytes(30000 + 5);
        QStringList opts{QStringLiteral("serve=") + WriteDeviceLog(QStringLiteral("late.tar"), archive)};
        if (device == QLatin1String("late"))
            opts << QStringLiteral("delay_ms=%1").arg(kLateMs);
        if (device == QLatin1String("preparing"))
            opts << QStringLiteral("log_prepare=%1").arg(kPreparedMs);
        QVERIFY(Start(model, opts));
        if (timeoutMs > 0)
            ShortenTimeouts(timeoutMs);
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        if (device == QLatin1String("silent"))
            QVERIFY(sim_->control(QStringLiteral("failure silent")));
        const ReplyTimeouts used = controller()->replyTimeouts();
        const int timer = firmware ? (mode == 1 ? used.firmwareYModem : used.firmwareHttp)
                                   : (mode == 1 ? used.logYModem : used.logHttp);
        const QString folder = NewFolder(QStringLiteral("logs"));
        const QString name = QStringLiteral("%1_V01.02.03.04.bin").arg(model);

        const QString firmwareFile = WriteFirmware(name, RandomBytes(5000));
        const bool preparing = device == QLatin1String("preparing");
        QElapsedTimer clock;
        clock.start();
        if (firmware)
            rig_->invoke("StartSendFirmware", Q_ARG(QString, firmwareFile));
        else
            rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        // Queued right behind the request, the stop runs before any reply
        // can be handled; after a "preparing" answer it waits for that.
        if (!preparing)
            rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
        QVERIFY(Expect(firmware ? "FileSendBar=0" : "LogRecvBar=0"));
        if (preparing) {
            QVERIFY(Expect("StartProcessing=日志获取"));
            QVERIFY(Expect("StateUpdatePrint=文件准备中,请耐心等待..."));
            rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
        }
        QVERIFY(Expect(QStringLiteral("StopProcessing=") + kStopText));

        const QString saved = folder + QStringLiteral("/late.tar");
        for (QString step : after) {
            step.replace(QLatin1String("@saved"), saved);
            QVERIFY(Expect(step, 60000));
            if (step.startsWith(QLatin1String("TimeoutError")) && timeoutMs == 0)
                QVERIFY2(clock.elapsed() >= timer - 10, qPrintable(QString::number(clock.elapsed())));
        }

        // Long enough for any reply and any timer to have shown itself.
        const int arrival = device == QLatin1String("late") ? kLateMs : device == QLatin1String("preparing") ? kPreparedMs : 0;
        const qint64 settle = qMax(timer, arrival) + 300 - clock.elapsed();
        if (settle > 0)
            QTest::qWait(int(settle));
        Sync();
        int starts = device == QLatin1String("preparing") ? 1 : 0;
        int stops = 1;
        int timeouts = 0;
        for (const QString& step : after) {
            starts += step.startsWith(QLatin1String("StartProcessing")) ? 1 : 0;
            stops += step.startsWith(QLatin1String("StopProcessing")) ? 1 : 0;
            timeouts += step.startsWith(QLatin1String("TimeoutError")) ? 1 : 0;
        }
        QCOMPARE(log().count("StartProcessing"), starts);
        QCOMPARE(log().count("StopProcessing"), stops);
        QCOMPARE(log().count("TimeoutError"), timeouts);
        QCOMPARE(log().count("FirmwareTransmissionFinished"), 0);
        QCOMPARE(log().count("LogRecvFinished"), transferred ? 1 : 0);
        if (transferred)
            QCOMPARE(ReadFile(saved), archive);
        else
            QVERIFY(!QFile::exists(saved));
        QVERIFY(!SimSaw(QStringLiteral("UPLOADED")));
        QCOMPARE(SimSaw(QStringLiteral("DOWNLOADED")), transferred);
        if (device == QLatin1String("preparing") && !transferred)
            QVERIFY(DebugCapture::instance().contains(QStringLiteral("%1 247 already timeout").arg(model)));
    }

    // --- online log upload and registration ----------------------------------------

    void uploadAndRegistration_data()
    {
        QTest::addColumn<QString>("model");
        for (const ModelInfo& m : kModels)
            QTest::newRow(m.name) << m.name;
    }

    // The archive goes to the log service as the one part of a form, then is
    // registered under the model's name, the device's serial number and the
    // model's log name, whatever the file is called.
    void uploadAndRegistration()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model));
        QVERIFY(ConnectDevice());
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().sn, QString::fromLatin1(info().sn), 10000);
        HttpSim service;
        QVERIFY(StartLogService(service));
        // Long enough for a hint on the upload's start to fall due: these
        // models show none.
        service.setUploadDelay(500);
        const QString archive = Path(QStringLiteral("设备日志 1.tar"));
        const QByteArray content = RandomBytes(120000 + 3);
        QVERIFY(WriteFile(archive, content));

        rig_->invoke("OnlineLogUpload", Q_ARG(QString, archive));
        QVERIFY(Expect("StartProcessing=日志在线上传"));
        QVERIFY(Expect("StateUpdatePrint=Waiting"));
        QVERIFY(Expect("StateUpdatePrint=日志信息保存中..."));
        QVERIFY(Expect("StateUpdatePrint=在线上传日志完成！"));
        QVERIFY(Expect("OnlineUploadFinished=https://logs.example/stored/log.tar"));
        QVERIFY(log().saw("OnlineUploadBar", {100}));
        QCOMPARE(log().count("StopProcessing"), 0);
        QVERIFY(!log().saw("StateUpdatePrint", {QStringLiteral("日志在线上传中...")}));

        const QList<HttpRecord> requests = service.records();
        QCOMPARE(requests.size(), 2);
        const HttpRecord& upload = requests.at(0);
        QCOMPARE(upload.method, QStringLiteral("POST"));
        QCOMPARE(upload.path, QStringLiteral("/web/oss/uploadFileLogProduct"));
        const FormPart part = ParseForm(upload.header(QStringLiteral("Content-Type")), upload.body);
        QCOMPARE(part.partCount, 1);
        QCOMPARE(part.headers,
                 (QList<QByteArray>{QStringLiteral("Content-Disposition: form-data; name=\"file\"; filename=\"设备日志 1.tar\"").toUtf8(),
                                    "Content-Type: text/plain"}));
        QVERIFY(part.content == content);

        const HttpRecord& registration = requests.at(1);
        QCOMPARE(registration.method, QStringLiteral("POST"));
        QCOMPARE(registration.path, QStringLiteral("/log/saveLogData"));
        const QJsonObject json = QJsonDocument::fromJson(registration.body).object();
        QCOMPARE(json.value(QLatin1String("modelName")).toString(), model);
        QCOMPARE(json.value(QLatin1String("username")).toString(), QString::fromLatin1(info().sn));
        QCOMPARE(json.value(QLatin1String("logName")).toString(), QString::fromLatin1(info().archive));
        QCOMPARE(json.value(QLatin1String("crashContent")).toString(), QStringLiteral("https://logs.example/stored/log.tar"));
    }

    void uploadFailures_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("stopText");
        QTest::addColumn<int>("requests");
        QTest::newRow("NK80 service unreachable") << "NK80" << "unreachable" << "在线上传日志失败！" << 0;
        QTest::newRow("DW51 upload refused by the service") << "DW51" << "upload" << "在线上传日志失败！" << 1;
        QTest::newRow("YQ6 registration refused by the service") << "YQ6" << "save" << "在线上传日志失败！保存失败" << 2;
        // The general information was cleared (device gone): nothing to
        // register it under, so nothing is sent, and the page is told.
        QTest::newRow("DW52 no serial number") << "DW52" << "no sn" << "在线上传日志失败！保存失败" << 1;
    }

    void uploadFailures()
    {
        QFETCH(QString, model);
        QFETCH(QString, failure);
        QFETCH(QString, stopText);
        QFETCH(int, requests);
        QVERIFY(Start(model));
        QVERIFY(ConnectDevice());
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().sn, QString::fromLatin1(info().sn), 10000);
        if (failure == QLatin1String("no sn"))
            rig_->invoke("ClearGeneral");
        HttpSim service;
        QVERIFY(StartLogService(service));
        const QByteArray refusal = QStringLiteral("{\"msg\":\"系统异常\",\"code\":500}").toUtf8();
        if (failure == QLatin1String("upload"))
            service.setUploadReply(refusal);
        if (failure == QLatin1String("save"))
            service.setSaveReply(refusal);
        if (failure == QLatin1String("unreachable"))
            service.stop();
        const QString archive = Path(QStringLiteral("log.tar"));
        QVERIFY(WriteFile(archive, RandomBytes(3000)));

        rig_->invoke("OnlineLogUpload", Q_ARG(QString, archive));
        QVERIFY(Expect("StartProcessing=日志在线上传"));
        QVERIFY(Expect(QStringLiteral("StopProcessing=") + stopText));
        Sync();
        QCOMPARE(log().count("OnlineUploadFinished"), 0);
        QCOMPARE(log().count("StopProcessing"), 1);
        QCOMPARE(service.records().size(), requests);
    }

    // --- firmware hand-over ------------------------------------------------------------

    void upgrade_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        for (const char* model : {"DW51", "DW52", "YQ6"}) {
            QTest::addRow("%s YModem in frames", model) << model << 1;
            QTest::addRow("%s device HTTP", model) << model << 3;
        }
    }

    // Through the device's restart to the verdict. YQ6 announces a YModem
    // hand-over without the status-bar text.
    void upgrade()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QVERIFY(Start(model, {QStringLiteral("restart_ms=300")}));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        const QString name = QStringLiteral("%1_V01.02.03.04.bin").arg(model);
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteFirmware(name, RandomBytes(20000 + 13))));
        QVERIFY(Expect("FileSendBar=0"));
        QVERIFY(Expect("StartProcessing=固件传输"));
        QVERIFY(Expect("StateUpdatePrint=传输准备中..."));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
        const bool printBar = !(model == QLatin1String("YQ6") && mode == 1);
        QCOMPARE(log().named("PrintBar").size(), printBar ? 1 : 0);
        if (printBar)
            QCOMPARE(log().named("PrintBar").at(0).args, (QVariantList{QStringLiteral("开始发送固件：") + name, 5000}));
        QCOMPARE(sim_->waitFor(QStringLiteral("UPLOADED")).value(1), name);
        if (mode == 3)
            QCOMPARE(sim_->waitFor(QStringLiteral("HTTPPOST")).mid(1), (QStringList{name, "md5ok"}));
        QCOMPARE(ReadFile(simFolder_ + QLatin1Char('/') + name), ReadFile(PctmpPath() + QLatin1Char('/') + name));

        QVERIFY(!sim_->waitFor(QStringLiteral("RESTARTED")).isEmpty());
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QVERIFY(ConnectDevice());
        rig_->invoke("GetGeneral");
        QVERIFY(Expect("FirmwareUpgradeFinished=01.02.03.04"));
        QCOMPARE(log().count("TimeoutError") + log().count("StopProcessing"), 0);
    }

    void onlineUpgradeName_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("DW52") << "DW52";
        QTest::newRow("YQ6") << "YQ6";
    }

    // The download is kept under "<model>_V<version>.bin" and handed over
    // under that name.
    void onlineUpgradeName()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(1));
        const QString root = WriteServedFirmware(QStringLiteral("remote.bin"), RandomBytes(9000));
        QVERIFY(!root.isEmpty());
        HttpSim server;
        QVERIFY(server.start(root, 4543));
        rig_->invoke("OnlineUpdate", Q_ARG(QString, QStringLiteral("02.03.04.05")), Q_ARG(QString, QStringLiteral("remote.bin")));
        QVERIFY(Expect("StartProcessing=联网下载中..."));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
        const QString name = QStringLiteral("%1_V02.03.04.05.bin").arg(model);
        QCOMPARE(sim_->waitFor(QStringLiteral("UPLOADED")).value(1), name);
        QVERIFY(QFile::exists(PctmpPath() + QLatin1Char('/') + name));
    }

    // The preparation's debug lines: the DW family words them its own way.
    void preparationDebugLines_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("encryption"); // true: encryption fails; false: the rename does
        QTest::addColumn<QStringList>("lines");  // exact lines, or "prefix*"
        QTest::newRow("DW51 encryption") << "DW51" << true << QStringList{"固件加密失败！"};
        QTest::newRow("DW52 encryption") << "DW52" << true << QStringList{"固件加密失败！"};
        QTest::newRow("YQ6 encryption") << "YQ6" << true << QStringList{"设备加密失败！"};
        QTest::newRow("DW51 rename") << "DW51" << false << QStringList{"Move to *", "发送固件初始化错误！"};
        QTest::newRow("DW52 rename") << "DW52" << false << QStringList{"Move to *", "发送固件初始化错误！"};
        QTest::newRow("YQ6 rename") << "YQ6" << false << QStringList{"Http move to *", "[Http]发送固件初始化错误！"};
    }

    void preparationDebugLines()
    {
        QFETCH(QString, model);
        QFETCH(bool, encryption);
        QFETCH(QStringList, lines);
        QVERIFY(Start(model));
        QVERIFY(ConnectDevice());
        const QString name = QStringLiteral("%1_V01.02.03.04.bin").arg(model);
        // A folder with content where a file must go: neither removable nor replaceable.
        const QString blocked = encryption ? QStringLiteral("tmpenc.bin") : name;
        QVERIFY(QDir().mkpath(PctmpPath() + QLatin1Char('/') + blocked + QStringLiteral("/inside")));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteFirmware(name, RandomBytes(1000))));
        QVERIFY(Expect("SnakeMessage=固件处理失败！"));
        for (const QString& expected : lines) {
            const bool prefix = expected.endsWith(QLatin1Char('*'));
            const QString text = prefix ? expected.chopped(1) : expected;
            QVERIFY2(DebugCapture::instance().waitForLine([&](const QString& line) {
                return prefix ? line.startsWith(text) : line == text;
            }), qPrintable(expected));
        }
        QCOMPARE(log().count("FirmwareProcessingError"), encryption ? 1 : 0);
        QCOMPARE(log().count("FileSendBar"), 0);
    }

    // A YModem sender that cannot start (a name too long for block 0): DW52
    // and YQ6 say so in the snackbar as well; nothing reaches the device.
    void yModemSenderCannotStart_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("snack");
        QTest::newRow("NK80") << "NK80" << false;
        QTest::newRow("DW51") << "DW51" << false;
        QTest::newRow("DW52") << "DW52" << true;
        QTest::newRow("YQ6") << "YQ6" << true;
    }

    void yModemSenderCannotStart()
    {
        QFETCH(QString, model);
        QFETCH(bool, snack);
        QVERIFY(Start(model));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(1));
        const QString name = QStringLiteral("%1_V01.02.03.04-%2.bin").arg(model, QString(120, QLatin1Char('x')));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteFirmware(name, RandomBytes(1000))));
        QVERIFY(Expect("StopProcessing=固件处理失败！"));
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("[YModem]发送固件初始化错误！")));
        Sync();
        QCOMPARE(log().named("SnakeMessage").size(), snack ? 1 : 0);
        if (snack)
            QCOMPARE(log().named("SnakeMessage").at(0).args.value(0).toString(), QStringLiteral("固件处理失败！"));
        QCOMPARE(log().count("FileSendBar"), 0);
        rig_->invoke("Detacting");
        QVERIFY(ConnectDevice());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));
    }

    // --- YQ6's own ways -------------------------------------------------------------------

    // A YQ6 that reported mode 3, goes away and comes back is served by HTTP
    // until it reports another mode: nothing sets its mode back at connect.
    void yq6KeepsTransportMode()
    {
        const QString served = WriteDeviceLog(QStringLiteral("kept.tar"), RandomBytes(5000));
        QVERIFY(Start(QStringLiteral("YQ6"), {QStringLiteral("serve=") + served}));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(3));
        QVERIFY(sim_->control(QStringLiteral("down")));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QVERIFY(sim_->control(QStringLiteral("opt transport=1")));
        QVERIFY(sim_->control(QStringLiteral("up")));
        QVERIFY(ConnectDevice());
        QCOMPARE(controller()->TransportMode(), 3);
        const QString folder = NewFolder(QStringLiteral("logs"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        QVERIFY(Expect("StateUpdatePrint=日志接收中..."));
        QVERIFY(log().waitFor("LogRecvFinished", {folder + QStringLiteral("/kept.tar")}, 30000));
        QVERIFY(!SimSaw(QStringLiteral("FRAME f3")));
    }

    void httpPairAfterReconnect_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("line");
        QTest::newRow("NK80 forgets it") << "NK80" << "Http error!Target: 255 255 recv: 3 2";
        QTest::newRow("YQ6 keeps it") << "YQ6" << "YQ6 247 already timeout";
    }

    // After an HTTP log fetch, a link loss and a new accepted identity, a
    // 0xF7 (3, 2) answer still passes YQ6's pair test; NK80 expects nothing.
    void httpPairAfterReconnect()
    {
        QFETCH(QString, model);
        QFETCH(QString, line);
        const QString served = WriteDeviceLog(QStringLiteral("pair.tar"), RandomBytes(3000));
        QVERIFY(Start(model, {QStringLiteral("serve=") + served}));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(3));
        const QString folder = NewFolder(QStringLiteral("logs"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        QVERIFY(log().waitFor("LogRecvFinished", {folder + QStringLiteral("/pair.tar")}, 30000));
        QVERIFY(sim_->control(QStringLiteral("drop")));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QVERIFY(ConnectDevice());

        // The device's answer, as the decoder hands it on.
        T_kolpCmd frame;
        frame.cmd = 0xF7;
        const QByteArray payload = QByteArray("\x03\x02\x00", 3) + "http://169.254.37.8:1/log/pair.tar";
        memcpy(frame.data, payload.constData(), size_t(payload.size()));
        frame.len = uint16_t(payload.size());
        DebugCapture::instance().clear();
        QVERIFY(QMetaObject::invokeMethod(controller(), "Handle", Qt::QueuedConnection, Q_ARG(T_kolpCmd, frame)));
        QVERIFY(DebugCapture::instance().waitFor(line));
        Sync();
        QCOMPARE(log().named("LogRecvFinished").size(), 1);
        QCOMPARE(log().count("StartProcessing"), 1);
    }

    void logHint_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("state"); // link down | mode 0 | mode 2
        QTest::addColumn<QStringList>("emitted");
        const QString hint = QStringLiteral("SnakeMessage=") + kYq6Hint;
        QTest::newRow("YQ6 link down") << "YQ6" << "link down" << QStringList{hint};
        QTest::newRow("NK80 link down") << "NK80" << "link down" << QStringList();
        // Modes 0 and 2 move nothing; the fetch ends with its failure text.
        QTest::newRow("YQ6 mode 0") << "YQ6" << "mode 0"
                                    << QStringList{hint, "SnakeMessage=日志获取失败！", "StopProcessing=日志获取失败！"};
        QTest::newRow("YQ6 mode 2") << "YQ6" << "mode 2"
                                    << QStringList{hint, "SnakeMessage=日志获取失败！", "StopProcessing=日志获取失败！"};
    }

    // YQ6's hint comes first, before the link or the mode is looked at.
    void logHint()
    {
        QFETCH(QString, model);
        QFETCH(QString, state);
        QFETCH(QStringList, emitted);
        QVERIFY(Start(model));
        QVERIFY(ConnectDevice());
        if (state == QLatin1String("link down")) {
            QVERIFY(sim_->control(QStringLiteral("down")));
            QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        } else {
            QVERIFY(UseMode(state.rightRef(1).toInt()));
        }
        const int before = log().all().size();
        rig_->invoke("StartGetLog", Q_ARG(QString, NewFolder(QStringLiteral("logs"))));
        Sync();
        QTest::qWait(200);
        QStringList seen;
        for (const Emitted& e : log().all().mid(before))
            if (e.name != QLatin1String("ConnectStatus")) // the link's own reports go on meanwhile
                seen << e.name + (e.args.isEmpty() ? QString() : QLatin1Char('=') + e.args.value(0).toString());
        QCOMPARE(seen, emitted);
    }
};

QTEST_GUILESS_MAIN(TestTransferModels)
#include "tst_transfermodels.moc"
