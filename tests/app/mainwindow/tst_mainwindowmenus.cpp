// The language switch, the menu bar and its actions, the help documents and
// the About box, with the real catalogues installed as the program installs
// them. Runs with LC_ALL=C: a system language that is not Chinese.
#include "DesktopOpener.h"
#include "DeviceRegistry.h"
#include "FakeController.h"
#include "Globals.h"
#include "HostUtils.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "PlatformFakes.h"
#include "ProgramCatalogues.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialFlatButton.h"
#include "QtMaterialSnackbar.h"
#include "StartUp.h"
#include "TestFiles.h"
#include "UrlCatcher.h"
#include "musicUploadWidget.h"
#include "wifiDeviceScan.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QtTest>

using Access = MainWindowTestAccess;

namespace {

// Entries of a menu or the menu bar: texts, "-" for a separator.
QStringList Entries(const QWidget* menu)
{
    // Walks the widget's actions in their own order, so a QMenu and the QMenuBar are read alike; a
    // separator has no useful text, so it becomes "-" and the expected lists can mark where a
    // group ends.
    QStringList texts;
    const QList<QAction*> actions = menu->actions();
    for (const QAction* action : actions)
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Looks only at the bar's own top-level actions, not the entries inside their menus. An action
// matches by its own objectName or by the objectName of the QMenu it opens, so both menus and
// plain bar actions can be found; on no match it returns nullptr and every caller verifies the
// result.
QAction* BarAction(MainWindow& w, const QString& objectName)
{
    const QList<QAction*> actions = w.menuBar()->actions();
    for (QAction* action : actions) {
        if (action->objectName() == objectName
            || (action->menu() && action->menu()->objectName() == objectName))
            return action;
    }
    return nullptr;
}

// Written as website_url by helpDocuments and downloadPage; the download-page addresses expected
// in their data rows are this base with a page path appended.
const char kWebsite[] = "https://www.example.com";

} // namespace

// Each test slot gets a freshly entered program folder and catalogue state from init, builds at
// most one window through Make, and loses both in cleanup. urls_ collects every URL the window
// asks to open, so a test can compare them without a real viewer starting.
class TstMainWindowMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void menuBar_data();
    void menuBar();
    void menus_data();
    void menus();
    void switchWhileDeviceConnected();
    void switchWhileWaitingForRestart();
    void switchKeepsWhatThePagesShow();
    void languageStoredForNextStart();
    void timeoutTextsInEnglish();
    void windowKeepsItsWidthOnEveryPage_data();
    void windowKeepsItsWidthOnEveryPage();

    void helpDocuments_data();
    void helpDocuments();
    void helpWithoutAViewer_data();
    void helpWithoutAViewer();
    void downloadPage_data();
    void downloadPage();
    void wifiScanWindow();
    void wifiConnectResult_data();
    void wifiConnectResult();
    void deviceManagerListsAdapters();
    void windowsOpenOverTheMainWindow_data();
    void windowsOpenOverTheMainWindow();
    void about_data();
    void about();

private:
    // Writes the row's settings into the folder before the window is built, so they hold from the
    // window's first start; the window is owned by window_ and freed in cleanup.
    MainWindow& Make(const QVariantMap& config = QVariantMap());
    // Closes the window and starts the program anew in the same folder.
    MainWindow& Restart();

    // Entered in init and left in cleanup; config.ini, the help documents and the fake bin folder
    // are all paths inside it.
    ProgramFolder folder_;
    // The one window of the running test; Make assigns it without freeing an earlier one, so a
    // test calls Make once or goes through Restart.
    MainWindow* window_ = nullptr;
    // Its urls list is emptied in init, so each test sees only the URLs its own actions opened.
    UrlCatcher urls_;
};

void TstMainWindowMenus::initTestCase()
{
    // Restart closes the main window and several tests close their dialogs; without this, closing
    // the last visible window would end the application in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // Done once for the run: every test compares translated texts, so a missing catalogue stops
    // them all here with a message saying what to install.
    QVERIFY2(ProgramCatalogues::Install(), "Qt's Chinese catalogue (Debian package qttranslations5-l10n) is missing");
}

void TstMainWindowMenus::cleanupTestCase()
{
    // Undoes initTestCase's Install after the last test.
    ProgramCatalogues::Remove();
}

void TstMainWindowMenus::init()
{
    // Both steps must succeed before any window exists; the catalogue restart puts the
    // translations back as a fresh start of the program has them, whatever language the previous
    // test switched to.
    QVERIFY(folder_.Enter());
    QVERIFY(ProgramCatalogues::Restart());
    urls_.urls.clear();
}

void TstMainWindowMenus::cleanup()
{
    // delete on a null pointer does nothing, so a test that never called Make is cleaned up too;
    // the folder is left only after the window that used it is gone.
    delete window_;
    window_ = nullptr;
    folder_.Leave();
}

MainWindow& TstMainWindowMenus::Make(const QVariantMap& config)
{
    // QVERIFY returns from the enclosing function with no value, which cannot compile in a
    // function that returns a reference, so the check is made through QTest::qVerify directly.
    QTest::qVerify(folder_.WriteConfig(config), "folder_.WriteConfig(config)", "", __FILE__, __LINE__);
    window_ = new MainWindow;
    window_->show();
    return *window_;
}

MainWindow& TstMainWindowMenus::Restart()
{
    // The global languageEnglish is reset and the catalogues restarted so the next window decides
    // its language only from the stored config, as a new start of the program would, not from the
    // previous window's state.
    window_->close();
    delete window_;
    window_ = nullptr;
    languageEnglish = 0;
    (void)ProgramCatalogues::Restart();
    // Make with no settings; the test relies on the language stored by the previous window staying
    // in config.ini, since languageStoredForNextStart reads it back after this.
    return Make();
}

