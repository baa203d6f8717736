// The music pages' media lists (refresh, the list arriving, delete and its
// confirmation), the hand-off of a confirmed music list, and files dragged
// onto or pasted into the device pages: their looks, the messages, and what
// each target starts. Fake controllers in the registry record what they are
// asked; the window's own wired controllers emit the devices' signals.
#include "DeviceRegistry.h"
#include "FakeController.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MediaFileListModel.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "QtMaterialFlatButton.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "TestFiles.h"
#include "musicUploadWidget.h"

#include <QClipboard>
#include <QGroupBox>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTranslator>
#include <QtTest>

using Access = MainWindowTestAccess;

namespace {

// Device numbers as plain ints, the form that Access::CurrentDevice, Emit and the page lookups
// take.
const int kRX40 = int(E_OVUDevice::RX40);
const int kTZ30 = int(E_OVUDevice::TZ30);
const int kNK80 = int(E_OVUDevice::NK80);
const int kOV300 = int(E_OVUDevice::OV300);
// Slots index the window's media models and are not device numbers: RX40's list is model slot 2
// and TZ30's is slot 1.
const int kRX40Slot = 2;
const int kTZ30Slot = 1;

// The exact style sheet every firmware group box carries while a drag is over the window. It is
// compared verbatim, so any change of spacing or order in the window's sheet breaks dragLooks.
const char kHighlight[] =
    "QGroupBox{background-color: #B4D0EF;border-radius: 15px;border-width: 1px;border-style: solid;"
    "border-color: #5297F7;margin-top: 5px;} QGroupBox::title{subcontrol-origin: margin;padding: 0 3px;"
    "margin-top: 0px;}";
// The same sheet without the background colour. Groups return to it on a drag leave or a drop.
const char kPlain[] =
    "QGroupBox{border-radius: 15px;border-width: 1px;border-style: solid;border-color: #5297F7;"
    "margin-top: 5px;} QGroupBox::title{subcontrol-origin: margin;padding: 0 3px;margin-top: 0px;}";

// Builds a colour with a given alpha so it can be compared with a button's background in HexArgb
// form. For example, Colour("#80C342", 178) names as "#b280c342", since 178 is 0xb2.
QColor Colour(const char* name, int alpha = 255)
{
    QColor colour{QLatin1String(name)};
    colour.setAlpha(alpha);
    return colour;
}

// Emits a signal of the controller the window wired for a device.
template <typename... Args>
void Emit(MainWindow& w, int device, const char* signal, Args... args)
{
    // Calls the signal by name on the wired controller, synchronously, so the window's handlers
    // have run by the next line unless their own connections queue. The arguments must be Q_ARG
    // wrappers whose types match the signal exactly (uint8_t for DelMusic, for example), or
    // invokeMethod returns false and the QVERIFY fails.
    QVERIFY(QMetaObject::invokeMethod(Access::WiredController(w, device), signal, Qt::DirectConnection, args...));
}

// Empty both when nothing was shown and after clearMessage, so tests that expect silence clear the
// bar first.
QString StatusText(MainWindow& w)
{
    return Access::Ui(w)->statusbar->currentMessage();
}

// Column 0 display text of every row, in model order.
QStringList Rows(QAbstractItemModel* model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString();
    return rows;
}

// The texts of the music upload window's own list widget, found by object name, in display order.
QStringList WindowRows(MainWindow& w)
{
    QStringList rows;
    auto* list = Access::MusicWindow(w)->findChild<QListWidget*>(QStringLiteral("musicList"));
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Searches all descendants by object name and returns null when none matches, which drops checks
// with QVERIFY.
QWidget* Find(MainWindow& w, const QString& name)
{
    return w.findChild<QWidget*>(name);
}

// Lower-cases the device name and drops hyphens to form the suffix of per-page object names such
// as "pb_sendfirmware_" plus this word.
QString Word(int device)
{
    return GetDeviceName(device).toLower().remove(QLatin1Char('-'));
}

// Where in the window a drop lands on `target`: the centre of a button, the
// left border of a group box (inside the box, outside its children).
QPoint PointOn(MainWindow& w, QWidget* target)
{
    // At x = 3 the point lies in a group box's left border, inside the box but outside its
    // children, so childAt returns the box itself. Buttons are hit at their centre. mapTo turns
    // the point into window coordinates, because every event is sent to the window.
    const QPoint local = qobject_cast<QGroupBox*>(target) ? QPoint(3, target->height() / 2) : target->rect().center();
    return target->mapTo(&w, local);
}

// Holds one payload and its offered actions so enter, move and drop all carry the same data, as a
// real drag would.
struct Drag
{
    QMimeData data;
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
};

// Clears acceptance before sending so the result reflects only what the window's handler decided.
bool Enter(MainWindow& w, Drag& drag, QPoint at)
{
    QDragEnterEvent event(at, drag.actions, &drag.data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

// Reports no result. The tests read the looks the move produced instead.
void Move(MainWindow& w, Drag& drag, QPoint at)
{
    QDragMoveEvent event(at, drag.actions, &drag.data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

void Leave(MainWindow& w)
{
    QDragLeaveEvent event;
    QApplication::sendEvent(&w, &event);
}

// Cleared first like Enter, so the result is the window's own acceptance of the drop.
bool Drop(MainWindow& w, Drag& drag, QPoint at)
{
    QDropEvent event(at, drag.actions, &drag.data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

// The string compared with ModalAnswerer::titlesAndTexts for the firmware confirmation, with the
// chosen path in place of %1.
QString ConfirmText(const QString& path)
{
    return QStringLiteral("确认|确认升级固件\"%1\"吗?").arg(path);
}

} // namespace

class TstMediaWorkflows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refresh();
    void listArriving();
    void deleteRequests_data();
    void deleteRequests();
    void deleteBoundToItsDevice();
    void deleteConfirmations();
    void musicHandOff();
    void addSummary_data();
    void addSummary();

    void dragLooks();
    void dragRefusedOutsideDevicePages_data();
    void dragRefusedOutsideDevicePages();
    void drops_data();
    void drops();
    void paste_data();
    void paste();

private:
    // Creates and shows a window and stops its polling through the test access, so the test alone
    // sets the current device. The window is kept in window_ so cleanup deletes it even when a
    // check fails early.
    MainWindow& Make();
    // A fake for the model in the registry, taking firmware names by the
    // model's rule, and the model current with its page shown.
    std::unique_ptr<ScopedFakeDevice> Connect(MainWindow& w, int device);
    // Writes the bytes "content" to files/<name> under the test folder, creating subfolders such
    // as "sub dir". Returns an empty string when the write fails.
    QString File(const QString& name);

    ProgramFolder folder_;
    // Owned here; deleted and reset in cleanup.
    MainWindow* window_ = nullptr;
};

void TstMediaWorkflows::initTestCase()
{
    // Windows are deleted between tests, and that must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
}

void TstMediaWorkflows::init()
{
    // Each test gets a fresh program folder. The config value is set before any MainWindow reads
    // it.
    QVERIFY(folder_.Enter());
    folder_.Config().setValue("languageDetact", 0);
    // Paste tests read the clipboard, so text left by an earlier test must not reach them.
    QApplication::clipboard()->clear();
}

void TstMediaWorkflows::cleanup()
{
    // The current device is reset while the window still exists, before it is deleted.
    if (window_)
        Access::CurrentDevice(*window_) = 0;
    delete window_;
    window_ = nullptr;
    folder_.Leave();
}

MainWindow& TstMediaWorkflows::Make()
{
    window_ = new MainWindow;
    window_->show();
    Access::StopPoll(*window_);
    return *window_;
}

std::unique_ptr<ScopedFakeDevice> TstMediaWorkflows::Connect(MainWindow& w, int device)
{
    // The fake takes the wired controller's firmware-name rule, so name checks on drops and pastes
    // behave as that model's would. The general data gives it a model name and version.
    auto fake = std::make_unique<ScopedFakeDevice>(device);
    (*fake)->UseFirmwareRuleOf(Access::WiredController(w, device));
    // Model name and version for the fake's general data.
    T_OvuGeneralStruct general;
    general.model = GetDeviceName(device);
    general.software_version = QStringLiteral("01.00.00.00");
    (*fake)->SetGeneral(general);
    // The device is made current and its page shown without the switch's side effects, which is
    // what the drop and paste handlers look at.
    Access::CurrentDevice(w) = device;
    Access::UISwitchingQuiet(w, device);
    return fake;
}

QString TstMediaWorkflows::File(const QString& name)
{
    const QString path = folder_.filePath(QStringLiteral("files/") + name);
    QDir().mkpath(QFileInfo(path).path());
    return TestFiles::WriteFile(path, "content") ? path : QString();
}

// ------------------------------------------------------------ media lists

void TstMediaWorkflows::refresh()
{
    // The fake is registered, but RX40 is not made current yet.
    MainWindow& w = Make();
    auto fake = std::make_unique<ScopedFakeDevice>(kRX40);
    Ui_MainWindow* ui = Access::Ui(w);
    MediaFileListModel* model = Access::MediaModel(w, kRX40Slot);
    // A leftover row makes the clearing on a real request visible.
    model->addData(QStringLiteral("old.mp3"));
    Access::UISwitchingQuiet(w, kRX40);

    // Its device not current: nothing at all.
    ui->devicePage(int(E_OVUDevice::RX40)).recvList->click();
    // With RX40 not current, the click changes nothing: the button stays enabled, the old row
    // stays and no status appears.
    QVERIFY(ui->devicePage(int(E_OVUDevice::RX40)).recvList->isEnabled());
    QCOMPARE(Rows(model), QStringList{"old.mp3"});
    QVERIFY(StatusText(w).isEmpty());

    // Once current, the click clears the list at once, shows the start message and locks the
    // button.
    Access::CurrentDevice(w) = kRX40;
    ui->devicePage(int(E_OVUDevice::RX40)).recvList->click();
    QCOMPARE(Rows(model), QStringList());
    QCOMPARE(StatusText(w), QStringLiteral("开始获取媒体目录"));
    QVERIFY(!ui->devicePage(int(E_OVUDevice::RX40)).recvList->isEnabled());
    // Locked: a second click, the automatic one included, asks nothing.
    ui->devicePage(int(E_OVUDevice::RX40)).recvList->click();
    (*fake)->Flush();
    // Flush first, so a request still pending would show up. Only one StartGetList exists,
    // although the button was clicked twice.
    QCOMPARE((*fake)->Calls(), QStringList{"StartGetList"});
    // Back after its lock, whatever came of the request.
    QTRY_VERIFY_WITH_TIMEOUT(ui->devicePage(int(E_OVUDevice::RX40)).recvList->isEnabled(), 15000);
    ui->devicePage(int(E_OVUDevice::RX40)).recvList->click();
    (*fake)->Flush();
    // After the lock, a click sends a second request.
    QCOMPARE((*fake)->CallCount("StartGetList"), 2);
}

void TstMediaWorkflows::listArriving()
{
    MainWindow& w = Make();
    // Unlike refresh, RX40 is current with its page shown.
    auto fake = Connect(w, kRX40);
    Ui_MainWindow* ui = Access::Ui(w);
    MediaFileListModel* model = Access::MediaModel(w, kRX40Slot);
    model->addData(QStringLiteral("old.mp3"));
    // A non-zero bar shows that StartGettingList resets it.
    ui->devicePage(int(E_OVUDevice::RX40)).listBar->setValue(40);

    // The start of a list clears the rows and resets the bar for the current device.
    Emit(w, kRX40, "StartGettingList");
    QCOMPARE(Rows(model), QStringList());
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX40)).listBar->value(), 0);
    Emit(w, kRX40, "MediaListBar", Q_ARG(int, 50));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX40)).listBar->value(), 50);
    // The end may come before the rows.
    Emit(w, kRX40, "MediaListRecvFinished", Q_ARG(QString, folder_.filePath("pctmp/medialist.txt")));
    // Status text checked verbatim.
    QCOMPARE(StatusText(w), QStringLiteral("接收RX40 List完成"));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX40)).listBar->value(), 100);
    for (const char* name : {"a.mp3", "b song.wav", "c.flac"})
        Emit(w, kRX40, "AddMusic", Q_ARG(QString, QString::fromUtf8(name)));
    QCOMPARE(Rows(model), (QStringList{"a.mp3", "b song.wav", "c.flac"}));

    // Another device's list: its rows and bar follow, its start clears
    // nothing while it is not current.
    MediaFileListModel* other = Access::MediaModel(w, kTZ30Slot);
    other->addData(QStringLiteral("kept.mp3"));
    Emit(w, kTZ30, "StartGettingList");
    Emit(w, kTZ30, "AddMusic", Q_ARG(QString, QStringLiteral("x.mp3")));
    Emit(w, kTZ30, "MediaListBar", Q_ARG(int, 30));
    QCOMPARE(Rows(other), (QStringList{"kept.mp3", "x.mp3"}));
    QCOMPARE(ui->devicePage(int(E_OVUDevice::TZ30)).listBar->value(), 30);
    // RX40's three rows are untouched by TZ30's signals.
    QCOMPARE(Rows(model).size(), 3);
}

