// The interface speaks one language: walks the windows, pages and boxes a
// user reaches, with the real catalogues installed as the program installs
// them, and reads every text they show, in the language the program started
// in and in the one the user switched to. In English no Chinese character may
// show (the language menu's "中文" aside, and device data such as release
// notes); in Chinese no standard button (OK, Cancel, Yes, No, Open...) may
// read English, nor any text read as our English catalogue has it. Runs with
// LC_ALL=C: a system language that is not Chinese.
#include "DeviceRegistry.h"
#include "FakeController.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "PlatformFakes.h"
#include "ProgramCatalogues.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "StartUp.h"
#include "TestFiles.h"
#include "UrlCatcher.h"
#include "musicUploadWidget.h"
#include "onlineDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

using Access = MainWindowTestAccess;

namespace {

// One text the user sees, and where.
struct Shown
{
    // Where the text was seen, built from the walk step, the widget's class and its object name
    // (for example "main window, page 0 QLabel lb_title"); it only labels failure messages.
    QString where;
    QString text;
    // Set only when the enclosing QMessageBox or QDialogButtonBox reports the button as one of its
    // standard buttons. The Chinese run requires these labels to hold Chinese, and the count of
    // them proves the walk reached Qt's own dialogs.
    bool standardButton = false; // a button Qt labels (OK, Cancel, Open...)
};

// A single character in any of the ranges is enough. "OK" gives false, and "Done，" gives true
// because of its full-width comma.
bool HasChinese(const QString& text)
{
    // Han characters, and the Chinese punctuation and full-width forms that
    // come with them.
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return chinese.match(text).hasMatch();
}

// Records each visible, non-separator action under "<where> menu" and descends into submenus with
// the same label, so nested menus flatten into one list. A hidden submenu action is skipped
// together with everything beneath it.
void AddMenuTexts(const QList<QAction*>& actions, const QString& where, QList<Shown>* out)
{
    for (const QAction* action : actions) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        out->append({where + QStringLiteral(" menu"), action->text()});
        if (action->menu())
            AddMenuTexts(action->menu()->actions(), where, out);
    }
}

// Every text shown in a window and its visible widgets. Table columns that
// hold device data are named by "<table object name>:<column>" in dataColumns.
QList<Shown> WindowTexts(QWidget* window, const QString& where, const QStringList& dataColumns = QStringList())
{
    // Texts are recorded even when empty. An empty text passes all three checks, because it holds
    // no Chinese, is never a standard button and is never in the catalogue set.
    QList<Shown> out;
    out.append({where + QStringLiteral(" title"), window->windowTitle()});
    // findChildren searches recursively but leaves out the window itself, so the window is
    // prepended to get its own tooltip and class-specific text.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : qAsConst(widgets)) {
        // Child top-level windows, such as dialogs parented here, are read by their own walk step.
        // Widgets that would stay hidden when the window shows, such as other stacked pages, are
        // not what the user sees.
        if (widget != window && (widget->isWindow() || !widget->isVisibleTo(window)))
            continue;
        const QString at = where + QLatin1Char(' ') + QString::fromLatin1(widget->metaObject()->className())
                           + (widget->objectName().isEmpty() ? QString() : QLatin1Char(' ') + widget->objectName());
        if (!widget->toolTip().isEmpty())
            out.append({at + QStringLiteral(" tooltip"), widget->toolTip()});
        // The else-if chain records one kind of text per widget. A combo box's inner line edit and
        // a table's header views are separate children and are visited on their own.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            out.append({at, label->text()});
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Inside a message box the buttons also sit in a QDialogButtonBox, so the second check
            // runs as well, and its answer is the one kept.
            bool standard = false;
            if (auto* box = qobject_cast<QMessageBox*>(window))
                standard = box->standardButton(button) != QMessageBox::NoButton;
            if (auto* buttons = qobject_cast<QDialogButtonBox*>(widget->parentWidget()))
                standard = buttons->standardButton(button) != QDialogButtonBox::NoButton;
            out.append({at, ModalAnswerer::WithoutMnemonic(button->text()), standard});
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            out.append({at, group->title()});
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                out.append({at, tabs->tabText(i)});
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            // A header without a model has nothing to read. Hidden sections are not shown, so they
            // are skipped.
            for (int section = 0; header->model() && section < header->count(); ++section) {
                if (!header->isSectionHidden(section))
                    out.append({at, header->model()->headerData(section, header->orientation()).toString()});
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // Only the placeholder is judged, because typed contents are user or device data.
            out.append({at + QStringLiteral(" placeholder"), edit->placeholderText()});
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                out.append({at, combo->itemText(i)});
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i)
                out.append({at, list->item(i)->text()});
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            // Only top-level items are read, in every column.
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                for (int c = 0; c < tree->columnCount(); ++c)
                    out.append({at, tree->topLevelItem(i)->text(c)});
            }
        } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            for (int c = 0; c < table->columnCount(); ++c) {
                // Hidden columns, and columns named as device data, are left out. WalkOnlineList's
                // "tw:1" excludes column 1 of the table named tw.
                if (table->isColumnHidden(c) || dataColumns.contains(table->objectName() + QLatin1Char(':') + QString::number(c)))
                    continue;
                for (int r = 0; r < table->rowCount(); ++r) {
                    // Cells that were never filled have no item.
                    if (table->item(r, c))
                        out.append({at, table->item(r, c)->text()});
                }
            }
        } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
            // The bar's text counts only while it is drawn.
            if (bar->isTextVisible())
                out.append({at, bar->text()});
        }
    }
    // Menus are hidden QMenu children that the loop above skips, so a main window's menu bar is
    // walked through its actions instead, and its current status message is added.
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        AddMenuTexts(main->menuBar()->actions(), where, &out);
        out.append({where + QStringLiteral(" status bar"), main->statusBar()->currentMessage()});
    }
    return out;
}

