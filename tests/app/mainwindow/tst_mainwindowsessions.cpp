// The window's side of the device controllers: what their signals do to the
// window, the 300 ms poll (driven tick by tick here) with its driver prompts
// and housekeeping, the serial hand-off, and the connect and disconnect of a
// device, with fake controllers recording what they were asked and when.
#include "DeviceRegistry.h"
#include "FakeController.h"
#include "Globals.h"
#include "HostUtils.h"
#include "LogModel.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MediaFileListModel.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "NK80.h"
#include "PlatformFakes.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "TCPClient.h"
#include "TestFiles.h"
#include "TimerOrder.h"
#include "UrlCatcher.h"
#include "musicUploadWidget.h"

#include <QAction>
#include <QDialog>
#include <QTableWidget>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using Access = MainWindowTestAccess;

namespace {

// Emits a controller's signal in the controller's own thread, as the
// controller itself would.
bool EmitFrom(QObject* controller, const char* signal, QGenericArgument a0 = QGenericArgument(nullptr),
              QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument())
{
    return QMetaObject::invokeMethod(controller, signal, Qt::QueuedConnection, a0, a1, a2);
}

T_OvuGeneralStruct General(const QString& model)
{
    T_OvuGeneralStruct info;
    info.model = model;
    info.sn = QStringLiteral("SN-0001");
    info.software_version = QStringLiteral("01.02.03.04");
    info.hardware_version = QStringLiteral("02.00");
    info.activation_timestamp = QStringLiteral("1700000000");
    return info;
}

bool EmitConnectStatus(QObject* controller, bool connected)
{
    return EmitFrom(controller, "ConnectStatus", Q_ARG(bool, connected),
                    Q_ARG(QString, connected ? QStringLiteral("SN-0001") : QString()), Q_ARG(QString, QString()));
}

// Waits until a fake's thread has run every call queued to it so far, without
// adding a call of its own to what the fake records.
void Flush(FakeController* fake)
{
    QMetaObject::invokeMethod(fake, [] {}, Qt::BlockingQueuedConnection);
}

UsbNetInterface UsbFunction(UsbNetKind kind, const QString& driver)
{
    UsbNetInterface item;
    item.name = kind == UsbNetKind::Rndis ? QStringLiteral("1-2:1.0") : QStringLiteral("1-3:1.0");
    item.kind = kind;
    item.vid = QStringLiteral("0525");
    item.pid = kind == UsbNetKind::Rndis ? QStringLiteral("A4A2") : QStringLiteral("A4A1");
    item.description = QStringLiteral("payload");
    item.driver = driver;
    return item;
}

const QString kUsbNetText = QStringLiteral("检测到可能有%1设备需要手动更新驱动,\n打开帮助文档？");
const QString kTz210vRestartText = QStringLiteral(
    "检测到可能有TZ210V需要手动更新驱动,\n安装需要以管理员身份运行，现在重启欧武助手吗？\n"
    "(请在接下来弹出的界面允许欧武助手安装驱动!)");
const QString kTz210vInstallText = QStringLiteral("检测到可能有TZ210V需要手动更新驱动,\n一键安装驱动？");

} // namespace

Q_DECLARE_METATYPE(UsbNetKind)

class TstMainWindowSessions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void idleTicksAskEveryEnabledController_data();
    void idleTicksAskEveryEnabledController();
    void usbNetDriverPrompt_data();
    void usbNetDriverPrompt();
    void tz210vDriverPrompt_data();
    void tz210vDriverPrompt();
    void promptsAreArmedOncePerRunAndByKey();

    void commonSignalsReachTheWindow();
    void groupSignalsReachTheirWidgets();
    void mediaListsAreKeptApart();
    void uploadFinishedOnlyWhereLogsAreUploaded();

    void connectAndDisconnect_data();
    void connectAndDisconnect();
    void disconnectWhileUpgrading();
    void reportsThatChangeNothing();
    void transportQueriesStopWithTheSession();
    void deviceInformationWhileDevicesComeAndGo();

    void freeMemoryRefreshAndDeleteButton();
    void logDownloadButtonFollowsOV300();
    void commandLineUpgradeWaitsForTheDevice();
    void serialHandOff();

    void nothingIsSentWithoutPayloadAddress();

private:
    MainWindow& Make();

    ProgramFolder folder_;
    MainWindow* window_ = nullptr;
    UrlCatcher urls_;
};

void TstMainWindowSessions::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
}

void TstMainWindowSessions::init()
{
    QVERIFY(folder_.Enter());
    // Chinese, whatever the locale of the test run.
    folder_.Config().setValue("languageDetact", 0);
}

void TstMainWindowSessions::cleanup()
{
    delete window_;
    window_ = nullptr;
    folder_.Leave();
}

MainWindow& TstMainWindowSessions::Make()
{
    window_ = new MainWindow;
    window_->show();
    return *window_;
}

// ---------------------------------------------------------------- the poll

void TstMainWindowSessions::idleTicksAskEveryEnabledController_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QList<int>>("asked");
    const QList<int> usual = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 20};
    QTest::newRow("usual") << false << usual;
    // Both test-mode switches add ZOR300 to detection.
    QList<int> extended = usual;
    extended.insert(extended.size() - 1, 19);
    QTest::newRow("extended test mode") << true << extended;
}

void TstMainWindowSessions::idleTicksAskEveryEnabledController()
{
    QFETCH(bool, extended);
    QFETCH(QList<int>, asked);
    debugMode = extended;
    extendedDebugMode = extended;

    MainWindow& w = Make();
    Access::StopPoll(w);
    std::vector<std::unique_ptr<ScopedFakeDevice>> fakes;
    for (int index = 2; index <= 20; ++index)
        fakes.emplace_back(new ScopedFakeDevice(index));

    const quint32 before = Access::DetectTick(w);
    w.DetactForDevice();
    QCOMPARE(Access::DetectTick(w), before + 1);
    for (const auto& fake : fakes) {
        Flush(fake->get());
        QCOMPARE(fake->get()->Calls(),
                 asked.contains(fake->index()) ? QStringList{"Detacting"} : QStringList());
    }

    // A connected tick asks nobody for identity.
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    w.DetactForDevice();
    w.DetactForDevice();
    for (const auto& fake : fakes) {
        Flush(fake->get());
        QCOMPARE(fake->get()->CallCount("Detacting"), asked.contains(fake->index()) ? 1 : 0);
    }
    Access::CurrentDevice(w) = 0;
}

void TstMainWindowSessions::usbNetDriverPrompt_data()
{
    QTest::addColumn<UsbNetKind>("kind");
    QTest::addColumn<QString>("answer"); // "Yes", "No", "不再提醒", "" (closed)
    for (UsbNetKind kind : {UsbNetKind::Rndis, UsbNetKind::Ncm}) {
        const char* name = kind == UsbNetKind::Rndis ? "RNDIS" : "NCM";
        for (const char* answer : {"Yes", "No", "不再提醒", ""})
            QTest::addRow("%s %s", name, *answer ? answer : "closed") << kind << QString::fromUtf8(answer);
    }
}