void TstMediaWorkflows::deleteRequests_data()
{
    QTest::addColumn<int>("rows");
    // -1 leaves the list with no current index.
    QTest::addColumn<int>("selected"); // -1: none
    // The fake's call record expected before the later row-0 delete; empty means none.
    QTest::addColumn<QString>("sent"); // empty: nothing
    QTest::addColumn<QString>("status");
    // Row 1 of three is sent as index 1, with no status message.
    QTest::newRow("selected row") << 3 << 1 << "DeleteFileByIndex:1" << "";
    // Without a current row nothing is sent and no status is shown.
    QTest::newRow("no current row") << 3 << -1 << "" << "";
    // Row 255 of 256 is the largest index a byte holds, 0 to 255, so it is still sent.
    QTest::newRow("last row one byte holds") << 256 << 255 << "DeleteFileByIndex:255" << "";
    // Cut to one byte, row 256 would delete the first file.
    QTest::newRow("beyond one byte") << 257 << 256 << "" << "只能删除列表中前 256 个文件";
}

// The row leaves 300 ms later, to the device, and stays in the list until
// the device confirms.
void TstMediaWorkflows::deleteRequests()
{
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(QString, sent);
    QFETCH(QString, status);

    MainWindow& w = Make();
    auto fake = Connect(w, kRX40);
    Ui_MainWindow* ui = Access::Ui(w);
    MediaFileListModel* model = Access::MediaModel(w, kRX40Slot);
    // Rows are song0.mp3, song1.mp3 and so on, so the index names the song.
    for (int i = 0; i < rows; ++i)
        model->addData(QStringLiteral("song%1.mp3").arg(i));
    if (selected >= 0)
        ui->devicePage(int(E_OVUDevice::RX40)).list->setCurrentIndex(model->index(selected, 0));
    // Enabled by hand, because no device event drives the button here.
    ui->devicePage(int(E_OVUDevice::RX40)).deleteList->setEnabled(true);
    ui->devicePage(int(E_OVUDevice::RX40)).deleteList->click();
    // The status is read at once; the request itself leaves only after the delay.
    QCOMPARE(StatusText(w), status);

    // A later delete of row 0 shows by its arrival that an earlier request
    // would have arrived before it.
    ui->devicePage(int(E_OVUDevice::RX40)).list->setCurrentIndex(model->index(0, 0));
    ui->devicePage(int(E_OVUDevice::RX40)).deleteList->click();
    // QTRY waits through the delay before the request reaches the fake.
    QTRY_VERIFY((*fake)->Calls().contains("DeleteFileByIndex:0"));
    QStringList expected;
    if (!sent.isEmpty())
        expected << sent;
    expected << "DeleteFileByIndex:0";
    QCOMPARE((*fake)->Calls(), expected);
    // Requests alone remove nothing; a row goes only on the device's DelMusic confirmation.
    QCOMPARE(model->rowCount(), rows);
}