// A modal answer that reads the dialog first: a message box is answered
// with the given button (by default its escape button, else its last one),
// any other dialog is rejected.
ModalAnswerer::Action ReadAndAnswer(QList<Shown>* out, const QString& where,
                                    QMessageBox::StandardButton answer = QMessageBox::NoButton)
{
    // The handler keeps the list pointer, so the list must outlive the answerer. Every caller
    // passes shown_, which is a member of the test object.
    return [out, where, answer](QWidget* dialog) {
        // The dialog is read before it is answered, because clicking or rejecting may close it.
        out->append(WindowTexts(dialog, where));
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            // With answer Yes on a Yes/No box, Yes is clicked. If the box has no Yes (say it has
            // only OK), button() returns null and the last button is used instead.
            QAbstractButton* button = answer != QMessageBox::NoButton ? box->button(answer) : box->escapeButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().last();
            if (button) {
                button->click();
                return;
            }
        }
        // Non-box dialogs are rejected, so a QFileDialog chooses no file. Modal widgets that are
        // not QDialogs are simply closed.
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
    };
}

// The English our catalogue gives for Chinese texts, where it differs from
// the Chinese and holds no placeholder: none of these may show in Chinese.
QSet<QString> EnglishCatalogueTexts(QString* error)
{
    // Reads the English catalogue as Qt Linguist XML. On failure, error is set and the returned
    // set may be empty or partial, and the caller rejects both.
    QSet<QString> texts;
    QFile file(QStringLiteral(OVU_SOURCE_DIR "/resources/translations/English.ts"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return texts;
    }
    // This range is narrower than HasChinese's: only ideographs, without punctuation, mark a
    // Chinese source.
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    QXmlStreamReader xml(&file);
    // Holds the latest source text. In the catalogue format each message's source comes before its
    // translation, so it pairs with the next translation element.
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Translations marked with a type attribute, such as unfinished or obsolete ones, are
            // not what the program shows, so they are skipped.
            if (xml.attributes().hasAttribute(QLatin1String("type")))
                continue;
            // A counted text's forms hold the count: they are left out.
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            // Because child elements are skipped, a counted text's numerusform children contribute
            // nothing and the empty result is dropped here. A translation identical to its Chinese
            // source could rightly appear in Chinese, so it is dropped, and text with "%" is
            // dropped because the screen shows it with arguments filled in.
            if (!text.isEmpty() && text != source.trimmed() && han.match(source).hasMatch()
                && !text.contains(QLatin1Char('%')))
                texts.insert(text);
        }
    }
    // A parse error is reported even though the texts read so far are returned.
    if (xml.hasError())
        *error = xml.errorString();
    return texts;
}