void TstMainWindowSessions::usbNetDriverPrompt()
{
    QFETCH(UsbNetKind, kind);
    QFETCH(QString, answer);
    const bool ncm = kind == UsbNetKind::Ncm;

    // A problem of this kind, and a working adapter of the other kind.
    auto usb = std::make_shared<FakeUsbNetworkDevices>();
    usb->interfaces = {UsbFunction(kind, QString()),
                       UsbFunction(ncm ? UsbNetKind::Rndis : UsbNetKind::Ncm, QStringLiteral("driver"))};
    ScopedUsbNetworkDevices scopedUsb(usb);
    ScopedSerialPortLister scopedPorts(std::make_shared<FakeSerialPortLister>());

    // The driver help documents, where the help actions look first.
    const QString document = folder_.filePath(ncm ? "docs/drive/drive_ncm.html" : "docs/drive/drive_rndis.html");
    QVERIFY(QDir().mkpath(folder_.filePath("docs/drive")));
    QVERIFY(TestFiles::WriteFile(document, QByteArray()));
    urls_.urls.clear();

    MainWindow& w = Make();
    Access::StopPoll(w);
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    QAction* help = ncm ? Access::Ui(w)->ac_html_drive_yq6 : Access::Ui(w)->ac_html_drive;
    QAction* otherHelp = ncm ? Access::Ui(w)->ac_html_drive : Access::Ui(w)->ac_html_drive_yq6;
    QSignalSpy helpSpy(help, &QAction::triggered);
    QSignalSpy otherHelpSpy(otherHelp, &QAction::triggered);
    QSignalSpy deviceManagerSpy(Access::Ui(w)->ac_rndischeck, &QAction::triggered);

    ModalAnswerer answerer;
    if (answer == QLatin1String("Yes"))
        answerer.click(QMessageBox::Yes);
    else if (answer == QLatin1String("No"))
        answerer.click(QMessageBox::No);
    else if (answer.isEmpty())
        answerer.cancel();
    else
        answerer.click(answer);

    for (int tick = 1; tick <= 14; ++tick)
        w.DetactForDevice();
    QCOMPARE(answerer.seen().size(), 0);
    w.DetactForDevice(); // 15
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Seen box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.text, kUsbNetText.arg(ncm ? "NCM" : "RNDIS"));
    QCOMPARE(box.icon, int(QMessageBox::Question));
    QVERIFY(box.buttons.contains("Yes"));
    QVERIFY(box.buttons.contains("No"));
    QVERIFY(box.buttons.contains("不再提醒"));
    QCOMPARE(box.buttons.size(), 3);
    // On Linux the prompt names the kernel module that drives the adapter.
    QVERIFY2(box.informativeText.contains(ncm ? "cdc_ncm" : "rndis_host"), qPrintable(box.informativeText));

    // The tick went on to ask the devices.
    Flush(nk80.get());
    QCOMPARE(nk80->CallCount("Detacting"), 15);

    if (answer == QLatin1String("Yes")) {
        QTRY_COMPARE(helpSpy.count(), 1);
        QTRY_COMPARE(urls_.urls, QList<QUrl>{QUrl::fromLocalFile(document)});
        // The adapter list follows, half a second later.
        QTRY_COMPARE(deviceManagerSpy.count(), 1);
    } else {
        QTest::qWait(700);
        QCOMPARE(helpSpy.count(), 0);
        QCOMPARE(deviceManagerSpy.count(), 0);
        QVERIFY(urls_.urls.isEmpty());
    }
    QCOMPARE(otherHelpSpy.count(), 0);
    const char* key = ncm ? "driver_nocheck_ncm" : "driver_nocheck_rndis";
    QCOMPARE(folder_.Config().value(key, QStringLiteral("absent")).toString(),
             answer == QStringLiteral("不再提醒") ? QStringLiteral("1") : QStringLiteral("absent"));

    // Once in this run, whatever the answer.
    for (int tick = 16; tick <= 45; ++tick)
        w.DetactForDevice();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.unexpectedCount(), 0);
}

void TstMainWindowSessions::tz210vDriverPrompt_data()
{
    QTest::addColumn<bool>("elevated");
    QTest::addColumn<int>("install"); // DriverUpdate outcome
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("keyWritten");
    QTest::addColumn<bool>("tickGoesOn");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("guideShown");

    const QString ok = QStringLiteral("安装成功，请重新拔插设备以连接！");
    const QString failed = QStringLiteral("安装失败，请参考文档手动安装！");
    const int updated = int(DriverUpdate::Updated);
    const int notAvailable = int(DriverUpdate::NotAvailable);

    QTest::newRow("restart: confirm") << false << updated << QStringList{"确认"}
                                      << QStringList{kTz210vRestartText} << false << false << false << false;
    QTest::newRow("restart: cancel") << false << updated << QStringList{"取消"}
                                     << QStringList{kTz210vRestartText} << false << false << false << false;
    QTest::newRow("restart: don't remind") << false << updated << QStringList{"不再提醒"}
                                           << QStringList{kTz210vRestartText} << true << false << false << false;
    QTest::newRow("install: don't remind") << true << updated << QStringList{"不再提醒"}
                                           << QStringList{kTz210vInstallText} << true << false << false << false;
    QTest::newRow("install: cancel") << true << updated << QStringList{"取消"}
                                     << QStringList{kTz210vInstallText} << false << false << false << false;
    QTest::newRow("install: done") << true << updated << QStringList{"确认", "确认"}
                                   << QStringList{kTz210vInstallText, ok} << false << true << true << false;
    // Linux has no driver to install: the failure box, and the guide.
    QTest::newRow("install: not available, open guide")
        << true << notAvailable << QStringList{"确认", "打开"} << QStringList{kTz210vInstallText, failed}
        << false << true << true << true;
    QTest::newRow("install: not available, cancel")
        << true << notAvailable << QStringList{"确认", "取消"} << QStringList{kTz210vInstallText, failed}
        << false << true << true << false;
}

