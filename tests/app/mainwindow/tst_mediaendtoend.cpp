// The music pages against the simulated RX40 at its real address, inside a
// private network namespace (run through tests/sim/netns-run.sh): the list
// the device holds shows on its page, a delete removes the chosen song on
// the device and in the view, and a batch gathered in the music upload
// window and started there arrives on the device byte for byte; names with
// hidden characters show what they hold.
#include "DeviceRegistry.h"
#include "Globals.h"
#include "HostUtils.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MediaFileListModel.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "PlatformFakes.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "ScriptedFileDialogs.h"
#include "SimProcess.h"
#include "TestFiles.h"
#include "musicUploadWidget.h"

#include <QAbstractButton>
#include <QListView>
#include <QListWidget>
#include <QStatusBar>
#include <QtTest>

using Access = MainWindowTestAccess;

namespace {

const int kRX40 = int(E_OVUDevice::RX40);
const int kRX40Slot = 2;

QStringList Rows(QAbstractItemModel* model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString();
    return rows;
}

} // namespace

class TstMediaEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listDeleteAndBatch();
    void namesShownAsTheyAre();

private:
    // The simulated RX40 on its address, holding songs (comma-separated).
    bool StartRx40(SimProcess& sim, const QString& songs)
    {
        const QString simFolder = folder_.filePath("sim");
        return QDir().mkpath(simFolder)
            && sim.start({"--tcp", "169.254.37.7:24999", "--model", "rx40", "--folder", simFolder, "--opt",
                          "songs=" + songs});
    }

    ProgramFolder folder_;
};

void TstMediaEndToEnd::initTestCase()
{
    QVERIFY2(HasLocalAddressWithPrefix(QStringLiteral("169.254.")), "run inside tests/sim/netns-run.sh");
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
}

void TstMediaEndToEnd::init()
{
    QVERIFY(folder_.Enter());
    folder_.Config().setValue("languageDetact", 0);
}

void TstMediaEndToEnd::cleanup()
{
    folder_.Leave();
}

void TstMediaEndToEnd::listDeleteAndBatch()
{
    // No USB adapters and no serial ports: the driver checks stay quiet.
    ScopedUsbNetworkDevices usb(std::make_shared<FakeUsbNetworkDevices>());
    ScopedSerialPortLister ports(std::make_shared<FakeSerialPortLister>());
    const QString simFolder = folder_.filePath("sim");
    SimProcess sim;
    QVERIFY2(StartRx40(sim, QStringLiteral("a.mp3,b song.wav,c.flac")), qPrintable(sim.error()));

    MainWindow w;
    w.show();
    Ui_MainWindow* ui = Access::Ui(w);
    MediaFileListModel* model = Access::MediaModel(w, kRX40Slot);
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(w), kRX40, 20000);

    // The page asks for the list by itself once the device is there.
    QTRY_COMPARE_WITH_TIMEOUT(Rows(model), (QStringList{"a.mp3", "b song.wav", "c.flac"}), 30000);
    QCOMPARE(ui->devicePage(int(E_OVUDevice::RX40)).listBar->value(), 100);
    QVERIFY(!sim.waitFor("SERVED list").isEmpty());

    // The second song goes, on the device and in the view.
    ui->devicePage(int(E_OVUDevice::RX40)).list->setCurrentIndex(model->index(1, 0));
    QTRY_VERIFY_WITH_TIMEOUT(ui->devicePage(int(E_OVUDevice::RX40)).deleteList->isEnabled(), 10000);
    ui->devicePage(int(E_OVUDevice::RX40)).deleteList->click();
    QCOMPARE(sim.waitFor("DELETED").mid(1), (QStringList{"1", "b", "song.wav"}));
    QTRY_COMPARE_WITH_TIMEOUT(Rows(model), (QStringList{"a.mp3", "c.flac"}), 20000);
    QCOMPARE(ui->statusbar->currentMessage(), QStringLiteral("删除音频 b song.wav 成功"));
    QVERIFY(!QFileInfo::exists(simFolder + QStringLiteral("/b song.wav")));

    // A batch gathered in the music window.
    const QStringList names{QStringLiteral("one.mp3"), QStringLiteral("two song.wav")};
    QStringList paths;
    QList<QByteArray> contents;
    for (int i = 0; i < names.size(); ++i) {
        contents << TestFiles::RandomBytes(30000 + i * 777, quint32(i + 1));
        paths << folder_.filePath("chosen/" + names[i]);
        QVERIFY(QDir().mkpath(folder_.filePath("chosen")));
        QVERIFY(TestFiles::WriteFile(paths.last(), contents.last()));
    }
    ScriptedFileDialogs dialogs;
    dialogs.Answer(paths);
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    ui->devicePage(int(E_OVUDevice::RX40)).sendMusic->click();
    musicUploadWidget* window = Access::MusicWindow(w);
    QVERIFY(window->isVisible());
    window->findChild<QAbstractButton*>(QStringLiteral("pb_addsong"))->click();
    auto* list = window->findChild<QListWidget*>(QStringLiteral("musicList"));
    QCOMPARE(list->count(), 2);
    // The window enables its start button once it sees rows.
    auto* start = window->findChild<QAbstractButton*>(QStringLiteral("pb_start"));
    QTRY_VERIFY(start->isEnabled());
    start->click();
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(!window->isVisible());

    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(sim.waitFor("STORED", 60000).mid(1), (QStringList{"music", "http"} + names[i].split(' ')));
        QCOMPARE(TestFiles::ReadFile(simFolder + QLatin1Char('/') + names[i]), contents[i]);
    }
    // Each delivered file leaves the window.
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 0, 30000);

    // A refresh shows the device's list as it is now.
    QTRY_VERIFY_WITH_TIMEOUT(ui->devicePage(int(E_OVUDevice::RX40)).recvList->isEnabled(), 20000);
    ui->devicePage(int(E_OVUDevice::RX40)).recvList->click();
    QTRY_COMPARE_WITH_TIMEOUT(Rows(model), (QStringList{"a.mp3", "c.flac", "one.mp3", "two song.wav"}), 30000);
    QCOMPARE(answerer.unexpectedCount(), 0);
}

