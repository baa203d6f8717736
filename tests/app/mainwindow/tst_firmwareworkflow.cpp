// The window's firmware upgrades: the checks and questions before a file is
// handed to the device's controller (with each model's own name rule, read
// from its wired controller, real or stand-in), the command-line upgrade,
// the transfer and verdict boxes, and the online list opened from a device
// page against the firmware server played on loopback. Fake controllers in
// the registry record what they are handed. Runs in a private network
// namespace, where the firmware server can take its real ports.
#include "AppSettings.h"
#include "DeviceRegistry.h"
#include "FakeController.h"
#include "Globals.h"
#include "HttpPeers.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "ScriptedFileDialogs.h"
#include "TestFiles.h"
#include "Ui_onlineDialog.h"
#include "ViewClicks.h"
#include "onlineDialog.h"

#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>

#include <functional>

using Access = MainWindowTestAccess;

namespace {

// Used wherever the tests need NK80's index: for the fake's registry slot, for the device page,
// and in comparisons with autoUpgradeIndex.
const int kNK80 = int(E_OVUDevice::NK80);

// Builds the general information a fake reports, filling only model and version. An empty version
// stands for one not read yet, as in versionStillUnknown.
T_OvuGeneralStruct General(const QString& model, const QString& version)
{
    T_OvuGeneralStruct info;
    info.model = model;
    info.software_version = version;
    return info;
}

// The confirm box in the form answerer.titlesAndTexts() reports it: the title, a bar, then the
// text. The path goes in verbatim, so the expected text must use the exact string that Chosen
// returned.
QString ConfirmText(const QString& path)
{
    return QStringLiteral("确认|确认升级固件\"%1\"吗?").arg(path);
}

QString DowngradeText(const QString& target, const QString& current)
{
    return QStringLiteral("提示|目标固件\"%1\" 比当前固件\"%2\"版本更低，确认要降级吗？").arg(target, current);
}

// Names only the target version; the device's current version has no place in this box.
QString MinimumText(const QString& target)
{
    return QStringLiteral("提示|目标固件\"%1\"版本过低，降级后可能无法连接至此软件，确认要降级吗？").arg(target);
}

// Waits, spinning the event loop, until the condition holds (timeoutMs at
// time scale 1).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    // The clock is compared against the scaled timeout, so a slower time scale stretches the wait.
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before any wait, so one that already holds returns at once.
    // qWait(10) runs events in between, which lets a dialog's table fill.
    while (!condition()) {
        if (clock.elapsed() > TestTime::scaled(timeoutMs))
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace

// Each test builds its own window through Make, and cleanup deletes it. Global state such as
// autoUpgradeIndex, cmdLineFirmwarePath and debugMode is set by the tests that need it.
class TstFirmwareWorkflow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileSelection_data();
    void fileSelection();
    void questions_data();
    void questions();
    void refusedBeforeAnyQuestion_data();
    void refusedBeforeAnyQuestion();
    void versionStillUnknown();
    void commandLineUpgradeAsksNothingAndRunsOnce_data();
    void commandLineUpgradeAsksNothingAndRunsOnce();
    void commandLineFileGone();
    void manualRequestTakesThePendingUpgrade_data();
    void manualRequestTakesThePendingUpgrade();
    void deviceGoneDuringTheQuestion();
    void nothingWithoutDevice();
    void transferAndVerdictBoxes();

    void onlineListRefusals_data();
    void onlineListRefusals();
    void onlineListChoice_data();
    void onlineListChoice();
    void onlineListDisconnectBeforeChoice();

private:
    // Creates window_, shows it and stops its poll, so that DetactForDevice runs only when a test
    // calls it.
    MainWindow& Make();
    // Writes a small file under chosen/ and returns its path, or an empty string if the write
    // failed.
    QString Chosen(const QString& name);
    // Puts a fake for the model in the registry, taking names by the model's
    // rule, with this general information, and makes the model current.
    std::unique_ptr<ScopedFakeDevice> Connect(MainWindow& w, int index, const T_OvuGeneralStruct& general);

    // Entered in init and left in cleanup, so every test starts from its own program folder and
    // config.
    ProgramFolder folder_;
    // Owned here. Deleted in cleanup, and null between tests.
    MainWindow* window_ = nullptr;
};

void TstFirmwareWorkflow::initTestCase()
{
    // Boxes and dialogs are closed throughout. Closing one must not end the application between
    // tests.
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
}

void TstFirmwareWorkflow::init()
{
    // Runs before Make, so each window reads a config with language detection off. The texts
    // compared below are the Chinese ones.
    QVERIFY(folder_.Enter());
    folder_.Config().setValue("languageDetact", 0);
}

void TstFirmwareWorkflow::cleanup()
{
    // The fakes a test makes are destroyed when its function returns, before cleanup. The window
    // is left with no current device before it is deleted.
    if (window_)
        Access::CurrentDevice(*window_) = 0;
    delete window_;
    window_ = nullptr;
    folder_.Leave();
}

MainWindow& TstFirmwareWorkflow::Make()
{
    window_ = new MainWindow;
    // The window is shown before the poll is stopped. From here on, the tests tick the poll
    // themselves with DetactForDevice.
    window_->show();
    Access::StopPoll(*window_);
    return *window_;
}

QString TstFirmwareWorkflow::Chosen(const QString& name)
{
    const QString path = folder_.filePath(QStringLiteral("chosen/") + name);
    // The chosen/ folder is made on first use. The name is all the window's checks read; the
    // content is only the word written below.
    QDir().mkpath(QFileInfo(path).path());
    return TestFiles::WriteFile(path, "firmware") ? path : QString();
}

std::unique_ptr<ScopedFakeDevice> TstFirmwareWorkflow::Connect(MainWindow& w, int index,
                                                               const T_OvuGeneralStruct& general)
{
    // The fake stays in the registry at this index for as long as the returned pointer lives.
    // Callers reach the fake itself through (*fake)->.
    auto fake = std::make_unique<ScopedFakeDevice>(index);
    (*fake)->UseFirmwareRuleOf(Access::WiredController(w, index));
    (*fake)->SetGeneral(general);
    // Makes the model current directly, without any connect report from a controller.
    Access::CurrentDevice(w) = index;
    return fake;
}

// ------------------------------------------------------------ from the disk

void TstFirmwareWorkflow::fileSelection_data()
{
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<QString>("filter");
    // Outside test mode, only .bin files are offered.
    QTest::newRow("usual") << false << "bin文件 (*.bin)";
    // In test mode, "all files" comes first and .bin second, separated by ";;" as in a Qt file
    // dialog filter.
    QTest::newRow("test mode: all files first") << true << "所有文件 (*);;bin文件 (*.bin)";
}

// The page's button asks for a file, and a cancel ends there.
void TstFirmwareWorkflow::fileSelection()
{
    QFETCH(bool, testMode);
    QFETCH(QString, filter);
    // A global flag that the window reads when it builds the filter. It is set before the page's
    // button is clicked.
    debugMode = testMode;
    MainWindow& w = Make();
    auto fake = Connect(w, kNK80, General("NK80", "01.00.00.00"));
    ScriptedFileDialogs files;
    // Scripted answers are used in order: the first file request is cancelled and the second gets
    // the path.
    files.Cancel();
    const QString path = Chosen(QStringLiteral("NK80_V01.02.03.04.bin"));
    files.Answer({path});
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);

