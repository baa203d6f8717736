// The main window built whole, in a temporary working folder: start-up,
// config.ini, controllers and their threads, page switching, the processing
// view, messages, the device information dialog and closing.
#include "DeviceRegistry.h"
#include "FakeController.h"
#include "Globals.h"
#include "HostUtils.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "ScopedTimeZone.h"
#include "StartUp.h"
#include "TestFiles.h"
#include "musicUploadWidget.h"

#include <QAction>
#include <QScopeGuard>
#include <QDialog>
#include <QGroupBox>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using Access = MainWindowTestAccess;

namespace {

// Style sheet expected on pages without a background picture: the idle and processing pages and
// device pages 14, 16 and 19. It has no semicolon before the closing brace, so it differs from the
// one the window has at start-up.
const QString kPlain = QStringLiteral("QMainWindow {background-color:rgb(255, 255, 255)}");

// Builds the expected style sheet for a device page with a background picture from the pic_src
// resources. For example, Picture("bg_rx55.png") gives
// "#MainWindow{border-image:url(:/pic_src/bg_rx55.png);background-color:rgb(255, 255, 255)}".
// Tests compare the window's styleSheet() with this text character for character.
QString Picture(const QString& file)
{
    return QStringLiteral("#MainWindow{border-image:url(:/pic_src/%1);background-color:rgb(255, 255, 255)}")
        .arg(file);
}

// Only the model and activation vary. SN and both versions are fixed, so generalRows and the
// dialog test can write those expected rows out literally.
T_OvuGeneralStruct General(const QString& model, const QString& activation)
{
    T_OvuGeneralStruct info;
    info.model = model;
    info.sn = QStringLiteral("SN-0001");
    info.software_version = QStringLiteral("01.02.03.04");
    info.hardware_version = QStringLiteral("02.00");
    info.activation_timestamp = activation;
    return info;
}

using Rows = QList<QPair<QString, QString>>;

} // namespace

// Registers Rows with Qt's meta-type system so it can be held in a QVariant, like the other column
// types.
Q_DECLARE_METATYPE(Rows)

class TstMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpState();
    void controllersLiveInTheirOwnThreads();
    void testModeSwitches();
    void windowSizeFromAndToConfig_data();
    void windowSizeFromAndToConfig();
    void startLanguage_data();
    void startLanguage();
    void commandLineFirmware_data();
    void commandLineFirmware();
    void commandLineFileMissing();
    void settingsThatCannotBeSavedAreSaidOnce_data();
    void settingsThatCannotBeSavedAreSaidOnce();
    void settingsThatCannotBeReadAreSaid_data();
    void settingsThatCannotBeReadAreSaid();

    void pageSwitching_data();
    void pageSwitching();
    void wifiWindowClosedByAnnouncingSwitchOnly();
    void debugArrowsWrapAround();
    void animationsFitTheirLabels();
    void animationsPlayOnlyWhileShown();
    void processingViewAndStopButtonOverTime();
    void stopAsksUnlessTestMode_data();
    void stopAsksUnlessTestMode();
    void backReturnsToTheDevicePage();
    void statusBarSnackbarAndHelpTip();
    void timeoutTexts_data();
    void timeoutTexts();

    void deviceButton();
    void generalRows_data();
    void generalRows();
    void generalDialogShowsRowsAndClosesOnDisconnect();

    void closeAsksWhileUpgrading_data();
    void closeAsksWhileUpgrading();
    void closeQuestionGoesWithItsTransfer_data();
    void closeQuestionGoesWithItsTransfer();
    void closeEndsEveryThread();

private:
    // Creates and shows a new window and keeps it in window_ so cleanup() deletes it. A test that
    // needs a second window must delete the first itself, as testModeSwitches does.
    MainWindow& Make();

    // Temporary working folder that init() enters and cleanup() leaves. Relative paths such as
    // config.ini and pctmp resolve inside it.
    ProgramFolder folder_;
    // The test owns this window. It is null between test functions, so each one starts with no
    // MainWindow.
    MainWindow* window_ = nullptr;
};

void TstMainWindow::initTestCase()
{
    // The tests close windows and go on; they end the application themselves.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TstMainWindow::init()
{
    // A failure here fails the test function before it runs, so no test works in the real working
    // folder.
    QVERIFY(folder_.Enter());
}

void TstMainWindow::cleanup()
{
    // The window is destroyed while the temporary folder is still current, before Leave().
    delete window_;
    window_ = nullptr;
    // The constructor sets the global mainWindowInstance to the window (startUpState checks this).
    // Destruction must reset it, or the next test would see a dangling pointer.
    QVERIFY(!mainWindowInstance);
    folder_.Leave();
}

MainWindow& TstMainWindow::Make()
{
    window_ = new MainWindow;
    window_->show();
    return *window_;
}

void TstMainWindow::startUpState()
{
    // A file left in the temporary folder goes at start-up.
    QVERIFY(QDir().mkpath(folder_.filePath("pctmp")));
    // An empty file is placed under pctmp before the window exists. After construction it must be
    // gone.
    QVERIFY(TestFiles::WriteFile(folder_.filePath("pctmp/old.wav"), QByteArray()));

    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);
    QCOMPARE(mainWindowInstance, &w);
    QVERIFY(!QFile::exists(folder_.filePath("pctmp/old.wav")));
    QCOMPARE(w.windowTitle(), QStringLiteral("欧武助手"));
    QVERIFY(w.acceptDrops());
    // The start-up style sheet ends in ";}". The page switches set kPlain instead, which has no
    // such semicolon.
    QCOMPARE(w.styleSheet(), QStringLiteral("QMainWindow {background-color:rgb(255, 255, 255);}"));
    QCOMPARE(ui->tabWidget->currentIndex(), 0);
    QCOMPARE(Access::CurrentDevice(w), 0);
    // With no device, the device button shows its waiting text and is disabled. deviceButton
    // enables it by hand to test the click.
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("请连接设备"));
    QVERIFY(!ui->pb_dev_protobuf->isEnabled());
    QCOMPARE(ui->workingBar->progressColor(), QColor(QStringLiteral("#518DF6")));

    // Button icons from the resources, at the sizes of their page kind.
    QVERIFY(!ui->devicePage(int(E_OVUDevice::RX55)).sendMusic->icon().isNull());
    // Icon sizes depend on the page kind. RX55 and TZ210 use 15 px, RX40 uses 20 px, and NK80 and
    // ZOR300 use 25 px.
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX55)).sendMusic->iconSize(), QSize(15, 15));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::NK80)).sendFirmware->iconSize(), QSize(25, 25));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::TZ210)).online->iconSize(), QSize(15, 15));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX40)).recvLog->iconSize(), QSize(20, 20));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::ZOR300)).recvLog->iconSize(), QSize(25, 25));
    // The icon pictures must load from the resources. QVERIFY2 names the path that failed.
    for (const char* file : {":/pic_src/music.png", ":/pic_src/upgrade.png", ":/pic_src/upgradeol.png",
                             ":/pic_src/log.png", ":/pic_src/question2.png"})
        QVERIFY2(!QPixmap(QString::fromLatin1(file)).isNull(), file);

    // Drop targets in device index order.
    QCOMPARE(Access::FirmwareButtons(w).size(), 19);
    // List position is device index minus 2. Position 0 is RX55 (device 2), position 12 is ZE70
    // (device 14), and group position 14 is OV300's group (device 16).
    QCOMPARE(Access::FirmwareButtons(w).first(), ui->devicePage(int(E_OVUDevice::RX55)).sendFirmware);
    QCOMPARE(Access::FirmwareButtons(w).at(12), ui->devicePage(int(E_OVUDevice::ZE70)).sendFirmware);
    // Only 8 device pages take music. The list also follows index order, so RX40K30 (device 20)
    // comes last.
    QCOMPARE(Access::MusicButtons(w).size(), 8);
    QCOMPARE(Access::MusicButtons(w).last(), ui->devicePage(int(E_OVUDevice::RX40K30)).sendMusic);
    QCOMPARE(Access::FirmwareGroups(w).size(), 19);
    QCOMPARE(Access::FirmwareGroups(w).at(14), ui->gb_firmware_ov300);

    // The transfer box is a child of the window but shows as its own application-modal window,
    // titled like the other prompts.
    QMessageBox& box = Access::TransferBox(w);
    QCOMPARE(box.parentWidget(), &w);
    QVERIFY(box.isWindow());
    QCOMPARE(box.icon(), QMessageBox::Warning);
    QCOMPARE(box.windowTitle(), QStringLiteral("提示"));
    QCOMPARE(box.windowModality(), Qt::ApplicationModal);

    // The music upload window exists from construction but is hidden and has no parent.
    // WA_QuitOnClose is off, so closing it never ends the application. deviceIndex 0 means no
    // device.
    musicUploadWidget* music = Access::MusicWindow(w);
    QVERIFY(music);
    QVERIFY(!music->isVisible());
    QVERIFY(!music->parent());
    QCOMPARE(music->deviceIndex, 0);
    QVERIFY(!music->testAttribute(Qt::WA_QuitOnClose));

    // Not in test mode: no page arrows; the help label stays hidden.
    QVERIFY(ui->pb_debug_l->isHidden());
    QVERIFY(ui->pb_debug_r->isHidden());
    QVERIFY(ui->lb_help->isHidden());
    QVERIFY(Access::TipsLabel(w)->isHidden());

    // The stop/back button settles to "返回" shortly after start.
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("返回"));
    // The light blue goes with "返回". The processing view changes the button to red with "停止".
    QCOMPARE(ui->pb_stopprocessing->backgroundColor(), QColor(QStringLiteral("#7FB7F8")));
}