// Fixed general information for the fake RX40, in plain Latin text, so the device information box
// shows only interface text in the language.
T_OvuGeneralStruct General()
{
    T_OvuGeneralStruct info;
    info.model = QStringLiteral("RX40");
    info.sn = QStringLiteral("SN-0001");
    info.software_version = QStringLiteral("01.02.03.04");
    info.hardware_version = QStringLiteral("02.00");
    info.activation_timestamp = QStringLiteral("1700000000");
    return info;
}

} // namespace

// Each data row builds a MainWindow and runs the walk steps in order, collecting everything shown
// into shown_. The row then checks shown_ against the language the row expects.
class TstInterfaceLanguage : public QObject
{
    Q_OBJECT

private slots:
    // Runs once: keeps the application alive while walked windows close, and installs the
    // catalogues.
    void initTestCase();
    void cleanupTestCase();
    // Runs before each row: enters the program folder, restarts the catalogues and empties shown_,
    // so texts from one row never reach the next.
    void init();
    void cleanup();

    void everythingShownSpeaksTheLanguage_data();
    void everythingShownSpeaksTheLanguage();
    void secondStartSpeaksTheSavedLanguage_data();
    void secondStartSpeaksTheSavedLanguage();

private:
    // The steps of the walk; each adds what it saw.
    void WalkPages(MainWindow& w);
    void WalkDeviceInformation(MainWindow& w);
    void WalkMusicWindow(MainWindow& w);
    void WalkWifiWindow(MainWindow& w);
    void WalkDeviceManager(MainWindow& w);
    void WalkHelpAndAbout(MainWindow& w);
    void WalkOnlineList(MainWindow& w);
    void WalkFirmwareAndLogBoxes(MainWindow& w);
    void WalkCloseQuestions(MainWindow& w);

    // Entered and left around each row, and used to write the configuration the window reads at
    // start.
    ProgramFolder folder_;
    // Scratch space for the song and log files. It lasts the whole run, so the same paths are
    // reused across rows.
    QTemporaryDir files_;
    QList<Shown> shown_;
};

void TstInterfaceLanguage::initTestCase()
{
    // Several steps close the last open window; without this the application would quit during the
    // walk.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(files_.isValid());
    // Without the catalogues the Chinese rows could not pass, so the run stops here.
    QVERIFY2(ProgramCatalogues::Install(), "Qt's Chinese catalogue (Debian package qttranslations5-l10n) is missing");
}

void TstInterfaceLanguage::cleanupTestCase()
{
    ProgramCatalogues::Remove();
}

void TstInterfaceLanguage::init()
{
    QVERIFY(folder_.Enter());
    QVERIFY(ProgramCatalogues::Restart());
    shown_.clear();
}

void TstInterfaceLanguage::cleanup()
{
    folder_.Leave();
}

void TstInterfaceLanguage::WalkPages(MainWindow& w)
{
    Ui_MainWindow* ui = Access::Ui(w);
    // Every tab page is read while it is current, because isVisibleTo hides the widgets of the
    // pages that are not.
    for (int page = 0; page < ui->tabWidget->count(); ++page) {
        Access::UISwitchingQuiet(w, page);
        shown_.append(WindowTexts(&w, QStringLiteral("main window, page %1").arg(page)));
    }
    // The processing view while a transfer runs.
    Access::UISwitchingQuiet(w, 1);
    Access::SetRunning(w, true);
    shown_.append(WindowTexts(&w, QStringLiteral("main window, running")));
    Access::SetRunning(w, false);
    Access::UISwitchingQuiet(w, 0);
}

void TstInterfaceLanguage::WalkDeviceInformation(MainWindow& w)
{
    // The fake device lives until the end of this step.
    ScopedFakeDevice rx40(int(E_OVUDevice::RX40));
    rx40->SetGeneral(General());
    // The same enum value selects both the current device and the page index.
    Access::CurrentDevice(w) = int(E_OVUDevice::RX40);
    Access::UISwitchingQuiet(w, int(E_OVUDevice::RX40));
    // The button is enabled so the click produces the one box the answerer expects.
    Access::Ui(w)->pb_dev_protobuf->setEnabled(true);
    ModalAnswerer answerer;
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("device information")));
    Access::Ui(w)->pb_dev_protobuf->click();
    QCOMPARE(answerer.seen().size(), 1);
    // Returns to no current device and page 0 for the following steps.
    Access::CurrentDevice(w) = 0;
    Access::UISwitchingQuiet(w, 0);
}