// A delete asked of one device never reaches another: not from a page shown
// while another device is current, and not when the device changes before
// the request leaves.
void TstMediaWorkflows::deleteBoundToItsDevice()
{
    MainWindow& w = Make();
    // TZ30's fake records calls but is not connected.
    auto tz30 = std::make_unique<ScopedFakeDevice>(kTZ30);
    auto rx40 = Connect(w, kRX40);
    Ui_MainWindow* ui = Access::Ui(w);
    MediaFileListModel* rx40Model = Access::MediaModel(w, kRX40Slot);
    MediaFileListModel* tz30Model = Access::MediaModel(w, kTZ30Slot);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        rx40Model->addData(QString::fromLatin1(name));
        tz30Model->addData(QString::fromLatin1(name));
    }
    ui->devicePage(int(E_OVUDevice::RX40)).list->setCurrentIndex(rx40Model->index(2, 0));
    ui->devicePage(int(E_OVUDevice::RX40)).deleteList->setEnabled(true);
    // This request for RX40's row 2 is still waiting when the current device changes on the next
    // line, and it is then dropped rather than sent to either device.
    ui->devicePage(int(E_OVUDevice::RX40)).deleteList->click();
    // TZ30 connects before the request leaves.
    Access::CurrentDevice(w) = kTZ30;

    // RX40's page still shown, TZ30 current: the page's row is refused.
    ui->devicePage(int(E_OVUDevice::RX40)).deleteList->click();

    // Switch to TZ30's own page and delete its row 1, which must reach TZ30 alone.
    Access::UISwitchingQuiet(w, kTZ30);
    ui->devicePage(int(E_OVUDevice::TZ30)).list->setCurrentIndex(tz30Model->index(1, 0));
    ui->devicePage(int(E_OVUDevice::TZ30)).deleteList->setEnabled(true);
    ui->devicePage(int(E_OVUDevice::TZ30)).deleteList->click();
    // Waiting for TZ30's request also lets any delayed RX40 request come due first.
    QTRY_VERIFY((*tz30)->Calls().contains("DeleteFileByIndex:1"));
    (*rx40)->Flush();
    // TZ30 records exactly one delete, its row 1.
    QCOMPARE((*tz30)->Calls(), QStringList{"DeleteFileByIndex:1"});
    // RX40 records nothing: neither the delayed request nor the refused click went out.
    QCOMPARE((*rx40)->Calls(), QStringList());
}

