/*
 * Exercises the device-service free functions against fakes: USB network adapter checks read from
 * a fake sysfs tree, TZ210V detection among serial ports, elevation, restart, driver updates and
 * Wi-Fi joins. Each test installs a fake through a Scoped object and then calls the functions. The
 * tests rely on the fake being in effect only while that object lives, and on the system
 * implementation taking over after it. FakeSysfs builds a throwaway directory tree whose root is
 * handed to SysfsUsbNetworkDevices. A process-wide message handler counts the warning about an
 * unreadable device list, so the tests can check how often it is said.
 */
#include "DeviceServices.h"
#include "ModalAnswerer.h"
#include "PlatformFakes.h"
#include "SerialPorts.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

namespace {

// Lays out the part of sysfs that USB network functions show up in.
class FakeSysfs
{
public:
    bool isValid() const { return dir_.isValid(); }
    // Every path the fake writes sits below this root, under "sys/...", and this root is what
    // SysfsUsbNetworkDevices is given.
    QString root() const { return dir_.path(); }

    // A USB device ("1-2") with one interface ("1-2:1.0") of the given class
    // triple, optionally bound to a driver and carrying a network interface.
    void AddInterface(const QString& device, const QString& product, const QString& triple,
                      const QString& driver = QString(), const QString& net = QString())
    {
        // The vendor and product ids are fixed and written in lower case. interfaceDetails expects
        // "A4A2" back, so the reader changes their case.
        const QString devDir = Path("sys/bus/usb/devices/" + device);
        QDir().mkpath(devDir);
        Write(devDir + "/idVendor", "0525\n");
        Write(devDir + "/idProduct", "a4a2\n");
        // An empty product writes no file, which models a device without a product string, such as
        // "2-1.4" in interfaceDetails.
        if (!product.isEmpty())
            Write(devDir + "/product", product + "\n");

        // The interface name is the device name plus ":1.0", so "1-2" becomes "1-2:1.0", the name
        // interfaceDetails expects.
        const QString ifName = device + ":1.0";
        const QString ifDir = Path("sys/bus/usb/devices/" + ifName);
        QDir().mkpath(ifDir);
        // "02/0d/00" splits into three fields. A triple with fewer parts gets empty strings from
        // value(), written as just a newline.
        const QStringList parts = triple.split('/');
        Write(ifDir + "/bInterfaceClass", parts.value(0) + "\n");
        Write(ifDir + "/bInterfaceSubClass", parts.value(1) + "\n");
        Write(ifDir + "/bInterfaceProtocol", parts.value(2) + "\n");
        // The driver folder is made before the link so the link does not dangle. From
        // sys/bus/usb/devices/1-2:1.0, "../../drivers/rndis_host" resolves to
        // sys/bus/usb/drivers/rndis_host.
        if (!driver.isEmpty()) {
            QDir().mkpath(Path("sys/bus/usb/drivers/" + driver));
            QFile::link("../../drivers/" + driver, ifDir + "/driver");
        }
        if (!net.isEmpty()) {
            // From sys/class/net/usb0, "../../../" climbs to sys, so the device link reaches
            // sys/bus/usb/devices/1-2:1.0.
            const QString netDir = Path("sys/class/net/" + net);
            QDir().mkpath(netDir);
            QFile::link("../../../bus/usb/devices/" + ifName, netDir + "/device");
        }
    }

    // Creates the device list folder with nothing in it, for the "empty" layout.
    void MakeEmpty() { QDir().mkpath(Path("sys/bus/usb/devices")); }

private:
    QString Path(const QString& rel) const { return dir_.filePath(rel); }
    // QVERIFY returns only from Write. A failed open records a test failure, and AddInterface goes
    // on with the next file.
    static void Write(const QString& path, const QString& text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // QTemporaryDir removes the whole tree when the FakeSysfs is destroyed, so each test row
    // starts from nothing.
    QTemporaryDir dir_;
};

} // namespace

class TestDeviceServices : public QObject
{
    Q_OBJECT

private slots:
    void driverProblems_data();
    void driverProblems();
    void unreadableDeviceListIsNoProblem_data();
    void unreadableDeviceListIsNoProblem();
    void unreadableDeviceListSaidOncePerStretch();
    void interfaceDetails();
    void tz210vAmongSerialPorts_data();
    void tz210vAmongSerialPorts();
    void elevationIsEffectiveRoot();
    void restartElevatedIsNotAvailable();
    void refusedRestartShowsBoxAndKeepsRunning();
    void driverUpdate();
    void emptyWifiKeyRefused();
};

// In the rows, a problem is flagged only when the triple is one the rows treat as RNDIS or NCM and
// no driver is bound. The product name plays no part: "NCM Gadget" on 02/02/01 is not flagged.
void TestDeviceServices::driverProblems_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("triple");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("rndisProblem");
    QTest::addColumn<bool>("ncmProblem");