void TstMainWindow::controllersLiveInTheirOwnThreads()
{
    MainWindow& w = Make();
    Q_UNUSED(w)
    const QStringList classes = {"RX55", "TZ30", "RX40", "HB70", "HB90Mini", "YQ6", "DW51",
                                 "NK80", "DW52", "TZ210", "HB70V2", "TZ210V", "ZE70", "TZ230Pro",
                                 "OV300", "QJ70", "RX40K4", "ZOR300", "RX40K30"};
    QSet<QThread*> threads;
    // Controllers occupy device indices 2 to 20, which is 19 in all. Indices 0 and 1 are the idle
    // and processing pages.
    for (int index = 2; index <= 20; ++index) {
        QObject* device = GetDeviceObject(index);
        QVERIFY2(device, qPrintable(QString::number(index)));
        // className must match the list entry at index - 2; for example, index 9 must be NK80.
        QCOMPARE(QString::fromLatin1(device->metaObject()->className()), classes.at(index - 2));
        // A blocking queued call on the caller's own thread would deadlock. This check comes
        // first, so the call below is made only to another thread.
        QVERIFY(device->thread() != QThread::currentThread());
        QVERIFY(device->thread()->isRunning());
        threads.insert(device->thread());
        // Every controller answers a blocking call, so its thread runs its loop.
        bool upgrading = true;
        // The call returns only after the controller's thread handles it, which proves its event
        // loop is running.
        QVERIFY(QMetaObject::invokeMethod(device, "UpgradingStatus", Qt::BlockingQueuedConnection,
                                          Q_RETURN_ARG(bool, upgrading)));
        QVERIFY(!upgrading);
        T_OvuGeneralStruct info;
        // The model is set to "x" in advance. An empty model afterwards shows CopyDeviceGeneral
        // overwrote it with the controller's still-empty info. closeEndsEveryThread expects false
        // from the same call once the controllers are gone.
        info.model = QStringLiteral("x");
        QVERIFY(CopyDeviceGeneral(index, &info));
        QVERIFY(info.model.isEmpty());
    }
    // 19 distinct threads for 19 controllers means no two controllers share a thread.
    QCOMPARE(threads.size(), 19);
    // Minimum firmware versions in the registry. NK80 has none, so it compares equal to a null
    // QString.
    QCOMPARE(deviceRegistry.value(int(E_OVUDevice::HB70)).minFirmwareVersion, QStringLiteral("02.04.01.00"));
    QCOMPARE(deviceRegistry.value(int(E_OVUDevice::HB90Mini)).minFirmwareVersion, QStringLiteral("01.03.01.00"));
    QCOMPARE(deviceRegistry.value(int(E_OVUDevice::TZ210)).minFirmwareVersion, QStringLiteral("01.00.02.11"));
    QCOMPARE(deviceRegistry.value(int(E_OVUDevice::NK80)).minFirmwareVersion, QString());
}

void TstMainWindow::testModeSwitches()
{
    // One switch alone leaves ZOR300 out of detection.
    debugMode = true;
    {
        MainWindow& w = Make();
        QVERIFY(!deviceRegistry.value(int(E_OVUDevice::ZOR300)).enabled);
        // Test mode alone shows the page arrows that startUpState finds hidden.
        QVERIFY(!Access::Ui(w)->pb_debug_l->isHidden());
        QVERIFY(!Access::Ui(w)->pb_debug_r->isHidden());
        // The window is deleted here because Make() below overwrites window_ and cleanup() deletes
        // only the last window.
        delete window_;
        window_ = nullptr;
    }
    // Both switches: ZOR300 takes part in detection from the start.
    extendedDebugMode = true;
    // debugMode is still true from above, so both switches are on for this window.
    Make();
    QVERIFY(deviceRegistry.value(int(E_OVUDevice::ZOR300)).enabled);
}

void TstMainWindow::windowSizeFromAndToConfig_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QSize>("startSize");
    QTest::addColumn<QSize>("resizeTo");   // invalid: keep
    QTest::addColumn<QSize>("storedSize"); // invalid: keys removed
    QTest::addColumn<QRect>("area");       // the free area of the screen

    // The offscreen platform frames a window with 2 px on each side.
    const QRect hd(0, 0, 1920, 1080);
    QTest::newRow("fresh start") << QVariantMap() << QSize(800, 700) << QSize() << QSize() << hd;
    QTest::newRow("stored size") << QVariantMap{{"mainwindow_width", 1024}, {"mainwindow_height", 768}}
                                 << QSize(1024, 768) << QSize() << QSize(1024, 768) << hd;
    // The rows expect a size to be stored at close only when it exceeds 800x700 in both
    // directions. So 1024x768 is stored, while 800x900 ("taller only") and 1200x700 ("wider only")
    // remove the keys.
    QTest::newRow("resized larger") << QVariantMap() << QSize(800, 700) << QSize(1024, 768) << QSize(1024, 768) << hd;
    QTest::newRow("taller only") << QVariantMap{{"mainwindow_width", 1024}, {"mainwindow_height", 768}}
                                 << QSize(1024, 768) << QSize(800, 900) << QSize() << hd;
    QTest::newRow("wider only") << QVariantMap() << QSize(800, 700) << QSize(1200, 700) << QSize() << hd;
    QTest::newRow("other stored size") << QVariantMap{{"mainwindow_width", 900}, {"mainwindow_height", 750}}
                                       << QSize(900, 750) << QSize() << QSize(900, 750) << hd;
    // Sizes no screen can take, and values that are no sizes at all. The
    // frame, too, stays on the screen. A size the screen cut stays stored
    // for a larger screen unless the user sizes the window.
    QTest::newRow("larger than any screen") << QVariantMap{{"mainwindow_width", 20000}, {"mainwindow_height", 20000}}
                                            << QSize(1916, 1076) << QSize() << QSize(20000, 20000) << hd;
    // The height available is 728 - 4 = 724 and the width 1366 - 4 = 1362. The stored 2560x1440
    // stays in the file because the user did not resize.
    QTest::newRow("larger than this screen") << QVariantMap{{"mainwindow_width", 2560}, {"mainwindow_height", 1440}}
                                             << QSize(1362, 724) << QSize() << QSize(2560, 1440)
                                             << QRect(0, 0, 1366, 728);
    QTest::newRow("1800x1000 on 1366x768") << QVariantMap{{"mainwindow_width", 1800}, {"mainwindow_height", 1000}}
                                           << QSize(1362, 764) << QSize() << QSize(1800, 1000)
                                           << QRect(0, 0, 1366, 768);
    // The area starts at y = 32 below a panel and is 736 high, so the window gets 736 - 4 = 732.
    QTest::newRow("below a panel") << QVariantMap{{"mainwindow_width", 1800}, {"mainwindow_height", 1000}}
                                   << QSize(1362, 732) << QSize() << QSize(1800, 1000) << QRect(0, 32, 1366, 736);
    // Only the width is cut, to 1362. A height of 900 already fits in 1000.
    QTest::newRow("wider than this screen") << QVariantMap{{"mainwindow_width", 2560}, {"mainwindow_height", 900}}
                                            << QSize(1362, 900) << QSize() << QSize(2560, 900)
                                            << QRect(0, 0, 1366, 1000);
    // The area is offset by a panel on the left and at the top. 1024x768 fits, so it is used
    // unchanged, but the frame must still lie inside the offset area.
    QTest::newRow("fits, beside a panel") << QVariantMap{{"mainwindow_width", 1024}, {"mainwindow_height", 768}}
                                          << QSize(1024, 768) << QSize() << QSize(1024, 768)
                                          << QRect(48, 24, 1872, 1056);
    // A user resize after the cut replaces the stored 2560x1440 with the new 1200x720.
    QTest::newRow("cut, then sized by the user") << QVariantMap{{"mainwindow_width", 2560}, {"mainwindow_height", 1440}}
                                                 << QSize(1362, 724) << QSize(1200, 720) << QSize(1200, 720)
                                                 << QRect(0, 0, 1366, 728);
    QTest::newRow("not numbers") << QVariantMap{{"mainwindow_width", "abc"}, {"mainwindow_height", "7x"}}
                                 << QSize(800, 700) << QSize() << QSize() << hd;
    // The width falls back to 800 while the valid height of 900 is used. At close, 800x900 does
    // not exceed 800 in width, so the keys are removed.
    QTest::newRow("width not a number") << QVariantMap{{"mainwindow_width", "abc"}, {"mainwindow_height", 900}}
                                        << QSize(800, 900) << QSize() << QSize() << hd;
    QTest::newRow("zero and negative") << QVariantMap{{"mainwindow_width", 0}, {"mainwindow_height", -5}}
                                       << QSize(800, 700) << QSize() << QSize() << hd;
}

