// Firmware upgrades end to end against the simulated NK80 and HB70 at their
// real addresses 169.254.37.10:8320 and 169.254.37.3:8310, inside a private
// network namespace (run through tests/sim/netns-run.sh), with the firmware
// server played on loopback: the real program started with a firmware file on
// its command line upgrades the device in the transport mode the device
// answers (HB70 in mode 3 through the program's own server) without a
// question, and a version
// chosen in the window's online list ends on the device, with the verdict
// after its restart. What the page's bar says is so: an upload to a device on
// a slow link shows what the device has read, and a failed online download
// leaves no full bar.
//
// With OVU_TEST_SHOTS=<folder>, the pages these tests look at are saved there
// as PNG (run under an X server to have the window's frame too).
#include "AppSettings.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "KolpController.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "Openssl.h"
#include "PlatformFakes.h"
#include "ProgramCatalogues.h"
#include "ProgramProcess.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "SimProcess.h"
#include "TestFiles.h"
#include "Ui_onlineDialog.h"
#include "ViewClicks.h"
#include "onlineDialog.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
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

// With OVU_TEST_SHOTS set, the window as the user sees it, saved there as
// name.png: with its frame on an X server, its inside elsewhere.
void Shot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("OVU_TEST_SHOTS");
    if (folder.isEmpty())
        return;
    // What is due is done and drawn.
    QTest::qWait(200);
    QPixmap picture;
    QScreen* screen = window.screen();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && screen) {
        const QRect frame = window.frameGeometry();
        picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        picture = window.grab();
    }
    QDir().mkpath(folder);
    picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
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
    void slowDevicePageShowsWhatItRead_data();
    void slowDevicePageShowsWhatItRead();
    void failedOnlineDownloadLeavesNoFullBar_data();
    void failedOnlineDownloadLeavesNoFullBar();
    void cleanupTestCase();

private:
    // The window in the chosen language with the simulated NK80 connected
    // and its version (and, with mode, its transport mode) known.
    bool OpenWindow(MainWindow& w, int mode);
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
    // A window in English loads the English catalogues.
    QVERIFY2(ProgramCatalogues::Install(), "Qt's Chinese catalogue (Debian package qttranslations5-l10n) is missing");
}

void TstFirmwareEndToEnd::cleanupTestCase()
{
    ProgramCatalogues::Remove();
}

void TstFirmwareEndToEnd::init()
{
    QVERIFY(ProgramCatalogues::Restart());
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

bool TstFirmwareEndToEnd::OpenWindow(MainWindow& w, int mode)
{
    w.show();
    const int index = int(E_OVUDevice::NK80);
    if (!QTest::qWaitFor([&] { return Access::CurrentDevice(w) == index; }, TestTime::scaled(30000)))
        return false;
    auto* controller = qobject_cast<KolpController*>(Access::WiredController(w, index));
    return controller && QTest::qWaitFor(
               [&] {
                   T_OvuGeneralStruct info;
                   if (!CopyDeviceGeneral(index, &info) || info.software_version.isEmpty())
                       return false;
                   return mode == 0 || (controller->TransportMode() == mode && !Access::TransportModeAwaited(w));
               },
               TestTime::scaled(30000));
}

void TstFirmwareEndToEnd::slowDevicePageShowsWhatItRead_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

// The NK80 in mode 3 takes the firmware over HTTP on a slow link (its
// endpoint played by the slow reader, named in its answer): while it has
// read a third of the body, the page's bar says a third and its status is
// not "please wait", however much the kernel's buffers took at once.
void TstFirmwareEndToEnd::slowDevicePageShowsWhatItRead()
{
    QFETCH(bool, english);
    ScopedUsbNetworkDevices usb(std::make_shared<FakeUsbNetworkDevices>());
    ScopedSerialPortLister ports(std::make_shared<FakeSerialPortLister>());
    QVERIFY(folder_.WriteConfig({{"languageDetact", 0}, {"language", english ? 1 : 0}}));

    const int size = 3 * 1024 * 1024;
    const int rate = 1024 * 1024;
    SlowReader endpoint;
    QVERIFY2(endpoint.start(rate, -1, size / 3), "python3 with tests/sim/slowreader.py did not start");
    SimProcess sim;
    QVERIFY2(sim.start(kSimArgs + QStringList{"--folder", folder_.filePath("sim"), "--opt", "transport=3", "--opt",
                                              "url=" + endpoint.url(QString()).toString()}),
             qPrintable(sim.error()));
    MainWindow w;
    QVERIFY(OpenWindow(w, 3));

    const QString path = folder_.filePath(QStringLiteral("NK80_V09.00.00.07.bin"));
    QVERIFY(TestFiles::WriteFile(path, TestFiles::RandomBytes(size, 0x51)));
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    // The box that waits for the device's restart, which never comes here.
    answerer.cancel();
    w.StartSendFirmware(path);
    // Encrypted first, then sent: the body is the encrypted file.
    const QStringList head = endpoint.waitFor({"HEAD"}, 10000);
    QCOMPARE(head.value(0), QStringLiteral("HEAD"));
    const qint64 body = head.value(1).toLongLong();
    QVERIFY(body >= size);
    const QStringList paused = endpoint.waitFor({"PAUSED", "READ", "GONE", "RESET"}, 5000, size / 3 / (rate / 1000));
    QCOMPARE(paused.value(0), QStringLiteral("PAUSED"));

    const int share = int(paused.value(1).toLongLong() * 100 / body);
    Ui_MainWindow* ui = Access::Ui(w);
    QVERIFY2(QTest::qWaitFor([&] { return ui->workingBar->value() >= share; }, TestTime::scaled(5000)),
             qPrintable(QString::number(ui->workingBar->value())));
    QVERIFY2(ui->workingBar->value() <= share + 1,
             qPrintable(QStringLiteral("the bar at %1 %, the device read %2 %").arg(ui->workingBar->value()).arg(share)));
    const QString waitHint = DeviceController::tr("请耐心等待...");
    QCOMPARE(ui->tabWidget->currentIndex(), 1);
    QVERIFY2(ui->lb_barstatus->text() != waitHint, qPrintable(ui->lb_barstatus->text()));
    Shot(w, english ? QStringLiteral("progress-slow-upload-english") : QStringLiteral("progress-slow-upload-chinese"));

    // The device reads the rest: now the bar is full.
    QVERIFY(endpoint.resume(0));
    QCOMPARE(endpoint.waitFor({"READ", "GONE", "RESET"}).value(0), QStringLiteral("READ"));
    QVERIFY2(QTest::qWaitFor([&] { return ui->workingBar->value() == 100; }, TestTime::scaled(5000)),
             qPrintable(QString::number(ui->workingBar->value())));
}

void TstFirmwareEndToEnd::failedOnlineDownloadLeavesNoFullBar_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("english");
    QTest::newRow("404") << 404 << false;
    QTest::newRow("404, in English") << 404 << true;
    QTest::newRow("500 with a page") << 500 << false;
}