    Access::Ui(w)->devicePage(int(E_OVUDevice::NK80)).sendFirmware->click();
    // The cancelled request ends before any box appears.
    QCOMPARE(answerer.seen().size(), 0);
    Access::Ui(w)->devicePage(int(E_OVUDevice::NK80)).sendFirmware->click();

    // Both requests reached the dialog stub. Only the first is inspected, and both are made by the
    // same button.
    QCOMPARE(files.Requests().size(), 2);
    const FileDialogRequest& request = files.Requests().first();
    QCOMPARE(request.kind, FileDialogRequest::OpenFile);
    QCOMPARE(request.parent, static_cast<QWidget*>(&w));
    QCOMPARE(request.caption, QStringLiteral("请选择升级的固件"));
    QCOMPARE(request.directory, QStringLiteral("."));
    QCOMPARE(request.filter, filter);
    // Exactly one confirm box, the one from the second click.
    QCOMPARE(answerer.titlesAndTexts(), QStringList{ConfirmText(path)});
    (*fake)->Flush();
    // Each recorded call is the method name, a colon, then its argument, here the full path of the
    // file.
    QCOMPARE((*fake)->Calls().filter("StartSendFirmware"), QStringList{"StartSendFirmware:" + path});
}

void TstFirmwareWorkflow::questions_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QList<int>>("answers");
    // Boxes are listed in the order they appear. answers gives one button per box, in the same
    // order.
    QTest::addColumn<QStringList>("boxes"); // "confirm", "downgrade", "minimum"
    QTest::addColumn<bool>("handedOver");

    // Buttons are stored as ints because the column holds QList<int>; questions() casts them back.
    const int Y = QMessageBox::Yes;
    const int N = QMessageBox::No;
    const int hb70 = int(E_OVUDevice::HB70);
    const int hb90 = int(E_OVUDevice::HB90Mini);
    const int tz210 = int(E_OVUDevice::TZ210);
    using L = QList<int>;
    using S = QStringList;

    QTest::newRow("NK80 newer") << kNK80 << "01.00.00.00" << "NK80_V01.02.03.04.bin" << L{Y} << S{"confirm"} << true;
    QTest::newRow("NK80 same") << kNK80 << "01.02.03.04" << "NK80_V01.02.03.04.bin" << L{Y} << S{"confirm"} << true;
    QTest::newRow("NK80 not confirmed") << kNK80 << "01.00.00.00" << "NK80_V01.02.03.04.bin" << L{N} << S{"confirm"}
                                        << false;
    QTest::newRow("NK80 downgrade") << kNK80 << "02.00.00.00" << "NK80_V01.09.09.09.bin" << L{Y, Y}
                                    << S{"confirm", "downgrade"} << true;
    QTest::newRow("NK80 downgrade refused") << kNK80 << "02.00.00.00" << "NK80_V01.09.09.09.bin" << L{Y, N}
                                            << S{"confirm", "downgrade"} << false;
    QTest::newRow("NK80 shorter current version") << kNK80 << "01.02" << "NK80_V01.02.03.04.bin" << L{Y}
                                                  << S{"confirm"} << true;
    QTest::newRow("HB70 downgrade below its minimum")
        << hb70 << "02.05.00.00" << "HB70_V02.04.00.99.bin" << L{Y, Y, Y} << S{"confirm", "downgrade", "minimum"}
        << true;
    QTest::newRow("HB70 below its minimum refused")
        << hb70 << "02.05.00.00" << "HB70_V02.04.00.99.bin" << L{Y, Y, N} << S{"confirm", "downgrade", "minimum"}
        << false;
    QTest::newRow("HB70 old device, target below minimum")
        << hb70 << "02.00.00.00" << "HB70_V02.04.00.99.bin" << L{Y, Y} << S{"confirm", "minimum"} << true;
    QTest::newRow("HB70 down to its minimum") << hb70 << "02.05.00.00" << "HB70_V02.04.01.00.bin" << L{Y, Y}
                                              << S{"confirm", "downgrade"} << true;
    QTest::newRow("HB90Mini below its minimum")
        << hb90 << "01.03.01.00" << "HB90Mini_V01.03.00.09.bin" << L{Y, Y, Y}
        << S{"confirm", "downgrade", "minimum"} << true;
    QTest::newRow("HB90Mini at its minimum") << hb90 << "01.00.00.00" << "HB90Mini_V01.03.01.00.bin" << L{Y}
                                             << S{"confirm"} << true;
    // Two Yes answers and then No at the minimum box: the file is not handed over even after two
    // boxes were accepted.
    QTest::newRow("TZ210 below its minimum")
        << tz210 << "01.00.02.11" << "TZ210_V01.00.02.10.bin" << L{Y, Y, N} << S{"confirm", "downgrade", "minimum"}
        << false;
    QTest::newRow("TZ210 newer") << tz210 << "01.00.02.11" << "TZ210_V01.00.03.00.bin" << L{Y} << S{"confirm"}
                                 << true;
    // OV300's entry checks neither name nor version.
    QTest::newRow("OV300 any file") << int(E_OVUDevice::OV300) << "" << "flight.px4" << L{Y} << S{"confirm"} << true;
}

