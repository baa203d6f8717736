// The main window's form on a bare QMainWindow: object names and classes,
// members, page order, initial texts and states, menus, fonts.
#include "DeviceRegistry.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "Ui_MainWindow.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

namespace {

// Model words of the device pages, by page kind.
const QStringList kMusic = {"rx55", "tz30", "rx40", "tz210", "tz210v", "tz230pro", "rx40k4", "rx40k30"};
const QStringList kFirmwareLog = {"hb70", "hb90mini", "yq6", "dw51", "nk80", "dw52"};
const QStringList kMemory = {"hb70v2", "zor300"};
const QStringList kFirmwareOnly = {"ze70", "qj70"};

const char kButton[] = "QtMaterialRaisedButtonOvu";
const char kBar[] = "QtMaterialProgressOvu";

// Builds the table of every expected object name with its exact class name. It has fixed widgets
// first, then page_3 to page_21, then one row per model word and part. Each row's name is the
// part's prefix followed by the model word.
QList<QPair<QString, QString>> ExpectedObjects()
{
    QList<QPair<QString, QString>> rows = {
        {"centralwidget", "QWidget"}, {"tabWidget", "QStackedWidget"},
        {"page", "QWidget"}, {"lb_gif", "QLabel"},
        {"page_2", "QWidget"}, {"lb_processingTitle", "QLabel"}, {"lb_gif_TR", "QLabel"},
        {"lb_barstatus", "QLabel"}, {"workingBar", kBar}, {"pb_stopprocessing", kButton},
        {"pb_debug_l", "QPushButton"}, {"pb_debug_r", "QPushButton"}, {"lb_help", "QLabel"},
        {"pb_dev_protobuf", kButton}, {"statusbar", "QStatusBar"}, {"menubar", "QMenuBar"},
        {"menu1", "QMenu"}, {"menu1_1", "QMenu"}, {"menu", "QMenu"},
        {"ac_language_ch", "QAction"}, {"ac_language_en", "QAction"}, {"ac_rndischeck", "QAction"},
        {"ac_about", "QAction"}, {"ac_updateCheck", "QAction"}, {"ac_html_use", "QAction"},
        {"ac_html_drive", "QAction"}, {"ac_html_drive_yq6", "QAction"},
    };
    // Together with page and page_2, these 19 rows give the 21 pages that pageOrder expects in the
    // stack.
    for (int page = 3; page <= 21; ++page)
        rows.append({QStringLiteral("page_%1").arg(page), "QWidget"});
    // Loops over the model words first and the parts second. The name is the prefix plus the word,
    // so "pb_online_" and "tz30" give "pb_online_tz30".
    auto add = [&rows](const QStringList& words, const QList<QPair<QString, QString>>& parts) {
        for (const QString& m : words)
            for (const auto& part : parts)
                rows.append({part.first + m, part.second});
    };
    const QList<QPair<QString, QString>> firmware = {
        {"gb_firmware_", "QGroupBox"}, {"pb_sendfirmware_", kButton}, {"pb_online_", kButton}};
    const QList<QPair<QString, QString>> log = {{"gb_log_", "QGroupBox"}, {"pb_recvlog_", kButton}};
    const QList<QPair<QString, QString>> memory = {{"lb_memory_", "QLabel"}};
    const QList<QPair<QString, QString>> music = {
        {"pb_sendmusic_", kButton}, {"lv_list_", "QListView"}, {"pb_medialist_", kBar},
        {"pb_recvlist_", kButton}, {"pb_deletelist_", kButton}};
    // Music models get all four groups: 3 + 2 + 1 + 5 = 11 rows each. That is 88 rows for the
    // eight words.
    add(kMusic, firmware + log + memory + music);
    add(kFirmwareLog, firmware + log);
    add(kMemory, firmware + log + memory);
    add(kFirmwareOnly, firmware);
    // ov300 shares the firmware group but has its own log group. That group uses a table view,
    // three buttons, a title label and a bar instead of pb_recvlog_.
    add({"ov300"}, firmware + QList<QPair<QString, QString>>{
                                  {"gb_log_", "QGroupBox"}, {"tv_loglist_", "QTableView"},
                                  {"pb_recvloglist_", kButton}, {"pb_downloadlog_", kButton},
                                  {"pb_deleteloglist_", kButton}, {"lb_logtitle_", "QLabel"},
                                  {"pb_loglist_", kBar}});
    return rows;
}

// Group boxes and menus keep their caption in title, not in a "text" property, so they are read
// directly. Every other object is read through its meta-object "text" property. An object without
// that property yields an invalid QVariant, which becomes an empty string.
QString TextOf(QObject* object)
{
    if (auto* box = qobject_cast<QGroupBox*>(object))
        return box->title();
    if (auto* menu = qobject_cast<QMenu*>(object))
        return menu->title();
    return object->property("text").toString();
}

} // namespace