void TstMainWindow::windowSizeFromAndToConfig()
{
    QFETCH(QVariantMap, config);
    QFETCH(QSize, startSize);
    QFETCH(QSize, resizeTo);
    QFETCH(QSize, storedSize);
    QFETCH(QRect, area);

    // The lambda captures nothing, so the row's area reaches it through this static, which is set
    // before the window is made.
    static QRect screenArea;
    screenArea = area;
    // SetScreenArea returns the previous provider. The scope guard puts it back on every exit from
    // this function, including a failed QCOMPARE.
    const auto screenBefore = MainWindowTestAccess::SetScreenArea([](const QWidget*) { return screenArea; });
    const auto restore = qScopeGuard([screenBefore] { MainWindowTestAccess::SetScreenArea(screenBefore); });
    // The config is written before construction because the constructor reads the stored size.
    QVERIFY(folder_.WriteConfig(config));
    MainWindow& w = Make();
    // The window is fitted again once it has its frame, which the offscreen
    // platform gives it as it is shown.
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    // After the queued calls have been delivered, other pending events are processed so the second
    // fitting has taken effect before the size is read.
    QCoreApplication::processEvents();
    QCOMPARE(w.size(), startSize);
    // On failure, the message prints the frame geometry so a frame that crosses the area's edge
    // can be seen.
    QVERIFY2(area.contains(w.frameGeometry()),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                            .arg(w.frameGeometry().x())
                            .arg(w.frameGeometry().y())
                            .arg(w.frameGeometry().width())
                            .arg(w.frameGeometry().height())));
    // If the window had no frame, the frame-fitting cases would pass trivially.
    QVERIFY(w.frameGeometry().size() != w.size()); // it has a frame
    if (resizeTo.isValid()) {
        w.resize(resizeTo);
        QCOMPARE(w.size(), resizeTo);
    }
    // Closing is what writes or removes the size keys, so the settings are read only after this
    // point.
    QVERIFY(w.close());

    QSettings stored = folder_.Config();
    if (storedSize.isValid()) {
        QCOMPARE(stored.value("mainwindow_width").toInt(), storedSize.width());
        QCOMPARE(stored.value("mainwindow_height").toInt(), storedSize.height());
    } else {
        QVERIFY(!stored.contains("mainwindow_width"));
        QVERIFY(!stored.contains("mainwindow_height"));
    }
}

void TstMainWindow::startLanguage_data()
{
    // The test runs with LC_ALL=C, a system language that is not Chinese.
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<int>("english");

    // With no config, the language comes from the system, and the system is not Chinese, so
    // English (1).
    QTest::newRow("detected from the system") << QVariantMap() << 1;
    // While detection is on, language = 0 is ignored and the system still decides.
    QTest::newRow("detection on ignores language") << QVariantMap{{"languageDetact", 1}, {"language", 0}} << 1;
    QTest::newRow("chosen Chinese") << QVariantMap{{"languageDetact", 0}, {"language", 0}} << 0;
    QTest::newRow("chosen English") << QVariantMap{{"languageDetact", 0}, {"language", 1}} << 1;
    // Detection is off and there is no language key, so the result is Chinese (0).
    QTest::newRow("chosen, no language key") << QVariantMap{{"languageDetact", 0}} << 0;
}

void TstMainWindow::startLanguage()
{
    QFETCH(QVariantMap, config);
    QFETCH(int, english);

    QVERIFY(folder_.WriteConfig(config));
    MainWindow& w = Make();
    // languageEnglish is a global set during construction, so it is read right after Make().
    QCOMPARE(languageEnglish, english);
    // The automatic choice is not the user's: detection stays as it was.
    QCOMPARE(folder_.Config().value("languageDetact", 1), config.value("languageDetact", 1));

    // The user's own choice of English turns detection off.
    Access::Ui(w)->ac_language_en->trigger();
    QCOMPARE(folder_.Config().value("languageDetact").toInt(), 0);
}

void TstMainWindow::commandLineFirmware_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("notice"); // what the user is told at start, if anything

    const QString noModel = QStringLiteral("没有可连接的设备型号接受命令行给出的固件文件：%1");
    QTest::newRow("none") << QString() << 0 << QString();
    // Names take the form MODEL_V with four two-digit parts and ".bin". The folder does not
    // matter, as the next row shows with a bare file name.
    QTest::newRow("NK80") << "/tmp/fw/NK80_V01.02.03.04.bin" << 9 << QString();
    QTest::newRow("RX55 without folder") << "RX55_V01.00.00.09.bin" << 2 << QString();
    QTest::newRow("TZ210") << "/tmp/TZ210_V01.00.02.12.bin" << 11 << QString();
    // TZ210V shares the prefix of TZ210 but goes to its own index, 13, not 11.
    QTest::newRow("TZ210V, not TZ210") << "/tmp/TZ210V_V01.00.01.02.bin" << 13 << QString();
    // OV300 takes every name, so it is asked last: the models after it in
    // index order still get their own files.
    QTest::newRow("RX40-K4 by display name") << "/tmp/RX40-K4_V01.00.00.01.bin" << 18
                                             << noModel.arg("RX40-K4_V01.00.00.01.bin");
    QTest::newRow("ZOR300") << "/tmp/ZOR300_V01.00.00.01.bin" << 19 << noModel.arg("ZOR300_V01.00.00.01.bin");
    QTest::newRow("RX40-K30 by display name") << "/tmp/RX40-K30_V01.00.00.01.bin" << 20 << QString();
    // OV300 is never detected: a file only it takes waits for nothing, and
    // the user hears so.
    QTest::newRow("any other file goes to OV300") << "/tmp/notes.txt" << 16 << noModel.arg("notes.txt");
    // Single-digit version parts and a lower-case model do not match any model, so they fall back
    // to OV300 (16) with the notice.
    QTest::newRow("short version goes to OV300") << "/tmp/NK80_V1.2.3.4.bin" << 16
                                                 << noModel.arg("NK80_V1.2.3.4.bin");
    QTest::newRow("wrong case goes to OV300") << "/tmp/nk80_V01.02.03.04.bin" << 16
                                              << noModel.arg("nk80_V01.02.03.04.bin");
}

