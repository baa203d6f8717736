#include "DebugCapture.h"
#include "Kolp.h"
#include "PlatformFakes.h"
#include "ProbeResponder.h"
#include "PtyPair.h"
#include "SerialDetect.h"

#include <QProcess>
#include <QtTest>

#include <time.h>

namespace {

constexpr int kDetectTimeoutMs = 20000;

double MonotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Debug lines of the detector (written in its own thread).
bool Logged(const QString& text)
{
    return DebugCapture::instance().contains(text);
}

QByteArray Probe(char payload)
{
    return BuildKolpFrame(QByteArray(1, payload), 0xF0);
}

// A KOLP item on the CP210x bridge: the probe 0xF0 with one payload byte, a
// device that answers 0xF0 with its serial number.
KolpDetectItem KolpItem(int baud, char probePayload, const QByteArray& snPrefix, int device, int settleMs)
{
    KolpDetectItem item;
    item.baud = baud;
    item.vid = QStringLiteral("10C4");
    item.pid = QStringLiteral("EA60");
    item.settleMs = settleMs;
    item.buildProbe = [probePayload] { return Probe(probePayload); };
    item.check = [snPrefix, device](const T_kolpCmd& cmd, bool* ok) {
        if (!*ok || cmd.cmd != 0xF0)
            return 0;
        const QByteArray sn(reinterpret_cast<const char*>(cmd.data), cmd.len);
        return sn.startsWith(snPrefix) ? device : 0;
    };
    return item;
}

// The flight controller's item: ask for a HEARTBEAT with COMMAND_LONG 512
// (MAV_CMD_REQUEST_MESSAGE), accept one from a quadrotor (type 2).
MavlinkDetectItem MavlinkItem(int settleMs)
{
    MavlinkDetectItem item;
    item.baud = 57600;
    item.vid = QStringLiteral("3163");
    item.pid = QStringLiteral("004C");
    item.settleMs = settleMs;
    item.buildProbe = [] {
        Mavlink::CommandLong request;
        request.command = 512;
        request.param1 = float(Mavlink::Heartbeat::kId);
        request.target_system = 1;
        request.target_component = 1;
        return Mavlink::PackFrame(request, 255, 190, 0);
    };
    item.check = [](const mavlink_message_t& m, bool* ok) {
        if (!*ok || m.msgid != Mavlink::Heartbeat::kId)
            return 0;
        return Mavlink::Heartbeat::Read(m).type == 2 ? 16 : 0;
    };
    return item;
}

struct Detection
{
    QString port;
    int device;
    double at; // monotonic seconds when it reached the test thread
};

// A detector in a thread of its own, as the main window runs it.
class DetectorRun : public QObject
{
public:
    DetectorRun()
    {
        detect_ = new SerialDetect;
        connect(detect_, &SerialDetect::DetectNewSerial, this,
                [this](const QString& port, int device) { detections.append({port, device, MonotonicSeconds()}); },
                Qt::QueuedConnection);
    }

    ~DetectorRun() override
    {
        if (thread_.isRunning()) {
            connect(&thread_, &QThread::finished, detect_, &QObject::deleteLater);
            thread_.quit();
            thread_.wait();
        } else {
            delete detect_;
        }
    }

    SerialDetect* operator->() { return detect_; }

    void Start()
    {
        detect_->moveToThread(&thread_);
        thread_.start();
        Invoke("StartAll");
    }

    void Invoke(const char* slot) { QMetaObject::invokeMethod(detect_, slot, Qt::QueuedConnection); }

    QList<Detection> detections;

private:
    SerialDetect* detect_;
    QThread thread_;
};

} // namespace

class TestSerialDetect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void detectsKolpResponderAfterSettle();
    void itemsTakeTurnsAtTheirBaud();
    void detectsMavlinkResponder();
    void unpluggedPortIsDroppedAndRetried();
    void nothingAfterStopAll();
    void restartDuringHandshakeReleasesPort();
    void unregisteredTypesAreNeverOpened();
    void newPortFoundWithoutPeriodicListing_data();
    void newPortFoundWithoutPeriodicListing();

private:
    std::shared_ptr<FakeSerialPortLister> lister_;
};

void TestSerialDetect::initTestCase()
{
    if (!PtyPair::available())
        QSKIP("socat is needed for the serial detection tests");
    DebugCapture::instance().install();
    RegisterDeviceRecordMetaTypes();
}