// Each slot runs against a fresh window, because init and cleanup wrap every test function and
// every data row.
class TstMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void objectNamesAndClasses_data();
    void objectNamesAndClasses();
    void noOtherNamedButtonsOrBars();
    void membersAreTheNamedObjects();
    void pageOrder();
    void initialTexts_data();
    void initialTexts();
    void initialStates();
    void retranslateWritesEveryTextAgain();
    void menus();
    void fontsAndStyles();

private:
    // Owned by the test. It is created in init and deleted in cleanup, so no test sees another
    // test's changes.
    QMainWindow* window_ = nullptr;
    // Holds pointers into window_'s widgets. They are only valid between init and cleanup.
    Ui_MainWindow ui_;
};

void TstMainWindowForm::init()
{
    window_ = new QMainWindow;
    // Resets the form object before setupUi fills it for the new window, since the previous window
    // was deleted in cleanup.
    ui_ = Ui_MainWindow();
    ui_.setupUi(window_);
}

void TstMainWindowForm::cleanup()
{
    // Deleting the QMainWindow also deletes every widget parented to it, which leaves ui_'s
    // pointers dangling until the next init.
    delete window_;
    window_ = nullptr;
}

void TstMainWindowForm::objectNamesAndClasses_data()
{
    // The row tag carries the object name and the single column carries the expected class name.
    QTest::addColumn<QString>("className");
    for (const auto& row : ExpectedObjects())
        QTest::newRow(qPrintable(row.first)) << row.second;
}

void TstMainWindowForm::objectNamesAndClasses()
{
    QFETCH(QString, className);
    // The object name comes back from the data tag, so every tag must be a plain Latin-1 object
    // name.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // findChildren searches the whole tree. Requiring exactly one match fails on a missing name
    // and on a duplicated name alike.
    const QList<QObject*> found = window_->findChildren<QObject*>(name);
    QCOMPARE(found.size(), 1);
    // className reports the most derived class. So a row listing QWidget fails if the object is
    // really a QLabel or another subclass.
    QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
    QCOMPARE(window_->objectName(), QStringLiteral("MainWindow"));
}

void TstMainWindowForm::noOtherNamedButtonsOrBars()
{
    // 83 raised buttons, and every progress bar is named in the table.
    QCOMPARE(window_->findChildren<QtMaterialRaisedButtonOvu*>().size(), 83);
    // The bar count comes from the table: workingBar, eight pb_medialist_ bars and
    // pb_loglist_ov300, which makes 10.
    int expectedBars = 0;
    for (const auto& row : ExpectedObjects())
        expectedBars += row.second == QLatin1String(kBar) ? 1 : 0;
    QCOMPARE(window_->findChildren<QtMaterialProgressOvu*>().size(), expectedBars);
}