    // The gadget's RNDIS function as Linux gadgets present it.
    QTest::newRow("rndis, no driver") << "RNDIS/Ethernet Gadget" << "02/02/ff" << "" << true << false;
    QTest::newRow("rndis, rndis_host bound") << "RNDIS/Ethernet Gadget" << "02/02/ff" << "rndis_host" << false << false;
    QTest::newRow("rndis over misc class, no driver") << "Gadget" << "ef/04/01" << "" << true << false;
    QTest::newRow("rndis wireless class, no driver") << "Gadget" << "e0/01/03" << "" << true << false;
    QTest::newRow("ncm, no driver") << "NCM Gadget" << "02/0d/00" << "" << false << true;
    QTest::newRow("ncm, cdc_ncm bound") << "NCM Gadget" << "02/0d/00" << "cdc_ncm" << false << false;
    // Other functions, driven or not, are none of these checks' business,
    // whatever their name says.
    QTest::newRow("cdc ecm, no driver") << "RNDIS in name only" << "02/06/00" << "" << false << false;
    QTest::newRow("acm modem, no driver") << "NCM Gadget" << "02/02/01" << "" << false << false;
}

void TestDeviceServices::driverProblems()
{
    QFETCH(QString, product);
    QFETCH(QString, triple);
    QFETCH(QString, driver);
    QFETCH(bool, rndisProblem);
    QFETCH(bool, ncmProblem);

    FakeSysfs sysfs;
    QVERIFY(sysfs.isValid());
    // A healthy neighbour of the other kind must not mask or fake anything.
    sysfs.AddInterface("1-1", "Keyboard", "03/01/01", "usbhid");
    // The device under test is "1-2". An empty driver column creates no driver link.
    sysfs.AddInterface("1-2", product, triple, driver);
    // While this object lives, HasRndisDeviceProblem and HasNcmDeviceProblem look at the fake
    // tree.
    ScopedUsbNetworkDevices scoped(std::make_shared<SysfsUsbNetworkDevices>(sysfs.root()));

    QCOMPARE(HasRndisDeviceProblem(), rndisProblem);
    QCOMPARE(HasNcmDeviceProblem(), ncmProblem);
}

namespace {
// These are globals because a QtMessageHandler is a plain function with no context to carry
// counters. Each test resets them before installing the handler.
int unreadableLines = 0;
int otherLines = 0;
// Only the exact warning text counts as unreadable. Every other message, debug ones included, goes
// to otherLines, so a test can demand silence apart from that warning.
void CountUnreadable(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg
        && text == QLatin1String("Cannot look for USB network adapters (RNDIS, NCM): the list of USB devices is "
                                 "unreadable."))
        ++unreadableLines;
    else
        ++otherLines;
}
} // namespace

void TestDeviceServices::unreadableDeviceListIsNoProblem_data()
{
    // "none" leaves the temporary folder empty, so sys/bus/usb does not exist. Only the "file"
    // layout is expected to warn.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("lines");
    // Containers and CI machines: nothing to look at is no failure.
    QTest::newRow("no USB bus") << "none" << 0;
    QTest::newRow("no device on the bus") << "empty" << 0;
    QTest::newRow("device list not a folder") << "file" << 1;
}