void TstInterfaceLanguage::WalkMusicWindow(MainWindow& w)
{
    // The RX40 page's button opens the music window, which may appear only after events run, hence
    // QTRY.
    Access::Ui(w)->devicePage(int(E_OVUDevice::RX40)).sendMusic->click();
    musicUploadWidget* music = Access::MusicWindow(w);
    QTRY_VERIFY(music->isVisible());

    // Its file dialog: Qt's own, with the window's title and filters.
    ModalAnswerer answerer;
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("music file dialog")));
    // Exactly one modal must appear, and it must be Qt's QFileDialog. Rejecting it adds no song.
    music->findChild<QAbstractButton*>(QStringLiteral("pb_addsong"))->click();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().className, QStringLiteral("QFileDialog"));

    // Two files of one name: the upload asks twice, then starts and says so.
    QVERIFY(QDir().mkpath(files_.filePath("a")) && QDir().mkpath(files_.filePath("b")));
    QVERIFY(TestFiles::WriteFile(files_.filePath("a/song.mp3"), "ID3"));
    QVERIFY(TestFiles::WriteFile(files_.filePath("b/song.mp3"), "ID3"));
    music->deviceIndex = int(E_OVUDevice::RX40);
    // Handlers are used in queue order: the upload question, then the same-name question, both
    // answered Yes. With the file dialog, three modals have been seen.
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("music upload question"), QMessageBox::Yes));
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("music same-name question"), QMessageBox::Yes));
    music->HandleMainwindowDrop({QUrl::fromLocalFile(files_.filePath("a/song.mp3")),
                                 QUrl::fromLocalFile(files_.filePath("b/song.mp3"))});
    QCOMPARE(answerer.seen().size(), 3);
    // The main window is read after the hand-off because it now shows the upload.
    shown_.append(WindowTexts(&w, QStringLiteral("main window after the music hand-off")));
    shown_.append(WindowTexts(music, QStringLiteral("music window")));
    // One file more: the next question counts one song.
    music->show();
    music->ClearMusicList();
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("music upload question, one song"), QMessageBox::No));
    music->HandleMainwindowDrop({QUrl::fromLocalFile(files_.filePath("a/song.mp3"))});
    QCOMPARE(answerer.seen().size(), 4);
    shown_.append(WindowTexts(music, QStringLiteral("music window with a song")));
    // Snackbar messages are not widgets the walk reaches, so they are taken from the access
    // helper.
    for (const QString& text : Access::SnackbarTexts(w))
        shown_.append({QStringLiteral("snackbar"), text});
    music->ClearMusicList();
    music->hide();
}