void TstMainWindowForm::membersAreTheNamedObjects()
{
// The member name is stringized into the object name. This only works where the ui_ member and the
// object share one name.
#define SAME(member) QCOMPARE(static_cast<QObject*>(ui_.member), window_->findChild<QObject*>(#member))
    // The device pages' widgets, by device index and model word.
    const auto same = [this](QObject* member, const QString& name) {
        QCOMPARE(member, window_->findChild<QObject*>(name));
    };
    const QStringList musicWords = kMusic;
    // Maps each device enum value to its model word. ov300 has no entry because its page has a
    // different widget set; it is checked member by member below.
    const QList<QPair<int, QString>> models = {
        {int(E_OVUDevice::RX55), "rx55"}, {int(E_OVUDevice::TZ30), "tz30"}, {int(E_OVUDevice::RX40), "rx40"},
        {int(E_OVUDevice::HB70), "hb70"}, {int(E_OVUDevice::HB90Mini), "hb90mini"}, {int(E_OVUDevice::YQ6), "yq6"},
        {int(E_OVUDevice::DW51), "dw51"}, {int(E_OVUDevice::NK80), "nk80"}, {int(E_OVUDevice::DW52), "dw52"},
        {int(E_OVUDevice::TZ210), "tz210"}, {int(E_OVUDevice::HB70V2), "hb70v2"},
        {int(E_OVUDevice::TZ210V), "tz210v"}, {int(E_OVUDevice::ZE70), "ze70"},
        {int(E_OVUDevice::TZ230Pro), "tz230pro"}, {int(E_OVUDevice::QJ70), "qj70"},
        {int(E_OVUDevice::RX40K4), "rx40k4"}, {int(E_OVUDevice::ZOR300), "zor300"},
        {int(E_OVUDevice::RX40K30), "rx40k30"}};
    for (const auto& model : models) {
        // Fetches the page's widget pointers by device index. Each field is then compared with the
        // object that carries the matching name.
        const Ui_MainWindow::DevicePage page = ui_.devicePage(model.first);
        const QString& m = model.second;
        same(page.gbFirmware, "gb_firmware_" + m);
        same(page.sendFirmware, "pb_sendfirmware_" + m);
        same(page.online, "pb_online_" + m);
        // Firmware-only models have no log or memory widgets, so only the three firmware fields
        // are checked for them.
        if (kFirmwareOnly.contains(m))
            continue;
        same(page.gbLog, "gb_log_" + m);
        same(page.recvLog, "pb_recvlog_" + m);
        // Both the memory-only models and the music models show a memory label.
        if (kMemory.contains(m) || musicWords.contains(m))
            same(page.memory, "lb_memory_" + m);
        if (!musicWords.contains(m))
            continue;
        same(page.sendMusic, "pb_sendmusic_" + m);
        same(page.list, "lv_list_" + m);
        same(page.listBar, "pb_medialist_" + m);
        same(page.recvList, "pb_recvlist_" + m);
        same(page.deleteList, "pb_deletelist_" + m);
    }
    SAME(pb_online_tz210v);
    SAME(gb_firmware_ov300); SAME(pb_sendfirmware_ov300); SAME(pb_online_ov300);
    SAME(gb_log_ov300); SAME(tv_loglist_ov300); SAME(pb_recvloglist_ov300);
    SAME(pb_downloadlog_ov300); SAME(pb_deleteloglist_ov300); SAME(lb_logtitle_ov300);
    SAME(pb_loglist_ov300);
    // page_17 is the ov300 page, which sits at stack index 16.
    SAME(page); SAME(page_2); SAME(page_17);
    // Maps device index to page object name. The names do not follow the index: for example, index
    // 14 is page_4 and index 15 is page_11.
    const QList<QPair<int, QString>> pages = {
        {2, "page_3"}, {3, "page_5"}, {4, "page_6"}, {5, "page_7"}, {6, "page_8"}, {7, "page_9"},
        {8, "page_10"}, {9, "page_12"}, {10, "page_13"}, {11, "page_14"}, {12, "page_15"},
        {13, "page_16"}, {14, "page_4"}, {15, "page_11"}, {16, "page_17"}, {17, "page_18"},
        {18, "page_19"}, {19, "page_20"}, {20, "page_21"}};
    for (const auto& page : pages)
        same(ui_.devicePage(page.first).page, page.second);
    SAME(lb_gif); SAME(lb_processingTitle); SAME(lb_gif_TR); SAME(lb_barstatus); SAME(workingBar);
    SAME(pb_stopprocessing); SAME(pb_debug_l); SAME(pb_debug_r); SAME(lb_help); SAME(pb_dev_protobuf);
    SAME(centralwidget); SAME(tabWidget); SAME(statusbar); SAME(menubar); SAME(menu1); SAME(menu1_1);
    SAME(menu); SAME(ac_language_ch); SAME(ac_language_en); SAME(ac_rndischeck); SAME(ac_about);
    SAME(ac_updateCheck); SAME(ac_html_use); SAME(ac_html_drive); SAME(ac_html_drive_yq6);
#undef SAME
}