// Names the device chose with a line separator and a right-to-left
// override in them: each shows on one row of the height of any other, with
// the hidden character written out, and the delete of such a row removes
// that very song on the device.
void TstMediaEndToEnd::namesShownAsTheyAre()
{
    ScopedUsbNetworkDevices usb(std::make_shared<FakeUsbNetworkDevices>());
    ScopedSerialPortLister ports(std::make_shared<FakeSerialPortLister>());
    const QString separated = QStringLiteral("two\u2028rows.mp3");
    const QString overridden = QStringLiteral("rlo\u202E3pm.exe");
    SimProcess sim;
    QVERIFY2(StartRx40(sim, separated + "," + overridden + ",c.mp3"), qPrintable(sim.error()));

    MainWindow w;
    w.show();
    Ui_MainWindow* ui = Access::Ui(w);
    MediaFileListModel* model = Access::MediaModel(w, kRX40Slot);
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(w), kRX40, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 3, 30000);
    QCOMPARE(Rows(model), (QStringList{"two<U+2028>rows.mp3", "rlo<U+202E>3pm.exe", "c.mp3"}));
    QListView* view = ui->devicePage(int(E_OVUDevice::RX40)).list;
    for (int row = 0; row < 2; ++row)
        QCOMPARE(view->sizeHintForIndex(model->index(row, 0)).height(),
                 view->sizeHintForIndex(model->index(2, 0)).height());

    view->setCurrentIndex(model->index(1, 0));
    QTRY_VERIFY_WITH_TIMEOUT(ui->devicePage(int(E_OVUDevice::RX40)).deleteList->isEnabled(), 10000);
    ui->devicePage(int(E_OVUDevice::RX40)).deleteList->click();
    QCOMPARE(sim.waitFor("DELETED").mid(1), (QStringList{"1", overridden}));
    QTRY_COMPARE_WITH_TIMEOUT(Rows(model), (QStringList{"two<U+2028>rows.mp3", "c.mp3"}), 20000);
    QCOMPARE(ui->statusbar->currentMessage(), QStringLiteral("删除音频 rlo<U+202E>3pm.exe 成功"));
}

QTEST_MAIN(TstMediaEndToEnd)
#include "tst_mediaendtoend.moc"