// A version chosen in the online list whose download the firmware server
// answers with an error (and an error page): the page tells the failure over
// a bar that is not full, also where an earlier transfer had filled it.
void TstFirmwareEndToEnd::failedOnlineDownloadLeavesNoFullBar()
{
    QFETCH(int, status);
    QFETCH(bool, english);
    ScopedUsbNetworkDevices usb(std::make_shared<FakeUsbNetworkDevices>());
    ScopedSerialPortLister ports(std::make_shared<FakeSerialPortLister>());
    QVERIFY(folder_.WriteConfig(
        {{"languageDetact", 0}, {"language", english ? 1 : 0}, {"firmware_server_host", "127.0.0.1"}}));

    FirmwareServerSim server;
    QVERIFY2(server.serve(4543, {"NK80_V01.03.00.00.bin"}), "python3 and port 4543 are needed");
    server.setDownloadStatus(status);
    SimProcess sim;
    QVERIFY2(sim.start(kSimArgs + QStringList{"--folder", folder_.filePath("sim")}), qPrintable(sim.error()));
    MainWindow w;
    QVERIFY(OpenWindow(w, 0));

    Ui_MainWindow* ui = Access::Ui(w);
    // As an earlier upload left it.
    ui->workingBar->setValue(100);
    QList<int> bar;
    connect(ui->workingBar, &QProgressBar::valueChanged, this, [&bar](int value) { bar << value; });

    ModalAnswerer answerer;
    answerer.handle([](QWidget* widget) {
        auto* dialog = qobject_cast<onlineDialog*>(widget);
        QTimer::singleShot(0, widget, [dialog] {
            QTableWidget* tw = dialog->form()->tw;
            (void)QTest::qWaitFor([tw] { return tw->rowCount() > 0; }, TestTime::scaled(10000));
            if (tw->rowCount() == 0)
                return dialog->reject();
            DoubleClickCell(tw, tw->model()->index(0, Ui_onlineDialog::ColVersion));
        });
    });
    answerer.click(QMessageBox::Yes);
    ui->devicePage(int(E_OVUDevice::NK80)).online->click();

    const QString failed = DeviceController::tr("在线下载固件失败！");
    QVERIFY2(QTest::qWaitFor([&] { return ui->lb_barstatus->text() == failed; }, TestTime::scaled(10000)),
             qPrintable(ui->lb_barstatus->text()));
    QCOMPARE(ui->tabWidget->currentIndex(), 1);
    QVERIFY2(ui->workingBar->value() < 100, qPrintable(QString::number(ui->workingBar->value())));
    QVERIFY2(!bar.isEmpty() && !bar.contains(100), qPrintable(QString::number(bar.value(0, -1))));
    QCOMPARE(answerer.unexpectedCount(), 0);
    const QList<HttpRecord> requests = server.records();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).path, QStringLiteral("/file/download?fileName=NK80_V01.03.00.00.bin"));
    Shot(w, QStringLiteral("progress-failed-download-%1-%2").arg(status).arg(english ? "english" : "chinese"));
}

QTEST_MAIN(TstFirmwareEndToEnd)
#include "tst_firmwareendtoend.moc"