void TstFirmwareWorkflow::questions()
{
    QFETCH(int, device);
    QFETCH(QString, current);
    QFETCH(QString, fileName);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, handedOver);

    MainWindow& w = Make();
    auto fake = Connect(w, device, General(GetDeviceName(device), current));
    // Chosen under the row's own file name, so the name rule and the version parse see exactly
    // what the row gives.
    const QString path = Chosen(fileName);
    const QString target = VersionFromFirmwareName(fileName);
    ModalAnswerer answerer;
    // Answers are queued before the call, because every box is modal and opens inside
    // StartSendFirmware.
    for (int answer : answers)
        answerer.click(QMessageBox::StandardButton(answer));

    w.StartSendFirmware(path);

    // Rebuilds the expected box texts from the row's names, with the same path, target and current
    // as the window uses.
    QStringList expected;
    for (const QString& box : boxes) {
        if (box == QLatin1String("confirm"))
            expected << ConfirmText(path);
        else if (box == QLatin1String("downgrade"))
            expected << DowngradeText(target, current);
        else
            expected << MinimumText(target);
    }
    QCOMPARE(answerer.titlesAndTexts(), expected);
    QCOMPARE(answerer.unexpectedCount(), 0);
    (*fake)->Flush();
    QCOMPARE((*fake)->Calls().filter("StartSendFirmware"),
             handedOver ? QStringList{"StartSendFirmware:" + path} : QStringList());
    // No snackbar on any of these paths, including a refusal by No.
    QVERIFY(Access::SnackbarTexts(w).isEmpty());
}