void TstMainWindow::commandLineFirmware()
{
    QFETCH(QString, path);
    QFETCH(int, index);
    QFETCH(QString, notice);
    // cmdLineFirmwarePath is a global read by the constructor, so it is set before Make().
    cmdLineFirmwarePath = path;
    MainWindow& w = Make();
    // autoUpgradeIndex is 0 when no path is given.
    QCOMPARE(autoUpgradeIndex, index);

    // Said once the window shows, by what the constructor left for the event
    // loop.
    QVERIFY(Access::SnackbarTexts(w).isEmpty());
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    QCOMPARE(Access::SnackbarTexts(w), notice.isEmpty() ? QStringList() : QStringList{notice});
    // The status bar carries the same text. With no notice, its current message is empty, matching
    // the empty expectation.
    QCOMPARE(Access::Ui(w)->statusbar->currentMessage(), notice);
}

void TstMainWindow::commandLineFileMissing()
{
    // The last argument was meant as a firmware file that is not there: the
    // program starts as without one, and says so.
    cmdLineMissingFirmwarePath = folder_.filePath("NK80_V01.02.03.04.bin");
    MainWindow& w = Make();
    QCOMPARE(autoUpgradeIndex, 0);
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    const QString notice = QStringLiteral("命令行给出的固件文件不存在：%1").arg(cmdLineMissingFirmwarePath);
    QCOMPARE(Access::SnackbarTexts(w), QStringList{notice});
    QCOMPARE(Access::Ui(w)->statusbar->currentMessage(), notice);
    // No upgrade target is chosen, so the window stays on the idle page.
    QCOMPARE(Access::Ui(w)->tabWidget->currentIndex(), 0);
}

void TstMainWindow::settingsThatCannotBeSavedAreSaidOnce_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("notice"); // %1: config.ini's path
    // A folder named config.ini cannot be opened as a settings file.
    QTest::newRow("config.ini is a folder")
        << "folder" << "设置文件 %1 是一个文件夹，不能读写：设置按默认值使用，本次更改在重启后不会保留。";
    // Root writes to a folder without write permission all the same; a
    // read-only mount stops everyone.
    if (!qEnvironmentVariableIsEmpty("OVU_IN_MOUNTNS"))
        QTest::newRow("read-only working folder")
            << "readonly" << "设置无法保存：%1 不可写（文件或其所在文件夹只读），本次更改在重启后不会保留。";
}

void TstMainWindow::settingsThatCannotBeSavedAreSaidOnce()
{
    QFETCH(QString, layout);
    QFETCH(QString, notice);
    const QString config = folder_.filePath("config.ini");
    bool mounted = false;
    if (layout == QLatin1String("folder")) {
        // This creates a directory at config.ini's path before the window reads its settings.
        QVERIFY(QDir().mkpath(config));
    } else {
        const QString dir = folder_.path();
        // The folder is bind-mounted onto itself to make it a mount point of its own. Then only
        // that bind is remounted read-only.
        QCOMPARE(QProcess::execute("mount", {"--bind", dir, dir}), 0);
        QCOMPARE(QProcess::execute("mount", {"-o", "remount,bind,ro", dir, dir}), 0);
        mounted = true;
        // The working directory still names the folder under the mount.
        QVERIFY(QDir::setCurrent(dir));
    }

    // The system language is not Chinese: the start stores English, which
    // fails.
    MainWindow& w = Make();
    QCOMPARE(languageEnglish, 1);
    // The notice is posted by the constructor, so queued calls are delivered before the texts are
    // read.
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    // %1 in the row's notice is the full path of config.ini.
    notice = notice.arg(config);
    QCOMPARE(Access::SnackbarTexts(w), QStringList{notice});
    QCOMPARE(Access::Ui(w)->statusbar->currentMessage(), notice);

    // Later failures are not said again.
    Access::Ui(w)->ac_language_ch->trigger();
    w.resize(1024, 768);
    QVERIFY(w.close());
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    QCOMPARE(Access::SnackbarTexts(w), QStringList{notice});

    if (mounted) {
        // The working folder moves out of the mount first. A mount that is still a process's
        // working directory is busy and cannot be unmounted.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        QCOMPARE(QProcess::execute("umount", {folder_.path()}), 0);
    }
    // In neither layout may the window have created a config.ini file.
    QVERIFY(!QFileInfo(config).isFile());
}

void TstMainWindow::settingsThatCannotBeReadAreSaid_data()
{
    QTest::addColumn<bool>("readBeforeTheWindow");
    // The seed makes the junk bytes the same on every run, so a failure can be reproduced.
    QTest::addColumn<quint32>("seed");
    QTest::newRow("found by the window") << false << 21u;
    // As main starts: the start's language is read before there is a window
    // to tell anything. These bytes also fail in a section that only a
    // write reads.
    QTest::newRow("found by the start's language") << true << 12u;
}

void TstMainWindow::settingsThatCannotBeReadAreSaid()
{
    QFETCH(bool, readBeforeTheWindow);
    QFETCH(quint32, seed);
    // Bytes that are no settings file: the window says it could not be
    // read and what happens next, not that it cannot be written.
    const QString config = folder_.filePath("config.ini");
    // 4000 bytes from the row's seed, written as the whole config.ini.
    const QByteArray junk = TestFiles::RandomBytes(4000, seed);
    QVERIFY(TestFiles::WriteFile(config, junk));
    if (readBeforeTheWindow)
        QVERIFY(StartsInEnglish()); // LC_ALL=C
    MainWindow& w = Make();
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    // The unreadable file is kept under its own name with ".unreadable" appended.
    const QString copy = config + QStringLiteral(".unreadable");
    const QString notice =
        QStringLiteral("设置文件 %1 无法读取（内容已损坏），读不出的设置按默认值使用；原文件已另存为 %2，设置会重新保存到 %1。")
            .arg(config, copy);
    QCOMPARE(Access::SnackbarTexts(w), QStringList{notice});
    QCOMPARE(Access::Ui(w)->statusbar->currentMessage(), notice);
    // The kept copy must match the junk byte for byte.
    QVERIFY(TestFiles::ReadFile(copy) == junk);
    // The start's settings went into the file, which reads now.
    QSettings settings(config, QSettings::IniFormat);
    // language = 1 is the English the start chose on a non-Chinese system. NoError shows the
    // rewritten file now parses.
    QCOMPARE(settings.value(QStringLiteral("language")).toInt(), 1);
    QCOMPARE(settings.status(), QSettings::NoError);
    // Nor is anything said at the close, which writes the window's size.
    QVERIFY(w.close());
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    QCOMPARE(Access::SnackbarTexts(w), QStringList{notice});
}

void TstMainWindow::pageSwitching_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<QString>("picture");

    // Pages 0 and 1 have no device and no picture, so they use kPlain.
    QTest::newRow("idle") << 0 << kPlain << QString();
    QTest::newRow("processing") << 1 << kPlain << QString();
    // DW52 (10) reuses bg_dw51.png, and RX40K4 (18) and RX40K30 (20) reuse bg_rx40.png.
    const QList<QPair<int, QString>> pictures = {
        {2, "bg_rx55.png"},    {3, "bg_tz30.png"},     {4, "bg_rx40.png"},   {5, "bg_hb70.png"},
        {6, "bg_hb90mini.png"}, {7, "bg_yq6.png"},     {8, "bg_dw51.png"},   {9, "bg_nk80.png"},
        {10, "bg_dw51.png"},   {11, "bg_tz210.png"},   {12, "bg_hb70v2.png"}, {13, "bg_tz210v.png"},
        {15, "bg_tz230pro.png"}, {17, "bg_qj70.png"},  {18, "bg_rx40.png"},  {20, "bg_rx40.png"},
    };
    for (const auto& p : pictures)
        QTest::newRow(qPrintable(GetDeviceName(p.first))) << p.first << Picture(p.second) << p.second;
    // ZE70 (14), OV300 (16) and ZOR300 (19) have no picture and get kPlain.
    for (int page : {14, 16, 19})
        QTest::newRow(qPrintable(GetDeviceName(page))) << page << kPlain << QString();
}