void TstMainWindowSessions::tz210vDriverPrompt()
{
    QFETCH(bool, elevated);
    QFETCH(int, install);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, texts);
    QFETCH(bool, keyWritten);
    QFETCH(bool, tickGoesOn);
    QFETCH(bool, installed);
    QFETCH(bool, guideShown);

    // A TZ210V taken by a serial driver, and an NCM adapter without driver:
    // the NCM prompt comes only on a tick that goes on after the TZ210V box.
    auto ports = std::make_shared<FakeSerialPortLister>();
    ports->Plug(QStringLiteral("/dev/ttyACM7"), QStringLiteral("0525"), QStringLiteral("A4A2"));
    ScopedSerialPortLister scopedPorts(ports);
    auto usb = std::make_shared<FakeUsbNetworkDevices>();
    usb->interfaces = {UsbFunction(UsbNetKind::Ncm, QString())};
    ScopedUsbNetworkDevices scopedUsb(usb);
    auto elevation = std::make_shared<FakeElevation>();
    elevation->elevated = elevated;
    ScopedElevation scopedElevation(elevation);
    auto installer = std::make_shared<FakeDriverInstaller>();
    installer->outcome = DriverUpdate(install);
    ScopedDriverInstaller scopedInstaller(installer);
    auto files = std::make_shared<FakeFileManager>();
    ScopedFileManager scopedFiles(files);

    MainWindow& w = Make();
    Access::StopPoll(w);
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));

    ModalAnswerer answerer;
    for (const QString& answer : answers)
        answerer.click(answer);
    if (tickGoesOn)
        answerer.click(QMessageBox::No); // the NCM prompt of the same tick

    for (int tick = 1; tick <= 15; ++tick)
        w.DetactForDevice();

    QCOMPARE(answerer.seen().size(), texts.size() + (tickGoesOn ? 1 : 0));
    for (int i = 0; i < texts.size(); ++i) {
        const ModalAnswerer::Seen& box = answerer.seen().at(i);
        QCOMPARE(box.title, QStringLiteral("提示"));
        QCOMPARE(box.text, texts.at(i));
        QCOMPARE(box.icon, int(QMessageBox::NoIcon));
    }
    QCOMPARE(answerer.seen().first().buttons, (QStringList{"确认", "取消", "不再提醒"}));
    QVERIFY(answerer.seen().first().informativeText.contains("rndis_host"));
    if (texts.size() > 1) {
        QCOMPARE(answerer.seen().at(1).buttons,
                 install == int(DriverUpdate::Updated) ? QStringList{"确认"} : (QStringList{"打开", "取消"}));
    }
    if (tickGoesOn)
        QCOMPARE(answerer.seen().last().text, kUsbNetText.arg("NCM"));

    QCOMPARE(elevation->restartCalls, !elevated && answers.first() == QStringLiteral("确认") ? 1 : 0);
    QCOMPARE(installer->calls.size(), installed ? 1 : 0);
    if (installed)
        QCOMPARE(installer->calls.first().hardwareId, QStringLiteral("USB\\VID_0525&PID_A4A2&REV_0502"));
    QCOMPARE(files->shown.size(), guideShown ? 1 : 0);
    if (guideShown) {
        QCOMPARE(files->shown.first(),
                 QCoreApplication::applicationDirPath() + "/docs/drive/TZ210V/Driver Installation Guide.docx");
    }
    QCOMPARE(folder_.Config().value("driver_nocheck_tz210v", QStringLiteral("absent")).toString(),
             keyWritten ? QStringLiteral("1") : QStringLiteral("absent"));

    // A tick that ends at the TZ210V box asks no device either.
    Flush(nk80.get());
    QCOMPARE(nk80->CallCount("Detacting"), tickGoesOn ? 15 : 14);
    w.DetactForDevice();
    Flush(nk80.get());
    QCOMPARE(nk80->CallCount("Detacting"), tickGoesOn ? 16 : 15);

    // The NCM check that was skipped comes with the next fifteenth tick; the
    // TZ210V prompt does not come back.
    const int seenBefore = answerer.seen().size();
    answerer.click(QMessageBox::No);
    for (int tick = 17; tick <= 30; ++tick)
        w.DetactForDevice();
    QCOMPARE(answerer.seen().size(), seenBefore + (tickGoesOn ? 0 : 1));
    if (!tickGoesOn)
        QCOMPARE(answerer.seen().last().text, kUsbNetText.arg("NCM"));
    QCOMPARE(answerer.unexpectedCount(), 0);
}

void TstMainWindowSessions::promptsAreArmedOncePerRunAndByKey()
{
    auto usb = std::make_shared<FakeUsbNetworkDevices>();
    usb->interfaces = {UsbFunction(UsbNetKind::Rndis, QString()), UsbFunction(UsbNetKind::Ncm, QString())};
    ScopedUsbNetworkDevices scopedUsb(usb);
    auto ports = std::make_shared<FakeSerialPortLister>();
    ports->Plug(QStringLiteral("/dev/ttyACM7"), QStringLiteral("0525"), QStringLiteral("A4A2"));
    ScopedSerialPortLister scopedPorts(ports);
    ScopedElevation scopedElevation(std::make_shared<FakeElevation>());

    // The keys are read on the first tick, even with a device connected; a
    // key written later changes nothing in this run.
    folder_.Config().setValue("driver_nocheck_ncm", 1);
    folder_.Config().setValue("driver_nocheck_cp210", 1);
    {
        MainWindow& w = Make();
        Access::StopPoll(w);
        ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
        ModalAnswerer answerer;
        Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
        w.DetactForDevice();
        folder_.Config().setValue("driver_nocheck_rndis", 1);
        // A device current on tick 15 puts the checks off to tick 30.
        for (int tick = 2; tick <= 15; ++tick)
            w.DetactForDevice();
        QCOMPARE(answerer.seen().size(), 0);
        Access::CurrentDevice(w) = 0;
        for (int tick = 16; tick <= 29; ++tick)
            w.DetactForDevice();
        QCOMPARE(answerer.seen().size(), 0);
        answerer.click(QMessageBox::No);
        answerer.click(QStringLiteral("取消"));
        w.DetactForDevice(); // 30: RNDIS, then TZ210V, which ends the tick
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(0).text, kUsbNetText.arg("RNDIS"));
        QCOMPARE(answerer.seen().at(1).text, kTz210vRestartText);
        for (int tick = 31; tick <= 60; ++tick)
            w.DetactForDevice();
        // NCM stays off by its key.
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.unexpectedCount(), 0);
        delete window_;
        window_ = nullptr;
    }

    // The next run reads the RNDIS key written during the last one.
    folder_.Config().setValue("driver_nocheck_tz210v", 1);
    MainWindow& w = Make();
    Access::StopPoll(w);
    ModalAnswerer answerer;
    for (int tick = 1; tick <= 45; ++tick)
        w.DetactForDevice();
    QCOMPARE(answerer.seen().size(), 0);
}

// ------------------------------------------------ signals into the window