void TstInterfaceLanguage::WalkWifiWindow(MainWindow& w)
{
    // This fake replaces the row's empty wireless fake while this step runs.
    auto wireless = std::make_shared<FakeWireless>();
    ScopedWireless scoped(wireless);
    ModalAnswerer answerer;
    // The window is modal itself, and its first scan may end in a box before
    // the answerer has seen the window: each answer leaves the window open
    // and reads and answers a box, whichever comes first.
    const auto boxOrWindow = [this](const QString& where) {
        return [this, where](QWidget* dialog) {
            if (qobject_cast<QMessageBox*>(dialog))
                ReadAndAnswer(&shown_, where)(dialog);
        };
    };
    // The Wi-Fi window also counts among the seen modals, so only message boxes are counted.
    const auto boxesSeen = [&answerer] {
        int boxes = 0;
        for (const ModalAnswerer::Seen& seen : answerer.seen())
            boxes += seen.className == QLatin1String("QMessageBox") ? 1 : 0;
        return boxes;
    };

    // Payloads found: the list, then a join and its result box.
    wireless->ssids = QStringList{QStringLiteral("4KWG-A1B2")};
    answerer.handle(boxOrWindow(QStringLiteral("Wi-Fi result box")));
    answerer.handle(boxOrWindow(QStringLiteral("Wi-Fi result box")));
    Access::WifiAction(w)->trigger();
    // A QPointer turns null once the window is deleted, which QTRY_VERIFY(!window) waits for.
    QPointer<QWidget> window = Access::WifiWindow(w);
    QVERIFY(window);
    auto* list = window->findChild<QListWidget*>(QStringLiteral("lw_thelist"));
    // The scan runs asynchronously, so the step waits until it lists the one fake SSID.
    QTRY_COMPARE(list->count(), 1);
    shown_.append(WindowTexts(window, QStringLiteral("Wi-Fi window")));
    list->setCurrentRow(0);
    auto* connectButton = window->findChild<QAbstractButton*>(QStringLiteral("pb_connect"));
    QTRY_VERIFY(connectButton->isEnabled());
    connectButton->click();
    QTRY_COMPARE(boxesSeen(), 1);
    QTRY_VERIFY(!window);
    answerer.dropUnused();

    // Nothing found: the window asks whether to try again.
    wireless->ssids.clear();
    answerer.handle(boxOrWindow(QStringLiteral("Wi-Fi nothing-found box")));
    answerer.handle(boxOrWindow(QStringLiteral("Wi-Fi nothing-found box")));
    Access::WifiAction(w)->trigger();
    window = Access::WifiWindow(w);
    QTRY_COMPARE(boxesSeen(), 2);
    window->close();
    QTRY_VERIFY(!window);
    answerer.dropUnused();

    // No adapter, and no NetworkManager: no box, the window says it.
    wireless->adapter = false;
    answerer.handle(boxOrWindow(QString()));
    Access::WifiAction(w)->trigger();
    window = Access::WifiWindow(w);
    connectButton = window->findChild<QAbstractButton*>(QStringLiteral("pb_connect"));
    // The label from before the scan ends is kept, so the wait below can tell when the result
    // arrives.
    const QString connectText = connectButton->text();
    // The scan has ended: the button says what is missing.
    QTRY_VERIFY(connectButton->text() != connectText);
    shown_.append(WindowTexts(window, QStringLiteral("Wi-Fi window without an adapter")));
    window->close();
    QTRY_VERIFY(!window);
    // The adapter is still off, and now the tool is off too.
    wireless->tool = false;
    answerer.handle(boxOrWindow(QString()));
    Access::WifiAction(w)->trigger();
    window = Access::WifiWindow(w);
    shown_.append(WindowTexts(window, QStringLiteral("Wi-Fi window without NetworkManager")));
    window->close();
    QTRY_VERIFY(!window);
    // Neither missing-adapter case opened a box, so the count remains at the two from before.
    QCOMPARE(boxesSeen(), 2);
}

void TstInterfaceLanguage::WalkDeviceManager(MainWindow& w)
{
    // Two NCM interfaces that differ only in name, plus one serial port, give the device manager
    // rows to show.
    auto usb = std::make_shared<FakeUsbNetworkDevices>();
    UsbNetInterface ncm;
    ncm.name = QStringLiteral("1-3:1.0");
    ncm.kind = UsbNetKind::Ncm;
    ncm.vid = QStringLiteral("1D6B");
    ncm.pid = QStringLiteral("0103");
    usb->interfaces = {ncm, ncm};
    usb->interfaces[1].name = QStringLiteral("1-4:1.0");
    auto ports = std::make_shared<FakeSerialPortLister>();
    ports->Plug(QStringLiteral("ttyUSB0"), QStringLiteral("10C4"), QStringLiteral("EA60"));
    ScopedUsbNetworkDevices scopedUsb(usb);
    ScopedSerialPortLister scopedPorts(ports);
    // The action opens the device manager, which is read and then closed.
    Access::Ui(w)->ac_rndischeck->trigger();
    QPointer<QWidget> window = Access::DeviceManagerWindow(w);
    QVERIFY(window);
    shown_.append(WindowTexts(window, QStringLiteral("device manager")));
    window->close();
}

void TstInterfaceLanguage::WalkHelpAndAbout(MainWindow& w)
{
    // Any URL the program tries to open is caught. None may be opened, because no website address
    // is set.
    UrlCatcher urls;
    ModalAnswerer answerer;
    // A help document that is not there: the box, then the download page,
    // whose address is not set either.
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("missing help box")));
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("no website box")));
    Access::Ui(w)->ac_html_use->trigger();
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("About box")));
    QAction* about = w.findChild<QAction*>(QStringLiteral("ac_about_box"));
    QVERIFY(about);
    about->trigger();
    QTRY_COMPARE(answerer.seen().size(), 3);
    QVERIFY(urls.urls.isEmpty());
}