void TstMainWindowMenus::menuBar_data()
{
    // extended sets both debug flags, ov300 enables that model in the registry, english is the
    // stored language (0 Chinese, 1 English) and entries the expected top-level bar texts in
    // order. The rows show the extras: extended mode adds the log-decrypt entry between Help and
    // About, and OV300 adds its upgrade entry right after the wireless entry.
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("ov300");
    QTest::addColumn<int>("english");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("Chinese") << false << false << 0 << QStringList{"设置(Setting)", "无线设备连接", "帮助", "关于"};
    QTest::newRow("English") << false << false << 1 << QStringList{"Settings", "Wireless Device", "Help", "About"};
    QTest::newRow("extended test mode, Chinese")
        << true << false << 0 << QStringList{"设置(Setting)", "无线设备连接", "帮助", "日志解密", "关于"};
    QTest::newRow("extended test mode, English")
        << true << false << 1 << QStringList{"Settings", "Wireless Device", "Help", "Decrypt Log", "About"};
    QTest::newRow("OV300 enabled, Chinese")
        << false << true << 0 << QStringList{"设置(Setting)", "无线设备连接", "OV300升级", "帮助", "关于"};
    QTest::newRow("OV300 enabled, extended, English")
        << true << true << 1
        << QStringList{"Settings", "Wireless Device", "OV300 Upgrade", "Help", "Decrypt Log", "About"};
}

void TstMainWindowMenus::menuBar()
{
    QFETCH(bool, extended);
    QFETCH(bool, ov300);
    QFETCH(int, english);
    QFETCH(QStringList, entries);

    // Set before Make, because the bar is compared straight after construction with no rebuild
    // step in between.
    debugMode = extended;
    extendedDebugMode = extended;
    deviceRegistry.setEnabled(int(E_OVUDevice::OV300), ov300);
    // Detection is off, so the stored language decides; with detection on, the C locale of the run
    // would give English in every row.
    MainWindow& w = Make({{"languageDetact", 0}, {"language", english}});
    QCOMPARE(Entries(w.menuBar()), entries);
    // The one-time upgrade action exists exactly when the OV300 model is enabled.
    QCOMPARE(Access::OneTimeUpgradeAction(w) != nullptr, ov300);

    // The other language, switched at run time.
    Ui_MainWindow* ui = Access::Ui(w);
    (english ? ui->ac_language_ch : ui->ac_language_en)->trigger();
    // Expected bar after the switch: each entry is looked up in counterpart in the direction of
    // the start language and replaced by its other side, e.g. in the "English" row "Help" matches
    // a value and becomes its key "帮助". The break keeps one entry from being translated twice.
    QStringList other = entries;
    const QMap<QString, QString> counterpart = {
        {"设置(Setting)", "Settings"}, {"无线设备连接", "Wireless Device"}, {"帮助", "Help"},
        {"OV300升级", "OV300 Upgrade"}, {"日志解密", "Decrypt Log"}, {"关于", "About"}};
    for (QString& entry : other) {
        for (auto it = counterpart.cbegin(); it != counterpart.cend(); ++it) {
            if (entry == (english ? it.value() : it.key())) {
                entry = english ? it.key() : it.value();
                break;
            }
        }
    }
    // The switch translates in place: same entries, same order, none added or dropped.
    QCOMPARE(Entries(w.menuBar()), other);
}

void TstMainWindowMenus::menus_data()
{
    // Three submenus are compared: the settings menu, its language submenu and the help menu; the
    // language submenu is the same in both rows, each language named in itself.
    QTest::addColumn<int>("english");
    QTest::addColumn<QStringList>("setting");
    QTest::addColumn<QStringList>("language");
    QTest::addColumn<QStringList>("help");

    QTest::newRow("Chinese") << 0 << QStringList{"语言(Language)", "-", "设备管理器(驱动检查)", "-", "官网检查更新"}
                             << QStringList{"中文", "English"}
                             << QStringList{"使用说明", "-", "设备没有正常连接？", "设备没有正常连接？(YQ6)"};
    QTest::newRow("English") << 1
                             << QStringList{"Language", "-", "Device Manager (Driver Check)", "-",
                                            "Check for Updates on the Website"}
                             << QStringList{"中文", "English"}
                             << QStringList{"Basic Usage Instructions", "-", "Device is not connected correctly?",
                                            "Device is not connected correctly? (YQ6)"};
}

void TstMainWindowMenus::menus()
{
    QFETCH(int, english);
    QFETCH(QStringList, setting);
    QFETCH(QStringList, language);
    QFETCH(QStringList, help);

    MainWindow& w = Make({{"languageDetact", 0}, {"language", english}});
    // Found through the objectName of the QMenu behind the bar action, "menu1" for settings and
    // "menu" for help, so a text change does not hide them.
    QAction* settingMenu = BarAction(w, QStringLiteral("menu1"));
    QAction* helpMenu = BarAction(w, QStringLiteral("menu"));
    QVERIFY(settingMenu && helpMenu);
    QCOMPARE(Entries(settingMenu->menu()), setting);
    // menu1_1 sits inside the settings menu, so it is reached through the form and not through
    // BarAction.
    QCOMPARE(Entries(Access::Ui(w)->menu1_1), language);
    QCOMPARE(Entries(helpMenu->menu()), help);
}