void TstFirmwareWorkflow::refusedBeforeAnyQuestion_data()
{
    QTest::addColumn<int>("device");
    // An empty name means a path under nowhere/, which is never created.
    QTest::addColumn<QString>("fileName"); // empty: a file that does not exist
    QTest::addColumn<QString>("message");
    QTest::newRow("another model's file") << int(E_OVUDevice::HB70) << "NK80_V01.02.03.04.bin" << "固件格式错误!";
    QTest::newRow("lower-case model") << kNK80 << "nk80_V01.02.03.04.bin" << "固件格式错误!";
    QTest::newRow("three groups") << kNK80 << "NK80_V01.02.03.bin" << "固件格式错误!";
    // TZ210V takes its rule from its wired controller, and that rule refuses a TZ210 name.
    QTest::newRow("stand-in's rule: TZ210V") << int(E_OVUDevice::TZ210V) << "TZ210_V01.00.00.00.bin"
                                             << "固件格式错误!";
    QTest::newRow("missing file") << kNK80 << "" << "文件不存在！";
    // OV300 skips the name check, but a missing file is still refused.
    QTest::newRow("missing file, no name check") << int(E_OVUDevice::OV300) << "" << "文件不存在！";
}

void TstFirmwareWorkflow::refusedBeforeAnyQuestion()
{
    QFETCH(int, device);
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    MainWindow& w = Make();
    auto fake = Connect(w, device, General(GetDeviceName(device), "01.00.00.00"));
    const QString path = fileName.isEmpty() ? folder_.filePath(QStringLiteral("nowhere/NK80_V01.02.03.04.bin"))
                                            : Chosen(fileName);
    // Stands for a command-line upgrade pending for DW51, to show that a refused request leaves it
    // as it was.
    autoUpgradeIndex = int(E_OVUDevice::DW51);
    ModalAnswerer answerer;

    w.StartSendFirmware(path);

    // Refusals come before any box: one snackbar, and nothing reaches the fake.
    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(Access::SnackbarTexts(w), QStringList{message});
    (*fake)->Flush();
    QCOMPARE((*fake)->CallCount("StartSendFirmware"), 0);
    // A refused request leaves a pending command-line upgrade alone.
    QCOMPARE(autoUpgradeIndex, int(E_OVUDevice::DW51));
}

// Right after connect the device's version may not be known: the first two
// requests are turned away, the third goes on as if the device were at 0.
void TstFirmwareWorkflow::versionStillUnknown()
{
    MainWindow& w = Make();
    auto fake = Connect(w, kNK80, General("NK80", ""));
    const QString path = Chosen(QStringLiteral("NK80_V01.00.00.00.bin"));
    ModalAnswerer answerer;
    // All three requests show the confirm box, and the version check comes after it. So three Yes
    // answers are needed even though only one request goes on.
    for (int i = 0; i < 3; ++i)
        answerer.click(QMessageBox::Yes);

    w.StartSendFirmware(path);
    w.StartSendFirmware(path);
    // The first two requests end after their confirm with this snackbar and hand nothing over.
    QCOMPARE(Access::SnackbarTexts(w),
             (QStringList{"正在读取当前版本信息...", "正在读取当前版本信息..."}));
    (*fake)->Flush();
    QCOMPARE((*fake)->CallCount("StartSendFirmware"), 0);

    w.StartSendFirmware(path);
    QCOMPARE(answerer.titlesAndTexts(), (QStringList{ConfirmText(path), ConfirmText(path), ConfirmText(path)}));
    (*fake)->Flush();
    QCOMPARE((*fake)->CallCount("StartSendFirmware"), 1);
}

// Started with a firmware file of the connected model: once the device has
// answered a transport-mode query (or the wait after the last query has
// ended without an answer), the poll hands it over without a question, and
// only once.
void TstFirmwareWorkflow::commandLineUpgradeAsksNothingAndRunsOnce_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("the device answers the first query") << true;
    QTest::newRow("the device answers no query") << false;
}