void TstMainWindow::pageSwitching()
{
    QFETCH(int, page);
    QFETCH(QString, styleSheet);
    QFETCH(QString, picture);

    if (!picture.isEmpty())
        QVERIFY(!QPixmap(":/pic_src/" + picture).isNull());

    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);

    // Quiet switch: the page and its background, no tip.
    Access::UISwitchingQuiet(w, page);
    QCOMPARE(ui->tabWidget->currentIndex(), page);
    QCOMPARE(w.styleSheet(), styleSheet);
    QVERIFY(Access::SnackbarTexts(w).isEmpty());

    // Switch on connect: a device page announces its device.
    Access::UISwitching(w, 0);
    Access::UISwitching(w, page);
    QCOMPARE(ui->tabWidget->currentIndex(), page);
    QCOMPARE(w.styleSheet(), styleSheet);
    // The announcement is the device name followed by " 已连接", and only for device pages (2 and
    // up).
    if (page >= 2)
        QVERIFY(Access::SnackbarTexts(w).contains(GetDeviceName(page) + QStringLiteral(" 已连接")));
    else
        QVERIFY(Access::SnackbarTexts(w).isEmpty());
    // Neither kind of switch sets the current device. Only a connection does that.
    QCOMPARE(Access::CurrentDevice(w), 0);
}

void TstMainWindow::wifiWindowClosedByAnnouncingSwitchOnly()
{
    MainWindow& w = Make();
    // A plain widget is set as the window's wifi window. WA_DeleteOnClose makes closing it delete
    // it.
    auto* wifi = new QWidget;
    wifi->setAttribute(Qt::WA_DeleteOnClose);
    wifi->show();
    QPointer<QWidget> watch(wifi);
    Access::WifiWindow(w) = wifi;

    // A quiet switch leaves the wifi window open and still tracked.
    Access::UISwitchingQuiet(w, 9);
    QVERIFY(wifi->isVisible());
    QCOMPARE(Access::WifiWindow(w).data(), wifi);

    // The announcing switch closes the wifi window and clears the window's pointer at once.
    Access::UISwitching(w, 9);
    QVERIFY(Access::WifiWindow(w).isNull());
    QTRY_VERIFY(watch.isNull()); // it deleted itself on close
}

void TstMainWindow::debugArrowsWrapAround()
{
    // Test mode is needed for the arrows to be shown at all.
    debugMode = true;
    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);
    // Left from page 0 wraps to the last page, 20. Right from 20 wraps back to 0. Two more clicks
    // reach page 2, RX55, with its picture.
    ui->pb_debug_l->click();
    QCOMPARE(ui->tabWidget->currentIndex(), 20);
    ui->pb_debug_r->click();
    QCOMPARE(ui->tabWidget->currentIndex(), 0);
    ui->pb_debug_r->click();
    ui->pb_debug_r->click();
    QCOMPARE(ui->tabWidget->currentIndex(), 2);
    QCOMPARE(w.styleSheet(), Picture("bg_rx55.png"));
    // The arrows never announce a device nor change the current one.
    QVERIFY(Access::SnackbarTexts(w).isEmpty());
    QCOMPARE(Access::CurrentDevice(w), 0);
}

void TstMainWindow::animationsFitTheirLabels()
{
    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);
    QVERIFY(Access::LazyMovie(w)->isValid());
    QVERIFY(Access::LazyWaitingMovie(w)->isValid());
    QVERIFY(Access::TransMovie(w)->isValid());
    QCOMPARE(ui->lb_gif->movie(), Access::LazyMovie(w));
    QCOMPARE(ui->lb_gif_TR->movie(), Access::TransMovie(w));
    // Speeds are in percent: the idle animation runs at normal speed, the waiting one at 70, and
    // the transfer one at 90.
    QCOMPARE(Access::LazyMovie(w)->speed(), 100);
    QCOMPARE(Access::LazyWaitingMovie(w)->speed(), 70);
    QCOMPARE(Access::TransMovie(w)->speed(), 90);

    w.resize(1200, 900);
    // Layout happens through events, so the test waits until the label has actually grown.
    QTRY_VERIFY(ui->lb_gif->width() > 700);
    const QSize scaled = Access::LazyMovie(w)->scaledSize();
    const QSize label = ui->lb_gif->size();
    // As large as the label allows, with the picture's own aspect ratio.
    QVERIFY(scaled.width() <= label.width() && scaled.height() <= label.height());
    // At least one side fills the label, so the scale is the largest that fits.
    QVERIFY(scaled.width() == label.width() || scaled.height() == label.height());
    const QSize native = QImageReader(QStringLiteral(":/lazy.gif")).size();
    // The aspect ratio is checked by cross-multiplication, allowing one pixel of rounding. For
    // example, native 400x300 scaled to 800x601 gives |800·300 − 601·400| = 400, which is at most
    // 400.
    QVERIFY(qAbs(scaled.width() * native.height() - scaled.height() * native.width()) <= native.width());

    // State 1 puts the waiting animation in the label and starts it. State 0 puts the idle
    // animation back.
    w.UIMainWindowGifSet(1);
    QCOMPARE(ui->lb_gif->movie(), Access::LazyWaitingMovie(w));
    QCOMPARE(Access::LazyWaitingMovie(w)->state(), QMovie::Running);
    w.UIMainWindowGifSet(0);
    QCOMPARE(ui->lb_gif->movie(), Access::LazyMovie(w));
}

void TstMainWindow::animationsPlayOnlyWhileShown()
{
    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);
    QMovie* lazy = Access::LazyMovie(w);
    QMovie* trans = Access::TransMovie(w);
    // The no-device page shows the lazy animation; the processing page's
    // animation waits until its page is shown.
    QCOMPARE(lazy->state(), QMovie::Running);
    QVERIFY(trans->state() != QMovie::Running);

    // Switching to processing starts the transfer animation and pauses, rather than stops, the
    // idle one.
    w.UISwitching_Procressing();
    QCOMPARE(trans->state(), QMovie::Running);
    QCOMPARE(lazy->state(), QMovie::Paused);
    // The paused frame is recorded so the return can be checked to resume from it.
    const int frame = lazy->currentFrameNumber();

    // Back on its page it goes on from where it stood.
    Access::UISwitchingQuiet(w, 0);
    QCOMPARE(lazy->state(), QMovie::Running);
    QCOMPARE(lazy->currentFrameNumber(), frame);
    QCOMPARE(trans->state(), QMovie::Paused);

    // A minimised window animates nothing.
    w.showMinimized();
    // A minimised state reaches the window as an event, so the state is polled.
    QTRY_COMPARE(lazy->state(), QMovie::Paused);
    w.showNormal();
    QTRY_COMPARE(lazy->state(), QMovie::Running);

    // A resize scales the frames afresh and keeps the frame shown.
    lazy->setPaused(true);
    const int shown = lazy->currentFrameNumber();
    w.resize(1200, 900);
    QTRY_VERIFY(ui->lb_gif->width() > 700);
    // The current pixmap is redrawn at the new scaled size even though the movie is paused.
    QTRY_COMPARE(lazy->currentPixmap().size(), lazy->scaledSize());
    QCOMPARE(lazy->currentFrameNumber(), shown);
    QCOMPARE(lazy->state(), QMovie::Paused);
}