void TstMainWindowForm::pageOrder()
{
    // Stack index = device index; the page objects are not numbered that way.
    const QStringList expected = {"page", "page_2", "page_3", "page_5", "page_6", "page_7", "page_8",
                                  "page_9", "page_10", "page_12", "page_13", "page_14", "page_15",
                                  "page_16", "page_4", "page_11", "page_17", "page_18", "page_19",
                                  "page_20", "page_21"};
    // Checks for 21 pages: the two fixed pages plus 19 device pages.
    QCOMPARE(ui_.tabWidget->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(ui_.tabWidget->widget(i)->objectName(), expected.at(i));
    // The window opens on the first page.
    QCOMPARE(ui_.tabWidget->currentIndex(), 0);

    // Each device page holds its own model's widgets.
    const QStringList words = {"", "", "rx55", "tz30", "rx40", "hb70", "hb90mini", "yq6", "dw51",
                               "nk80", "dw52", "tz210", "hb70v2", "tz210v", "ze70", "tz230pro",
                               "ov300", "qj70", "rx40k4", "zor300", "rx40k30"};
    // Indexes 0 and 1 are not device pages, so their empty words are skipped.
    for (int i = 2; i < words.size(); ++i) {
        // The search is limited to one page's subtree, so a button placed on another page fails
        // here. For example, index 16 must hold pb_sendfirmware_ov300.
        auto* button = ui_.tabWidget->widget(i)->findChild<QWidget*>("pb_sendfirmware_" + words.at(i));
        QVERIFY2(button, qPrintable(words.at(i)));
    }
}

void TstMainWindowForm::initialTexts_data()
{
    // Each tag is an object name and the column is its expected text, as read by TextOf.
    QTest::addColumn<QString>("text");
    QTest::newRow("pb_stopprocessing") << "停止";
    QTest::newRow("lb_processingTitle") << "Working Title";
    QTest::newRow("lb_barstatus") << "Status Wait";
    QTest::newRow("lb_gif") << "";
    QTest::newRow("lb_gif_TR") << "";
    QTest::newRow("pb_debug_l") << "←";
    QTest::newRow("pb_debug_r") << "→";
    QTest::newRow("lb_help") << "Help";
    QTest::newRow("pb_dev_protobuf") << "请连接设备";
    QTest::newRow("menu1") << "设置(Setting)";
    QTest::newRow("menu1_1") << "语言(Language)";
    QTest::newRow("menu") << "帮助";
    QTest::newRow("ac_language_ch") << "中文";
    QTest::newRow("ac_language_en") << "English";
    QTest::newRow("ac_rndischeck") << "设备管理器(驱动检查)";
    QTest::newRow("ac_updateCheck") << "官网检查更新";
    QTest::newRow("ac_html_use") << "使用说明";
    QTest::newRow("ac_html_drive") << "设备没有正常连接？";
    QTest::newRow("ac_html_drive_yq6") << "设备没有正常连接？(YQ6)";
    QTest::newRow("ac_about") << "关于";
    QTest::newRow("gb_log_ov300") << "获取日志";
    QTest::newRow("pb_recvloglist_ov300") << "刷新目录";
    QTest::newRow("pb_downloadlog_ov300") << "下载选中";
    QTest::newRow("pb_deleteloglist_ov300") << "删除所有";
    QTest::newRow("lb_logtitle_ov300") << "[0/0]";
    QTest::newRow("gb_firmware_ov300") << "固件传输升级";
    // The music models' firmware group has a different title from the plain firmware group checked
    // for the other models below.
    for (const QString& m : kMusic) {
        QTest::newRow(qPrintable("gb_firmware_" + m)) << "音乐/固件传输升级";
        QTest::newRow(qPrintable("gb_log_" + m)) << "获取设备日志";
        QTest::newRow(qPrintable("pb_sendmusic_" + m)) << "音乐传输";
        QTest::newRow(qPrintable("pb_recvlist_" + m)) << "刷新目录";
        QTest::newRow(qPrintable("pb_deletelist_" + m)) << "删除选中";
        QTest::newRow(qPrintable("lb_memory_" + m)) << ""; // no figure before the device reports one
    }
    for (const QString& m : kFirmwareLog + kMemory + kFirmwareOnly)
        QTest::newRow(qPrintable("gb_firmware_" + m)) << "固件传输升级";
    for (const QString& m : kFirmwareLog + kMemory)
        QTest::newRow(qPrintable("gb_log_" + m)) << "获取设备日志";
    for (const QString& m : kMemory)
        QTest::newRow(qPrintable("lb_memory_" + m)) << ""; // no figure before the device reports one
    // All 19 device pages, ov300 included, share the two firmware button texts.
    for (const QString& m : kMusic + kFirmwareLog + kMemory + kFirmwareOnly + QStringList{"ov300"}) {
        QTest::newRow(qPrintable("pb_sendfirmware_" + m)) << "离线升级";
        QTest::newRow(qPrintable("pb_online_" + m)) << "在线升级";
    }
    // ov300 and the firmware-only models have no pb_recvlog_ button, so they are left out here.
    for (const QString& m : kMusic + kFirmwareLog + kMemory)
        QTest::newRow(qPrintable("pb_recvlog_" + m)) << "日志导出";
}

void TstMainWindowForm::initialTexts()
{
    QFETCH(QString, text);
    // findChild returns the first match. Uniqueness is covered by objectNamesAndClasses.
    QObject* object = window_->findChild<QObject*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(object);
    QCOMPARE(TextOf(object), text);
}

void TstMainWindowForm::initialStates()
{
    // The window size is taken straight from the form.
    QCOMPARE(window_->size(), QSize(800, 700));
    QCOMPARE(window_->windowTitle(), QStringLiteral("MainWindow"));

    // The memory captions: RX55 names its media memory.
    const QList<QLabel*> labels = window_->findChildren<QLabel*>();
    QStringList captions;
    for (QLabel* label : labels) {
        // Only labels whose object names start with "label" and that show text are counted. The
        // named lb_ labels are left out this way.
        if (label->objectName().startsWith(QLatin1String("label")) && !label->text().isEmpty())
            captions << label->text();
    }
    QCOMPARE(captions.count(QStringLiteral("音频剩余内存:")), 1);
    // One RX55 caption plus nine plain ones gives 10. That equals the eight music models plus the
    // two memory models that carry lb_memory_ labels.
    QCOMPARE(captions.count(QStringLiteral("剩余内存:")), 9);
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::RX55)).page->findChildren<QLabel*>().count() > 0, true);
    bool rx55Caption = false;
    // The search is limited to the RX55 page, so the special caption must sit on that page and not
    // merely somewhere in the window.
    for (QLabel* label : ui_.devicePage(int(E_OVUDevice::RX55)).page->findChildren<QLabel*>())
        rx55Caption |= label->text() == QStringLiteral("音频剩余内存:");
    QVERIFY(rx55Caption);

    // Disabled at start: the device button, the media delete buttons and the
    // flight-log download button; every other button is enabled.
    const QList<QtMaterialRaisedButtonOvu*> buttons = window_->findChildren<QtMaterialRaisedButtonOvu*>();
    for (QtMaterialRaisedButtonOvu* button : buttons) {
        const QString name = button->objectName();
        // Ten buttons start disabled: pb_dev_protobuf, the eight pb_deletelist_ buttons and
        // pb_downloadlog_ov300. The other 73 of the 83 must be enabled.
        const bool disabled = name == QLatin1String("pb_dev_protobuf")
            || name.startsWith(QLatin1String("pb_deletelist_")) || name == QLatin1String("pb_downloadlog_ov300");
        QVERIFY2(button->isEnabled() == !disabled, qPrintable(name));
    }
    // Every material progress bar starts at 0.
    for (QtMaterialProgressOvu* bar : window_->findChildren<QtMaterialProgressOvu*>())
        QCOMPARE(bar->value(), 0);

    QCOMPARE(ui_.tv_loglist_ov300->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(ui_.tv_loglist_ov300->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(ui_.tv_loglist_ov300->editTriggers(),
             QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed));
    QVERIFY(!ui_.tv_loglist_ov300->wordWrap());
    QVERIFY(!ui_.tv_loglist_ov300->isCornerButtonEnabled());
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::RX40)).listBar->maximumHeight(), 20);
    // The RX40 list bar is capped at 20 pixels, while RX55's keeps Qt's default unbounded maximum
    // height.
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::RX55)).listBar->maximumHeight(), QWIDGETSIZE_MAX);
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::TZ210)).recvList->maximumHeight(), 40);
    QCOMPARE(ui_.pb_dev_protobuf->minimumHeight(), 39);
    QCOMPARE(ui_.pb_dev_protobuf->maximumHeight(), 50);
    QVERIFY(ui_.lb_help->hasScaledContents());
    QCOMPARE(ui_.lb_gif->minimumHeight(), 300);
}