void TstMainWindowSessions::commonSignalsReachTheWindow()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    Ui_MainWindow* ui = Access::Ui(w);
    QObject* nk80 = Access::WiredController(w, int(E_OVUDevice::NK80));
    QObject* rx55 = Access::WiredController(w, int(E_OVUDevice::RX55));
    QVERIFY(nk80 && rx55);
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    Access::UISwitchingQuiet(w, int(E_OVUDevice::NK80));

    // The title is in place when the processing page shows.
    QString titleWhenShown;
    connect(ui->tabWidget, &QStackedWidget::currentChanged, &w,
            [&](int page) { if (page == 1) titleWhenShown = ui->lb_processingTitle->text(); });
    QVERIFY(EmitFrom(nk80, "StartProcessing", Q_ARG(QString, QStringLiteral("固件升级中..."))));
    QTRY_COMPARE(ui->tabWidget->currentIndex(), 1);
    QCOMPARE(titleWhenShown, QStringLiteral("固件升级中..."));
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));

    QVERIFY(EmitFrom(nk80, "StateUpdatePrint", Q_ARG(QString, QStringLiteral("发送中"))));
    QTRY_COMPARE(ui->lb_barstatus->text(), QStringLiteral("发送中"));
    QVERIFY(EmitFrom(rx55, "FileSendBar", Q_ARG(int, 42)));
    QTRY_COMPARE(ui->workingBar->value(), 42);
    QVERIFY(EmitFrom(nk80, "OnlineDownloadBar", Q_ARG(int, 17)));
    QTRY_COMPARE(ui->workingBar->value(), 17);
    QVERIFY(EmitFrom(nk80, "LogRecvBar", Q_ARG(int, 64)));
    QTRY_COMPARE(ui->workingBar->value(), 64);
    QVERIFY(EmitFrom(rx55, "MusicProcessing", Q_ARG(int, 46)));
    QTRY_COMPARE(ui->workingBar->value(), 46);
    QVERIFY(EmitFrom(nk80, "OnlineUploadBar", Q_ARG(int, 88)));
    QTRY_COMPARE(ui->workingBar->value(), 88);
    QVERIFY(EmitFrom(nk80, "PrintBar", Q_ARG(QString, QStringLiteral("状态栏")), Q_ARG(int, 60000)));
    QTRY_COMPARE(w.statusBar()->currentMessage(), QStringLiteral("状态栏"));
    QVERIFY(EmitFrom(rx55, "SnakeMessage", Q_ARG(QString, QStringLiteral("弹出消息"))));
    QTRY_VERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("弹出消息")));
    QVERIFY(EmitFrom(nk80, "TimeoutError", Q_ARG(int, 2)));
    QTRY_VERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("NK80 日志获取请求超时")));

    // The final message, then the button back to its idle state.
    QVERIFY(EmitFrom(nk80, "StopProcessing", Q_ARG(QString, QStringLiteral("传输已停止"))));
    QTRY_COMPARE(ui->lb_barstatus->text(), QStringLiteral("传输已停止"));
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("返回"));
    QVERIFY(!Access::IsRunning(w));

    // Each of the other ends of a process returns the button as well.
    const char* enders[] = {"FirmwareProcessingError", "FileSendFinished", "MemoryError", "MusicProcessingError"};
    for (const char* ender : enders) {
        Access::SetRunning(w, true);
        QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));
        const bool emitted = QByteArray(ender) == "FileSendFinished"
            ? EmitFrom(rx55, ender, Q_ARG(QString, QString()))
            : EmitFrom(rx55, ender);
        QVERIFY2(emitted, ender);
        QTRY_VERIFY2(!Access::IsRunning(w), ender);
        QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("返回"));
    }
    Access::CurrentDevice(w) = 0;
}

void TstMainWindowSessions::groupSignalsReachTheirWidgets()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    Ui_MainWindow* ui = Access::Ui(w);
    const auto controller = [&w](E_OVUDevice device) { return Access::WiredController(w, int(device)); };

    // Free memory on the music and memory-only pages.
    const QList<QPair<E_OVUDevice, QLabel*>> labels = {
        {E_OVUDevice::RX55, ui->devicePage(int(E_OVUDevice::RX55)).memory},       {E_OVUDevice::TZ30, ui->devicePage(int(E_OVUDevice::TZ30)).memory},
        {E_OVUDevice::RX40, ui->devicePage(int(E_OVUDevice::RX40)).memory},       {E_OVUDevice::TZ210, ui->devicePage(int(E_OVUDevice::TZ210)).memory},
        {E_OVUDevice::HB70V2, ui->devicePage(int(E_OVUDevice::HB70V2)).memory},   {E_OVUDevice::TZ210V, ui->devicePage(int(E_OVUDevice::TZ210V)).memory},
        {E_OVUDevice::TZ230Pro, ui->devicePage(int(E_OVUDevice::TZ230Pro)).memory}, {E_OVUDevice::RX40K4, ui->devicePage(int(E_OVUDevice::RX40K4)).memory},
        {E_OVUDevice::ZOR300, ui->devicePage(int(E_OVUDevice::ZOR300)).memory},   {E_OVUDevice::RX40K30, ui->devicePage(int(E_OVUDevice::RX40K30)).memory}};
    for (const auto& pair : labels) {
        const QString text = QStringLiteral("%1.00 MB").arg(int(pair.first));
        QVERIFY(EmitFrom(controller(pair.first), "UpdateMemory", Q_ARG(QString, text)));
        QTRY_COMPARE(pair.second->text(), text);
    }

    // The media-list bar of the page itself.
    const int rx55Bar = ui->devicePage(int(E_OVUDevice::RX55)).listBar->value();
    QVERIFY(EmitFrom(controller(E_OVUDevice::TZ30), "MediaListBar", Q_ARG(int, 33)));
    QTRY_COMPARE(ui->devicePage(int(E_OVUDevice::TZ30)).listBar->value(), 33);
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX55)).listBar->value(), rx55Bar);

    // TZ210V's online button follows IsDji within a session.
    QVERIFY(EmitFrom(controller(E_OVUDevice::TZ210V), "IsDji", Q_ARG(bool, false)));
    QTRY_VERIFY(ui->pb_online_tz210v->isHidden());
    QVERIFY(EmitFrom(controller(E_OVUDevice::TZ210V), "IsDji", Q_ARG(bool, true)));
    QTRY_VERIFY(!ui->pb_online_tz210v->isHidden());

    // OV300's log bar takes the percentage truncated toward zero.
    QObject* ov300 = controller(E_OVUDevice::OV300);
    QVERIFY(EmitFrom(ov300, "LogRecvBar", Q_ARG(double, 37.9)));
    QTRY_COMPARE(ui->pb_loglist_ov300->value(), 37);
    QVERIFY(EmitFrom(ov300, "LogRecvBar", Q_ARG(double, 100.0)));
    QTRY_COMPARE(ui->pb_loglist_ov300->value(), 100);
    // ... and not the processing page's bar.
    QVERIFY(ui->workingBar->value() != 37);
}

void TstMainWindowSessions::mediaListsAreKeptApart()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    Ui_MainWindow* ui = Access::Ui(w);
    const QList<QPair<E_OVUDevice, QListView*>> pages = {
        {E_OVUDevice::RX55, ui->devicePage(int(E_OVUDevice::RX55)).list},         {E_OVUDevice::TZ30, ui->devicePage(int(E_OVUDevice::TZ30)).list},
        {E_OVUDevice::RX40, ui->devicePage(int(E_OVUDevice::RX40)).list},         {E_OVUDevice::TZ210, ui->devicePage(int(E_OVUDevice::TZ210)).list},
        {E_OVUDevice::TZ210V, ui->devicePage(int(E_OVUDevice::TZ210V)).list},     {E_OVUDevice::TZ230Pro, ui->devicePage(int(E_OVUDevice::TZ230Pro)).list},
        {E_OVUDevice::RX40K4, ui->devicePage(int(E_OVUDevice::RX40K4)).list},     {E_OVUDevice::RX40K30, ui->devicePage(int(E_OVUDevice::RX40K30)).list}};

    // Each music device fills its own list: n rows for the n-th device.
    for (int i = 0; i < pages.size(); ++i) {
        QObject* device = Access::WiredController(w, int(pages.at(i).first));
        QCOMPARE(pages.at(i).second->model(), static_cast<QAbstractItemModel*>(Access::MediaModel(w, i)));
        for (int row = 0; row <= i; ++row)
            QVERIFY(EmitFrom(device, "AddMusic", Q_ARG(QString, QStringLiteral("%1-%2.mp3").arg(i).arg(row))));
    }
    for (int i = 0; i < pages.size(); ++i) {
        QAbstractItemModel* model = pages.at(i).second->model();
        QTRY_COMPARE(model->rowCount(), i + 1);
        for (int row = 0; row <= i; ++row)
            QCOMPARE(model->index(row, 0).data().toString(), QStringLiteral("%1-%2.mp3").arg(i).arg(row));
    }

    // A confirmed deletion takes its row out of that device's list only.
    QObject* tz230pro = Access::WiredController(w, int(E_OVUDevice::TZ230Pro));
    QVERIFY(EmitFrom(tz230pro, "DelMusic", Q_ARG(uint8_t, 2)));
    QTRY_COMPARE(ui->devicePage(int(E_OVUDevice::TZ230Pro)).list->model()->rowCount(), 5);
    QCOMPARE(ui->devicePage(int(E_OVUDevice::TZ230Pro)).list->model()->index(2, 0).data().toString(), QStringLiteral("5-3.mp3"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX40K4)).list->model()->rowCount(), 7);
    // A row past the end changes nothing.
    QVERIFY(EmitFrom(tz230pro, "DelMusic", Q_ARG(uint8_t, 9)));
    QVERIFY(EmitFrom(tz230pro, "AddMusic", Q_ARG(QString, QStringLiteral("last.mp3"))));
    QTRY_COMPARE(ui->devicePage(int(E_OVUDevice::TZ230Pro)).list->model()->rowCount(), 6);
}

