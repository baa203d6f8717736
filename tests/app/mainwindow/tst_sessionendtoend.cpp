// A whole device session against the simulated NK80 at its real address
// 169.254.37.10:8320, inside a private network namespace (run through
// tests/sim/netns-run.sh): the poll finds the device, its page opens, its
// general information is shown, and when the device goes away the idle page
// returns; it comes back when the device does. Once with the window in this
// process, once with the real program.
#include "DeviceRegistry.h"
#include "Globals.h"
#include "HostUtils.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "PlatformFakes.h"
#include "ProgramProcess.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "SimProcess.h"

#include <QProcess>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using Access = MainWindowTestAccess;

namespace {

const QStringList kSimArgs = {"--tcp", "169.254.37.10:8320", "--model", "nk80"};

// Waits for `count` more event lines of the simulator that begin with prefix.
bool WaitForEvents(SimProcess& sim, const QString& prefix, int count, int timeoutMs = 20000)
{
    for (int i = 0; i < count; ++i) {
        if (sim.waitFor(prefix, timeoutMs).isEmpty())
            return false;
    }
    return true;
}

} // namespace

class TstSessionEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sessionInTheWindow();
    void sessionInTheProgram();

private:
    ProgramFolder folder_;
};

void TstSessionEndToEnd::initTestCase()
{
    QVERIFY2(HasLocalAddressWithPrefix(QStringLiteral("169.254.")), "run inside tests/sim/netns-run.sh");
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
}

void TstSessionEndToEnd::init()
{
    QVERIFY(folder_.Enter());
}

void TstSessionEndToEnd::cleanup()
{
    folder_.Leave();
}

void TstSessionEndToEnd::sessionInTheWindow()
{
    // No USB adapters and no serial ports: the driver checks stay quiet.
    ScopedUsbNetworkDevices usb(std::make_shared<FakeUsbNetworkDevices>());
    ScopedSerialPortLister ports(std::make_shared<FakeSerialPortLister>());

    SimProcess sim;
    QVERIFY(QDir().mkpath(folder_.filePath("sim")));
    QVERIFY2(sim.start(kSimArgs + QStringList{"--folder", folder_.filePath("sim")}), qPrintable(sim.error()));

    MainWindow w;
    w.show();
    Ui_MainWindow* ui = Access::Ui(w);

    // Found by the poll's identity request; its page opens.
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(w), int(E_OVUDevice::NK80), 20000);
    QCOMPARE(ui->tabWidget->currentIndex(), int(E_OVUDevice::NK80));
    QVERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("NK80 已连接")));
    QVERIFY(ui->pb_dev_protobuf->isEnabled());
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("设备信息"));

    // Asked for its general information, then three times for its
    // transport mode.
    QVERIFY(WaitForEvents(sim, QStringLiteral("FRAME ff"), 1));
    QVERIFY(WaitForEvents(sim, QStringLiteral("FRAME f8"), 3));
    T_OvuGeneralStruct info;
    QTRY_VERIFY_WITH_TIMEOUT(CopyDeviceGeneral(int(E_OVUDevice::NK80), &info) && !info.model.isEmpty(), 20000);

    // The device button shows what the device reported.
    QList<QPair<QString, QString>> rows;
    ModalAnswerer answerer;
    answerer.handle([&rows](QWidget* dialog) {
        auto* table = dialog->findChild<QTableWidget*>();
        for (int r = 0; table && r < table->rowCount(); ++r)
            rows.append({table->item(r, 0)->text(), table->item(r, 1)->text()});
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    ui->pb_dev_protobuf->click();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("设备信息"));
    const QList<QPair<QString, QString>> expected = {{"设备型号", "NK80"},
                                                     {"SN", "8QWA20240001"},
                                                     {"软件版本", "01.00.00.00"},
                                                     {"硬件版本", "H1.0"}};
    QCOMPARE(rows, expected);

    // The device goes away: back to the idle page.
    QVERIFY(sim.control("down"));
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(w), 0, 20000);
    QCOMPARE(ui->tabWidget->currentIndex(), 0);
    QVERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("NK80 已断开")));
    QVERIFY(!ui->pb_dev_protobuf->isEnabled());
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("请连接设备"));
    QTRY_VERIFY(CopyDeviceGeneral(int(E_OVUDevice::NK80), &info) && info.model.isEmpty());

    // And it is found again when it returns.
    QVERIFY(sim.control("up"));
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(w), int(E_OVUDevice::NK80), 20000);
    QCOMPARE(ui->tabWidget->currentIndex(), int(E_OVUDevice::NK80));
    QCOMPARE(answerer.unexpectedCount(), 0);
}

void TstSessionEndToEnd::sessionInTheProgram()
{
    SimProcess sim;
    QVERIFY(QDir().mkpath(folder_.filePath("sim")));
    QVERIFY2(sim.start(kSimArgs + QStringList{"--folder", folder_.filePath("sim")}), qPrintable(sim.error()));

    QTemporaryDir runtime;
    QVERIFY(ProgramProcess::MakeRuntimeDir(runtime));
    QProcessEnvironment env = ProgramProcess::Environment(runtime.path());
    env.insert("LC_ALL", "C");
    env.insert("OVU_AUTO_CLOSE_MS", QString::number(TestTime::scaled(60000)));
    // The program's first driver checks come after 4.5 s; in this namespace
    // they find nothing, and no box may wait for an answer anyway.
    QVERIFY(folder_.WriteConfig(
        {{"driver_nocheck_rndis", 1}, {"driver_nocheck_ncm", 1}, {"driver_nocheck_tz210v", 1}}));

    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY2(ProgramProcess::Start(program, env, folder_.path()), qPrintable(program.errorString()));

    // The program connects, identifies the device, opens its session (the
    // general information and the three transport-mode queries only come
    // from a session), and goes back to asking for identity once the device
    // has gone and returned.
    const bool sessionSeen = !sim.waitFor(QStringLiteral("CONNECTED"), 30000).isEmpty()
        && WaitForEvents(sim, QStringLiteral("FRAME f0"), 1) && WaitForEvents(sim, QStringLiteral("FRAME ff"), 1)
        && WaitForEvents(sim, QStringLiteral("FRAME f8"), 3);
    bool returned = false;
    if (sessionSeen && sim.control("down") && sim.control("up")) {
        returned = !sim.waitFor(QStringLiteral("CONNECTED"), 30000).isEmpty()
            && WaitForEvents(sim, QStringLiteral("FRAME ff"), 1);
    }

    program.terminate();
    if (!program.waitForFinished(TestTime::scaled(20000))) {
        program.kill();
        program.waitForFinished(TestTime::scaled(5000));
    }
    const QString output = QString::fromUtf8(program.readAll());
    QVERIFY2(sessionSeen, qPrintable(output));
    QVERIFY2(returned, qPrintable(output));
}

QTEST_MAIN(TstSessionEndToEnd)
#include "tst_sessionendtoend.moc"