void TestDeviceServices::unreadableDeviceListIsNoProblem()
{
    QFETCH(QString, layout);
    QFETCH(int, lines);
    FakeSysfs sysfs;
    if (layout == QLatin1String("empty")) {
        sysfs.MakeEmpty();
    } else if (layout == QLatin1String("file")) {
        // A plain file at the devices path: the path exists but cannot be listed as a folder.
        QVERIFY(QDir().mkpath(sysfs.root() + QStringLiteral("/sys/bus/usb")));
        QFile file(sysfs.root() + QStringLiteral("/sys/bus/usb/devices"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    {
        // A list read before: a failure now is news.
        ScopedUsbNetworkDevices readable(std::make_shared<FakeUsbNetworkDevices>());
        // A successful read comes first, so the failure that follows starts a new stretch and is
        // not treated as a repeat of an earlier failure.
        QVERIFY(!HasRndisDeviceProblem());
    }
    ScopedUsbNetworkDevices scoped(std::make_shared<SysfsUsbNetworkDevices>(sysfs.root()));
    unreadableLines = 0;
    otherLines = 0;
    // The handler is installed only around the two checks, so output from setting up the tree is
    // not counted.
    const QtMessageHandler previous = qInstallMessageHandler(CountUnreadable);
    const bool rndis = HasRndisDeviceProblem();
    const bool ncm = HasNcmDeviceProblem();
    // Restored before any QVERIFY, because a failing check returns at once and would leave
    // CountUnreadable installed.
    qInstallMessageHandler(previous);

    QVERIFY(!rndis);
    QVERIFY(!ncm);
    // For "file", both calls together give one line: the NCM check in the same unreadable stretch
    // stays silent.
    QCOMPARE(unreadableLines, lines);
    QCOMPARE(otherLines, 0);
}

void TestDeviceServices::unreadableDeviceListSaidOncePerStretch()
{
    auto usb = std::make_shared<FakeUsbNetworkDevices>();
    ScopedUsbNetworkDevices scoped(usb);
    QVERIFY(!HasRndisDeviceProblem());
    // The fake turns unreadable after a successful read, which begins one unreadable stretch.
    usb->readable = false;
    unreadableLines = 0;
    const QtMessageHandler previous = qInstallMessageHandler(CountUnreadable);

    // The periodic checks while the device list cannot be read: both kinds,
    // tick after tick.
    for (int tick = 0; tick < 5; ++tick) {
        QVERIFY(!HasRndisDeviceProblem());
        QVERIFY(!HasNcmDeviceProblem());
    }
    const int whileUnreadable = unreadableLines;
    // Readable in between: a new failure is news again.
    usb->readable = true;
    QVERIFY(!HasRndisDeviceProblem());
    usb->readable = false;
    QVERIFY(!HasNcmDeviceProblem());
    QVERIFY(!HasRndisDeviceProblem());
    qInstallMessageHandler(previous);

    // Worked through: ten failed checks give 1 line. After the readable read, two more failed
    // checks add only 1, for 2 in all.
    QCOMPARE(whileUnreadable, 1);
    QCOMPARE(unreadableLines, 2);
}

void TestDeviceServices::interfaceDetails()
{
    FakeSysfs sysfs;
    sysfs.AddInterface("1-2", "RNDIS/Ethernet Gadget", "02/02/ff", "rndis_host", "usb0");
    sysfs.AddInterface("2-1.4", "", "02/0d/00");
    QList<UsbNetInterface> list;
    // Interfaces fills the list and returns true when the device list could be read. It is used
    // directly, with no Scoped object.
    QVERIFY(SysfsUsbNetworkDevices(sysfs.root()).Interfaces(&list));
    QCOMPARE(list.size(), 2);

    // The test expects "1-2" before "2-1.4".
    const UsbNetInterface& rndis = list.at(0);
    QCOMPARE(rndis.name, QString("1-2:1.0"));
    QCOMPARE(rndis.kind, UsbNetKind::Rndis);
    QCOMPARE(rndis.vid, QString("0525"));
    QCOMPARE(rndis.pid, QString("A4A2"));
    QCOMPARE(rndis.description, QString("RNDIS/Ethernet Gadget"));
    QCOMPARE(rndis.driver, QString("rndis_host"));
    QCOMPARE(rndis.netNames, QStringList{"usb0"});
    QVERIFY(!rndis.HasDriverProblem());

    const UsbNetInterface& ncm = list.at(1);
    QCOMPARE(ncm.kind, UsbNetKind::Ncm);
    // The NCM interface has no driver link, so it has a driver problem. It has no net link, so
    // netNames stays empty.
    QVERIFY(ncm.HasDriverProblem());
    QVERIFY(ncm.netNames.isEmpty());
    // UsbNetDriverModule maps a kind to the module that drives it, for either kind.
    QCOMPARE(UsbNetDriverModule(ncm.kind), QString("cdc_ncm"));
    QCOMPARE(UsbNetDriverModule(rndis.kind), QString("rndis_host"));
}

void TestDeviceServices::tz210vAmongSerialPorts_data()
{
    QTest::addColumn<QString>("vid");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<bool>("present");
    // Only the upper-case pair matches. "a4a2" fails, so the match is case-sensitive on the ids
    // the lister reports.
    QTest::newRow("tz210v") << "0525" << "A4A2" << true;
    QTest::newRow("lower-case product id") << "0525" << "a4a2" << false;
    QTest::newRow("cp210x") << "10C4" << "EA60" << false;
    QTest::newRow("no usb ids") << "" << "" << false;
}

void TestDeviceServices::tz210vAmongSerialPorts()
{
    QFETCH(QString, vid);
    QFETCH(QString, pid);
    QFETCH(bool, present);
    auto lister = std::make_shared<FakeSerialPortLister>();
    // A port without USB ids is plugged in every row and never counts as a match.
    lister->Plug("ttyS0", "", "");
    lister->Plug("ttyACM0", vid, pid);
    ScopedSerialPortLister scoped(lister);
    if (present)
        QTest::ignoreMessage(QtDebugMsg, "Found TZ210V!");
    QCOMPARE(IsTZ210VPresent(), present);
}

void TestDeviceServices::elevationIsEffectiveRoot()
{
    // With no fake installed, the answer follows the effective user id: true only for root.
    QCOMPARE(IsProcessElevated(), geteuid() == 0);
    auto fake = std::make_shared<FakeElevation>();
    ScopedElevation scoped(fake);
    // The fake's flag is read on each call, so flipping it after installing changes the next
    // answer.
    fake->elevated = true;
    QVERIFY(IsProcessElevated());
    fake->elevated = false;
    QVERIFY(!IsProcessElevated());
}

void TestDeviceServices::restartElevatedIsNotAvailable()
{
    // The system implementation: nothing is started, no box, the program
    // keeps running (an exit request would end the event loop below).
    QVERIFY(!RestartElevated());
    bool stillRunning = false;
    // A zero-delay timer fires only once the event loop runs. QTRY_VERIFY spins that loop, so a
    // queued exit request would have shown.
    QTimer::singleShot(0, [&] { stillRunning = true; });
    QTRY_VERIFY(stillRunning);
    // No top-level widget means no message box was created.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestDeviceServices::refusedRestartShowsBoxAndKeepsRunning()
{
    auto fake = std::make_shared<FakeElevation>();
    fake->restartOutcome = ElevatedRestart::Refused;
    ScopedElevation scoped(fake);

    // ModalAnswerer presses Yes on the next modal box and records each box it sees.
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    QVERIFY(!RestartElevated());
    // The fake was asked to restart exactly once. The refusal still makes RestartElevated return
    // false, even though Yes was pressed.
    QCOMPARE(fake->restartCalls, 1);
    QCOMPARE(answerer.seen().size(), 1);
    // The box text is compared literally.
    QCOMPARE(answerer.seen().at(0).text, QString("连接负载需要允许欧武助手安装驱动程序，请重启软件以重试!"));
}

void TestDeviceServices::driverUpdate()
{
    // Linux: no TZ210V listed, nothing to do.
    auto lister = std::make_shared<FakeSerialPortLister>();
    // The lister starts with no ports, so no TZ210V is listed.
    ScopedSerialPortLister scopedLister(lister);
    auto fake = std::make_shared<FakeDriverInstaller>();
    {
        ScopedDriverInstaller scoped(fake);
        // Without the device, the update reports false and never reaches the installer.
        QVERIFY(!UpdateTZ210VRndisDriver());
        QVERIFY(fake->calls.isEmpty());

        lister->Plug("ttyACM0", "0525", "A4A2");
        QVERIFY(UpdateTZ210VRndisDriver());
        QCOMPARE(fake->calls.size(), 1);
        const QString appDir = QCoreApplication::applicationDirPath();
        // The tool and INF paths are built from the application folder plus fixed relative parts.
        QCOMPARE(fake->calls.at(0).toolPath, appDir + "/driverFile/DEVCON/X64/devcon.exe");
        QCOMPARE(fake->calls.at(0).infPath, appDir + "/driverFile/TZ210V/RNDIS/RNDIS.inf");
        QCOMPARE(fake->calls.at(0).hardwareId, QString("USB\\VID_0525&PID_A4A2&REV_0502"));

        // An installer that reports Failed makes the whole update return false.
        fake->outcome = DriverUpdate::Failed;
        QVERIFY(!UpdateTZ210VRndisDriver());
    }
    // The system implementation reports that it cannot, and the call fails.
    QVERIFY(!UpdateTZ210VRndisDriver());
    // Even with a command and file that exist, the system UpdateDriver returns false.
    QVERIFY(!UpdateDriver("/bin/true", "/dev/null", "USB\\VID_0525&PID_A4A2&REV_0502"));
}

void TestDeviceServices::emptyWifiKeyRefused()
{
    auto fake = std::make_shared<FakeWireless>();
    ScopedWireless scoped(fake);
    // The spy attaches right after StartWifiConnect returns, and wait() succeeds only on an
    // emission after that, so Finished must arrive later from the event loop. An empty key
    // finishes with false and a non-empty message.
    QSignalSpy refused(StartWifiConnect("4KWG-A1B2", ""), &WirelessJob::Finished);
    QVERIFY(refused.wait(TestTime::scaled(5000)));
    QCOMPARE(refused.at(0).at(0).toBool(), false);
    QVERIFY(!refused.at(0).at(1).toString().isEmpty());
    // A refused key never reaches the fake's join.
    QVERIFY(fake->joins.isEmpty());
    QSignalSpy joined(StartWifiConnect("4KWG-A1B2", "secret-key"), &WirelessJob::Finished);
    QVERIFY(joined.wait(TestTime::scaled(5000)));
    // A non-empty key finishes with true after exactly one join.
    QCOMPARE(joined.at(0).at(0).toBool(), true);
    QCOMPARE(fake->joins.size(), 1);
}

QTEST_MAIN(TestDeviceServices)
#include "tst_deviceservices.moc"