void TstMainWindowMenus::switchWhileDeviceConnected()
{
    // Detection is on, so the stored Chinese (0) is overruled by the system language; under
    // LC_ALL=C that gives English.
    MainWindow& w = Make({{"languageDetact", 1}, {"language", 0}});
    // The system language is not Chinese: the window started in English.
    QCOMPARE(languageEnglish, 1);
    Ui_MainWindow* ui = Access::Ui(w);
    // Qt's standard buttons follow the interface's language.
    const auto standardButtons = [] {
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
        return QStringList{box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text()};
    };
    QCOMPARE(standardButtons(), (QStringList{"OK", "Cancel"}));
    // Switching to Chinese retranslates the window's own texts and also changes Qt's standard
    // button texts.
    ui->ac_language_ch->trigger();
    QCOMPARE(w.windowTitle(), QStringLiteral("欧武助手"));
    QCOMPARE(standardButtons(), (QStringList{"确定", "取消"}));

    // A connected NK80 on its own page; the device-info button is then given its Chinese text by
    // hand, to show that the switch rebuilds that text for the connected device rather than
    // keeping it.
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    Access::UISwitchingQuiet(w, int(E_OVUDevice::NK80));
    ui->pb_dev_protobuf->setText(QStringLiteral("设备信息"));
    // Recorded so the check below can show the music-page font change leaves the NK80 page alone.
    const int nk80ButtonSize = ui->devicePage(int(E_OVUDevice::NK80)).sendFirmware->font().pointSize();

    ui->ac_language_en->trigger();
    QCOMPARE(languageEnglish, 1);
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("Device Information"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Ovu Assistant"));
    QCOMPARE(standardButtons(), (QStringList{"OK", "Cancel"}));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::NK80)).gbFirmware->title(), QStringLiteral("Firmware Upgrade"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::NK80)).sendFirmware->text(), QStringLiteral("Local Upgrade"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::NK80)).online->text(), QStringLiteral("Online Upgrade"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::NK80)).gbLog->title(), QStringLiteral("Device Log Download"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::NK80)).recvLog->text(), QStringLiteral("Device Log Export"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX55)).sendMusic->text(), QStringLiteral("Music Upload"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::TZ30)).deleteList->text(), QStringLiteral("Delete Selected"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::TZ30)).recvList->text(), QStringLiteral("Get Media List"));
    QCOMPARE(ui->pb_recvloglist_ov300->text(), QStringLiteral("Get Log List"));
    QCOMPARE(Access::WifiAction(w)->text(), QStringLiteral("Wireless Device"));

    // The forty buttons of the music pages shrink to 10 pt; the others keep
    // their size.
    const QList<QWidget*>& fonts = Access::FontWidgets(w);
    // Eight pages times five button kinds. The list is page-major: index i is kind i % 5 on page i
    // / 5, e.g. i = 7 gives kinds[2] + words[1], "pb_online_tz30".
    QCOMPARE(fonts.size(), 40);
    const QStringList words = {"rx55", "tz30", "rx40", "tz210", "tz210v", "tz230pro", "rx40k4", "rx40k30"};
    const QStringList kinds = {"pb_sendmusic_", "pb_sendfirmware_", "pb_online_", "pb_deletelist_", "pb_recvlist_"};
    for (int i = 0; i < fonts.size(); ++i) {
        QCOMPARE(fonts.at(i)->objectName(), kinds.at(i % 5) + words.at(i / 5));
        QCOMPARE(fonts.at(i)->font().pointSize(), 10);
    }
    QCOMPARE(ui->devicePage(int(E_OVUDevice::NK80)).sendFirmware->font().pointSize(), nk80ButtonSize);

    // The switch stores the choice and turns detection off, so the next start keeps it instead of
    // following the system.
    QCOMPARE(folder_.Config().value("language").toInt(), 1);
    QCOMPARE(folder_.Config().value("languageDetact").toInt(), 0);
    // Polled, since the music window may take its new title only after queued events have run.
    QTRY_COMPARE(Access::MusicWindow(w)->windowTitle(),
                 QStringLiteral("Select music files... (*.mp3, *.wav, *.flac, *.aac)"));

    // And back.
    ui->ac_language_ch->trigger();
    QCOMPARE(languageEnglish, 0);
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("设备信息"));
    QCOMPARE(w.windowTitle(), QStringLiteral("欧武助手"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::NK80)).sendFirmware->text(), QStringLiteral("离线升级"));
    QCOMPARE(ui->pb_recvloglist_ov300->text(), QStringLiteral("刷新目录"));
    QCOMPARE(standardButtons(), (QStringList{"确定", "取消"}));
    QCOMPARE(Access::WifiAction(w)->text(), QStringLiteral("无线设备连接"));
    // Back in Chinese, all forty return to 14 pt.
    for (QWidget* widget : fonts)
        QCOMPARE(widget->font().pointSize(), 14);
    QCOMPARE(folder_.Config().value("language").toInt(), 0);
    QTRY_COMPARE(Access::MusicWindow(w)->windowTitle(),
                 QStringLiteral("请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)"));
}

void TstMainWindowMenus::switchWhileWaitingForRestart()
{
    // Chinese, with detection off.
    MainWindow& w = Make({{"languageDetact", 0}, {"language", 0}});
    Ui_MainWindow* ui = Access::Ui(w);

    // A TZ30 restarts after its firmware transfer: no device, the waiting
    // animation.
    Access::UpgradingDeviceName(w) = QStringLiteral("TZ30");
    // With an upgrading device name set, mode 1 shows the waiting movie; the device-info text is
    // then built from that name in whichever language is switched to.
    w.UIMainWindowGifSet(1);
    QCOMPARE(ui->lb_gif->movie(), Access::LazyWaitingMovie(w));
    ui->ac_language_en->trigger();
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("TZ30 upgrading..."));
    ui->ac_language_ch->trigger();
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("TZ30升级中..."));

    // Idle again: the form's own text.
    w.UIMainWindowGifSet(0);
    ui->ac_language_en->trigger();
    QCOMPARE(ui->pb_dev_protobuf->text(), QStringLiteral("Please Connect a Device"));
}

void TstMainWindowMenus::switchKeepsWhatThePagesShow()
{
    MainWindow& w = Make({{"languageDetact", 0}, {"language", 0}});
    Ui_MainWindow* ui = Access::Ui(w);
    // Polled: the button is given its start text only after the window is built.
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("返回"));

    // Texts the running program sets at run time; the switch must leave each one exactly as it is
    // instead of replacing it with the form's design text.
    ui->devicePage(int(E_OVUDevice::RX55)).memory->setText(QStringLiteral("1.50 MB"));
    ui->devicePage(int(E_OVUDevice::ZOR300)).memory->setText(QStringLiteral("12.00 KB"));
    ui->lb_processingTitle->setText(QStringLiteral("固件传输"));
    ui->lb_barstatus->setText(QStringLiteral("发送完成！"));
    ui->lb_logtitle_ov300->setText(QStringLiteral("日志5 进度[1/3] "));
    ui->ac_language_en->trigger();
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX55)).memory->text(), QStringLiteral("1.50 MB"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::ZOR300)).memory->text(), QStringLiteral("12.00 KB"));
    QCOMPARE(ui->lb_processingTitle->text(), QStringLiteral("固件传输"));
    QCOMPARE(ui->lb_barstatus->text(), QStringLiteral("发送完成！"));
    QCOMPARE(ui->lb_logtitle_ov300->text(), QStringLiteral("日志5 进度[1/3] "));
    // Not running: the button still offers the way back.
    QCOMPARE(ui->pb_stopprocessing->text(), QStringLiteral("Return"));

    // While running, the button offers stopping; the wait of 100 ms shows no delayed update turns
    // it back to the way-back text.
    Access::SetRunning(w, true);
    ui->ac_language_ch->trigger();
    QCOMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));
    QTest::qWait(100);
    QCOMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));
}