void TstMainWindowSessions::uploadFinishedOnlyWhereLogsAreUploaded()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    Ui_MainWindow* ui = Access::Ui(w);
    // A model with log upload: the upload's end returns the stop button and
    // shows the stored log's QR code.
    Access::SetRunning(w, true);
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));
    ModalAnswerer answerer;
    answerer.handle([](QWidget* dialog) { dialog->close(); });
    QVERIFY(EmitFrom(Access::WiredController(w, int(E_OVUDevice::HB70)), "OnlineUploadFinished",
                     Q_ARG(QString, QStringLiteral("http://127.0.0.1/log"))));
    QTRY_VERIFY(!Access::IsRunning(w));
    QTRY_COMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().className, QStringLiteral("LogQrDialog"));

    // OV300 and the serial models have no upload; their connections carry
    // neither signal (and their controllers declare none).
    for (E_OVUDevice device : {E_OVUDevice::ZE70, E_OVUDevice::OV300, E_OVUDevice::QJ70}) {
        const QMetaObject* meta = Access::WiredController(w, int(device))->metaObject();
        QCOMPARE(meta->indexOfSignal("OnlineUploadFinished(QString)"), -1);
        QVERIFY(!deviceRegistry.value(int(device)).logUpload);
    }
}

// --------------------------------------------------------------- sessions

void TstMainWindowSessions::connectAndDisconnect_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("memory");
    QTest::addColumn<int>("mediaSlot");
    QTest::addColumn<bool>("resetsMode");
    QTest::addColumn<bool>("queriesMode");
    QTest::addColumn<bool>("serial");

    // memory, media list, mode reset, mode queries, serial
    QTest::newRow("RX55") << 2 << true << 0 << false << false << false;
    QTest::newRow("TZ30") << 3 << true << 1 << true << true << false;
    QTest::newRow("HB70") << 5 << false << -1 << true << true << false;
    QTest::newRow("HB90Mini") << 6 << false << -1 << false << false << false;
    QTest::newRow("YQ6") << 7 << false << -1 << false << true << false;
    QTest::newRow("DW51") << 8 << false << -1 << true << true << false;
    QTest::newRow("NK80") << 9 << false << -1 << true << true << false;
    QTest::newRow("DW52") << 10 << false << -1 << true << true << false;
    QTest::newRow("HB70V2") << 12 << true << -1 << false << false << false;
    QTest::newRow("TZ210V") << 13 << true << 4 << false << false << false;
    QTest::newRow("ZE70") << 14 << false << -1 << false << false << true;
    QTest::newRow("OV300") << 16 << false << -1 << false << false << true;
    QTest::newRow("RX40-K4") << 18 << true << 6 << false << false << false;
    QTest::newRow("ZOR300") << 19 << true << -1 << false << false << false;
    QTest::newRow("RX40-K30") << 20 << true << 7 << false << false << false;
}

void TstMainWindowSessions::connectAndDisconnect()
{
    QFETCH(int, index);
    QFETCH(bool, memory);
    QFETCH(int, mediaSlot);
    QFETCH(bool, resetsMode);
    QFETCH(bool, queriesMode);
    QFETCH(bool, serial);
    const bool ov300 = index == int(E_OVUDevice::OV300);
    const QString name = GetDeviceName(index);

    MainWindow& w = Make();
    Access::StopPoll(w);
    Ui_MainWindow* ui = Access::Ui(w);
    QObject* controller = Access::WiredController(w, index);
    ScopedFakeDevice fake(index);
    Access::BindAccessTo(w, index, fake.get());

    // Leftovers of an earlier session, which the connect clears (RX55 keeps
    // them until its list is refreshed).
    MediaFileListModel* media = mediaSlot >= 0 ? Access::MediaModel(w, mediaSlot) : nullptr;
    if (media)
        media->addData(QStringLiteral("old.mp3"));
    QAbstractButton* refresh = w.findChild<QAbstractButton*>(
        QStringLiteral("pb_recvlist_") + name.toLower().remove(QLatin1Char('-')));
    QScopedPointer<QSignalSpy> refreshSpy(refresh ? new QSignalSpy(refresh, &QAbstractButton::clicked) : nullptr);
    if (ov300) {
        ui->lb_logtitle_ov300->setText(QStringLiteral("日志5 进度[1/3]"));
        ui->pb_loglist_ov300->setValue(50);
        ui->pb_recvloglist_ov300->setEnabled(false);
        T_LogDataStruct row;
        row.id = 5;
        Access::Logs(w)->addData(row);
    }
    ui->pb_online_tz210v->show();
    Access::VersionReadRetries(w) = 0;

    const qint64 t0 = FakeController::Now();
    QVERIFY(EmitConnectStatus(controller, true));
    QTRY_COMPARE(Access::CurrentDevice(w), index);

    QCOMPARE(ui->tabWidget->currentIndex(), index);
    QVERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("%1 已连接").arg(name)));
    QVERIFY(ui->pb_dev_protobuf->isEnabled());
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("设备信息"));
    QCOMPARE(Access::VersionReadRetries(w), 3);
    QCOMPARE(ui->pb_online_tz210v->isHidden(), index == int(E_OVUDevice::TZ210V));
    if (media)
        QCOMPARE(media->rowCount(), index == int(E_OVUDevice::RX55) ? 1 : 0);
    if (ov300) {
        QCOMPARE(ui->lb_logtitle_ov300->text(), QString());
        QCOMPARE(ui->pb_loglist_ov300->value(), 0);
        QVERIFY(ui->pb_recvloglist_ov300->isEnabled());
        QCOMPARE(Access::Logs(w)->rowCount(), 0);
    }

    // Everything but the transport-mode queries is asked at once; the
    // queries come 500, 1000 and 1500 ms after the connect.
    if (queriesMode)
        QTRY_COMPARE_WITH_TIMEOUT(fake->CallCount("GetTransportMode"), 3, 10000);
    else
        QVERIFY(RunTimersDueWithin(&w, 1500));
    // The refresh's 300 ms count from the end of the page switch, which on a
    // loaded machine may come after the queries' 1500 ms.
    if (media)
        QTRY_COMPARE_WITH_TIMEOUT(fake->CallCount("StartGetList"), 1, 10000);
    Flush(fake.get());
    QStringList expected;
    if (ov300)
        expected << "ClearDownloadingLogs";
    expected << "GetGeneral";
    if (memory)
        expected << "GetMemoryLeft";
    if (resetsMode)
        expected << "ResetTransportMode";
    if (serial)
        expected << "ClearTrying";
    // Music devices refresh their list 300 ms after the connect.
    if (media)
        expected << "StartGetList";
    QStringList calls = fake->Calls();
    calls.removeAll(QStringLiteral("GetTransportMode"));
    // The direct accessors run in the window's thread, the rest in the
    // controller's: only the order among each kind is fixed.
    QStringList sortedCalls = calls;
    QStringList sortedExpected = expected;
    sortedCalls.sort();
    sortedExpected.sort();
    QCOMPARE(sortedCalls, sortedExpected);
    if (memory)
        QVERIFY(calls.indexOf("GetGeneral") < calls.indexOf("GetMemoryLeft"));
    if (ov300)
        QCOMPARE(calls.first(), QStringLiteral("ClearDownloadingLogs"));

    const QList<qint64> queries = fake->CallTimes("GetTransportMode");
    QCOMPARE(queries.size(), queriesMode ? 3 : 0);
    for (int i = 0; i < queries.size(); ++i)
        QVERIFY2(queries.at(i) - t0 >= 500 * (i + 1) - 1, qPrintable(QString::number(queries.at(i) - t0)));

    // Music devices refresh their list 300 ms after the connect.
    if (refreshSpy)
        QCOMPARE(refreshSpy->count(), 1);

    // The link goes.
    fake->ClearCalls();
    if (media)
        media->addData(QStringLiteral("stored.mp3"));
    QLabel* memoryLabel = w.findChild<QLabel*>(QStringLiteral("lb_memory_") + name.toLower().remove('-'));
    if (memoryLabel)
        memoryLabel->setText(QStringLiteral("1.00 GB"));
    musicUploadWidget* music = Access::MusicWindow(w);
    music->deviceIndex = index;
    music->show();

    QVERIFY(EmitConnectStatus(controller, false));
    QTRY_COMPARE(Access::CurrentDevice(w), 0);
    QCOMPARE(ui->tabWidget->currentIndex(), 0);
    QVERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("%1 已断开").arg(name)));
    QVERIFY(!ui->pb_dev_protobuf->isEnabled());
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("请连接设备"));
    if (memoryLabel)
        QCOMPARE(memoryLabel->text(), QString()); // no figure until a device reports one
    if (media)
        QCOMPARE(media->rowCount(), 0);
    QVERIFY(!music->isVisible());
    QCOMPARE(music->deviceIndex, 0);
    Flush(fake.get());
    QStringList after = fake->Calls();
    after.sort();
    // The window asks whether the device left to restart after an upgrade.
    QCOMPARE(after, ov300 ? (QStringList{"ClearGeneral", "ClearRebooting", "UpgradingStatus"})
                          : (QStringList{"ClearGeneral", "UpgradingStatus"}));
}