void TestSerialDetect::init()
{
    DebugCapture::instance().clear();
    lister_ = std::make_shared<FakeSerialPortLister>();
    // The machine's own serial port, listed without USB ids as Linux does,
    // ahead of everything else.
    lister_->Plug(QStringLiteral("ttyS0"), QString(), QString());
    SetSerialPortLister(lister_);
}

void TestSerialDetect::cleanup()
{
    SetSerialPortLister(nullptr);
}

void TestSerialDetect::detectsKolpResponderAfterSettle()
{
    PtyPair pair;
    QVERIFY(pair.start());
    ProbeResponder responder;
    QVERIFY(responder.Start({"--port", pair.b(), "--kolp-sn", "Q3QF00012345"}));

    lister_->Plug(QStringLiteral("ttyUSB7"), QStringLiteral("1234"), QStringLiteral("5678")); // not a payload
    lister_->Plug(pair.a(), QStringLiteral("10C4"), QStringLiteral("EA60"));

    DetectorRun run;
    const int settleMs = 500;
    run->AddDetectItem(KolpItem(115200, '\0', "Q3QF", 14, settleMs));
    run.Start();

    QTRY_COMPARE_WITH_TIMEOUT(run.detections.size(), 1, kDetectTimeoutMs);
    QCOMPARE(run.detections.at(0).port, pair.a());
    QCOMPARE(run.detections.at(0).device, 14);
    QVERIFY(responder.Probes().contains("- " + Probe('\0').toHex()));

    // Reported only once the settle time after the answer has passed.
    const QStringList replies = responder.Lines("REPLY");
    QVERIFY(!replies.isEmpty());
    const double sinceReply = run.detections.at(0).at - replies.first().toDouble();
    QVERIFY2(sinceReply >= settleMs / 1000.0, qPrintable(QString::number(sinceReply)));

    // A port without USB ids is passed over, not a reason to start again.
    QVERIFY(!Logged("Get vid pid"));
}

void TestSerialDetect::itemsTakeTurnsAtTheirBaud()
{
    ProbeResponder responder;
    // Answers only the second item's probe; its own pty lets it see the speed.
    QVERIFY(responder.Start({"--own-pty", "--kolp-sn", "6QWC0001", "--kolp-payload", "00"}));
    QTRY_VERIFY(!responder.OwnPty().isEmpty());
    lister_->Plug(responder.OwnPty(), QStringLiteral("10C4"), QStringLiteral("EA60"));

    DetectorRun run;
    run->AddDetectItem(KolpItem(9600, '\1', "Q3QF", 14, 0));
    run->AddDetectItem(KolpItem(57600, '\0', "6QWC", 17, 0));
    run.Start();

    QTRY_COMPARE_WITH_TIMEOUT(run.detections.size(), 1, kDetectTimeoutMs);
    QCOMPARE(run.detections.at(0).device, 17);
    QVERIFY(Logged("Check next:"));

    const QString first = Probe('\1').toHex();
    const QString second = Probe('\0').toHex();
    const QStringList probes = responder.Probes();
    QStringList firstBauds;
    QStringList secondBauds;
    bool secondSeen = false;
    for (const QString& probe : probes) {
        const QStringList parts = probe.split(' ');
        if (parts.value(1) == first) {
            QVERIFY2(!secondSeen, "the first item's window came back");
            firstBauds.append(parts.value(0));
        } else if (parts.value(1) == second) {
            secondSeen = true;
            secondBauds.append(parts.value(0));
        }
    }
    // A 1000 ms window holds several 200 ms probes.
    QVERIFY2(firstBauds.size() >= 2, qPrintable(probes.join(", ")));
    QVERIFY(!secondBauds.isEmpty());
    QCOMPARE(firstBauds.first(), QString("9600"));
    for (const QString& baud : qAsConst(secondBauds))
        QCOMPARE(baud, QString("57600"));
}