void TstMainWindowMenus::languageStoredForNextStart()
{
    // First start on a system that is not Chinese: English, detected.
    MainWindow* w = &Make();
    QCOMPARE(languageEnglish, 1);
    QCOMPARE(w->windowTitle(), QStringLiteral("Ovu Assistant"));
    QCOMPARE(Access::Ui(*w)->pb_dev_protobuf->text(), QStringLiteral("Please Connect a Device"));

    // The user wants Chinese; the next start keeps it.
    Access::Ui(*w)->ac_language_ch->trigger();
    // The switch stores Chinese and turns detection off, which is why the restart below does not
    // detect English again.
    QCOMPARE(folder_.Config().value("language").toInt(), 0);
    QCOMPARE(folder_.Config().value("languageDetact").toInt(), 0);
    w = &Restart();
    QCOMPARE(languageEnglish, 0);
    QCOMPARE(w->windowTitle(), QStringLiteral("欧武助手"));
    QCOMPARE(Entries(w->menuBar()).value(0), QStringLiteral("设置(Setting)"));

    // Then English.
    Access::Ui(*w)->ac_language_en->trigger();
    w = &Restart();
    QCOMPARE(languageEnglish, 1);
    QCOMPARE(w->windowTitle(), QStringLiteral("Ovu Assistant"));
    QCOMPARE(Access::Ui(*w)->pb_dev_protobuf->text(), QStringLiteral("Please Connect a Device"));
    // The music-page buttons are already at 10 pt after an English start, not only after a switch.
    QCOMPARE(Access::Ui(*w)->devicePage(int(E_OVUDevice::TZ30)).sendMusic->font().pointSize(), 10);
    QCOMPARE(Entries(w->menuBar()).value(0), QStringLiteral("Settings"));

    // Choosing the language in force writes it again.
    folder_.Config().remove("language");
    Access::Ui(*w)->ac_language_en->trigger();
    QCOMPARE(folder_.Config().value("language").toInt(), 1);
}

void TstMainWindowMenus::timeoutTextsInEnglish()
{
    // English stored and NK80 the current device; each message is prefixed with that device's
    // name.
    MainWindow& w = Make({{"languageDetact", 0}, {"language", 1}});
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    // Each pair is a timeout code and the message it gives; code 7 stands for a code with no
    // operation of its own here, which gives the "invalid" text.
    const QList<QPair<int, QString>> cases = {{1, "NK80: Firmware Upload request timed out"},
                                              {2, "NK80: Log Fetch request timed out"},
                                              {3, "NK80: Send Music request timed out"},
                                              {4, "NK80: Get List request timed out"},
                                              {7, "NK80: invalid request timed out"}};
    for (const auto& c : cases) {
        w.TimeoutErrorHandle(c.first);
        // An instant message goes before the ones waiting.
        const QStringList waiting = Access::Snackbar(w)->pendingMessages();
        // When nothing waits, the new message is the one already shown.
        QCOMPARE(waiting.isEmpty() ? Access::Snackbar(w)->currentMessage() : waiting.first(), c.second);
    }
}

void TstMainWindowMenus::windowKeepsItsWidthOnEveryPage_data()
{
    QTest::addColumn<int>("startLanguage");
    // startLanguage is the stored language; the two switch rows start in the other language, so
    // both directions are covered.
    QTest::addColumn<int>("switchTo"); // -1: no switch

    QTest::newRow("English") << 1 << -1;
    QTest::newRow("Chinese") << 0 << -1;
    QTest::newRow("switched to English") << 0 << 1;
    QTest::newRow("switched back to Chinese") << 1 << 0;
}

void TstMainWindowMenus::windowKeepsItsWidthOnEveryPage()
{
    QFETCH(int, startLanguage);
    QFETCH(int, switchTo);

    // A screen with room for the default width and the frame around it
    // (the offscreen one is 800 px wide).
    const auto screenBefore = Access::SetScreenArea([](const QWidget*) { return QRect(0, 0, 1920, 1080); });
    const auto restore = qScopeGuard([screenBefore] { Access::SetScreenArea(screenBefore); });
    MainWindow& w = Make({{"languageDetact", 0}, {"language", startLanguage}});
    Ui_MainWindow* ui = Access::Ui(w);
    if (switchTo >= 0)
        (switchTo == 1 ? ui->ac_language_en : ui->ac_language_ch)->trigger();
    // The language in force after the optional switch.
    QCOMPARE(languageEnglish, switchTo >= 0 ? switchTo : startLanguage);

    for (int page = 0; page < ui->tabWidget->count(); ++page) {
        Access::UISwitchingQuiet(w, page);
        // The page's layouts settle, and what they ask of the window takes
        // effect, as the event loop would do it before the page is painted.
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            w.layout()->activate();
        }
        // The window keeps 800 px on every page, and no page asks for more through its minimum
        // size hint; the message shows the width asked for.
        QCOMPARE(w.width(), 800);
        QVERIFY2(w.minimumSizeHint().width() <= 800, qPrintable(QString::number(w.minimumSizeHint().width())));

        // Mixed case, and every text readable: broken onto two lines where
        // it must be, never cut short.
        const QList<QtMaterialFlatButton*> buttons = ui->tabWidget->widget(page)->findChildren<QtMaterialFlatButton*>();
        for (const QtMaterialFlatButton* button : buttons) {
            const QString name = QStringLiteral("page %1: %2").arg(page).arg(button->objectName());
            QVERIFY2(button->font().capitalization() == QFont::MixedCase, qPrintable(name));
            // U+2026 is the ellipsis character, so its presence means the text was elided; the
            // last check shows no button is squeezed below its minimum width.
            QVERIFY2(!button->displayedText().contains(QChar(0x2026)), qPrintable(name + " " + button->displayedText()));
            QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(name));
        }
    }
    // The device-info button lies outside the pages, so it is checked once after the loop.
    QCOMPARE(ui->pb_dev_protobuf->font().capitalization(), QFont::MixedCase);
    QVERIFY(!ui->pb_dev_protobuf->displayedText().contains(QChar(0x2026)));
}