void TstMainWindowForm::retranslateWritesEveryTextAgain()
{
    // Each setText stands for a text the application writes at run time. retranslateUi then has to
    // restore every form text while leaving the memory figure alone.
    ui_.pb_dev_protobuf->setText(QStringLiteral("设备信息"));
    ui_.devicePage(int(E_OVUDevice::TZ30)).memory->setText(QStringLiteral("3.00 MB"));
    ui_.lb_logtitle_ov300->setText(QStringLiteral("[3/7]"));
    ui_.pb_downloadlog_ov300->setText(QStringLiteral("停止"));
    ui_.pb_stopprocessing->setText(QStringLiteral("返回"));
    ui_.lb_barstatus->setText(QStringLiteral("发送完成！"));
    ui_.retranslateUi(window_);
    QCOMPARE(ui_.pb_dev_protobuf->text(), QStringLiteral("请连接设备"));
    // A figure the device reported is data, not a form text.
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::TZ30)).memory->text(), QStringLiteral("3.00 MB"));
    QCOMPARE(ui_.lb_logtitle_ov300->text(), QStringLiteral("[0/0]"));
    QCOMPARE(ui_.pb_downloadlog_ov300->text(), QStringLiteral("下载选中"));
    QCOMPARE(ui_.pb_stopprocessing->text(), QStringLiteral("停止"));
    QCOMPARE(ui_.lb_barstatus->text(), QStringLiteral("Status Wait"));
}