void TstInterfaceLanguage::WalkOnlineList(MainWindow& w)
{
    // Without a firmware server: the window says which setting is missing.
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    ModalAnswerer answerer;
    // Without a server the box is answered through its escape button.
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("no firmware server box")));
    w.OnlineUpgradeStart();
    for (const QString& text : Access::SnackbarTexts(w))
        shown_.append({QStringLiteral("snackbar"), text});

    // The list itself, with a release older than the device's: choosing it
    // asks twice.
    auto* dialog = new onlineDialog(&w);
    dialog->GetFirmwareInfo(int(E_OVUDevice::NK80), QStringLiteral("01.02.00.00"));
    T_FirmwareInfo info;
    info.version = QStringLiteral("01.01.00.00");
    // The Chinese release notes go into the excluded column "tw:1", as device data.
    info.updateInfo = QStringLiteral("修复喊话器在低电量时偶尔重启的问题");
    info.englishUpdateInfo = QStringLiteral("Fixes the occasional restart of the speaker when the battery is low");
    info.createTime = QStringLiteral("2026-03-02 10:15:00");
    info.firmwareUrl = QStringLiteral("NK80_01.01.00.00.bin");
    dialog->TW_AddingFirmware_Highest(info);
    dialog->show();
    shown_.append(WindowTexts(dialog, QStringLiteral("online list"), {QStringLiteral("tw:1")}));
    // The confirmation is answered Yes, so the downgrade question follows and is answered No.
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("online list confirmation"), QMessageBox::Yes));
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("online list downgrade question"), QMessageBox::No));
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tw"));
    // The double-click slot is called directly on row 0, column 0.
    dialog->on_tw_doubleClicked(table->model()->index(0, 0));
    QTRY_COMPARE(answerer.seen().size(), 3);
    delete dialog;
    Access::CurrentDevice(w) = 0;
}

void TstInterfaceLanguage::WalkFirmwareAndLogBoxes(MainWindow& w)
{
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    ModalAnswerer answerer;
    // Each of the two firmware boxes is answered by its escape button before the next call.
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("firmware restart box")));
    w.FirmwareTransmissionFinished();
    QTRY_COMPARE(answerer.seen().size(), 1);
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("firmware verdict box")));
    w.FirmwareUpgradeFailed(QStringLiteral("01.03.00.00"), QStringLiteral("01.02.00.00"));
    QTRY_COMPARE(answerer.seen().size(), 2);
    shown_.append(WindowTexts(&w, QStringLiteral("main window after a firmware transfer")));

    // A small file stands in as the received log, so the log box has a path to name.
    const QString log = files_.filePath(QStringLiteral("log.tar.gz"));
    QVERIFY(TestFiles::WriteFile(log, "log"));
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("received log box")));
    w.LogRecvFinished(log);
    QTRY_COMPARE(answerer.seen().size(), 3);
    // Types 1 to 4 each pass through the timeout handler, and their snackbar texts are read next.
    for (int type = 1; type <= 4; ++type)
        w.TimeoutErrorHandle(type);
    for (const QString& text : Access::SnackbarTexts(w))
        shown_.append({QStringLiteral("snackbar"), text});
    w.UIMainWindowGifSet(0);
    Access::CurrentDevice(w) = 0;
}

void TstInterfaceLanguage::WalkCloseQuestions(MainWindow& w)
{
    ModalAnswerer answerer;
    // An upgrade runs while no device is connected.
    {
        // The inner block removes the YQ6 fake before the OV300 case. While an upgrade runs, close
        // asks first, and the escape answer keeps the window open.
        ScopedFakeDevice yq6(int(E_OVUDevice::YQ6));
        yq6->SetUpgrading(true);
        answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("close question while upgrading")));
        QVERIFY(!w.close());
    }
    // OV300 downloads its flight logs.
    ScopedFakeDevice ov300(int(E_OVUDevice::OV300));
    // The OV300 fake is bound so the window sees its log download.
    Access::BindAccessTo(w, int(E_OVUDevice::OV300), ov300.get());
    ov300->SetDownloadingLogs(true);
    Access::CurrentDevice(w) = int(E_OVUDevice::OV300);
    answerer.handle(ReadAndAnswer(&shown_, QStringLiteral("close question while OV300 downloads logs")));
    QVERIFY(!w.close());
    QCOMPARE(answerer.seen().size(), 2);
    // The state is reset before the row ends and the window is destroyed.
    ov300->SetDownloadingLogs(false);
    Access::CurrentDevice(w) = 0;
}

void TstInterfaceLanguage::everythingShownSpeaksTheLanguage_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("switched"); // started in the other language, then switched from the menu
    QTest::newRow("English") << true << false;
    QTest::newRow("Chinese") << false << false;
    QTest::newRow("English after a switch") << true << true;
    QTest::newRow("Chinese after a switch") << false << true;
}