void TstMainWindow::processingViewAndStopButtonOverTime()
{
    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);
    // The button first settles to "返回" after start, so the change to "停止" below is a real change.
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("返回"));

    // The processing page sets the running state and the plain style sheet at once, but the button
    // text changes only after a delay.
    w.UISwitching_Procressing();
    QCOMPARE(ui->tabWidget->currentIndex(), 1);
    QVERIFY(Access::IsRunning(w));
    QCOMPARE(w.styleSheet(), kPlain);
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));
    QCOMPARE(ui->pb_stopprocessing->backgroundColor(), QColor(QStringLiteral("#BD3B33")));

    // The end of a transfer: not running 100 ms later, "返回" 50 ms after that.
    QElapsedTimer clock;
    clock.start();
    w.SetUI_TRButton_Running_Enable();
    w.SetUI_TRButton_Running_Enable(); // a second end signal changes nothing
    // Immediately after the end signal, nothing has changed yet.
    QVERIFY(Access::IsRunning(w));
    QCOMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));
    QTRY_VERIFY(!Access::IsRunning(w));
    // Running ends no sooner than 100 ms after the first end signal, and the text no sooner than
    // 150 ms.
    QVERIFY(clock.elapsed() >= 100);
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("返回"));
    QVERIFY(clock.elapsed() >= 150);
    QCOMPARE(ui->pb_stopprocessing->backgroundColor(), QColor(QStringLiteral("#7FB7F8")));
    // A further 200 ms shows no later timer brings back the running state or "停止".
    QTest::qWait(200);
    QVERIFY(!Access::IsRunning(w));
    QCOMPARE(ui->pb_stopprocessing->text(), QStringLiteral("返回"));
    QCOMPARE(ui->tabWidget->currentIndex(), 1); // the page waits for "返回"
}

void TstMainWindow::stopAsksUnlessTestMode_data()
{
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << false << true;
    QTest::newRow("declined") << false << false;
    QTest::newRow("test mode asks nothing") << true << true;
}

void TstMainWindow::stopAsksUnlessTestMode()
{
    QFETCH(bool, testMode);
    QFETCH(bool, confirm);

    debugMode = testMode;
    MainWindow& w = Make();
    // The scoped device at NK80's index records the calls the window makes on it, which Calls()
    // returns.
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    Ui_MainWindow* ui = Access::Ui(w);
    // The stop is sent to the current device's controller, so the current device must be NK80.
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    w.UISwitching_Procressing();
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));

    // The answer is set up before the click because the click opens a modal box that blocks until
    // answered.
    ModalAnswerer answerer;
    if (!testMode)
        answerer.click(confirm ? QMessageBox::Yes : QMessageBox::No);
    ui->pb_stopprocessing->click();

    if (testMode) {
        QVERIFY(answerer.seen().isEmpty());
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        const ModalAnswerer::Seen box = answerer.seen().first();
        QCOMPARE(box.title, QStringLiteral("提示"));
        QCOMPARE(box.text, QStringLiteral("确认要停止传输吗？"));
        // The buttons are compared as a set, so their order in the box does not matter.
        QCOMPARE(QSet<QString>(box.buttons.begin(), box.buttons.end()), (QSet<QString>{"Yes", "No"}));
    }

    if (confirm) {
        // A confirmed stop (or test mode) gives exactly one StopProcess call carrying the message.
        // The test waits because the call may arrive through the event loop.
        QTRY_COMPARE(nk80->Calls(), QStringList{QStringLiteral("StopProcess:传输已停止")});
        QVERIFY(!Access::IsRunning(w));
        QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("返回"));
        QCOMPARE(ui->pb_stopprocessing->backgroundColor(), QColor(QStringLiteral("#7FB7F8")));
    } else {
        // A declined stop needs time to show that no call arrives later, so the test waits 200 ms.
        QTest::qWait(200);
        QVERIFY(nk80->Calls().isEmpty());
        QVERIFY(Access::IsRunning(w));
        QCOMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));
    }
    // Either way the processing page stays; only "返回" leaves it.
    QCOMPARE(ui->tabWidget->currentIndex(), 1);
}

void TstMainWindow::backReturnsToTheDevicePage()
{
    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);

    // No device: back to the idle page.
    Access::UISwitchingQuiet(w, 1);
    // Switching to page 1 marks the view running. Clearing that flag makes the button act as back.
    Access::SetRunning(w, false);
    ui->pb_stopprocessing->click();
    QCOMPARE(ui->tabWidget->currentIndex(), 0);

    // A device: back to its page, without announcing it again.
    Access::CurrentDevice(w) = int(E_OVUDevice::DW52);
    Access::UISwitchingQuiet(w, 1);
    Access::SetRunning(w, false);
    ui->pb_stopprocessing->click();
    QCOMPARE(ui->tabWidget->currentIndex(), int(E_OVUDevice::DW52));
    // DW52's page uses the DW51 background, as in pageSwitching.
    QCOMPARE(w.styleSheet(), Picture("bg_dw51.png"));
    QVERIFY(Access::SnackbarTexts(w).isEmpty());

    // Running without a controller for the current device: nothing at all.
    Access::CurrentDevice(w) = 0;
    // Running is left on here. Current device 0 has no controller, so the click can neither ask
    // nor stop.
    Access::UISwitchingQuiet(w, 1);
    ModalAnswerer answerer;
    ui->pb_stopprocessing->click();
    // The wait gives any queued box a chance to appear before the test checks that none did.
    QTest::qWait(50);
    QVERIFY(answerer.seen().isEmpty());
    QVERIFY(Access::IsRunning(w));
}

void TstMainWindow::statusBarSnackbarAndHelpTip()
{
    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);
    // The second argument is the message's timeout in milliseconds. The message shows at once.
    w.PrintBar(QStringLiteral("\"a.mp3\" 上传成功"), 2000);
    QCOMPARE(ui->statusbar->currentMessage(), QStringLiteral("\"a.mp3\" 上传成功"));
    // The music window's PrintBar signal reaches the same status bar.
    emit Access::MusicWindow(w)->PrintBar(QStringLiteral("开始上传3首歌曲"), 3000);
    QCOMPARE(ui->statusbar->currentMessage(), QStringLiteral("开始上传3首歌曲"));

    w.SnakeMessage(QStringLiteral("文件不存在！"));
    QVERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("文件不存在！")));

    // The help tip follows the mouse over the (hidden) help label.
    QEvent enter(QEvent::Enter);
    // The help label is hidden, so no real mouse could enter it. The events are sent directly.
    QApplication::sendEvent(ui->lb_help, &enter);
    QVERIFY(Access::TipsLabel(w)->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(ui->lb_help, &leave);
    QVERIFY(Access::TipsLabel(w)->isHidden());
}

void TstMainWindow::timeoutTexts_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    // Type 1 is a firmware upload, 2 a log request, 3 sending music and 4 the media list. Any
    // other type, including 0, gives "invalid".
    QTest::newRow("firmware") << 9 << 1 << "NK80 固件上传请求超时";
    QTest::newRow("log") << 5 << 2 << "HB70 日志获取请求超时";
    QTest::newRow("music") << 18 << 3 << "RX40-K4 发送音乐请求超时";
    QTest::newRow("media list") << 9 << 4 << "NK80 获取列表请求超时";
    QTest::newRow("unknown type") << 9 << 5 << "NK80 invalid请求超时";
    QTest::newRow("type 0") << 2 << 0 << "RX55 invalid请求超时";
    // The current device is 0, as after a disconnect, so no device name precedes the text.
    QTest::newRow("after the disconnect") << 0 << 4 << "  获取列表请求超时";
}

void TstMainWindow::timeoutTexts()
{
    QFETCH(int, device);
    QFETCH(int, type);
    QFETCH(QString, text);
    MainWindow& w = Make();
    // TimeoutErrorHandle reads the current device for the name, so it is set first.
    Access::CurrentDevice(w) = device;
    w.TimeoutErrorHandle(type);
    // Exactly one snackbar text per timeout.
    QCOMPARE(Access::SnackbarTexts(w), QStringList{text});
}