void TstMainWindowMenus::helpDocuments_data()
{
    // present are the files created in the folder before start; opened is a document relative to
    // the folder, or an absolute address when a box comes first.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("english");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("opened");   // a document, or the download page after the box
    QTest::addColumn<QString>("boxTitle"); // empty: no box

    // Each document exists in a Chinese file and an _en file.
    const QStringList all = {"docs/usage/usage.html",        "docs/usage/usage_en.html",
                             "docs/drive/drive_rndis.html",  "docs/drive/drive_rndis_en.html",
                             "docs/drive/drive_ncm.html",    "docs/drive/drive_ncm_en.html"};
    QTest::newRow("usage, Chinese") << "ac_html_use" << 0 << all << "docs/usage/usage.html" << "";
    QTest::newRow("usage, English") << "ac_html_use" << 1 << all << "docs/usage/usage_en.html" << "";
    QTest::newRow("RNDIS, Chinese") << "ac_html_drive" << 0 << all << "docs/drive/drive_rndis.html" << "";
    QTest::newRow("RNDIS, English") << "ac_html_drive" << 1 << all << "docs/drive/drive_rndis_en.html" << "";
    QTest::newRow("NCM, Chinese") << "ac_html_drive_yq6" << 0 << all << "docs/drive/drive_ncm.html" << "";
    QTest::newRow("NCM, English") << "ac_html_drive_yq6" << 1 << all << "docs/drive/drive_ncm_en.html" << "";
    // The two missing rows show there is no fallback to the other language's file: the box appears
    // in the interface language and then the download page of that language opens.
    QTest::newRow("English missing") << "ac_html_use" << 1 << QStringList{"docs/usage/usage.html"}
                                     << "https://www.example.com/en/download-center?defaultActive=2-0"
                                     << "Error";
    QTest::newRow("Chinese missing") << "ac_html_drive" << 0 << QStringList{"docs/drive/drive_rndis_en.html"}
                                     << "https://www.example.com/download-center?defaultActive=2-0" << "错误";
}

void TstMainWindowMenus::helpDocuments()
{
    QFETCH(QString, action);
    QFETCH(int, english);
    QFETCH(QStringList, present);
    QFETCH(QString, opened);
    QFETCH(QString, boxTitle);

    // Writes every document of the row, creating the docs subfolders first.
    for (const QString& file : present) {
        const QString path = folder_.filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(TestFiles::WriteFile(path, "<html><body>help</body></html>"));
    }
    // website_url is needed only by the missing rows, where the download page is opened after the
    // box.
    MainWindow& w = Make({{"languageDetact", 0}, {"language", english}, {"website_url", kWebsite}});
    ModalAnswerer answerer;
    // An OK answer is queued only when a box is expected; answerer.seen() then shows whether any
    // box came at all.
    if (!boxTitle.isEmpty())
        answerer.click(QMessageBox::Ok);

    QAction* trigger = w.findChild<QAction*>(action);
    QVERIFY(trigger);
    trigger->trigger();

    // A document is opened as a local-file URL inside the folder; otherwise the expected address
    // is used as it stands.
    const QUrl expected = boxTitle.isEmpty() ? QUrl::fromLocalFile(folder_.filePath(opened)) : QUrl(opened);
    // Exactly one URL: the document, or the download page in place of it.
    QCOMPARE(urls_.urls, QList<QUrl>{expected});
    if (boxTitle.isEmpty()) {
        QVERIFY(answerer.seen().isEmpty());
        return;
    }
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Seen& box = answerer.seen().first();
    QCOMPARE(box.title, boxTitle);
    QCOMPARE(box.text, english ? QStringLiteral("The help documents are damaged, please download OvuAssistant "
                                                "again from the Ovu website!")
                               : QStringLiteral("文档文件损坏，请在欧武官网重新下载软件！"));
    QCOMPARE(box.buttons, QStringList{english ? "OK" : "确定"});
}

void TstMainWindowMenus::helpWithoutAViewer_data()
{
    QTest::addColumn<int>("english");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("text");

    QTest::newRow("Chinese") << 0 << "docs/usage/usage.html"
                             << "无法打开 %1\n系统中没有能打开它的程序，请安装网页浏览器（以及 xdg-utils）后重试。";
    QTest::newRow("English") << 1 << "docs/usage/usage_en.html"
                             << "Cannot open %1\nNo program on this system opens it. Install a web browser (and "
                                "xdg-utils) and try again.";
}