void TstMediaWorkflows::deleteConfirmations()
{
    MainWindow& w = Make();
    auto fake = Connect(w, kRX40);
    MediaFileListModel* model = Access::MediaModel(w, kRX40Slot);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        model->addData(QString::fromLatin1(name));

    // The message names the file before its row goes.
    Emit(w, kRX40, "DelMusic", Q_ARG(uint8_t, 1));
    QCOMPARE(StatusText(w), QStringLiteral("删除音频 b.mp3 成功"));
    QCOMPARE(Rows(model), (QStringList{"a.mp3", "c.mp3"}));
    // An index the list does not hold: no row to name, none removed.
    Emit(w, kRX40, "DelMusic", Q_ARG(uint8_t, 7));
    QCOMPARE(StatusText(w), QStringLiteral("删除音频  成功"));
    QCOMPARE(Rows(model), (QStringList{"a.mp3", "c.mp3"}));
    // Another device's confirmation removes its row silently.
    MediaFileListModel* other = Access::MediaModel(w, kTZ30Slot);
    other->addData(QStringLiteral("x.mp3"));
    // Cleared so the silence check below means something.
    Access::Ui(w)->statusbar->clearMessage();
    Emit(w, kTZ30, "DelMusic", Q_ARG(uint8_t, 0));
    QCOMPARE(Rows(other), QStringList());
    QVERIFY(StatusText(w).isEmpty());
    // The last row.
    Emit(w, kRX40, "DelMusic", Q_ARG(uint8_t, 1));
    Emit(w, kRX40, "DelMusic", Q_ARG(uint8_t, 0));
    QCOMPARE(StatusText(w), QStringLiteral("删除音频 a.mp3 成功"));
    QCOMPARE(model->rowCount(), 0);
}

// ------------------------------------------------------------ music hand-off