void TstMainWindowForm::menus()
{
    const QList<QAction*> bar = ui_.menubar->actions();
    // The menu bar holds exactly the settings menu and then the help menu, in that order.
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar.at(0)->menu(), ui_.menu1);
    QCOMPARE(bar.at(1)->menu(), ui_.menu);

    const QList<QAction*> settings = ui_.menu1->actions();
    // The settings menu has five entries: the language submenu, a separator, the driver check, a
    // separator and the update check.
    QCOMPARE(settings.size(), 5);
    QCOMPARE(settings.at(0)->menu(), ui_.menu1_1);
    QVERIFY(settings.at(1)->isSeparator());
    QCOMPARE(settings.at(2), ui_.ac_rndischeck);
    QVERIFY(settings.at(3)->isSeparator());
    QCOMPARE(settings.at(4), ui_.ac_updateCheck);
    // The language submenu holds exactly the two language actions, Chinese first.
    QCOMPARE(ui_.menu1_1->actions(), (QList<QAction*>{ui_.ac_language_ch, ui_.ac_language_en}));

    const QList<QAction*> help = ui_.menu->actions();
    // The help menu has four entries, with one separator after the usage entry.
    QCOMPARE(help.size(), 4);
    QCOMPARE(help.at(0), ui_.ac_html_use);
    QVERIFY(help.at(1)->isSeparator());
    QCOMPARE(help.at(2), ui_.ac_html_drive);
    QCOMPARE(help.at(3), ui_.ac_html_drive_yq6);

    // "About" exists but sits in no menu.
    for (QMenu* menu : window_->findChildren<QMenu*>())
        QVERIFY(!menu->actions().contains(ui_.ac_about));
    // The About action is still owned by the window, so it is destroyed with it.
    QCOMPARE(ui_.ac_about->parent(), window_);
}