void TstFirmwareWorkflow::commandLineUpgradeAsksNothingAndRunsOnce()
{
    QFETCH(bool, answers);
    // Set before Make, because the window reads the command-line file when it is built and marks
    // the upgrade pending for the model in its name.
    const QString path = Chosen(QStringLiteral("NK80_V01.02.03.04.bin"));
    cmdLineFirmwarePath = path;
    MainWindow& w = Make();
    QCOMPARE(autoUpgradeIndex, kNK80);

    // Made directly rather than through Connect, because here the device must become current
    // through the controller's own connect report.
    ScopedFakeDevice fake(kNK80);
    fake->UseFirmwareRuleOf(Access::WiredController(w, kNK80));
    fake->SetGeneral(General("NK80", "01.00.00.00"));
    ModalAnswerer answerer;

    // The device connects the way controllers report it.
    QObject* controller = Access::WiredController(w, kNK80);
    // Queued, as a controller's report would be, so the window gets it from the event loop.
    // QTRY_COMPARE then waits for that delivery.
    QVERIFY(QMetaObject::invokeMethod(controller, "ConnectStatus", Qt::QueuedConnection, Q_ARG(bool, true),
                                      Q_ARG(QString, QStringLiteral("8QWA1")), Q_ARG(QString, QString())));
    QTRY_COMPARE(Access::CurrentDevice(w), kNK80);
    // After the connect, the window waits for a transport-mode answer before anything is handed
    // over.
    QVERIFY(Access::TransportModeAwaited(w));
    if (answers) {
        QTRY_VERIFY(fake->CallCount("GetTransportMode") >= 1);
        // A poll tick while the wait is still open must not start the upgrade.
        w.DetactForDevice();
        fake->Flush();
        QCOMPARE(fake->CallCount("StartSendFirmware"), 0);
        // The answer ends the wait at once, whatever queries are still to go.
        QVERIFY(QMetaObject::invokeMethod(controller, "TransportModeReported", Qt::QueuedConnection,
                                          Q_ARG(int, 3)));
        QTRY_VERIFY(!Access::TransportModeAwaited(w));
    } else {
        // Until the wait after the last query ends, the poll waits.
        while (Access::TransportModeAwaited(w)) {
            w.DetactForDevice();
            fake->Flush();
            QCOMPARE(fake->CallCount("StartSendFirmware"), 0);
            QTest::qWait(50);
        }
        // Without an answer, exactly three queries go out before the wait ends.
        QCOMPARE(fake->CallCount("GetTransportMode"), 3);
    }
    QCOMPARE(autoUpgradeIndex, kNK80);

    // Five ticks, one hand-over: the first clears autoUpgradeIndex, and later ticks find nothing
    // pending.
    for (int tick = 0; tick < 5; ++tick)
        w.DetactForDevice();
    fake->Flush();
    QCOMPARE(fake->Calls().filter("StartSendFirmware"), QStringList{"StartSendFirmware:" + path});
    if (!answers)
        QVERIFY(fake->CallTimes("GetTransportMode").last() <= fake->CallTimes("StartSendFirmware").first());
    QCOMPARE(autoUpgradeIndex, 0);
    QCOMPARE(answerer.seen().size(), 0);
    // No snackbar text about firmware, and no boxes: a command-line upgrade runs without asking
    // anything.
    QVERIFY(Access::SnackbarTexts(w).filter("固件").isEmpty());
}

// The command-line file went away after the start: one message, and the
// poll stops trying.
void TstFirmwareWorkflow::commandLineFileGone()
{
    const QString path = Chosen(QStringLiteral("NK80_V01.02.03.04.bin"));
    cmdLineFirmwarePath = path;
    MainWindow& w = Make();
    QCOMPARE(autoUpgradeIndex, kNK80);
    auto fake = Connect(w, kNK80, General("NK80", "01.00.00.00"));
    // Removed after the window took the path, so the poll finds it missing when it tries.
    QVERIFY(QFile::remove(path));
    ModalAnswerer answerer;

    // Four ticks, yet only one message: the first tick clears the pending upgrade, so the rest do
    // nothing.
    for (int tick = 0; tick < 4; ++tick)
        w.DetactForDevice();

    QCOMPARE(Access::SnackbarTexts(w), QStringList{"文件不存在！"});
    QCOMPARE(autoUpgradeIndex, 0);
    QCOMPARE(answerer.seen().size(), 0);
    (*fake)->Flush();
    QCOMPARE((*fake)->CallCount("StartSendFirmware"), 0);
}

void TstFirmwareWorkflow::manualRequestTakesThePendingUpgrade_data()
{
    QTest::addColumn<int>("pendingFor");
    QTest::newRow("pending for another model") << int(E_OVUDevice::DW51);
    QTest::newRow("pending for this model, another file") << kNK80;
}

// A file the user hands over is confirmed even while a command-line upgrade
// is pending, and once confirmed it takes that upgrade's place.
void TstFirmwareWorkflow::manualRequestTakesThePendingUpgrade()
{
    QFETCH(int, pendingFor);
    MainWindow& w = Make();
    auto fake = Connect(w, kNK80, General("NK80", "01.00.00.00"));
    // A pending command-line upgrade, for another model in one row and for NK80 in the other. In
    // both rows, the file on the command line is not the one handed over.
    autoUpgradeIndex = pendingFor;
    cmdLineFirmwarePath = Chosen(QStringLiteral("DW51_V01.00.00.00.bin"));
    const QString path = Chosen(QStringLiteral("NK80_V01.02.03.04.bin"));
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);

    w.StartSendFirmware(path);

    // The user's file is confirmed as usual while the upgrade is pending.
    QCOMPARE(answerer.titlesAndTexts(), QStringList{ConfirmText(path)});
    // Once confirmed, the pending upgrade is cleared in both rows, so the poll will not hand the
    // command-line file over later.
    QCOMPARE(autoUpgradeIndex, 0);
    (*fake)->Flush();
    QCOMPARE((*fake)->CallCount("StartSendFirmware"), 1);
}