void TstMainWindowMenus::helpWithoutAViewer()
{
    QFETCH(int, english);
    QFETCH(QString, document);
    QFETCH(QString, text);

    const QString path = folder_.filePath(document);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(TestFiles::WriteFile(path, "<html><body>help</body></html>"));
    // xdg-open as a system without a browser or viewer has it: it finds
    // nothing to open the document with.
    const QString bin = folder_.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    // The script appends its first argument to a log next to itself and exits with a non-zero
    // status, as an opener with nothing to open the file with does.
    QVERIFY(TestFiles::WriteFile(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >>\"$0.log\"\nexit 3\n"));
    QVERIFY(QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray systemPath = qgetenv("PATH");
    // Put first in PATH so this script is found before any on the host; the old PATH is put back
    // once the box has been seen.
    qputenv("PATH", bin.toLocal8Bit() + ":" + systemPath);

    // The program's own opener, as main() installs it.
    MainWindow& w = Make({{"languageDetact", 0}, {"language", english}});
    // The program's own opener takes over opening URLs for this test, so the script really runs;
    // urls_ is installed again afterwards for later tests.
    ProgramDesktopOpener()->InstallAsUrlHandler();
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Ok);
    Access::Ui(w)->ac_html_use->trigger();
    // Polled: the box comes only after the script has run and failed.
    QTRY_COMPARE(answerer.seen().size(), 1);
    ProgramDesktopOpener()->RemoveAsUrlHandler();
    urls_.Install();
    qputenv("PATH", systemPath);

    // The script received the document's local path, not a file URL.
    QCOMPARE(TestFiles::ReadFile(bin + "/xdg-open.log"), path.toUtf8() + "\n");
    const ModalAnswerer::Seen& box = answerer.seen().first();
    QCOMPARE(box.title, english ? QStringLiteral("Tips") : QStringLiteral("提示"));
    QCOMPARE(box.text, text.arg(path));
    QCOMPARE(box.icon, int(QMessageBox::Warning));
    // urls_ was not installed while the document was opened, so it saw nothing.
    QVERIFY(urls_.urls.isEmpty());
}

void TstMainWindowMenus::downloadPage_data()
{
    QTest::addColumn<QString>("website");
    QTest::addColumn<int>("english");
    QTest::addColumn<QString>("opened");
    // opened is empty when nothing may be opened; box is empty when no box may appear.
    QTest::addColumn<QString>("box"); // what the user is told instead, with %1 for config.ini

    const QString chinese = QStringLiteral("没有可用的官网地址，无法打开下载页面。\n"
                                           "请在 %1 中把 website_url 设为官网地址（以 https:// 开头）。");
    const QString english = QStringLiteral("No usable website address, so the download page cannot be opened.\n"
                                           "Set website_url in %1 to the website's address (beginning with "
                                           "https://).");
    // The English page lies under "/en/"; a site under a path keeps that path with the page
    // appended; a language of 2 has no page, so nothing opens and no box appears. An empty,
    // non-web or host-less address gives the box in the chosen language instead.
    QTest::newRow("Chinese") << kWebsite << 0 << "https://www.example.com/download-center?defaultActive=2-0" << "";
    QTest::newRow("English") << kWebsite << 1 << "https://www.example.com/en/download-center?defaultActive=2-0"
                             << "";
    QTest::newRow("site under a path") << "http://example.org/ovu/" << 0
                                       << "http://example.org/ovu/download-center?defaultActive=2-0" << "";
    QTest::newRow("language of no page") << kWebsite << 2 << "" << "";
    QTest::newRow("no website") << "" << 0 << "" << chinese;
    QTest::newRow("no website, English") << "" << 1 << "" << english;
    QTest::newRow("not a web address") << "file:///etc" << 1 << "" << english;
    QTest::newRow("no host") << "https://" << 0 << "" << chinese;
}

void TstMainWindowMenus::downloadPage()
{
    QFETCH(QString, website);
    QFETCH(int, english);
    QFETCH(QString, opened);

    QFETCH(QString, box);

    // config.ini only gets 0 or 1; the value 2 is set directly in the global after the window is
    // built, so the action sees a language that has no page.
    MainWindow& w = Make({{"languageDetact", 0}, {"language", english == 1 ? 1 : 0}, {"website_url", website}});
    languageEnglish = english;
    ModalAnswerer answerer;
    // An OK answer is queued in every row; the rows without a box show it was never used.
    answerer.click(QMessageBox::Ok);
    Access::Ui(w)->ac_updateCheck->trigger();
    QCOMPARE(urls_.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    if (box.isEmpty()) {
        QVERIFY(answerer.seen().isEmpty());
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        // %1 becomes the path of config.ini inside the program folder.
        QCOMPARE(answerer.seen().first().text, box.arg(folder_.filePath("config.ini")));
    }
}

void TstMainWindowMenus::wifiScanWindow()
{
    // No adapter, so the scan window finds nothing to offer; ScopedWireless installs this fake for
    // the rest of the test.
    auto wireless = std::make_shared<FakeWireless>();
    wireless->adapter = false;
    ScopedWireless scoped(wireless);
    MainWindow& w = Make({{"languageDetact", 0}, {"language", 1}});
    QAction* wifi = Access::WifiAction(w);

    // A device is connected: only the tip.
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    wifi->trigger();
    QCOMPARE(Access::SnackbarTexts(w), QStringList{"Please disconnect all devices first!"});
    QVERIFY(!Access::WifiWindow(w));

    // None: a new application-modal window each time.
    Access::CurrentDevice(w) = 0;
    ModalAnswerer answerer;
    // ModalAnswerer answers windows in the order they appear, one handler each; a handler that
    // does nothing leaves its window open.
    answerer.handle([](QWidget*) {}); // the scan windows stay open
    answerer.handle([](QWidget*) {});
    wifi->trigger();
    QPointer<QWidget> first = Access::WifiWindow(w);
    QVERIFY(qobject_cast<wifiDeviceScan*>(first.data()));
    // No parent and application-modal; the second trigger makes a new window while the first stays
    // alive (its QPointer is still set).
    QVERIFY(!first->parent());
    QCOMPARE(first->windowModality(), Qt::ApplicationModal);
    QVERIFY(first->isVisible());
    wifi->trigger();
    QPointer<QWidget> second = Access::WifiWindow(w);
    QVERIFY(second && second != first);
    QVERIFY(first);

    // Connecting a device closes the latest one.
    Access::UISwitching(w, int(E_OVUDevice::NK80));
    QTRY_VERIFY(!second);
    first->close();
    QTRY_VERIFY(!first);
}

void TstMainWindowMenus::wifiConnectResult_data()
{
    QTest::addColumn<int>("english");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informative");

    // The failure reason comes after a fixed prefix in the box's informative text; on success
    // there is none.
    const QString reason = QStringLiteral("Error: Connection activation failed: Secrets were required.");
    QTest::newRow("sent") << 0 << true << "提示" << "已发送指令连接：TZ210 :TZ210_00A1，请等待设备连接完成！" << "";
    QTest::newRow("failed") << 0 << false << "提示" << "连接失败，请重试！" << "原因：" + reason;
    QTest::newRow("sent, English") << 1 << true << "Tips"
                                   << "Connect command sent to TZ210 :TZ210_00A1, please wait until the device is connected!" << "";
    QTest::newRow("failed, English") << 1 << false << "Tips" << "Connect failed, please try again!"
                                     << "Reason: " + reason;
}

void TstMainWindowMenus::wifiConnectResult()
{
    QFETCH(int, english);
    QFETCH(bool, result);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, informative);

    auto wireless = std::make_shared<FakeWireless>();
    wireless->adapter = false;
    ScopedWireless scoped(wireless);
    MainWindow& w = Make({{"languageDetact", 0}, {"language", english}});
    ModalAnswerer answerer;
    // Answers in order: the scan window is left open, then the message box is answered with OK.
    answerer.handle([](QWidget*) {});
    answerer.click(QMessageBox::Ok);
    Access::WifiAction(w)->trigger();
    auto* scan = qobject_cast<wifiDeviceScan*>(Access::WifiWindow(w).data());
    QVERIFY(scan);
    QTRY_COMPARE(answerer.seen().size(), 1); // the scan window, left open
    const QString reason = QStringLiteral("Error: Connection activation failed: Secrets were required.");
    // Stands for the scan window's own result: the device name, whether the command went out, and
    // the reason only on failure.
    emit scan->connectResult(QStringLiteral("TZ210 :TZ210_00A1"), result, result ? QString() : reason);

    // Compared without waiting: the box has been seen by the time the signal returns.
    QCOMPARE(answerer.seen().size(), 2);
    const ModalAnswerer::Seen& box = answerer.seen().at(1);
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.informativeText, informative);
    // Qt's own button, in the interface's language.
    QCOMPARE(box.buttons, QStringList{english ? "OK" : "确定"});
    scan->close();
}