void TstMediaWorkflows::musicHandOff()
{
    MainWindow& w = Make();
    auto fake = Connect(w, kRX40);
    musicUploadWidget* window = Access::MusicWindow(w);
    // Real files, because the hand-off passes paths to the controller.
    const QStringList paths{File("b.mp3"), File("a.wav")};

    // The music button opens the window bound to RX40 through its deviceIndex.
    Access::Ui(w)->devicePage(int(E_OVUDevice::RX40)).sendMusic->click();
    QVERIFY(window->isVisible());
    QCOMPARE(window->deviceIndex, kRX40);
    // One StartSendMusicList call with the paths joined by '|' in the fake's record. deviceIndex
    // is then reset to 0.
    emit window->StartUploadMusicList(paths);
    (*fake)->Flush();
    QCOMPARE((*fake)->Calls(), QStringList{"StartSendMusicList:" + paths.join('|')});
    QCOMPARE(window->deviceIndex, 0);

    // One confirmation, one hand-off.
    emit window->StartUploadMusicList(paths);
    // Meant for another device than the current one.
    Access::Ui(w)->devicePage(int(E_OVUDevice::TZ30)).sendMusic->click();
    emit window->StartUploadMusicList(paths);
    // The device gone.
    Access::Ui(w)->devicePage(int(E_OVUDevice::RX40)).sendMusic->click();
    Access::CurrentDevice(w) = 0;
    emit window->StartUploadMusicList(paths);
    (*fake)->Flush();
    // Only the first of the four emits reached the fake, and none of the refused ones showed a
    // snackbar.
    QCOMPARE((*fake)->CallCount("StartSendMusicList"), 1);
    QVERIFY(Access::SnackbarTexts(w).isEmpty());

    // Delivered files leave the window's list.
    window->findChild<QListWidget*>(QStringLiteral("musicList"))->addItems(paths);
    // Only the row whose path matches the delivered file goes; a path not in the list changes
    // nothing.
    Emit(w, kRX40, "Finished_DeleteMusicList", Q_ARG(QString, paths.first()));
    Emit(w, kRX40, "Finished_DeleteMusicList", Q_ARG(QString, File("other.mp3")));
    QCOMPARE(WindowRows(w), QStringList{paths.last()});
}

void TstMediaWorkflows::addSummary_data()
{
    // Columns follow SongMoveTips' argument order (duplicates, rejected, added). The text puts the
    // added count first, then the rejected, then the duplicates.
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("rejected");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("text"); // empty: nothing shown
    QTest::addColumn<bool>("english");
    // All counts zero: no snackbar at all.
    QTest::newRow("nothing") << 0 << 0 << 0 << "" << false;
    QTest::newRow("added") << 0 << 0 << 3 << "3 首歌曲添加成功。" << false;
    QTest::newRow("all three") << 1 << 2 << 3 << "3 首歌曲添加成功。2 个文件格式有误。1 首歌曲重复添加。" << false;
    // Only the non-zero counts get a sentence.
    QTest::newRow("duplicates only") << 4 << 0 << 0 << "4 首歌曲重复添加。" << false;
    QTest::newRow("rejected and duplicates") << 1 << 5 << 0 << "5 个文件格式有误。1 首歌曲重复添加。" << false;
    // Each count its own sentence, one and more.
    QTest::newRow("English, added and duplicates")
        << 1 << 0 << 2 << "2 songs added. 1 song is already in the list." << true;
    // Singular and plural forms are chosen per count: 1 song, 1 file, 3 songs.
    QTest::newRow("English, all three")
        << 3 << 1 << 1 << "1 song added. 1 file in an invalid format. 3 songs are already in the list." << true;
    QTest::newRow("English, rejected only") << 0 << 2 << 0 << "2 files in an invalid format." << true;
    QTest::newRow("English, nothing") << 0 << 0 << 0 << "" << true;
}