void TstMainWindowSessions::disconnectWhileUpgrading()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    Ui_MainWindow* ui = Access::Ui(w);
    const int index = int(E_OVUDevice::RX40K4);
    QObject* controller = Access::WiredController(w, index);
    ScopedFakeDevice fake(index);
    Access::BindAccessTo(w, index, fake.get());

    QVERIFY(EmitConnectStatus(controller, true));
    QTRY_COMPARE(Access::CurrentDevice(w), index);
    fake->SetUpgrading(true);
    QVERIFY(EmitConnectStatus(controller, false));
    QTRY_COMPARE(Access::CurrentDevice(w), 0);
    QVERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("RX40-K4 正在进行升级...")));
    QVERIFY(!Access::SnackbarTexts(w).contains(QStringLiteral("RX40-K4 已断开")));
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("RX40-K4升级中..."));
    QVERIFY(!ui->pb_dev_protobuf->isEnabled());
}

void TstMainWindowSessions::reportsThatChangeNothing()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    QObject* nk80Controller = Access::WiredController(w, int(E_OVUDevice::NK80));
    QObject* dw51Controller = Access::WiredController(w, int(E_OVUDevice::DW51));
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    ScopedFakeDevice dw51(int(E_OVUDevice::DW51));

    // Two devices answer: the first report handled wins.
    QVERIFY(EmitConnectStatus(nk80Controller, true));
    QTRY_COMPARE(Access::CurrentDevice(w), int(E_OVUDevice::NK80));
    QVERIFY(EmitConnectStatus(dw51Controller, true));
    // Answers to identity requests of the ticks before are ignored too.
    QVERIFY(EmitConnectStatus(nk80Controller, true));
    const QStringList snacks = Access::SnackbarTexts(w);

    // A disconnect of a device that is not current changes nothing at all.
    QVERIFY(EmitConnectStatus(dw51Controller, false));
    QTest::qWait(200);
    Flush(nk80.get());
    Flush(dw51.get());
    QCOMPARE(nk80->CallCount("GetGeneral"), 1);
    QCOMPARE(dw51->Calls(), QStringList());
    QCOMPARE(Access::CurrentDevice(w), int(E_OVUDevice::NK80));
    QCOMPARE(Access::SnackbarTexts(w), snacks);

    // Only after the current one goes does the other become current, when it
    // reports again; a repeated loss report is ignored.
    QVERIFY(EmitConnectStatus(nk80Controller, false));
    QVERIFY(EmitConnectStatus(nk80Controller, false));
    QTRY_COMPARE(Access::CurrentDevice(w), 0);
    QTest::qWait(100);
    QCOMPARE(Access::SnackbarTexts(w).count(QStringLiteral("NK80 已断开")), 1);
    QVERIFY(EmitConnectStatus(dw51Controller, true));
    QTRY_COMPARE(Access::CurrentDevice(w), int(E_OVUDevice::DW51));
    QTRY_COMPARE(dw51->CallCount("GetGeneral"), 1);
}

void TstMainWindowSessions::transportQueriesStopWithTheSession()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    const int index = int(E_OVUDevice::NK80);
    QObject* controller = Access::WiredController(w, index);
    ScopedFakeDevice fake(index);
    Access::BindAccessTo(w, index, fake.get());
    QObject* hb90 = Access::WiredController(w, int(E_OVUDevice::HB90Mini));

    // How many queries a session sends depends on how fast the machine runs
    // it; none may follow its end. The count is taken right when the window
    // has handled the disconnect: the window's thread runs nothing while the
    // fake's thread catches up, so no query of the session can slip in.
    // The second time a device that has no such query (HB90Mini) becomes
    // current meanwhile and is left alone.
    for (QObject* next : {static_cast<QObject*>(nullptr), hb90}) {
        const int before = fake->CallCount("GetTransportMode");
        QVERIFY(EmitConnectStatus(controller, true));
        QTRY_VERIFY(fake->CallCount("GetTransportMode") > before);
        QVERIFY(EmitConnectStatus(controller, false));
        QTRY_COMPARE(Access::CurrentDevice(w), 0);
        Flush(fake.get());
        const int asked = fake->CallCount("GetTransportMode") - before;
        QVERIFY2(asked >= 1 && asked <= 3, qPrintable(QString::number(asked)));
        if (next) {
            QVERIFY(EmitConnectStatus(next, true));
            QTRY_COMPARE(Access::CurrentDevice(w), int(E_OVUDevice::HB90Mini));
        }
        QVERIFY(RunTimersDueWithin(&w, 1500)); // past the session's last query
        Flush(fake.get());
        QCOMPARE(fake->CallCount("GetTransportMode") - before, asked);
        if (next) {
            QVERIFY(EmitConnectStatus(next, false));
            QTRY_COMPARE(Access::CurrentDevice(w), 0);
        }
    }
}