void TstMainWindowMenus::deviceManagerListsAdapters()
{
    // The RNDIS interface has a description, a driver and a network name; the NCM one has only its
    // name, kind and ids, and a serial port is plugged in beside them.
    auto usb = std::make_shared<FakeUsbNetworkDevices>();
    UsbNetInterface rndis;
    rndis.name = QStringLiteral("1-2:1.0");
    rndis.kind = UsbNetKind::Rndis;
    rndis.vid = QStringLiteral("0525");
    rndis.pid = QStringLiteral("A4A2");
    rndis.description = QStringLiteral("RNDIS Gadget");
    rndis.driver = QStringLiteral("rndis_host");
    rndis.netNames = QStringList{"usb0"};
    UsbNetInterface ncm;
    ncm.name = QStringLiteral("1-3:1.0");
    ncm.kind = UsbNetKind::Ncm;
    ncm.vid = QStringLiteral("1D6B");
    ncm.pid = QStringLiteral("0103");
    usb->interfaces = {rndis, ncm};
    auto ports = std::make_shared<FakeSerialPortLister>();
    ports->Plug(QStringLiteral("ttyUSB0"), QStringLiteral("10C4"), QStringLiteral("EA60"));
    ScopedUsbNetworkDevices scopedUsb(usb);
    ScopedSerialPortLister scopedPorts(ports);

    MainWindow& w = Make({{"languageDetact", 0}, {"language", 1}});
    Access::Ui(w)->ac_rndischeck->trigger();
    QPointer<QWidget> window = Access::DeviceManagerWindow(w);
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Device Manager (Driver Check)"));
    auto* list = window->findChild<QTreeWidget*>(QStringLiteral("tw_devices"));
    auto* summary = window->findChild<QLabel*>(QStringLiteral("lb_summary"));
    QVERIFY(list && summary);
    const auto rows = [list] {
        QList<QStringList> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList row;
            for (int c = 0; c < list->columnCount(); ++c)
                row << list->topLevelItem(i)->text(c);
            out << row;
        }
        return out;
    };
    // A row shows the description, or the interface name when there is none; the ids are joined as
    // vid:pid. The NCM interface without a driver gets the missing-module text and an empty name
    // column.
    QCOMPARE(rows(), (QList<QStringList>{
                         {"RNDIS Gadget", "RNDIS", "0525:A4A2", "rndis_host", "usb0"},
                         {"1-3:1.0", "NCM", "1D6B:0103", "Not loaded (needs the cdc_ncm module)", ""},
                         {"ttyUSB0", "Serial port", "10C4:EA60", "Loaded", ""}}));
    // Only the NCM interface lacks a driver, hence the count of 1.
    QCOMPARE(summary->text(), QStringLiteral("1 USB network adapter without a driver."));

    // The menu again looks afresh, in the same window.
    usb->interfaces.clear();
    ports->Unplug(QStringLiteral("ttyUSB0"));
    Access::Ui(w)->ac_rndischeck->trigger();
    // The menu reuses the open window and rebuilds its contents from the fakes.
    QCOMPARE(Access::DeviceManagerWindow(w), window.data());
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(summary->text(), QStringLiteral("No USB network adapter or serial port found."));

    // An unreadable USB list makes the refresh button report the read failure.
    usb->readable = false;
    window->findChild<QPushButton*>(QStringLiteral("pb_refresh"))->click();
    QCOMPARE(summary->text(), QStringLiteral("Cannot read the list of USB devices."));

    window->close();
    // Polled until the window object is destroyed.
    QTRY_VERIFY(!window);
}

void TstMainWindowMenus::windowsOpenOverTheMainWindow_data()
{
    QTest::addColumn<QString>("window");
    // Four windows times the two positions give eight rows.
    QTest::addColumn<bool>("atCorner"); // the main window mostly off the screen's bottom-right
    for (const char* window : {"music", "wifi", "wifi without NetworkManager", "device manager"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, centred").arg(QLatin1String(window)))) << window << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, main window at the corner").arg(QLatin1String(window))))
            << window << true;
    }
}