void TestSerialDetect::detectsMavlinkResponder()
{
    PtyPair pair;
    QVERIFY(pair.start());
    ProbeResponder responder;
    QVERIFY(responder.Start({"--port", pair.b(), "--mavlink-type", "2"}));
    lister_->Plug(pair.a(), QStringLiteral("3163"), QStringLiteral("004C"));

    DetectorRun run;
    // A KOLP item of another type must not be tried on this port.
    run->AddDetectItem(KolpItem(115200, '\0', "Q3QF", 14, 0));
    run->AddDetectItem(MavlinkItem(500));
    run.Start();

    QTRY_COMPARE_WITH_TIMEOUT(run.detections.size(), 1, kDetectTimeoutMs);
    QCOMPARE(run.detections.at(0).port, pair.a());
    QCOMPARE(run.detections.at(0).device, 16);
    const QStringList probes = responder.Probes();
    QVERIFY(!probes.isEmpty());
    for (const QString& probe : probes)
        QVERIFY2(probe.startsWith("- fd"), qPrintable(probe));
    const double sinceReply = run.detections.at(0).at - responder.Lines("REPLY").value(0).toDouble();
    QVERIFY2(sinceReply >= 0.5, qPrintable(QString::number(sinceReply)));
}

void TestSerialDetect::unpluggedPortIsDroppedAndRetried()
{
    PtyPair pair;
    QVERIFY(pair.start());
    ProbeResponder silent;
    QVERIFY(silent.Start({"--port", pair.b()}));
    lister_->Plug(pair.a(), QStringLiteral("10C4"), QStringLiteral("EA60"));

    DetectorRun run;
    run->AddDetectItem(KolpItem(115200, '\0', "Q3QF", 14, 0));
    run.Start();

    // Unplugged while it is being probed: the handshake ends.
    QTRY_VERIFY_WITH_TIMEOUT(silent.Probes().size() >= 2, kDetectTimeoutMs);
    lister_->Unplug(pair.a());
    QTRY_VERIFY_WITH_TIMEOUT(Logged(pair.a() + "\" not avail") || Logged(pair.a() + " not avail"), kDetectTimeoutMs);
    QTRY_VERIFY(Logged("Check port failed."));
    // Let the scan see the port gone (at least two more passes).
    const int seen = lister_->queries();
    QTRY_VERIFY_WITH_TIMEOUT(lister_->queries() >= seen + 3, kDetectTimeoutMs);
    silent.Stop();

    // Plugged in again, now with a device that answers: probed afresh.
    ProbeResponder answering;
    QVERIFY(answering.Start({"--port", pair.b(), "--kolp-sn", "Q3QF7"}));
    lister_->Plug(pair.a(), QStringLiteral("10C4"), QStringLiteral("EA60"));
    QTRY_COMPARE_WITH_TIMEOUT(run.detections.size(), 1, kDetectTimeoutMs);
    QCOMPARE(run.detections.at(0).port, pair.a());
    QCOMPARE(run.detections.at(0).device, 14);
}

void TestSerialDetect::nothingAfterStopAll()
{
    PtyPair pair;
    QVERIFY(pair.start());
    ProbeResponder silent;
    QVERIFY(silent.Start({"--port", pair.b()}));
    lister_->Plug(pair.a(), QStringLiteral("10C4"), QStringLiteral("EA60"));

    DetectorRun run;
    run->AddDetectItem(KolpItem(115200, '\0', "Q3QF", 14, 0));
    run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(!silent.Probes().isEmpty(), kDetectTimeoutMs);

    // Stopped in the middle of a handshake: no more probes, the window runs
    // out and closes the port.
    run.Invoke("StopAll");
    QTRY_VERIFY_WITH_TIMEOUT(Logged("Check port failed."), kDetectTimeoutMs);
    const int probes = silent.Probes().size();

    // A device that would answer, plugged in while stopped, is left alone.
    PtyPair second;
    QVERIFY(second.start());
    ProbeResponder answering;
    QVERIFY(answering.Start({"--port", second.b(), "--kolp-sn", "Q3QF9"}));
    lister_->Plug(second.a(), QStringLiteral("10C4"), QStringLiteral("EA60"));
    const int seen = lister_->queries();
    QTest::qWait(2 * (SerialDetect::kHandshakeIntervalMs + 2 * SerialDetect::kPortPauseMs + SerialDetect::kItemWindowMs));
    QCOMPARE(lister_->queries(), seen); // not even looked at
    QCOMPARE(silent.Probes().size(), probes);
    QVERIFY(answering.Probes().isEmpty());
    QVERIFY(run.detections.isEmpty());

    // Started again, it finds the answering one.
    run.Invoke("StartAll");
    QTRY_COMPARE_WITH_TIMEOUT(run.detections.size(), 1, kDetectTimeoutMs);
    QCOMPARE(run.detections.at(0).port, second.a());
}