// The device information dialog opened and closed over and over while devices
// connect and disconnect: closed by the user, by an unplug while it is open,
// by an unplug and a new device while it is open, and asked for while the
// device is still being read or just leaving. Run under the sanitizers, this
// is where a dangling dialog or controller would show.
void TstMainWindowSessions::deviceInformationWhileDevicesComeAndGo()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    Ui_MainWindow* ui = Access::Ui(w);
    const QList<int> indexes{int(E_OVUDevice::RX40), int(E_OVUDevice::NK80), int(E_OVUDevice::OV300)};
    std::vector<std::unique_ptr<ScopedFakeDevice>> fakes;
    for (int index : indexes) {
        fakes.emplace_back(new ScopedFakeDevice(index));
        Access::BindAccessTo(w, index, fakes.back()->get());
    }
    auto connectDevice = [&](int index) {
        return EmitConnectStatus(Access::WiredController(w, index), true);
    };
    auto disconnectDevice = [&](int index) {
        return EmitConnectStatus(Access::WiredController(w, index), false);
    };

    enum Ending { UserCloses, Unplugged, UnpluggedAndNext, NotYetRead, LeavingWhileAsked };
    const QList<Ending> endings{UserCloses, Unplugged, UnpluggedAndNext, NotYetRead, LeavingWhileAsked};
    ModalAnswerer answerer;
    int dialogs = 0;
    for (int round = 0; round < 30; ++round) {
        const int slot = round % int(fakes.size());
        const int index = indexes.at(slot);
        const int next = indexes.at((slot + 1) % indexes.size());
        FakeController* fake = fakes.at(slot)->get();
        const Ending ending = endings.at(round % endings.size());
        QTest::qWait(0);

        fake->SetGeneral(T_OvuGeneralStruct());
        QVERIFY(connectDevice(index));
        QTRY_COMPARE(Access::CurrentDevice(w), index);
        QTRY_VERIFY(ui->pb_dev_protobuf->isEnabled());
        fake->Flush();
        if (ending != NotYetRead)
            fake->SetGeneral(General(GetDeviceName(index)));

        switch (ending) {
        case UserCloses:
            answerer.handle([&](QWidget* dialog) {
                QCOMPARE(Access::GeneralDialog(w), dialog);
                QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
            });
            break;
        case Unplugged:
            answerer.handle([&, index](QWidget*) { QVERIFY(disconnectDevice(index)); });
            break;
        case UnpluggedAndNext:
            answerer.handle([&, index, next](QWidget*) {
                // The two controllers' threads do not order their signals:
                // the next device comes once the first is gone.
                QVERIFY(disconnectDevice(index));
                QTRY_COMPARE(Access::CurrentDevice(w), 0);
                QVERIFY(connectDevice(next));
            });
            break;
        case LeavingWhileAsked:
            // The unplug is on its way when the button is pressed.
            QVERIFY(disconnectDevice(index));
            answerer.handle([](QWidget*) {});
            break;
        case NotYetRead:
            break;
        }
        const int before = fake->CallCount(QStringLiteral("GetGeneral"));
        ui->pb_dev_protobuf->click();
        QVERIFY(!Access::GeneralDialog(w));
        if (ending == NotYetRead) {
            QVERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("正在读取设备信息...")));
            QTRY_COMPARE(fake->CallCount(QStringLiteral("GetGeneral")), before + 1);
        } else if (ending == LeavingWhileAsked) {
            // The unplug may reach the window while its dialog is being
            // opened, and close it before anyone sees it; either way it is
            // gone now.
            QVERIFY(answerer.seen().size() <= dialogs + 1);
            if (answerer.seen().size() > dialogs) {
                ++dialogs;
                QCOMPARE(answerer.seen().last().title, QStringLiteral("设备信息"));
            } else {
                answerer.dropUnused(); // its answer must not go to the next round's dialog
            }
        } else {
            ++dialogs;
            QCOMPARE(answerer.seen().size(), dialogs);
            QCOMPARE(answerer.seen().last().title, QStringLiteral("设备信息"));
        }

        // Whatever is connected now leaves before the next round.
        if (ending == UnpluggedAndNext) {
            QTRY_COMPARE(Access::CurrentDevice(w), next);
            QVERIFY(disconnectDevice(next));
        } else if (ending == UserCloses || ending == NotYetRead) {
            QVERIFY(disconnectDevice(index));
        }
        QTRY_COMPARE(Access::CurrentDevice(w), 0);
        QVERIFY(!ui->pb_dev_protobuf->isEnabled());
    }
    QCOMPARE(answerer.unexpectedCount(), 0);
    // The last dialog goes with the window, which closes while it is open.
    fakes.front()->get()->SetGeneral(General(QStringLiteral("RX40")));
    QVERIFY(connectDevice(indexes.front()));
    QTRY_COMPARE(Access::CurrentDevice(w), indexes.front());
    answerer.handle([&](QWidget*) { QTimer::singleShot(0, &w, [&w] { w.close(); }); });
    ui->pb_dev_protobuf->click();
    QVERIFY(!Access::GeneralDialog(w));
    QVERIFY(!w.isVisible());
}

// -------------------------------------------------- connected housekeeping