void TstMainWindow::deviceButton()
{
    MainWindow& w = Make();
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    Ui_MainWindow* ui = Access::Ui(w);
    // The button is enabled by hand because no device connected to enable it.
    ui->pb_dev_protobuf->setEnabled(true);
    ModalAnswerer answerer;

    // No device: nothing at all.
    ui->pb_dev_protobuf->click();
    QTest::qWait(50);
    QVERIFY(answerer.seen().isEmpty());
    QVERIFY(Access::SnackbarTexts(w).isEmpty());

    // Connected, no general information yet: ask for it on every click.
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    ui->pb_dev_protobuf->click();
    ui->pb_dev_protobuf->click();
    // Each click asks again while no info is there, so two clicks give two GetGeneral calls.
    QTRY_COMPARE(nk80->CallCount(QStringLiteral("GetGeneral")), 2);
    QVERIFY(Access::SnackbarTexts(w).contains(QStringLiteral("正在读取设备信息...")));
    QVERIFY(answerer.seen().isEmpty());

    // With it: the table, four rows for NK80.
    nk80->SetGeneral(General(QStringLiteral("NK80"), QStringLiteral("1700000000")));
    int rows = -1;
    // The handler counts the table's rows and rejects the dialog, so the modal call returns.
    answerer.handle([&rows](QWidget* dialog) {
        rows = dialog->findChild<QTableWidget*>()->rowCount();
        static_cast<QDialog*>(dialog)->reject();
    });
    ui->pb_dev_protobuf->click();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(rows, 4);
    // With the info present, no further GetGeneral is made.
    QCOMPARE(nk80->CallCount(QStringLiteral("GetGeneral")), 2);
    // The dialog pointer is cleared once the dialog has closed.
    QVERIFY(!Access::GeneralDialog(w));
}

void TstMainWindow::generalRows_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("activation");
    QTest::addColumn<QString>("shown"); // null: no activation row

    // 1700000000 is 2023-11-14 22:13:20 UTC.
    QTest::newRow("RX40 in UTC") << QByteArray("UTC0") << 4 << "1700000000" << "2023-11-14";
    // CST-8 is UTC+8 in POSIX notation, so 22:13:20 UTC is 06:13:20 on the 15th. EST5 is UTC−5,
    // which gives 17:13:20 on the 14th.
    QTest::newRow("RX40 in UTC+8") << QByteArray("CST-8") << 4 << "1700000000" << "2023-11-15";
    QTest::newRow("RX40 in UTC-5") << QByteArray("EST5") << 4 << "1700000000" << "2023-11-14";
    // 86400 seconds is one day after the epoch. The row names mark RX55 (2) and DW51 (8) as the
    // ends of the devices that show activation.
    QTest::newRow("RX55 first") << QByteArray("UTC0") << 2 << "86400" << "1970-01-02";
    QTest::newRow("DW51 last") << QByteArray("UTC0") << 8 << "1700000000" << "2023-11-14";
    // An empty, zero or non-numeric timestamp is shown as "未激活" rather than as a date.
    QTest::newRow("HB70 empty") << QByteArray("UTC0") << 5 << "" << "未激活";
    QTest::newRow("HB70 zero") << QByteArray("UTC0") << 5 << "0" << "未激活";
    QTest::newRow("YQ6 not a number") << QByteArray("UTC0") << 7 << "abc" << "未激活";
    // NK80 and ZOR300 get only the four fixed rows.
    QTest::newRow("NK80 has no row") << QByteArray("UTC0") << 9 << "1700000000" << QString();
    QTest::newRow("ZOR300 has no row") << QByteArray("UTC0") << 19 << "1700000000" << QString();
}

void TstMainWindow::generalRows()
{
    QFETCH(QByteArray, tz);
    QFETCH(int, device);
    QFETCH(QString, activation);
    QFETCH(QString, shown);

    // The time zone is changed only for the scope of this object, so local dates follow the row's
    // zone.
    ScopedTimeZone zone(tz);
    // GeneralRows is static, so no window is needed.
    const Rows rows = MainWindow::GeneralRows(General(QStringLiteral("M"), activation), device);
    // The model row comes from the struct's model ("M"), not from the device index.
    Rows expected = {{"设备型号", "M"}, {"SN", "SN-0001"}, {"软件版本", "01.02.03.04"}, {"硬件版本", "02.00"}};
    if (!shown.isNull())
        expected.append({QStringLiteral("激活时间"), shown});
    QCOMPARE(rows, expected);
}

void TstMainWindow::generalDialogShowsRowsAndClosesOnDisconnect()
{
    // UTC+8 turns 1700000000 into the 15th, as in the table's expected row.
    ScopedTimeZone zone("CST-8");
    MainWindow& w = Make();
    ScopedFakeDevice rx40(int(E_OVUDevice::RX40));
    rx40->SetGeneral(General(QStringLiteral("RX40"), QStringLiteral("1700000000")));
    Ui_MainWindow* ui = Access::Ui(w);
    Access::CurrentDevice(w) = int(E_OVUDevice::RX40);
    // Enabled by hand, as in deviceButton.
    ui->pb_dev_protobuf->setEnabled(true);

    Rows rows;
    QStringList headers;
    ModalAnswerer answerer;
    // The handler runs while the dialog is open, so the dialog's table and the window's pointer to
    // it can be checked live.
    answerer.handle([&](QWidget* dialog) {
        auto* table = dialog->findChild<QTableWidget*>();
        for (int r = 0; r < table->rowCount(); ++r)
            rows.append({table->item(r, 0)->text(), table->item(r, 1)->text()});
        headers << table->horizontalHeaderItem(0)->text() << table->horizontalHeaderItem(1)->text();
        QVERIFY(table->verticalHeader()->isHidden());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(Access::GeneralDialog(w), dialog);
        // The device goes away while the dialog is open: the idle page closes it.
        QTimer::singleShot(0, &w, [&w] { Access::UISwitching(w, 0); });
    });
    ui->pb_dev_protobuf->click();

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("设备信息"));
    QCOMPARE(headers, (QStringList{"属性", "值"}));
    const Rows expected = {{"设备型号", "RX40"}, {"SN", "SN-0001"}, {"软件版本", "01.02.03.04"},
                           {"硬件版本", "02.00"}, {"激活时间", "2023-11-15"}};
    QCOMPARE(rows, expected);
    // Closing by the idle page also clears the window's dialog pointer.
    QVERIFY(!Access::GeneralDialog(w));
}

void TstMainWindow::closeAsksWhileUpgrading_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("answer"); // empty: no question
    QTest::addColumn<bool>("closes");
    // With no device connected, a running upgrade is asked about.
    QTest::newRow("no device, confirmed") << 0 << "Yes" << true;
    QTest::newRow("no device, declined") << 0 << "No" << false;
    // With a device connected, the close proceeds without a question even though YQ6 is upgrading.
    QTest::newRow("a device connected") << int(E_OVUDevice::NK80) << QString() << true;
}

void TstMainWindow::closeAsksWhileUpgrading()
{
    QFETCH(int, current);
    QFETCH(QString, answer);
    QFETCH(bool, closes);

    MainWindow& w = Make();
    ScopedFakeDevice yq6(int(E_OVUDevice::YQ6));
    ScopedFakeDevice dw51(int(E_OVUDevice::DW51));
    // YQ6 (7) comes before DW51 (8), so YQ6 is the one named.
    yq6->SetUpgrading(true);
    dw51->SetUpgrading(true); // later in index order: never asked
    Access::CurrentDevice(w) = current;
    // The size exceeds 800x700 in both directions, so it is stored.
    w.resize(1024, 768);

    ModalAnswerer answerer;
    // "Yes" or "No" is clicked in the box when it appears.
    if (!answer.isEmpty())
        answerer.click(answer);
    // A declined question leaves the close refused, so close() returns false.
    QCOMPARE(w.close(), closes);

    if (answer.isEmpty()) {
        QVERIFY(answerer.seen().isEmpty());
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("提示"));
        QCOMPARE(answerer.seen().first().text, QStringLiteral("YQ6正在升级 确认退出吗？"));
        QCOMPARE(answerer.seen().first().buttons.size(), 2);
    }
    QCOMPARE(w.isVisible(), !closes);
    // Stored whether or not the window closed.
    QCOMPARE(folder_.Config().value("mainwindow_width").toInt(), 1024);
    QCOMPARE(folder_.Config().value("mainwindow_height").toInt(), 768);
    // Asked in index order up to the first that is upgrading.
    QCOMPARE(yq6->CallCount("UpgradingStatus"), 1);
    QCOMPARE(dw51->CallCount("UpgradingStatus"), 0);
}