// The device goes while a question is open and another model connects: the
// file is handed to nobody.
void TstFirmwareWorkflow::deviceGoneDuringTheQuestion()
{
    MainWindow& w = Make();
    auto nk80 = Connect(w, kNK80, General("NK80", "02.00.00.00"));
    // DW51 gets a fake too, so a hand-over to the wrong model would show in its record.
    ScopedFakeDevice dw51(int(E_OVUDevice::DW51));
    const QString path = Chosen(QStringLiteral("NK80_V01.00.00.00.bin"));
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    // Runs for the downgrade box: another model becomes current while the box is open, and then
    // Yes is clicked.
    answerer.handle([&w](QWidget* box) {
        Access::CurrentDevice(w) = int(E_OVUDevice::DW51);
        static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
    });

    w.StartSendFirmware(path);

    // Both boxes appeared and both were accepted, but the hand-over is dropped because the current
    // model changed.
    QCOMPARE(answerer.titlesAndTexts(), (QStringList{ConfirmText(path), DowngradeText("01.00.00.00", "02.00.00.00")}));
    (*nk80)->Flush();
    dw51->Flush();
    QCOMPARE((*nk80)->CallCount("StartSendFirmware"), 0);
    QCOMPARE(dw51->CallCount("StartSendFirmware"), 0);
}

// A page reached without a device (the test-mode arrows): nothing is asked
// and nothing is sent.
void TstFirmwareWorkflow::nothingWithoutDevice()
{
    // No Connect: the window has no current device, so StartSendFirmware ends with no box and no
    // snackbar.
    MainWindow& w = Make();
    const QString path = Chosen(QStringLiteral("NK80_V01.02.03.04.bin"));
    ModalAnswerer answerer;
    w.StartSendFirmware(path);
    QCOMPARE(answerer.seen().size(), 0);
    QVERIFY(Access::SnackbarTexts(w).isEmpty());
}

void TstFirmwareWorkflow::transferAndVerdictBoxes()
{
    MainWindow& w = Make();
    // No fake is needed, because the controller's reports are invoked directly and nothing is
    // handed to a device.
    Access::CurrentDevice(w) = kNK80;
    QObject* controller = Access::WiredController(w, kNK80);
    QList<QPointer<QMessageBox>> verdicts;
    // Its middle on the window's middle, to the pixel.
    const auto centred = [&w](QWidget* box) {
        // Compares the box's frame centre with the window's centre, allowing one pixel in
        // Manhattan distance for rounding.
        return (box->frameGeometry().center() - w.geometry().center()).manhattanLength() <= 1;
    };
    bool transferCentred = false;
    ModalAnswerer answerer;
    // The transfer box stays up until the verdict closes it.
    answerer.handle([controller, &transferCentred, centred](QWidget* box) {
        transferCentred = centred(box);
        QMetaObject::invokeMethod(controller, "FirmwareUpgradeFinished", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("01.02.03.04")));
    });
    // The first verdict queues a failure report, so a second verdict opens while the first is
    // still up.
    answerer.handle([&verdicts, controller](QWidget* box) {
        verdicts << qobject_cast<QMessageBox*>(box);
        QMetaObject::invokeMethod(controller, "FirmwareUpgradeFailed", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("01.02.03.04")),
                                  Q_ARG(QString, QStringLiteral("01.00.00.00")));
    });
    answerer.handle([&verdicts](QWidget* box) { verdicts << qobject_cast<QMessageBox*>(box); });

    // As the controller reports the hand-over: the slot returns once the box
    // has closed.
    QVERIFY(QMetaObject::invokeMethod(controller, "FirmwareTransmissionFinished", Qt::QueuedConnection));
    QTRY_COMPARE(verdicts.size(), 2);
    // The verdict closed the transfer box.
    QVERIFY(!Access::TransferBox(w).isVisible());
    QVERIFY(transferCentred);
    // The verdicts name the device that was being upgraded, here NK80.
    QCOMPARE(Access::UpgradingDeviceName(w), QStringLiteral("NK80"));
    // The page's animation area shows the window's waiting movie.
    QCOMPARE(Access::Ui(w)->lb_gif->movie(), Access::LazyWaitingMovie(w));

    const QList<ModalAnswerer::Seen>& seen = answerer.seen();
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(0).title, QStringLiteral("提示"));
    QCOMPARE(seen.at(0).text,
             QStringLiteral("[NK80]固件传输完成，设备正在重启\n请不要断开USB数据线，等待固件升级完成!"));
    // The transfer box is a warning box, while both verdicts below are information boxes.
    QCOMPARE(seen.at(0).icon, int(QMessageBox::Warning));
    QCOMPARE(seen.at(1).text, QStringLiteral("[NK80] 固件 [01.02.03.04] 升级完成!"));
    // The failure verdict names the target version first, then the device's current version on a
    // second line.
    QCOMPARE(seen.at(2).text, QStringLiteral("[NK80] 固件 [01.02.03.04] 升级失败!\n当前版本：[01.00.00.00]"));
    for (const ModalAnswerer::Seen& verdict : seen.mid(1)) {
        QCOMPARE(verdict.title, QStringLiteral("提示"));
        QCOMPARE(verdict.icon, int(QMessageBox::Information));
    }

    // Both verdicts are up at once, centred on the window, and each goes
    // when it is closed.
    for (const QPointer<QMessageBox>& box : verdicts) {
        // Both verdicts are still up at once, each parented to the window and centred on it.
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->parentWidget(), static_cast<QWidget*>(&w));
        QVERIFY(centred(box));
    }
    verdicts.at(0)->close();
    // The closed verdict is deleted, as its QPointer shows, while the other stays up until it too
    // is closed.
    QTRY_VERIFY(verdicts.at(0).isNull());
    QVERIFY(verdicts.at(1) && verdicts.at(1)->isVisible());
    verdicts.at(1)->close();
    QTRY_VERIFY(verdicts.at(1).isNull());
}