void TstMainWindowSessions::freeMemoryRefreshAndDeleteButton()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    Ui_MainWindow* ui = Access::Ui(w);
    const int index = int(E_OVUDevice::RX55);
    ScopedFakeDevice fake(index);
    Access::BindAccessTo(w, index, fake.get());
    QVERIFY(EmitConnectStatus(Access::WiredController(w, index), true));
    QTRY_COMPARE(Access::CurrentDevice(w), index);
    QTRY_COMPARE(fake->CallCount("GetMemoryLeft"), 1);

    // Unknown memory: asked again on every tenth connected tick.
    for (int tick = 1; tick <= 9; ++tick)
        w.DetactForDevice();
    Flush(fake.get());
    QCOMPARE(fake->CallCount("GetMemoryLeft"), 1);
    QTest::ignoreMessage(QtDebugMsg, "RX55 checking memory...");
    w.DetactForDevice();
    QTRY_COMPARE(fake->CallCount("GetMemoryLeft"), 2);
    QCOMPARE(Access::MemoryPollCount(w), 0);

    // The delete button: rows and a current row.
    QVERIFY(!ui->devicePage(int(E_OVUDevice::RX55)).deleteList->isEnabled());
    MediaFileListModel* media = Access::MediaModel(w, 0);
    media->addData(QStringLiteral("a.mp3"));
    media->addData(QStringLiteral("b.mp3"));
    w.DetactForDevice();
    QVERIFY(!ui->devicePage(int(E_OVUDevice::RX55)).deleteList->isEnabled());
    ui->devicePage(int(E_OVUDevice::RX55)).list->setCurrentIndex(media->index(1, 0));
    w.DetactForDevice();
    QVERIFY(ui->devicePage(int(E_OVUDevice::RX55)).deleteList->isEnabled());

    // While the processing page shows, the tenth tick asks nothing and leaves
    // the button as it is.
    Access::UISwitchingQuiet(w, 1);
    for (int tick = 1; tick <= 7; ++tick)
        w.DetactForDevice();
    QCOMPARE(Access::MemoryPollCount(w), 9);
    media->clearData();
    w.DetactForDevice();
    Flush(fake.get());
    QCOMPARE(fake->CallCount("GetMemoryLeft"), 2);
    QCOMPARE(Access::MemoryPollCount(w), 0);
    QVERIFY(ui->devicePage(int(E_OVUDevice::RX55)).deleteList->isEnabled());
    w.DetactForDevice();
    QVERIFY(!ui->devicePage(int(E_OVUDevice::RX55)).deleteList->isEnabled());

    // Known memory is not counted; a label without a figure counts as unknown.
    Access::UISwitchingQuiet(w, index);
    fake->SetMemoryLeft(2048);
    ui->devicePage(int(E_OVUDevice::RX55)).memory->setText(QStringLiteral("2.00 KB"));
    const int count = Access::MemoryPollCount(w);
    for (int tick = 1; tick <= 12; ++tick)
        w.DetactForDevice();
    QCOMPARE(Access::MemoryPollCount(w), count);
    ui->devicePage(int(E_OVUDevice::RX55)).memory->clear();
    w.DetactForDevice();
    QCOMPARE(Access::MemoryPollCount(w), count + 1);
}

void TstMainWindowSessions::logDownloadButtonFollowsOV300()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    Ui_MainWindow* ui = Access::Ui(w);
    const int index = int(E_OVUDevice::OV300);
    ScopedFakeDevice fake(index);
    Access::BindAccessTo(w, index, fake.get());
    QVERIFY(EmitConnectStatus(Access::WiredController(w, index), true));
    QTRY_COMPARE(Access::CurrentDevice(w), index);
    QtMaterialRaisedButtonOvu* download = ui->pb_downloadlog_ov300;

    fake->SetDownloadingLogs(true);
    w.DetactForDevice();
    QCOMPARE(download->backgroundColor(), QColor(QStringLiteral("#BD3B33")));
    QCOMPARE(download->text(), QStringLiteral("停止"));
    QVERIFY(download->isEnabled());
    for (QWidget* widget : {static_cast<QWidget*>(ui->tv_loglist_ov300), static_cast<QWidget*>(ui->pb_sendfirmware_ov300),
                            static_cast<QWidget*>(ui->pb_online_ov300), static_cast<QWidget*>(ui->pb_deleteloglist_ov300)})
        QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));

    fake->SetDownloadingLogs(false);
    w.DetactForDevice();
    QCOMPARE(download->backgroundColor(), QColor(127, 183, 248, 178));
    QCOMPARE(download->text(), QStringLiteral("下载选中"));
    QVERIFY(ui->tv_loglist_ov300->isEnabled());
    QVERIFY(ui->pb_deleteloglist_ov300->isEnabled());
    QVERIFY(!download->isEnabled()); // nothing selected

    T_LogDataStruct row;
    row.id = 1;
    Access::Logs(w)->addData(row);
    ui->tv_loglist_ov300->selectRow(0);
    w.DetactForDevice();
    QVERIFY(download->isEnabled());
    fake->SetReceivingLogList(true);
    w.DetactForDevice();
    QVERIFY(!download->isEnabled());
}

void TstMainWindowSessions::commandLineUpgradeWaitsForTheDevice()
{
    // The automatic upgrade waits for the general information and, on a
    // memory model, for a known free memory.
    MainWindow& w = Make();
    Access::StopPoll(w);
    const int index = int(E_OVUDevice::RX40);
    ScopedFakeDevice fake(index);
    autoUpgradeIndex = index;
    cmdLineFirmwarePath = folder_.filePath(QStringLiteral("RX40_V01.02.03.04.bin"));
    Access::CurrentDevice(w) = index;

    w.DetactForDevice();
    Flush(fake.get());
    QCOMPARE(fake->CallCount("MemoryLeftStatus"), 0);

    T_OvuGeneralStruct info;
    info.model = QStringLiteral("RX40");
    fake->SetGeneral(info);
    w.DetactForDevice();
    w.DetactForDevice();
    QCOMPARE(fake->CallCount("MemoryLeftStatus"), 2);
    Access::CurrentDevice(w) = 0;
}

void TstMainWindowSessions::serialHandOff()
{
    MainWindow& w = Make();
    Access::StopPoll(w);
    ScopedFakeDevice ze70(int(E_OVUDevice::ZE70));
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));

    // The fake refuses the port: the window says so.
    QTest::ignoreMessage(QtDebugMsg, "TrySerialConnect /dev/ttyFAKE0 failed!");
    w.HandleSerialDetect(QStringLiteral("/dev/ttyFAKE0"), int(E_OVUDevice::ZE70));
    QCOMPARE(ze70->Calls(), QStringList{"TrySerialConnect:/dev/ttyFAKE0"});

    // Only the serial models are handed ports.
    w.HandleSerialDetect(QStringLiteral("/dev/ttyFAKE1"), int(E_OVUDevice::NK80));
    Flush(nk80.get());
    QCOMPARE(nk80->CallCount("TrySerialConnect"), 0);

    // Nothing while a device is current.
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    w.HandleSerialDetect(QStringLiteral("/dev/ttyFAKE2"), int(E_OVUDevice::ZE70));
    QCOMPARE(ze70->CallCount("TrySerialConnect"), 1);
    Access::CurrentDevice(w) = 0;

    // The serial models' answer-window results reach the window.
    w.SerialConnectCallback(false);
    w.SerialConnectCallback(true);
}

// ------------------------------------------------------------- no network

void TstMainWindowSessions::nothingIsSentWithoutPayloadAddress()
{
    // Without a local link-local address (this test runs in a namespace
    // that has none) the poll goes on asking, and the real NK80's link never
    // even tries to connect.
    MainWindow& w = Make();
    auto* nk80 = qobject_cast<NK80*>(Access::WiredController(w, int(E_OVUDevice::NK80)));
    QVERIFY(nk80);
    std::atomic<int> changes{0};
    const QMetaObject::Connection watch = connect(
        nk80->link(), &TCPClient::StatusChanged, nk80->link(),
        [&changes](QAbstractSocket::SocketState) { ++changes; }, Qt::DirectConnection);
    const quint32 first = Access::DetectTick(w);
    QTRY_VERIFY_WITH_TIMEOUT(Access::DetectTick(w) >= first + 8, 20000);
    disconnect(watch);
    QCOMPARE(changes.load(), 0);
    QCOMPARE(nk80->link()->GetSocketState(), QAbstractSocket::UnconnectedState);
    QCOMPARE(Access::CurrentDevice(w), 0);
}

QTEST_MAIN(TstMainWindowSessions)
#include "tst_mainwindowsessions.moc"