void TstInterfaceLanguage::everythingShownSpeaksTheLanguage()
{
    QFETCH(bool, english);
    QFETCH(bool, switched);
    QString error;
    const QSet<QString> englishTexts = EnglishCatalogueTexts(&error);
    QVERIFY2(error.isEmpty() && !englishTexts.isEmpty(), qPrintable(error));
    // In "English after a switch", english and switched are both true, so startEnglish is false:
    // the configuration says Chinese and the menu then switches to English.
    const bool startEnglish = switched ? !english : english;
    // Going by the data rows below, language 1 means English and 0 means Chinese, with detection
    // off.
    QVERIFY(folder_.WriteConfig({{"languageDetact", 0}, {"language", startEnglish ? 1 : 0}}));
    // Empty fakes give the start no hardware to find.
    ScopedWireless noWireless(std::make_shared<FakeWireless>());
    ScopedUsbNetworkDevices noUsb(std::make_shared<FakeUsbNetworkDevices>());
    ScopedSerialPortLister noPorts(std::make_shared<FakeSerialPortLister>());
    QScopedPointer<MainWindow> window(new MainWindow);
    MainWindow& w = *window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (switched)
        (english ? Access::Ui(w)->ac_language_en : Access::Ui(w)->ac_language_ch)->trigger();
    // The program's global must agree with the row after any switch.
    QCOMPARE(languageEnglish, english ? 1 : 0);

    WalkPages(w);
    WalkDeviceInformation(w);
    WalkMusicWindow(w);
    WalkWifiWindow(w);
    WalkDeviceManager(w);
    WalkHelpAndAbout(w);
    WalkOnlineList(w);
    WalkFirmwareAndLogBoxes(w);
    WalkCloseQuestions(w);

    QStringList problems;
    int standardButtons = 0;
    for (const Shown& s : qAsConst(shown_)) {
        if (s.standardButton)
            ++standardButtons;
        // "中文" is the only Chinese text allowed in English.
        if (english && HasChinese(s.text) && s.text != QStringLiteral("中文"))
            problems << QStringLiteral("%1: \"%2\"").arg(s.where, s.text);
        if (!english && s.standardButton && !HasChinese(s.text))
            problems << QStringLiteral("%1: English standard button \"%2\"").arg(s.where, s.text);
        // The text is trimmed because the catalogue texts were trimmed when read.
        if (!english && englishTexts.contains(s.text.trimmed()))
            problems << QStringLiteral("%1: English \"%2\"").arg(s.where, s.text);
    }
    // A widget read on several pages would report the same problem more than once.
    problems.removeDuplicates();
    QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    // The walk did reach Qt's own buttons (boxes, the file dialog).
    QVERIFY(standardButtons > 0);
}

void TstInterfaceLanguage::secondStartSpeaksTheSavedLanguage_data()
{
    // Each row writes a configuration and gives the title, text and single button the box must
    // show.
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::newRow("English chosen")
        << QVariantMap{{"languageDetact", 0}, {"language", 1}} << "Tips" << "OvuAssistant is already running!" << "OK";
    QTest::newRow("Chinese chosen")
        << QVariantMap{{"languageDetact", 0}, {"language", 0}} << "提示" << "OvuAssistant程序已运行!" << "确定";
    // The system's language decides, as for the window: not Chinese here.
    QTest::newRow("detected") << QVariantMap() << "Tips" << "OvuAssistant is already running!" << "OK";
}

// The box of a second start comes before any window, with the catalogues the
// start loads.
void TstInterfaceLanguage::secondStartSpeaksTheSavedLanguage()
{
    QFETCH(QVariantMap, config);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QVERIFY(folder_.WriteConfig(config));
    // A new process: no catalogue loaded yet.
    ProgramCatalogues::Remove();
    InstallAppTranslator(*qApp);

    ModalAnswerer answerer;
    // The box is answered with OK, and what it showed is recorded as seen.
    answerer.click(QMessageBox::Ok);
    ShowAlreadyRunningMessage();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, title);
    QCOMPARE(answerer.seen().first().text, text);
    QCOMPARE(answerer.seen().first().buttons, QStringList{button});
}

QTEST_MAIN(TstInterfaceLanguage)
#include "tst_interfacelanguage.moc"
