// The serial KOLP models QJ70 and ZE70 as the window detects them: a pty with
// the model's USB ids (a fake port lister names them) and the serial probe
// responder (tests/sim/serial-probe-responder.py) on the device's end. Only
// while the registry enables a model does the window register its detection
// item: then the port is probed at the model's baud rate, handed to the real
// controller, which identifies the device in its answer window, and the
// model's page opens. The program itself keeps both disabled; the tests
// enable them through the registry.
#include "DebugCapture.h"
#include "DeviceRegistry.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MetaTypes.h"
#include "ModelTable.h"
#include "PlatformFakes.h"
#include "ProbeResponder.h"
#include "PtyPair.h"
#include "SerialKolpController.h"

#include <QtTest>

using Access = MainWindowTestAccess;

class TstSerialSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void detection_data();
    void detection();

private:
    ProgramFolder folder_;
};

void TstSerialSession::initTestCase()
{
    if (!PtyPair::available())
        QSKIP("socat is needed for the serial tests");
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
    DebugCapture::instance().install();
}

void TstSerialSession::init()
{
    QVERIFY(folder_.Enter());
    DebugCapture::instance().clear();
}

void TstSerialSession::cleanup()
{
    folder_.Leave();
}

void TstSerialSession::detection_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("vid");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("sn");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("ZE70 enabled") << 14 << "10C4" << "EA60" << 115200 << "Q3QF20240001" << true;
    QTest::newRow("QJ70 enabled") << 17 << "303A" << "4001" << 921600 << "6QWC20240001" << true;
    QTest::newRow("ZE70 as the program keeps it") << 14 << "10C4" << "EA60" << 115200 << "Q3QF20240001" << false;
    QTest::newRow("QJ70 as the program keeps it") << 17 << "303A" << "4001" << 921600 << "6QWC20240001" << false;
}

void TstSerialSession::detection()
{
    QFETCH(int, index);
    QFETCH(QString, vid);
    QFETCH(QString, pid);
    QFETCH(int, baud);
    QFETCH(QString, sn);
    QFETCH(bool, enabled);
    QVERIFY(!deviceRegistry.value(index).enabled);

    ScopedUsbNetworkDevices usb(std::make_shared<FakeUsbNetworkDevices>());
    auto lister = std::make_shared<FakeSerialPortLister>();
    ScopedSerialPortLister ports(lister);
    ProbeResponder responder;
    QVERIFY(responder.Start({"--own-pty", "--kolp-sn", sn}));
    QTRY_VERIFY(!responder.OwnPty().isEmpty());
    lister->Plug(responder.OwnPty(), vid, pid);

    if (enabled)
        QVERIFY(deviceRegistry.setEnabled(index, true));
    MainWindow w;
    w.show();

    const QString probe = QString::fromLatin1(SerialKolpController::BuildHandshake().toHex());
    if (!enabled) {
        // The detector scans the ports again and again, on each change
        // notice, and never takes this one.
        for (int pass = 0; pass < 12; ++pass) {
            const int seen = lister->queries();
            lister->Notify();
            QTRY_VERIFY_WITH_TIMEOUT(lister->queries() > seen, 30000);
        }
        QVERIFY(!DebugCapture::instance().contains(QStringLiteral("Checking port:")));
        QVERIFY2(responder.Probes().isEmpty(), qPrintable(responder.Probes().join(", ")));
        QCOMPARE(Access::CurrentDevice(w), 0);
        return;
    }

    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(w), index, 30000);
    QVERIFY(DebugCapture::instance().contains(QStringLiteral("detected device!")));
    // Probed by the detector at the model's rate, then asked by the
    // controller on the port it opened itself.
    const QStringList probes = responder.Probes();
    QVERIFY(!probes.isEmpty());
    QCOMPARE(probes.first(), QStringLiteral("%1 %2").arg(baud).arg(probe));
    QVERIFY(DebugCapture::instance().contains(GetDeviceName(index) + QStringLiteral(" try connecting: ")
                                              + responder.OwnPty()));
    QVERIFY(Access::SnackbarTexts(w).contains(GetDeviceName(index) + QStringLiteral(" 已连接")));
    auto* controller = qobject_cast<SerialKolpController*>(Access::WiredController(w, index));
    QVERIFY(controller);
    QVERIFY(!controller->IsTrying());
    QCOMPARE(controller->profile().serialBaud, FindModel(index)->serial.baud);
}

QTEST_MAIN(TstSerialSession)
#include "tst_serialsession.moc"