// ------------------------------------------------------------- online list

void TstFirmwareWorkflow::onlineListRefusals_data()
{
    QTest::addColumn<bool>("hostSet");
    // With 0, no server is started at all.
    QTest::addColumn<int>("serverPort"); // 0: no server
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("message");
    // Said in a box that names the key, not blamed on the network.
    QTest::newRow("no firmware server set")
        << false << 4543 << "01.00.00.00"
        << "没有设置固件服务器，无法在线升级。\n请在 %1 中把 firmware_server_host 设为固件服务器的地址。";
    QTest::newRow("server down") << true << 0 << "01.00.00.00" << "请检查网络连接！";
    // The probe asks the port the list will use, not the test port.
    QTest::newRow("only the test port open") << true << 4201 << "01.00.00.00" << "请检查网络连接！";
    QTest::newRow("version not read yet") << true << 4543 << "" << "正在读取当前版本信息...";
}

void TstFirmwareWorkflow::onlineListRefusals()
{
    QFETCH(bool, hostSet);
    QFETCH(int, serverPort);
    QFETCH(QString, version);
    QFETCH(QString, message);
    if (hostSet)
        AppSettings::SetValue(QStringLiteral("firmware_server_host"), QStringLiteral("127.0.0.1"));
    FirmwareServerSim server;
    // Served with no files, since every row refuses before any list is fetched.
    if (serverPort)
        QVERIFY(server.serve(quint16(serverPort)));
    MainWindow& w = Make();
    auto fake = Connect(w, kNK80, General("NK80", version));
    ModalAnswerer answerer;

    Access::Ui(w)->devicePage(int(E_OVUDevice::NK80)).online->click();

    // With a host set, the refusal is a snackbar. Without one, it is an information box naming the
    // config file, and no snackbar appears.
    if (hostSet) {
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(Access::SnackbarTexts(w), QStringList{message});
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text,
                 message.arg(QDir::toNativeSeparators(QFileInfo(AppSettings::ConfigPath()).absoluteFilePath())));
        QCOMPARE(answerer.seen().at(0).icon, int(QMessageBox::Information));
        QCOMPARE(Access::SnackbarTexts(w), QStringList());
    }
    QVERIFY(w.findChildren<onlineDialog*>().isEmpty());
    // No refusal reaches the firmware server, not even the "version not read" row, whose server is
    // up on the right port.
    QCOMPARE(server.records().size(), 0);
}

void TstFirmwareWorkflow::onlineListChoice_data()
{
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("usual") << false << QStringList{"01.03.00.00"};
    QTest::newRow("test mode") << true << QStringList{"01.01.00.00", "01.03.00.00"};
}