void TstMediaWorkflows::addSummary()
{
    QFETCH(int, duplicates);
    QFETCH(int, rejected);
    QFETCH(int, added);
    QFETCH(QString, text);
    QFETCH(bool, english);
    // The translator is installed before the window is made, so the window's texts are translated.
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(QStringLiteral(":/English.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // The guard removes the translator even when a QVERIFY returns early. Removing one that was
    // never installed does nothing.
    const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    MainWindow& w = Make();
    // The arguments go in the signal's order: duplicates, rejected, added.
    emit Access::MusicWindow(w)->SongMoveTips(duplicates, rejected, added);
    QCOMPARE(Access::SnackbarTexts(w), text.isEmpty() ? QStringList() : QStringList{text});
}

// ------------------------------------------------------------ drag and drop

void TstMediaWorkflows::dragLooks()
{
    MainWindow& w = Make();
    auto fake = Connect(w, kRX40);
    Ui_MainWindow* ui = Access::Ui(w);
    // Collects the distinct text@colour pairs over all buttons. A one-element result means every
    // button on every page looks the same.
    const auto buttons = [&](const QList<QWidget*>& list) {
        QSet<QString> looks;
        for (QWidget* widget : list) {
            auto* button = qobject_cast<QtMaterialFlatButton*>(widget);
            looks << button->text() + QLatin1Char('@') + button->backgroundColor().name(QColor::HexArgb);
        }
        return QStringList(looks.begin(), looks.end());
    };
    const auto look = [](const QString& text, const char* colour, int alpha) {
        return QStringList{text + QLatin1Char('@') + Colour(colour, alpha).name(QColor::HexArgb)};
    };
    // Distinct style sheets over all firmware group boxes, so one entry means all share it.
    const auto groupStyles = [&] {
        QSet<QString> styles;
        for (QWidget* group : Access::FirmwareGroups(w))
            styles << group->styleSheet();
        return QStringList(styles.begin(), styles.end());
    };
    const QList<QWidget*>& firmware = Access::FirmwareButtons(w);
    const QList<QWidget*>& music = Access::MusicButtons(w);
    // The button lists span every device page, not only RX40's.
    QCOMPARE(firmware.size(), 19);
    QCOMPARE(music.size(), 8);

    Drag drag;
    drag.data.setUrls({QUrl::fromLocalFile(File("RX40_V01.02.03.04.bin"))});
    // onFirmware and onMusic are button centres; elsewhere is the firmware group box's border.
    const QPoint onFirmware = PointOn(w, ui->devicePage(int(E_OVUDevice::RX40)).sendFirmware);
    const QPoint onMusic = PointOn(w, ui->devicePage(int(E_OVUDevice::RX40)).sendMusic);
    const QPoint elsewhere = PointOn(w, ui->devicePage(int(E_OVUDevice::RX40)).gbFirmware);
    // Confirms the points hit the intended widgets, so each move below really goes over that
    // button.
    QCOMPARE(w.childAt(onFirmware), static_cast<QWidget*>(ui->devicePage(int(E_OVUDevice::RX40)).sendFirmware));
    QCOMPARE(w.childAt(onMusic), static_cast<QWidget*>(ui->devicePage(int(E_OVUDevice::RX40)).sendMusic));

    // Entering anywhere on a device page accepts the URLs, highlights every group and turns the
    // buttons green at full alpha.
    QVERIFY(Enter(w, drag, elsewhere));
    QCOMPARE(groupStyles(), QStringList{kHighlight});
    QCOMPARE(buttons(firmware), look("离线升级", "#80C342", 255));
    QCOMPARE(buttons(music), look("音乐传输", "#80C342", 255));

    // Over a firmware button, the firmware buttons turn green at alpha 178 with one text and the
    // music buttons turn red with another; over a music button the two roles swap.
    Move(w, drag, onFirmware);
    QCOMPARE(buttons(firmware), look("松开上传", "#80C342", 178));
    QCOMPARE(buttons(music), look("音频置此", "#FB4F6D", 178));
    Move(w, drag, onMusic);
    QCOMPARE(buttons(firmware), look("固件置此", "#FB4F6D", 178));
    QCOMPARE(buttons(music), look("松开上传", "#80C342", 178));
    QCOMPARE(groupStyles(), QStringList{kHighlight});

    // A leave restores the plain groups and blue buttons at alpha 178, not the green shown while
    // entering.
    Leave(w);
    QCOMPARE(groupStyles(), QStringList{kPlain});
    QCOMPARE(buttons(firmware), look("离线升级", "#7FB7F8", 178));
    QCOMPARE(buttons(music), look("音乐传输", "#7FB7F8", 178));

    // Plain text lights the page up and is refused.
    Drag text;
    text.data.setText(QStringLiteral("RX40_V01.02.03.04.bin"));
    QVERIFY(!Enter(w, text, elsewhere));
    QCOMPARE(groupStyles(), QStringList{kHighlight});
    // A drop restores the looks before anything else.
    QVERIFY(Enter(w, drag, elsewhere));
    Move(w, drag, onFirmware);
    Drop(w, drag, elsewhere);
    QCOMPARE(groupStyles(), QStringList{kPlain});
    QCOMPARE(buttons(firmware), look("离线升级", "#7FB7F8", 178));
}

void TstMediaWorkflows::dragRefusedOutsideDevicePages_data()
{
    QTest::addColumn<int>("page");
    // Pages 0 and 1 are not device pages.
    QTest::newRow("idle page") << 0;
    QTest::newRow("processing page") << 1;
}

void TstMediaWorkflows::dragRefusedOutsideDevicePages()
{
    QFETCH(int, page);
    MainWindow& w = Make();
    auto fake = Connect(w, kRX40);
    // RX40 stays current while a non-device page is shown.
    Access::UISwitchingQuiet(w, page);
    const QString before = Access::FirmwareGroups(w).first()->styleSheet();
    Drag drag;
    drag.data.setUrls({QUrl::fromLocalFile(File("RX40_V01.02.03.04.bin"))});
    // The centre lies on the shown page, away from any device page.
    const QPoint centre = w.rect().center();
    QVERIFY(!Enter(w, drag, centre));
    Move(w, drag, centre);
    QVERIFY(!Drop(w, drag, centre));
    QCOMPARE(Access::FirmwareGroups(w).first()->styleSheet(), before);
    // The answerer is created after the drop. qWait(0) and processEvents give any queued dialog
    // its chance to open, and none does.
    ModalAnswerer answerer;
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(answerer.seen().size(), 0);
    QVERIFY(Access::SnackbarTexts(w).isEmpty());
}

void TstMediaWorkflows::drops_data()
{
    QTest::addColumn<int>("device");
    // Each target is looked up by object name with the device word appended.
    QTest::addColumn<QString>("target"); // firmware, music, group, elsewhere (the memory label)
    QTest::addColumn<QStringList>("files");
    // The prefix picks the check in drops; the rest is a file name, a snackbar text or
    // comma-separated window rows.
    QTest::addColumn<QString>("outcome"); // confirm:<file>, snack:<text>, music:<rows>, nothing
    using S = QStringList;
    const QString fw = QStringLiteral("RX40_V01.02.03.04.bin");

    QTest::newRow("firmware button, one firmware") << kRX40 << "firmware" << S{fw} << "confirm:" + fw;
    // More than one firmware file: a snackbar with the count, 2 here.
    QTest::newRow("firmware button, two firmware")
        << kRX40 << "firmware" << S{fw, "RX40_V01.02.03.05.bin"} << "snack:固件数量太多！ 2";
    // An upper-case extension and another model's name both fail RX40's firmware rule.
    QTest::newRow("firmware button, upper-case extension")
        << kRX40 << "firmware" << S{"RX40_V01.02.03.04.BIN"} << "snack:固件格式不正确！";
    QTest::newRow("firmware button, another model's file")
        << kRX40 << "firmware" << S{"NK80_V01.02.03.04.bin"} << "snack:固件格式不正确！";
    // Audio next to one firmware file does not stop the firmware button.
    QTest::newRow("firmware button, one firmware among audio")
        << kRX40 << "firmware" << S{"a.mp3", fw} << "confirm:" + fw;
    QTest::newRow("firmware button, NK80") << kNK80 << "firmware" << S{"NK80_V01.02.03.04.bin"}
                                           << "confirm:NK80_V01.02.03.04.bin";
    // No name check: the button keeps every file, the group box none.
    QTest::newRow("firmware button, no name check") << kOV300 << "firmware" << S{"flight.px4"}
                                                    << "confirm:flight.px4";
    QTest::newRow("firmware button, no name check, two files")
        << kOV300 << "firmware" << S{"flight.px4", "other.px4"} << "snack:固件数量太多！ 2";
    // On OV300 the group box refuses even a .bin file, while its button takes any single file.
    QTest::newRow("group box, no name check") << kOV300 << "group" << S{"flight.bin"} << "snack:固件格式不正确！";

    // The group box sends firmware to confirmation and audio to the music window; a mix or neither
    // starts nothing.
    QTest::newRow("group box, firmware") << kRX40 << "group" << S{fw} << "confirm:" + fw;
    QTest::newRow("group box, audio") << kRX40 << "group" << S{"a.mp3", "b.wav"} << "music:a.mp3,b.wav";
    QTest::newRow("group box, audio and firmware") << kRX40 << "group" << S{"a.mp3", fw} << "nothing";
    QTest::newRow("group box, neither") << kRX40 << "group" << S{"notes.txt"} << "nothing";
    // NK80's page has no music, so audio on its group starts nothing.
    QTest::newRow("group box, audio on a page without music") << kNK80 << "group" << S{"a.mp3"} << "nothing";
    // A blank in the name breaks the firmware rule.
    QTest::newRow("group box, name with a blank")
        << kRX40 << "group" << S{"RX40_V01.02.03.04 copy.bin"} << "snack:固件格式不正确！";

    // The window counts what is no audio.
    QTest::newRow("music button") << kRX40 << "music" << S{"a.mp3", "notes.txt", "c d.flac"}
                                  << "music:a.mp3,c d.flac";
    // The memory label is on the page but is no target; nothing starts.
    QTest::newRow("elsewhere") << kRX40 << "elsewhere" << S{fw} << "nothing";
}

void TstMediaWorkflows::drops()
{
    QFETCH(int, device);
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    QFETCH(QString, outcome);

    MainWindow& w = Make();
    auto fake = Connect(w, device);
    const QString word = Word(device);
    QWidget* widget = nullptr;
    // Picks the widget named by the row's target column.
    if (target == QLatin1String("firmware"))
        widget = Find(w, "pb_sendfirmware_" + word);
    else if (target == QLatin1String("music"))
        widget = Find(w, "pb_sendmusic_" + word);
    else if (target == QLatin1String("group"))
        widget = Find(w, "gb_firmware_" + word);
    else
        widget = Find(w, "lb_memory_" + word);
    QVERIFY(widget);
    const QPoint at = PointOn(w, widget);
    // The drop point must hit the widget itself, not a child, or the test would measure a
    // different target.
    QCOMPARE(w.childAt(at), widget);

    Drag drag;
    QList<QUrl> urls;
    QStringList paths;
    for (const QString& name : files) {
        paths << File(name);
        urls << QUrl::fromLocalFile(paths.last());
    }
    drag.data.setUrls(urls);
    ModalAnswerer answerer;
    // Yes answers whatever box comes, so a confirmed firmware goes out and the window's upload
    // question is accepted.
    answerer.click(QMessageBox::Yes); // the firmware confirmation, or the window's question
    // Every row, even "nothing", expects the enter accepted, since the page lights up for URLs
    // before any check.
    QVERIFY(Enter(w, drag, at));
    Move(w, drag, at);
    Drop(w, drag, at);

    musicUploadWidget* window = Access::MusicWindow(w);
    if (outcome.startsWith(QLatin1String("confirm:"))) {
        // mid(8) strips "confirm:"; the expected path is the file written under files/.
        const QString path = folder_.filePath("files/" + outcome.mid(8));
        // QTRY, since the box may open from queued work after the drop returns.
        QTRY_COMPARE(answerer.titlesAndTexts(), QStringList{ConfirmText(path)});
        (*fake)->Flush();
        // Only firmware calls are compared; the fake also records other calls.
        QCOMPARE((*fake)->Calls().filter("StartSendFirmware"), QStringList{"StartSendFirmware:" + path});
        QVERIFY(Access::SnackbarTexts(w).isEmpty());
    } else if (outcome.startsWith(QLatin1String("music:"))) {
        QStringList expected;
        // mid(6) strips "music:", and each name becomes its full path, in drop order.
        for (const QString& name : outcome.mid(6).split(','))
            expected << folder_.filePath("files/" + name);
        QTRY_COMPARE((*fake)->Calls().filter("StartSendMusicList"),
                     QStringList{"StartSendMusicList:" + expected.join('|')});
        QCOMPARE(WindowRows(w), expected);
        // The window handed the list over and reset its binding.
        QCOMPARE(window->deviceIndex, 0); // handed over
        // The first box seen is the window's question with the number of songs, two for both music
        // rows.
        QCOMPARE(answerer.seen().value(0).text, QStringLiteral("确认上传 %1 首音乐吗?").arg(expected.size()));
    } else {
        // Whatever the drop started would have queued work by now; a later
        // queued call shows that it has run.
        bool flushed = false;
        QMetaObject::invokeMethod(&w, [&flushed] { flushed = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(flushed);
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(WindowRows(w), QStringList());
        if (outcome.startsWith(QLatin1String("snack:")))
            QCOMPARE(Access::SnackbarTexts(w), QStringList{outcome.mid(6)});
        else
            QVERIFY(Access::SnackbarTexts(w).isEmpty());
        (*fake)->Flush();
        // Whatever happened, no firmware was sent.
        QCOMPARE((*fake)->Calls().filter("StartSendFirmware"), QStringList());
    }
}

// ------------------------------------------------------------ paste

void TstMediaWorkflows::paste_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("lines"); // %1: the folder of the files, as a URL path
    QTest::addColumn<QString>("outcome");   // confirm:<file>, music:<rows>, nothing
    using S = QStringList;
    const QString fw = QStringLiteral("file://%1/RX40_V01.02.03.04.bin");

    QTest::newRow("one firmware line") << kRX40 << kRX40 << S{fw} << "confirm:RX40_V01.02.03.04.bin";
    // A trailing carriage return and an empty last line still count as one firmware line.
    QTest::newRow("one firmware line, Windows line ends")
        << kRX40 << kRX40 << S{fw + "\r", ""} << "confirm:RX40_V01.02.03.04.bin";
    // %20 in the URL is decoded, so the confirmation names "sub dir".
    QTest::newRow("one firmware line, percent-encoded folder")
        << kNK80 << kNK80 << S{"file://%1/sub%20dir/NK80_V01.02.03.04.bin"} << "confirm:sub dir/NK80_V01.02.03.04.bin";
    // Two firmware lines start nothing and, unlike a drop, show no snackbar.
    QTest::newRow("two firmware lines") << kRX40 << kRX40 << S{fw, "file://%1/RX40_V01.02.03.05.bin"}
                                        << "nothing";
    QTest::newRow("another model's firmware") << kRX40 << kRX40 << S{"file://%1/NK80_V01.02.03.04.bin"}
                                              << "nothing";
    // RX40 is current but TZ30's page is shown: the paste does nothing.
    QTest::newRow("page of another device") << kRX40 << kTZ30 << S{fw} << "nothing";
    QTest::newRow("idle page") << kRX40 << 0 << S{fw} << "nothing";
    // The window takes every file line and counts the firmware as rejected.
    QTest::newRow("audio and firmware on a music page")
        << kRX40 << kRX40 << S{"file://%1/a.mp3", fw} << "music:a.mp3";
    QTest::newRow("audio on a page without music")
        << kNK80 << kNK80 << S{"file://%1/a.mp3"} << "nothing";
}

void TstMediaWorkflows::paste()
{
    QFETCH(int, device);
    QFETCH(int, page);
    QFETCH(QStringList, lines);
    QFETCH(QString, outcome);

    MainWindow& w = Make();
    auto fake = Connect(w, device);
    // The page shown may differ from the current device; that is what the page column tests.
    Access::UISwitchingQuiet(w, page);
    // Every file any row names exists, so outcomes never depend on a missing file.
    for (const char* name : {"RX40_V01.02.03.04.bin", "RX40_V01.02.03.05.bin", "NK80_V01.02.03.04.bin",
                                "sub dir/NK80_V01.02.03.04.bin", "a.mp3"})
        QVERIFY(!File(QString::fromUtf8(name)).isEmpty());
    const QString folder = folder_.filePath("files");
    // QString::arg replaces every %1 in the joined text, one per line.
    QApplication::clipboard()->setText(lines.join('\n').arg(folder));
    ModalAnswerer answerer;
    // No declines the firmware confirmation, so nothing is sent after the box is checked.
    answerer.click(QMessageBox::No);

    // The paste key of the window, on any page.
    QTest::keySequence(&w, QKeySequence::Paste);

    musicUploadWidget* window = Access::MusicWindow(w);
    if (outcome.startsWith(QLatin1String("confirm:"))) {
        // The box names the decoded path: the folder, '/', then the file part of the row's
        // outcome.
        QCOMPARE(answerer.titlesAndTexts(), QStringList{ConfirmText(folder + '/' + outcome.mid(8))});
    } else if (outcome.startsWith(QLatin1String("music:"))) {
        // The window gets the rows and opens bound to the device, but without a start no question
        // is asked.
        QCOMPARE(WindowRows(w), QStringList{folder + '/' + outcome.mid(6)});
        QVERIFY(window->isVisible());
        QCOMPARE(window->deviceIndex, device);
        QCOMPARE(answerer.seen().size(), 0);
    } else {
        // Nothing started: no box, no rows, and the window stays hidden.
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(WindowRows(w), QStringList());
        QVERIFY(!window->isVisible());
    }
    // No row, refused firmware included, shows a firmware snackbar.
    QVERIFY(Access::SnackbarTexts(w).filter(QStringLiteral("固件")).isEmpty());
}

// Provides main(), which creates the QApplication the widgets need and runs every private slot as
// a test.
QTEST_MAIN(TstMediaWorkflows)
#include "tst_mediaworkflows.moc"