// The music, Wi-Fi and device manager windows open centred over the main
// window, and never reach past the screen's edges; the Wi-Fi window stays so
// once it has found that there is no adapter (or no NetworkManager) and says
// so.
void TstMainWindowMenus::windowsOpenOverTheMainWindow()
{
    QFETCH(QString, window);
    QFETCH(bool, atCorner);
    auto wireless = std::make_shared<FakeWireless>();
    wireless->adapter = false;
    // Only the row named without NetworkManager lacks the wireless tool; every row lacks an
    // adapter.
    wireless->tool = window != QLatin1String("wifi without NetworkManager");
    ScopedWireless scopedWireless(wireless);
    // Empty USB and serial fakes, so the device manager never reads the host.
    ScopedUsbNetworkDevices scopedUsb(std::make_shared<FakeUsbNetworkDevices>());
    ScopedSerialPortLister scopedPorts(std::make_shared<FakeSerialPortLister>());

    MainWindow& w = Make({{"languageDetact", 0}, {"language", 1}});
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect available = w.screen()->availableGeometry();
    // Small enough that the opened window fits over it either way.
    w.resize(qMin(w.width(), available.width() - 40), qMin(w.height(), available.height() - 40));
    if (atCorner)
        w.move(available.right() - w.width() / 4, available.bottom() - w.height() / 4);
    else
        w.move(available.center() - QPoint(w.frameGeometry().width() / 2, w.frameGeometry().height() / 2));
    // Polled, since a move takes effect only when the window system has applied it; a centred
    // window covers the screen's centre and a corner window does not.
    QTRY_VERIFY(w.frameGeometry().contains(available.center()) != atCorner);

    ModalAnswerer answerer;
    answerer.handle([](QWidget*) {}); // the Wi-Fi window stays open
    QPointer<QWidget> opened;
    if (window == QLatin1String("music")) {
        // The RX40 music button opens the music window.
        Access::Ui(w)->devicePage(int(E_OVUDevice::RX40)).sendMusic->click();
        opened = Access::MusicWindow(w);
    } else if (window.startsWith(QLatin1String("wifi"))) {
        Access::WifiAction(w)->trigger();
        opened = Access::WifiWindow(w);
    } else {
        Access::Ui(w)->ac_rndischeck->trigger();
        opened = Access::DeviceManagerWindow(w);
    }
    QVERIFY(opened && opened->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(opened));
    if (window.startsWith(QLatin1String("wifi"))) {
        // The window's first scan has ended, and the button says why nothing
        // can be done.
        auto* connectButton = opened->findChild<QAbstractButton*>(QStringLiteral("pb_connect"));
        QVERIFY(connectButton);
        const QString reason = wireless->tool ? QStringLiteral("Please check the wireless adapter!")
                                              : QStringLiteral("NetworkManager is not installed!");
        QTRY_COMPARE(connectButton->text(), reason);
        // Its layout has settled with the new text.
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    const QRect placed = opened->frameGeometry();
    // In both positions the opened window's frame lies wholly inside the available area; the
    // message shows where it was placed.
    QVERIFY2(available.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                         .arg(placed.x())
                                                         .arg(placed.y())
                                                         .arg(placed.width())
                                                         .arg(placed.height())));
    if (!atCorner) {
        // Centred over the main window within 2 px, counting both directions together, which
        // leaves room for rounding half of an odd size.
        const QPoint offset = placed.center() - w.frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }
    opened->close();
}

void TstMainWindowMenus::about_data()
{
    QTest::addColumn<int>("english");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("title"); // of the menu entry and the box
    QTest::addColumn<QString>("ok");

    // The title column is both the menu entry's text and the box's title.
    QTest::newRow("Chinese") << 0 << "欧武助手" << "HB70（固件 02.04.01.00 及以上）" << "关于" << "确定";
    QTest::newRow("English") << 1 << "Ovu Assistant" << "HB70 (firmware 02.04.01.00 or later)" << "About" << "OK";
}

void TstMainWindowMenus::about()
{
    QFETCH(int, english);
    QFETCH(QString, program);
    QFETCH(QString, version);
    QFETCH(QString, title);
    QFETCH(QString, ok);

    MainWindow& w = Make({{"languageDetact", 0}, {"language", english}});
    ModalAnswerer answerer;
    Qt::TextFormat format = Qt::AutoText;
    bool okIsDefault = false;
    // The format and default button are read before OK is clicked, while the box still exists.
    answerer.handle([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box)
            return;
        format = box->textFormat();
        okIsDefault = box->defaultButton() == box->button(QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    // The About entry is a bar action of its own, not a menu.
    QAction* about = BarAction(w, QStringLiteral("ac_about_box"));
    QVERIFY(about);
    QCOMPARE(about->text(), title);
    about->trigger();

    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Seen& box = answerer.seen().first();
    QCOMPARE(box.title, title);
    // Qt's own button text in the interface's language.
    QCOMPARE(box.buttons, QStringList{ok});
    QCOMPARE(format, Qt::RichText);
    QVERIFY(okIsDefault);
    QVERIFY(box.text.contains(program));
    QVERIFY(box.text.contains(version));
    // Every model that detection offers is named; the ones with a lowest
    // firmware version come first.
    const QList<int> indices = deviceRegistry.keys();
    for (int index : indices) {
        if (deviceRegistry.value(index).enabled)
            QVERIFY2(box.text.contains(GetDeviceName(index)), qPrintable(GetDeviceName(index)));
    }
    QVERIFY(box.text.indexOf(QLatin1String("TZ210")) < box.text.indexOf(QLatin1String("RX55")));
    // Polled until the box is gone after OK.
    QTRY_VERIFY(!Access::AboutBox(w));
}

// Creates the application object and runs the private slots in their declared order; the moc
// include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstMainWindowMenus)
#include "tst_mainwindowmenus.moc"