void TstMainWindow::closeQuestionGoesWithItsTransfer_data()
{
    QTest::addColumn<QString>("end");    // how the transfer asked about ends
    QTest::addColumn<bool>("another");   // DW51 keeps upgrading meanwhile
    QTest::addColumn<QString>("answer"); // to the question about DW51
    QTest::addColumn<bool>("closes");
    // Without another upgrade, the question goes with its transfer and the close does not go ahead
    // on its own.
    QTest::newRow("upgrade finished") << "finished" << false << "" << false;
    QTest::newRow("upgrade failed") << "failed" << false << "" << false;
    QTest::newRow("upgrade stopped") << "stopped" << false << "" << false;
    // With DW51 still upgrading, the second question alone decides.
    QTest::newRow("upgrade finished, another runs, No") << "finished" << true << "No" << false;
    QTest::newRow("upgrade finished, another runs, Yes") << "finished" << true << "Yes" << true;
    QTest::newRow("flight logs downloaded") << "logs downloaded" << false << "" << false;
    QTest::newRow("flight log download failed") << "logs failed" << false << "" << false;
    QTest::newRow("OV300 gone") << "OV300 gone" << false << "" << false;
    // OV300 is connected: an upgrade alone would let the window close without
    // a question, but the user has not said Yes to anything yet.
    QTest::newRow("flight logs downloaded, an upgrade runs, No") << "logs downloaded" << true << "No" << false;
    QTest::newRow("OV300 gone, an upgrade runs, Yes") << "OV300 gone" << true << "Yes" << true;
}

// The quit question goes when the transfer it asks about ends before it is
// answered, as if it had not been asked; only a transfer that still runs is
// asked about again.
void TstMainWindow::closeQuestionGoesWithItsTransfer()
{
    QFETCH(QString, end);
    QFETCH(bool, another);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    // Device indices of the three scoped devices used below.
    const int kYQ6 = int(E_OVUDevice::YQ6), kDW51 = int(E_OVUDevice::DW51), kOV300 = int(E_OVUDevice::OV300);

    MainWindow& w = Make();
    ScopedFakeDevice yq6(kYQ6);
    ScopedFakeDevice dw51(kDW51);
    ScopedFakeDevice ov300(kOV300);
    // Binds the window to ov300 for OV300's index before any flags are set.
    Access::BindAccessTo(w, kOV300, ov300.get());
    // The log rows and the OV300 disconnect end a log download on OV300. The rest end an upgrade
    // on YQ6.
    const bool logs = end.startsWith(QLatin1String("log")) || end == QLatin1String("OV300 gone");
    if (logs) {
        ov300->SetDownloadingLogs(true);
        // OV300 is made current so its log download is asked about.
        Access::CurrentDevice(w) = kOV300;
    } else {
        yq6->SetUpgrading(true);
    }
    // DW51's flag stays as the row says through the whole close.
    dw51->SetUpgrading(another);
    const QString first = logs ? QStringLiteral("OV300 正在下载日志 确认退出吗？") : QStringLiteral("YQ6正在升级 确认退出吗？");
    const QString second = QStringLiteral("DW51正在升级 确认退出吗？");

    // As the controllers do: the flag goes first, then the signal.
    const auto endTransfer = [&] {
        if (end == QLatin1String("finished")) {
            yq6->SetUpgrading(false);
            emit Access::WiredController(w, kYQ6)->FirmwareUpgradeFinished(QStringLiteral("01.02.03.05"));
        } else if (end == QLatin1String("failed")) {
            yq6->SetUpgrading(false);
            emit Access::WiredController(w, kYQ6)->FirmwareUpgradeFailed(QStringLiteral("01.02.03.05"),
                                                                        QStringLiteral("01.02.03.04"));
        } else if (end == QLatin1String("stopped")) {
            yq6->SetUpgrading(false);
            emit Access::WiredController(w, kYQ6)->StopProcessing(QStringLiteral("停止"));
        } else {
            ov300->SetDownloadingLogs(false);
            if (end == QLatin1String("logs downloaded"))
                QVERIFY(QMetaObject::invokeMethod(Access::WiredController(w, kOV300), "LogRecvFinished",
                                                  Qt::DirectConnection, Q_ARG(QString, folder_.filePath("1.ulg")),
                                                  Q_ARG(int, 1), Q_ARG(int, 1)));
            else if (end == QLatin1String("logs failed"))
                QVERIFY(QMetaObject::invokeMethod(Access::WiredController(w, kOV300), "LoglistRecvError",
                                                  Qt::DirectConnection));
            else
                emit Access::WiredController(w, kOV300)->ConnectStatus(false, QString(), QString());
        }
    };

    // Every box, whichever comes first: the transfer ends while the question
    // about it is open (from the question's own event loop, where a box
    // that tells the end can be answered too); the boxes that tell the end
    // are closed; the question about DW51 gets the row's answer. A question
    // that outlives its transfer is answered No, so that the close ends.
    bool outlived = false;
    ModalAnswerer answerer;
    const auto dispatch = [&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        const QString text = box ? box->text() : QString();
        if (text == first) {
            // A zero timer runs inside the question's own event loop. The QPointer guards against
            // the box having been deleted by then.
            QTimer::singleShot(0, &answerer, [&, question = QPointer<QMessageBox>(box)] {
                endTransfer();
                if (question && question->isVisible()) {
                    outlived = true;
                    question->button(QMessageBox::No)->click();
                }
            });
        } else if (text == second && !answer.isEmpty()) {
            box->button(answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No)->click();
        } else if (auto* d = qobject_cast<QDialog*>(dialog)) {
            d->done(0);
        }
    };
    // One handler per modal window, for up to four such windows.
    for (int i = 0; i < 4; ++i)
        answerer.handle(dispatch);

    QCOMPARE(w.close(), closes);
    QVERIFY2(!outlived, "the question stayed open after its transfer had ended");
    QCOMPARE(w.isVisible(), !closes);
    QStringList questions;
    for (const ModalAnswerer::Seen& seen : answerer.seen()) {
        // Only the quit questions are kept. Boxes that report the end of a transfer are ignored.
        if (seen.text.contains(QStringLiteral("确认退出吗")))
            questions << seen.text;
    }
    // The first question always appears. The second appears only when DW51 still upgrades.
    const QStringList expected = another ? QStringList{first, second} : QStringList{first};
    QCOMPARE(questions, expected);
}

void TstMainWindow::closeEndsEveryThread()
{
    MainWindow& w = Make();
    // QPointers become null when the controllers are deleted.
    QList<QPointer<QObject>> controllers;
    QList<QThread*> threads;
    for (int index = 2; index <= 20; ++index) {
        controllers << QPointer<QObject>(GetDeviceObject(index));
        threads << GetDeviceObject(index)->thread();
    }
    // The first controller's thread stands for the others. Its finished signal must have arrived
    // by the time close() returns.
    QSignalSpy finished(threads.first(), &QThread::finished);

    QVERIFY(w.close());
    // Exactly one finished signal: the thread ends during the close, not later.
    QCOMPARE(finished.count(), 1);
    for (int i = 0; i < controllers.size(); ++i) {
        // After the close, no controller remains: each pointer is null, the lookup gives none, and
        // CopyDeviceGeneral fails for every index.
        QVERIFY2(controllers.at(i).isNull(), qPrintable(QString::number(i + 2)));
        QVERIFY(!GetDeviceObject(i + 2));
        T_OvuGeneralStruct info;
        QVERIFY(!CopyDeviceGeneral(i + 2, &info));
    }
    // The music window is hidden too, although it has no parent.
    QVERIFY(!Access::MusicWindow(w)->isVisible());
}

// QTEST_MAIN builds the application object and runs each private slot as a test, calling init()
// before each one and cleanup() after it.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