void TstMainWindowForm::fontsAndStyles()
{
    // Group titles use 15 points, and the firmware group's style sheet sets its border colour.
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::NK80)).gbFirmware->font().pointSize(), 15);
    QVERIFY(ui_.devicePage(int(E_OVUDevice::NK80)).gbFirmware->styleSheet().contains(QLatin1String("border-color:#5297F7")));
    QVERIFY(ui_.devicePage(int(E_OVUDevice::RX55)).gbLog->styleSheet().contains(QLatin1String("border-radius:15px")));
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::NK80)).sendFirmware->font().pointSize(), 14);
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::NK80)).sendFirmware->minimumHeight(), 50);
    // The music list's refresh button on RX40 uses 14 points with a 40-pixel minimum height.
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::RX40)).recvList->font().pointSize(), 14);
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::RX40)).recvList->minimumHeight(), 40);
    QCOMPARE(ui_.devicePage(int(E_OVUDevice::HB70V2)).memory->font().pointSize(), 15);
    QCOMPARE(ui_.lb_processingTitle->font().pointSize(), 24);
    QCOMPARE(ui_.lb_barstatus->font().pointSize(), 16);
    QCOMPARE(ui_.lb_logtitle_ov300->font().pointSize(), 11);
    QCOMPARE(ui_.pb_dev_protobuf->font().pointSize(), 15);
    // This style sheet is compared in full, while the others are only checked for one declaration.
    QCOMPARE(ui_.workingBar->styleSheet(), QStringLiteral("QProgressBar { height: 80px; }"));
    QCOMPARE(ui_.tabWidget->styleSheet(), QStringLiteral("background-color: transparent;"));
    QVERIFY(ui_.tv_loglist_ov300->styleSheet().contains(QLatin1String("selection-background-color:#a8d1ff")));

    // The form's fonts set only a size: every button shows the window's font,
    // in mixed case, not the material kit's upper-case one.
    const QList<QtMaterialRaisedButtonOvu*> buttons = window_->findChildren<QtMaterialRaisedButtonOvu*>();
    // Guards the loop below, which would pass on an empty list.
    QVERIFY(buttons.size() > 80);
    for (const QtMaterialRaisedButtonOvu* button : buttons) {
        QVERIFY2(button->font().capitalization() == QFont::MixedCase, qPrintable(button->objectName()));
        // Each button must use the window's font family rather than one set by the button class.
        QCOMPARE(button->font().family(), window_->font().family());
    }
    // The stop button is smaller than the 14-point device buttons.
    QCOMPARE(ui_.pb_stopprocessing->font().pointSize(), 12);
}

// QTEST_MAIN supplies main() and the application object. The .moc include that follows is needed
// because this Q_OBJECT class is declared inside the .cpp file.
QTEST_MAIN(TstMainWindowForm)
#include "tst_mainwindowform.moc"