// The list opens on the device's page; a double-click on a version, once
// confirmed, has the device's controller fetch that version; the dialog and
// its client go once it is closed.
void TstFirmwareWorkflow::onlineListChoice()
{
    QFETCH(bool, testMode);
    QFETCH(QStringList, rows);
    debugMode = testMode;
    AppSettings::SetValue(QStringLiteral("firmware_server_host"), QStringLiteral("127.0.0.1"));
    FirmwareServerSim server;
    // Test mode asks port 4201, otherwise 4543. The server offers versions on both sides of the
    // device's version.
    QVERIFY(server.serve(testMode ? 4201 : 4543, {"NK80_V01.01.00.00.bin", "NK80_V01.03.00.00.bin"}));
    MainWindow& w = Make();
    auto fake = Connect(w, kNK80, General("NK80", "01.02.00.00"));

    QStringList shown;
    QPointer<onlineDialog> opened;
    ModalAnswerer answerer;
    const int expectedRows = rows.size();
    answerer.handle([&shown, &opened, expectedRows](QWidget* widget) {
        opened = qobject_cast<onlineDialog*>(widget);
        // Later, from the dialog's own loop, as the user would.
        QTimer::singleShot(0, widget, [&shown, &opened, expectedRows] {
            QTableWidget* tw = opened->form()->tw;
            // If the rows never arrive, the dialog is rejected so the click below does not hang.
            // The comparison of shown and rows then fails.
            if (!WaitUntil([&] { return tw->rowCount() >= expectedRows; }))
                return opened->reject();
            for (int row = 0; row < tw->rowCount(); ++row)
                shown << tw->item(row, Ui_onlineDialog::ColVersion)->text();
            DoubleClickCell(tw, tw->model()->index(tw->rowCount() - 1, Ui_onlineDialog::ColVersion));
        });
    });
    // The confirm box that follows the double-click.
    answerer.click(QMessageBox::Yes);

    // The click returns only after the modal list dialog has closed.
    Access::Ui(w)->devicePage(int(E_OVUDevice::NK80)).online->click();

    QCOMPARE(answerer.unexpectedCount(), 0);
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("在线固件列表"));
    QCOMPARE(answerer.seen().at(1).text, QStringLiteral("确认为设备[NK80]升级固件[01.03.00.00]吗?"));
    QCOMPARE(shown, rows);
    // OnlineUpdate receives the version and the file name, separated by a bar. QTRY waits because
    // the hand-over may come later from the event loop.
    QTRY_COMPARE((*fake)->Calls().filter("OnlineUpdate"),
                 QStringList{"OnlineUpdate:01.03.00.00|NK80_V01.03.00.00.bin"});
    // The list was asked of the model's page on the port of the mode.
    QCOMPARE(server.records().size(), 1);
    QCOMPARE(server.records().at(0).path, QStringLiteral("/firmwareVersionInfo/query/one?model=NK80"));
    // Once closed, the dialog is deleted and the window's pointer to it is cleared.
    QVERIFY(opened.isNull());
    QCOMPARE(Access::LatestOnlineDialog(w), static_cast<onlineDialog*>(nullptr));
}

void TstFirmwareWorkflow::onlineListDisconnectBeforeChoice()
{
    AppSettings::SetValue(QStringLiteral("firmware_server_host"), QStringLiteral("127.0.0.1"));
    FirmwareServerSim server;
    QVERIFY(server.serve(4543, {"NK80_V01.03.00.00.bin"}));
    MainWindow& w = Make();
    auto fake = Connect(w, kNK80, General("NK80", "01.02.00.00"));

    ModalAnswerer answerer;
    answerer.handle([&w](QWidget* widget) {
        auto* dialog = qobject_cast<onlineDialog*>(widget);
        QTimer::singleShot(0, widget, [&w, dialog] {
            QTableWidget* tw = dialog->form()->tw;
            // Waits until the list has at least one row, and rejects the dialog if it never fills.
            if (!WaitUntil([&] { return tw->rowCount() > 0; }))
                return dialog->reject();
            // The device goes before the user picks a version.
            Access::CurrentDevice(w) = 0;
            DoubleClickCell(tw, tw->model()->index(0, Ui_onlineDialog::ColVersion));
        });
    });
    answerer.click(QMessageBox::Yes);
    // The window must log this message. Qt fails the test if it is not logged, and keeps it out of
    // the output if it is.
    QTest::ignoreMessage(QtDebugMsg, "设备信息错误，请检查连接！");

    Access::Ui(w)->devicePage(int(E_OVUDevice::NK80)).online->click();

    // The list dialog and the confirm box both appeared. The missing device is only noticed after
    // the confirmation, and nothing is fetched.
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.unexpectedCount(), 0);
    (*fake)->Flush();
    QCOMPARE((*fake)->CallCount("OnlineUpdate"), 0);
}

// Creates the application and runs the private slots in order, with init and cleanup around each
// test.
QTEST_MAIN(TstFirmwareWorkflow)
#include "tst_firmwareworkflow.moc"
