// Firmware upgrades end to end against the simulated NK80 and HB70 at their
// real addresses 169.254.37.10:8320 and 169.254.37.3:8310, inside a private
// network namespace (run through tests/sim/netns-run.sh), with the firmware
// server played on loopback: the real program started with a firmware file on
// its command line upgrades the device in the transport mode the device
// answers (HB70 in mode 3 through the program's own server) without a
// question, and a version
// chosen in the window's online list ends on the device, with the verdict
// after its restart.
#include "AppSettings.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "Openssl.h"
#include "PlatformFakes.h"
#include "ProgramProcess.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "SimProcess.h"
#include "TestFiles.h"
#include "Ui_onlineDialog.h"
#include "ViewClicks.h"
#include "onlineDialog.h"

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using Access = MainWindowTestAccess;

namespace {

const QStringList kSimArgs = {"--tcp", "169.254.37.10:8320", "--model", "nk80"};
const QStringList kHb70SimArgs = {"--tcp", "169.254.37.3:8310", "--model", "hb70"};
const QString kFirmwareName = QStringLiteral("NK80_V01.02.03.04.bin");

bool WaitForEvents(SimProcess& sim, const QString& prefix, int count, int timeoutMs = 30000)
{
    for (int i = 0; i < count; ++i) {
        if (sim.waitFor(prefix, timeoutMs).isEmpty())
            return false;
    }
    return true;
}

QString Sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TstFirmwareEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandLineUpgradeInTheProgram_data();
    void commandLineUpgradeInTheProgram();
    void onlineChoiceInTheWindow();

private:
    // The device's stored copy of an upload, decrypted by openssl.
    QByteArray DecryptedOnDevice(const QString& name);

    ProgramFolder folder_;
    QString openssl_;
};

void TstFirmwareEndToEnd::initTestCase()
{
    QVERIFY2(HasLocalAddressWithPrefix(QStringLiteral("169.254.")), "run inside tests/sim/netns-run.sh");
    openssl_ = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    QVERIFY2(!openssl_.isEmpty(), "openssl is needed");
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
}

void TstFirmwareEndToEnd::init()
{
    QVERIFY(folder_.Enter());
    QVERIFY(QDir().mkpath(folder_.filePath("sim")));
}

void TstFirmwareEndToEnd::cleanup()
{
    folder_.Leave();
}

QByteArray TstFirmwareEndToEnd::DecryptedOnDevice(const QString& name)
{
    const QString stored = folder_.filePath(QStringLiteral("sim/") + name);
    const QString plain = folder_.filePath(QStringLiteral("plain-") + name);
    if (!Openssl::Decrypt(openssl_, stored, plain, AppSettings::EncryptionPassPhrase(), AppSettings::EncryptionSalt(),
                          30000))
        return QByteArray("<openssl failed>");
    return TestFiles::ReadFile(plain);
}

void TstFirmwareEndToEnd::commandLineUpgradeInTheProgram_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("firmwareName");
    QTest::addColumn<QString>("transport");    // how the device says it got the file
    QTest::addColumn<QString>("openingFrame"); // the hand-over's first frame, as the device saw it
    const QString hb70Name = QStringLiteral("HB70_V02.05.00.00.bin");
    QTest::newRow("NK80 in mode 1, YModem in frames")
        << (kSimArgs + QStringList{"--opt", "transport=1"}) << kFirmwareName << "frames" << "FRAME f1 1";
    QTest::newRow("NK80 in mode 3, device-hosted HTTP")
        << (kSimArgs + QStringList{"--opt", "transport=3"}) << kFirmwareName << "http" << "FRAME f7 2";
    QTest::newRow("HB70 in mode 1, YModem in frames")
        << kHb70SimArgs + QStringList{"--opt", "transport=1"} << hb70Name << "frames" << "FRAME f1 1";
    QTest::newRow("HB70 in mode 3, the program's own server")
        << kHb70SimArgs + QStringList{"--opt", "transport=3"} << hb70Name << "pull" << "FRAME f7 ";
    // Each answer comes after the last query has gone out: the upgrade
    // still waits for it.
    QTest::newRow("HB70 in mode 3, answering late")
        << kHb70SimArgs + QStringList{"--opt", "transport=3", "--opt", "transport_delay_ms=2000"} << hb70Name
        << "pull" << "FRAME f7 ";
}