void TestSerialDetect::restartDuringHandshakeReleasesPort()
{
    PtyPair pair;
    QVERIFY(pair.start());
    ProbeResponder silent;
    QVERIFY(silent.Start({"--port", pair.b()}));
    lister_->Plug(pair.a(), QStringLiteral("10C4"), QStringLiteral("EA60"));

    DetectorRun run;
    run->AddDetectItem(KolpItem(115200, '\0', "Q3QF", 14, 0));
    run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(!silent.Probes().isEmpty(), kDetectTimeoutMs);

    // Started again in the middle of the handshake (the main window does so
    // whenever it shows its no-device page): the port is queued afresh and
    // must be free to be opened again.
    DebugCapture::instance().clear();
    run.Invoke("StartAll");
    QTRY_VERIFY_WITH_TIMEOUT(Logged("Checking port:"), kDetectTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(Logged("Check port failed.") || Logged("打开失败!"), kDetectTimeoutMs);
    QVERIFY(!Logged("打开失败!"));
}

void TestSerialDetect::unregisteredTypesAreNeverOpened()
{
    PtyPair pair;
    QVERIFY(pair.start());
    ProbeResponder answering;
    QVERIFY(answering.Start({"--port", pair.b(), "--kolp-sn", "Q3QF1"}));
    lister_->Plug(pair.a(), QStringLiteral("10C4"), QStringLiteral("EA60"));

    DetectorRun run;
    // An item with ids outside the table changes nothing.
    KolpDetectItem stray = KolpItem(115200, '\0', "Q3QF", 14, 0);
    stray.vid = QStringLiteral("ABCD");
    run->AddDetectItem(stray);
    run.Start();

    // Many passes over the ports, each on a change notice.
    for (int pass = 0; pass < 12; ++pass) {
        const int seen = lister_->queries();
        lister_->Notify();
        QTRY_VERIFY_WITH_TIMEOUT(lister_->queries() > seen, kDetectTimeoutMs);
    }
    QVERIFY(answering.Probes().isEmpty());
    QVERIFY(run.detections.isEmpty());
    QVERIFY(!Logged("Checking port:"));
}

void TestSerialDetect::newPortFoundWithoutPeriodicListing_data()
{
    QTest::addColumn<bool>("notices");
    QTest::addColumn<bool>("idsLate");
    QTest::addColumn<int>("rescanMs");

    // Listed on the notice of the new port alone.
    QTest::newRow("notice") << true << false << 0;
    // Noticed while the system still describes it: listed on until its ids
    // are known.
    QTest::newRow("ids known after the notice") << true << true << 0;
    // No notice: the slow listing finds it all the same.
    QTest::newRow("notice missed") << false << false << 300;
}

void TestSerialDetect::newPortFoundWithoutPeriodicListing()
{
    QFETCH(bool, notices);
    QFETCH(bool, idsLate);
    QFETCH(int, rescanMs);

    PtyPair pair;
    QVERIFY(pair.start());
    ProbeResponder responder;
    QVERIFY(responder.Start({"--port", pair.b(), "--kolp-sn", "Q3QF42"}));

    DetectorRun run;
    run->SetRescanInterval(rescanMs);
    run->AddDetectItem(KolpItem(115200, '\0', "Q3QF", 14, 0));
    run.Start();
    // The pass of the start is over before the port comes.
    QTRY_VERIFY_WITH_TIMEOUT(lister_->queries() >= 1, kDetectTimeoutMs);
    QVERIFY(!Logged("Checking port:"));

    lister_->SetNotices(notices);
    if (idsLate) {
        lister_->Plug(pair.a(), QString(), QString());
        const int seen = lister_->queries();
        QTRY_VERIFY_WITH_TIMEOUT(lister_->queries() > seen, kDetectTimeoutMs);
        lister_->SetNotices(false);
    }
    lister_->Plug(pair.a(), QStringLiteral("10C4"), QStringLiteral("EA60"));

    QTRY_COMPARE_WITH_TIMEOUT(run.detections.size(), 1, kDetectTimeoutMs);
    QCOMPARE(run.detections.at(0).port, pair.a());
    QCOMPARE(run.detections.at(0).device, 14);
}

QTEST_GUILESS_MAIN(TestSerialDetect)
#include "tst_serialdetect.moc"