void TstFirmwareEndToEnd::commandLineUpgradeInTheProgram()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QString, firmwareName);
    QFETCH(QString, transport);
    QFETCH(QString, openingFrame);
    const QByteArray firmware = TestFiles::RandomBytes(40000, 0x5eed + quint32(qHash(QTest::currentDataTag())));
    const QString path = folder_.filePath(firmwareName);
    QVERIFY(TestFiles::WriteFile(path, firmware));

    SimProcess sim;
    QVERIFY2(sim.start(simArgs + QStringList{"--folder", folder_.filePath("sim")}), qPrintable(sim.error()));

    // No driver prompt may wait for an answer in this run.
    QVERIFY(folder_.WriteConfig(
        {{"driver_nocheck_rndis", 1}, {"driver_nocheck_ncm", 1}, {"driver_nocheck_tz210v", 1}}));
    ProgramProcess::Run program;
    QVERIFY2(program.start(folder_.path(), {path}, 120000), qPrintable(program.errorString()));

    // Connected, then the file goes by the mode the device reported: nobody
    // answers a question in this run, so none may be asked.
    QStringList stored;
    QStringList uploaded;
    QStringList posted;
    QStringList restarted;
    bool askedAgain = false;
    bool sessionAgain = false;
    if (!sim.waitFor(QStringLiteral("CONNECTED"), 30000).isEmpty() && WaitForEvents(sim, "FRAME ff", 1)) {
        if (transport == QLatin1String("http"))
            posted = sim.waitFor(QStringLiteral("HTTPPOST"), 60000);
        stored = sim.waitFor(QStringLiteral("STORED"), 60000);
        uploaded = sim.waitFor(QStringLiteral("UPLOADED"), 60000);
        restarted = sim.waitFor(QStringLiteral("RESTARTED"), 30000);
        // Back again, the device is asked for its version, and its session
        // runs its transport-mode queries.
        askedAgain = !restarted.isEmpty() && WaitForEvents(sim, "FRAME ff", 1);
        sessionAgain = askedAgain && WaitForEvents(sim, "FRAME f8", 3);
    }
    const QStringList later = sim.pending();

    const QString output = program.stop();
    QVERIFY2(!uploaded.isEmpty(), qPrintable(output));
    QCOMPARE(stored, (QStringList{"STORED", "firmware", transport, firmwareName}));
    QCOMPARE(uploaded.value(1), firmwareName);
    if (transport == QLatin1String("http"))
        QCOMPARE(posted, (QStringList{"HTTPPOST", firmwareName, "md5ok"}));
    QCOMPARE(DecryptedOnDevice(firmwareName), firmware);
    QCOMPARE(restarted.value(1), VersionFromFirmwareName(firmwareName));
    QVERIFY2(askedAgain, qPrintable(output));
    QVERIFY2(sessionAgain, qPrintable(output));
    // Once only: the one hand-over's opening frame, and no second upload
    // after the device came back.
    const QStringList openings = later.filter(QRegularExpression(QStringLiteral("^FRAME f[17] ")));
    QCOMPARE(openings.size(), 1);
    QVERIFY2(openings.first().startsWith(openingFrame), qPrintable(openings.first()));
    QCOMPARE(later.filter(QStringLiteral("UPLOADED")), QStringList());
}

void TstFirmwareEndToEnd::onlineChoiceInTheWindow()
{
    ScopedUsbNetworkDevices usb(std::make_shared<FakeUsbNetworkDevices>());
    ScopedSerialPortLister ports(std::make_shared<FakeSerialPortLister>());
    QVERIFY(folder_.WriteConfig({{"languageDetact", 0}, {"firmware_server_host", "127.0.0.1"}}));

    const QString remoteName = QStringLiteral("NK80_V01.03.00.00.bin");
    const QByteArray firmware = TestFiles::RandomBytes(50000, 0x0417);
    FirmwareServerSim server;
    QVERIFY(server.addFile(remoteName, firmware));
    QVERIFY2(server.serve(4543, {"NK80_V00.09.00.00.bin"}), "python3 and port 4543 are needed");

    SimProcess sim;
    QVERIFY2(sim.start(kSimArgs + QStringList{"--folder", folder_.filePath("sim")}), qPrintable(sim.error()));

    MainWindow w;
    w.show();
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(w), int(E_OVUDevice::NK80), 30000);
    T_OvuGeneralStruct info;
    QTRY_VERIFY_WITH_TIMEOUT(CopyDeviceGeneral(int(E_OVUDevice::NK80), &info) && !info.software_version.isEmpty(),
                             30000);

    QStringList rows;
    QString verdict;
    ModalAnswerer answerer;
    answerer.handle([&rows](QWidget* widget) {
        auto* dialog = qobject_cast<onlineDialog*>(widget);
        QTimer::singleShot(0, widget, [dialog, &rows] {
            QTableWidget* tw = dialog->form()->tw;
            QElapsedTimer clock;
            clock.start();
            while (tw->rowCount() == 0 && clock.elapsed() < TestTime::scaled(30000))
                QTest::qWait(10);
            for (int row = 0; row < tw->rowCount(); ++row)
                rows << tw->item(row, Ui_onlineDialog::ColVersion)->text();
            if (tw->rowCount() == 0)
                return dialog->reject();
            DoubleClickCell(tw, tw->model()->index(0, Ui_onlineDialog::ColVersion));
        });
    });
    answerer.click(QMessageBox::Yes);
    // The transfer box stays until the verdict closes it.
    answerer.handle([](QWidget*) {});
    answerer.handle([&verdict](QWidget* box) {
        verdict = qobject_cast<QMessageBox*>(box)->text();
        box->close();
    });

    Access::Ui(w)->devicePage(int(E_OVUDevice::NK80)).online->click();
    QCOMPARE(rows, QStringList{"01.03.00.00"});

    const QStringList uploaded = sim.waitFor(QStringLiteral("UPLOADED"), 60000);
    QCOMPARE(uploaded.value(1), remoteName);
    QCOMPARE(uploaded.value(3), Sha256(TestFiles::ReadFile(folder_.filePath("sim/" + remoteName))));
    QCOMPARE(DecryptedOnDevice(remoteName), firmware);
    QCOMPARE(sim.waitFor(QStringLiteral("RESTARTED"), 30000).value(1), QStringLiteral("01.03.00.00"));
    QTRY_COMPARE_WITH_TIMEOUT(verdict, QStringLiteral("[NK80] 固件 [01.03.00.00] 升级完成!"), 30000);
    QCOMPARE(answerer.unexpectedCount(), 0);

    const QList<HttpRecord> requests = server.records();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QStringLiteral("/firmwareVersionInfo/query/one?model=NK80"));
    QCOMPARE(requests.at(1).path, QStringLiteral("/file/download?fileName=") + remoteName);
}

QTEST_MAIN(TstFirmwareEndToEnd)
#include "tst_firmwareendtoend.moc"
