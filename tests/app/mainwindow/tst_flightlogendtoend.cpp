// OV300's flight-log page through the window, against the real OV300
// controller and a flight controller played by node-mavlink
// (tests/sim/mavlink-fc/fc.js) on the far end of a socat pty pair, whose port
// a fake port lister shows with OV300's USB ids: the list, the download
// batch's titles, progress texts and result box, the files byte for byte,
// stop, and the erase question. The one-time upgrade's menu action is checked
// against the registry.
#include "DebugCapture.h"
#include "DeviceRegistry.h"
#include "LogModel.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "ModelTable.h"
#include "NodePeer.h"
#include "OV300.h"
#include "PeerLine.h"
#include "PlatformFakes.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "ScriptedFileDialogs.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

using Access = MainWindowTestAccess;

namespace {

constexpr int kOV300 = int(E_OVUDevice::OV300);

} // namespace

Q_DECLARE_METATYPE(FcLog)

class TstFlightLogEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listAndBatchDownload();
    void singleLogShowsNoCounter();
    void stopDuringBatch();
    void endOnTheLastFile_data();
    void endOnTheLastFile();
    void listShowsEveryLog_data();
    void listShowsEveryLog();
    void deviceStopsAnswering_data();
    void deviceStopsAnswering();
    void eraseAsksFirst();
    void listOfAnotherDeviceIsDropped();
    void onetimeUpgradeMenu_data();
    void onetimeUpgradeMenu();
    void onetimeUpgradeFlashesTheBoard();

private:
    // Starts the flight controller with these logs, opens the window and
    // waits until it has connected the OV300.
    bool Open(const QList<FcLog>& logs, const QStringList& extra = {});
    // Clicks refresh and waits for the whole list.
    bool RefreshList(int rows);
    // Selects the rows and presses 下载选中 once the poll has enabled it.
    bool DownloadRows(const QList<int>& rows);
    // The label's text every time a title or progress signal has been
    // handled, recorded after the window's own handlers.
    void RecordTitles();
    QString Record() const { return folder_.filePath(QStringLiteral("fc.jsonl")); }
    bool FcSaw(const QString& name, int count)
    {
        return QTest::qWaitFor([&] { return Named(Records(Record()), name).size() >= count; }, TestTime::scaled(30000));
    }
    QString Saved(const FcLog& l) const
    {
        return QDir(saveDir_).filePath(FlightLogFileName(l.id, l.time));
    }

    ProgramFolder folder_;
    QString saveDir_;
    std::unique_ptr<PeerLine> fc_;
    std::shared_ptr<FakeSerialPortLister> lister_;
    std::unique_ptr<ScopedSerialPortLister> listerInstalled_;
    std::unique_ptr<ScopedUsbNetworkDevices> usb_;
    std::unique_ptr<MainWindow> w_;
    QMap<uint16_t, QByteArray> contents_;
    QStringList titles_;
    QStringList progress_;
};

// Skips every case of the class when no socat pty pair or no node peer is available, since each
// case talks to a peer over a pty.
void TstFlightLogEndToEnd::initTestCase()
{
    if (!PtyPair::available())
        QSKIP("socat is needed for the serial tests");
    SKIP_WITHOUT_NODE_PEER();
    // Each case destroys its MainWindow in cleanup, so closing the last window must not quit the
    // application between cases.
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
    // Captures debug output so a case can look for a logged line; init clears it so each case sees
    // only its own output.
    DebugCapture::instance().install();
}

void TstFlightLogEndToEnd::init()
{
    QVERIFY(folder_.Enter());
    // Written before any MainWindow is built, because every case creates its window only after
    // init.
    folder_.Config().setValue("languageDetact", 0);
    saveDir_ = folder_.filePath(QStringLiteral("saved"));
    QVERIFY(QDir().mkpath(saveDir_));
    DebugCapture::instance().clear();
    titles_.clear();
    progress_.clear();
    contents_.clear();
}

// The window goes first, so its controller lets go of the port before the peer process, the fake
// lister and the fake USB list it used go away. The scope that installed the lister is dropped
// before the test's own handle to it.
void TstFlightLogEndToEnd::cleanup()
{
    w_.reset();
    fc_.reset();
    listerInstalled_.reset();
    lister_.reset();
    usb_.reset();
    folder_.Leave();
}

bool TstFlightLogEndToEnd::Open(const QList<FcLog>& logs, const QStringList& extra)
{
    // WriteFcLogs writes each log's source bytes under the folder, fills contents_ with them by id
    // and returns the arguments for fc.js. An empty result with logs given means the writing
    // failed; with no logs an empty result is normal.
    const QStringList logArgs = WriteFcLogs(logs, folder_.filePath(QString()), &contents_);
    if (logArgs.isEmpty() && !logs.isEmpty())
        return false;
    // --record comes first so that FcSaw and Named can later read every message the peer received.
    const QStringList args = QStringList{QStringLiteral("--record"), Record()} + logArgs;
    fc_ = std::make_unique<PeerLine>();
    // start runs fc.js on the far end of a fresh pty pair and returns an empty string on success,
    // otherwise the reason, which is printed.
    const QString why = fc_->start([&](QProcess& p, const QString& end) {
        NodePeer::Prepare(p, QStringLiteral("fc.js"), QStringList{QStringLiteral("--port"), end} + args + extra);
    });
    if (!why.isEmpty()) {
        qWarning().noquote() << why;
        return false;
    }
    // The fakes are installed before the window exists, so its port scan sees only the pty, shown
    // under OV300's vid and pid.
    usb_ = std::make_unique<ScopedUsbNetworkDevices>(std::make_shared<FakeUsbNetworkDevices>());
    lister_ = std::make_shared<FakeSerialPortLister>();
    listerInstalled_ = std::make_unique<ScopedSerialPortLister>(lister_);
    const SerialSignature& signature = FindModel(kOV300)->serial;
    lister_->Plug(fc_->ours(), QLatin1String(signature.vid), QLatin1String(signature.pid));
    if (!deviceRegistry.setEnabled(kOV300, true))
        return false;
    w_ = std::make_unique<MainWindow>();
    w_->show();
    // Connected only after the window exists, because the controller and label are taken from it.
    RecordTitles();
    // Connected means both that the window's current device is OV300 and that the "已连接" snackbar
    // was shown: up to 30 s for the first, then 10 s for the second.
    return QTest::qWaitFor([&] { return Access::CurrentDevice(*w_) == kOV300; }, TestTime::scaled(30000))
           && QTest::qWaitFor([&] { return Access::SnackbarTexts(*w_).contains(GetDeviceName(kOV300) + " 已连接"); },
                              TestTime::scaled(10000));
}

void TstFlightLogEndToEnd::RecordTitles()
{
    // qobject_cast gives null when the wired controller is not an OV300; QVERIFY then fails the
    // case and leaves this helper early.
    auto* controller = qobject_cast<OV300*>(Access::WiredController(*w_, kOV300));
    QVERIFY(controller);
    QLabel* label = Access::Ui(*w_)->lb_logtitle_ov300;
    // w_ is the context object, so these connections end with the window.
    connect(controller, &OV300::StartGettingLog, w_.get(), [this, label] { titles_ << label->text(); });
    connect(controller, &OV300::LogRecvBar, w_.get(), [this, label] { progress_ << label->text(); });
}

bool TstFlightLogEndToEnd::RefreshList(int rows)
{
    // The end of the list is taken from the "日志列表接收完成" snackbar rather than from the row count, so
    // a list still arriving is never counted as done.
    Access::Ui(*w_)->pb_recvloglist_ov300->click();
    const LogModel* model = dynamic_cast<const LogModel*>(Access::Ui(*w_)->tv_loglist_ov300->model());
    // Fails on a missing LogModel; otherwise the row count must match exactly and refresh must be
    // enabled again once the list is complete.
    return model
           && QTest::qWaitFor([&] { return Access::SnackbarTexts(*w_).contains(QStringLiteral("日志列表接收完成")); },
                              TestTime::scaled(30000))
           && model->rowCount() == rows && Access::Ui(*w_)->pb_recvloglist_ov300->isEnabled();
}

bool TstFlightLogEndToEnd::DownloadRows(const QList<int>& rows)
{
    QTableView* table = Access::Ui(*w_)->tv_loglist_ov300;
    // Select with Rows adds whole rows to the selection without clearing the rows picked before.
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QAbstractButton* download = Access::Ui(*w_)->pb_downloadlog_ov300;
    // The download button is enabled by the window's poll, not at once on selection, so a click
    // without this wait could do nothing.
    if (!QTest::qWaitFor([&] { return download->isEnabled(); }, TestTime::scaled(10000)))
        return false;
    download->click();
    return true;
}

void TstFlightLogEndToEnd::listAndBatchDownload()
{
    // Sizes 40000, 100000 and 1 byte, the last one covering the smallest possible file.
    const QList<FcLog> logs{{1, 40000, 1700000000}, {2, 100000, 1700003600}, {3, 1, 1700007200}};
    QVERIFY(Open(logs));
    QVERIFY(RefreshList(3));
    const LogModel* model = dynamic_cast<const LogModel*>(Access::Ui(*w_)->tv_loglist_ov300->model());
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model->idAt(model->index(row, 0)).toInt(), int(logs[row].id));
    QVERIFY(DebugCapture::instance().contains(QStringLiteral("开始接收OV300 LogList")));

    // The folder dialog answers saveDir_; the first box (the folder question) gets Yes and the
    // result box gets "完成".
    ScriptedFileDialogs dialogs;
    dialogs.Answer({saveDir_});
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    answerer.click(QStringLiteral("完成"));
    QVERIFY(DownloadRows({0, 1, 2}));

    // Two boxes in all: the folder question and the result box, allowing 120 s for the transfers.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 2, 120000);
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("提示"));
    QCOMPARE(answerer.seen().at(1).text, QStringLiteral("接收完成！[3/3]"));
    QCOMPARE(answerer.seen().at(1).buttons, (QStringList{"打开", "完成"}));
    QCOMPARE(answerer.unexpectedCount(), 0);
    // A title's counter counts the files finished before it: log 1 shows [0/3], log 3 shows [2/3].
    QCOMPARE(titles_, (QStringList{"日志1 进度[0/3] ", "日志2 进度[1/3] ", "日志3 进度[2/3] "}));
    QVERIFY(!progress_.isEmpty());
    // Each progress text repeats the title with a leading space and a percent with two decimals;
    // the last file ends at 100.00%.
    QCOMPARE(progress_.last(), QStringLiteral(" 日志3 进度[2/3] 100.00%"));
    for (const QString& text : progress_)
        QVERIFY2(QRegularExpression(QStringLiteral("^ 日志[123] 进度\\[[012]/3\\] \\d+\\.\\d\\d%$")).match(text).hasMatch(),
                 qPrintable(text));
    // Once the batch is done, the label keeps only the counter.
    QCOMPARE(Access::Ui(*w_)->lb_logtitle_ov300->text(), QStringLiteral("[3/3]"));
    QVERIFY(Access::Ui(*w_)->pb_recvloglist_ov300->isEnabled());
    for (const FcLog& l : logs)
        QCOMPARE(TestFiles::ReadFile(Saved(l)), contents_.value(l.id));
}

void TstFlightLogEndToEnd::singleLogShowsNoCounter()
{
    // Only the second log, 46080 * 2 + 7 = 92167 bytes, is chosen; the first one must not appear
    // on disk.
    const QList<FcLog> logs{{4, 500, 1700000000}, {5, 46080 * 2 + 7, 1700000100}};
    QVERIFY(Open(logs));
    QVERIFY(RefreshList(2));
    ScriptedFileDialogs dialogs;
    dialogs.Answer({saveDir_});
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    answerer.click(QStringLiteral("完成"));
    QVERIFY(DownloadRows({1}));

    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 2, 120000);
    QCOMPARE(answerer.seen().at(1).text, QStringLiteral("接收完成！"));
    // A single file's title and progress carry no [i/n] counter, yet the label still ends at
    // [1/1].
    QCOMPARE(titles_, QStringList{"日志5 进度 "});
    QVERIFY(!progress_.isEmpty());
    QCOMPARE(progress_.last(), QStringLiteral(" 日志5 进度 100.00%"));
    QCOMPARE(Access::Ui(*w_)->lb_logtitle_ov300->text(), QStringLiteral("[1/1]"));
    QCOMPARE(TestFiles::ReadFile(Saved(logs[1])), contents_.value(5));
    QVERIFY(!QFileInfo::exists(Saved(logs[0])));
}

void TstFlightLogEndToEnd::stopDuringBatch()
{
    // The second log's data never comes, so the batch waits on it until the
    // user presses the button again, which now reads 停止.
    const QList<FcLog> logs{{1, 3000, 1700000000}, {2, 3000, 1700003600}, {3, 3000, 1700007200}};
    // --silent-log 2 makes the peer send no data for log 2.
    QVERIFY(Open(logs, {QStringLiteral("--silent-log"), QStringLiteral("2")}));
    QVERIFY(RefreshList(3));
    ScriptedFileDialogs dialogs;
    dialogs.Answer({saveDir_});
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    QVERIFY(DownloadRows({0, 1, 2}));

    // A second title means log 1 is finished and log 2 has begun.
    QTRY_VERIFY_WITH_TIMEOUT(titles_.size() == 2, 60000);
    QCOMPARE(titles_.last(), QStringLiteral("日志2 进度[1/3] "));
    // The poll shows the running batch: the button now stops it.
    QTRY_COMPARE_WITH_TIMEOUT(Access::Ui(*w_)->pb_downloadlog_ov300->text(), QStringLiteral("停止"), 10000);
    // Refresh stays disabled while a batch runs.
    QVERIFY(!Access::Ui(*w_)->pb_recvloglist_ov300->isEnabled());
    Access::Ui(*w_)->pb_downloadlog_ov300->click();

    // The stop notice counts the files finished, here 1 of 3.
    QTRY_VERIFY_WITH_TIMEOUT(Access::SnackbarTexts(*w_).contains(QStringLiteral("日志下载停止！[1/3]")), 30000);
    QCOMPARE(Access::Ui(*w_)->lb_logtitle_ov300->text(), QStringLiteral("[1/3]"));
    QVERIFY(Access::Ui(*w_)->pb_recvloglist_ov300->isEnabled());
    QCOMPARE(answerer.seen().size(), 1); // only the folder question, no result box
    QCOMPARE(TestFiles::ReadFile(Saved(logs[0])), contents_.value(1));
    // Neither the log that was cut short nor the one never begun leaves a file.
    QVERIFY(!QFileInfo::exists(Saved(logs[1])));
    QVERIFY(!QFileInfo::exists(Saved(logs[2])));
}

void TstFlightLogEndToEnd::endOnTheLastFile_data()
{
    // rows are the rows to download, pullCable chooses losing the link over pressing stop,
    // lastTitle is the title expected for the last file and notice is the snackbar that must end
    // it.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("pullCable");
    QTest::addColumn<QString>("lastTitle");
    QTest::addColumn<QString>("notice");

    // Losing the link gives the same notice for a batch and for a single file.
    const QString lost = GetDeviceName(kOV300) + QStringLiteral(" 已断开");
    QTest::newRow("batch, stopped on [2/3]") << QList<int>{0, 1, 2} << false << "日志3 进度[2/3] "
                                             << "日志下载停止！[2/3]";
    QTest::newRow("batch, link lost on [2/3]") << QList<int>{0, 1, 2} << true << "日志3 进度[2/3] " << lost;
    // A single file stopped by the user gets its own text, with no counter.
    QTest::newRow("single, stopped") << QList<int>{2} << false << "日志3 进度 " << "日志接收停止";
    QTest::newRow("single, link lost") << QList<int>{2} << true << "日志3 进度 " << lost;
}

void TstFlightLogEndToEnd::endOnTheLastFile()
{
    QFETCH(QList<int>, rows);
    QFETCH(bool, pullCable);
    QFETCH(QString, lastTitle);
    QFETCH(QString, notice);

    // The last file's data never comes: the download ends there by the
    // user's stop or by the cable, never as complete.
    const QList<FcLog> logs{{1, 3000, 1700000000}, {2, 5000, 1700003600}, {3, 3000, 1700007200}};
    // --silent-log 3 holds back log 3, which is row 2, the last row in every data row.
    QVERIFY(Open(logs, {QStringLiteral("--silent-log"), QStringLiteral("3")}));
    QVERIFY(RefreshList(3));
    ScriptedFileDialogs dialogs;
    dialogs.Answer({saveDir_});
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    answerer.click(QStringLiteral("完成"));
    QVERIFY(DownloadRows(rows));

    // The last file's title, or a result box of a batch ended short.
    QTRY_VERIFY_WITH_TIMEOUT(titles_.size() == rows.size() || answerer.seen().size() > 1, 60000);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(titles_.size(), rows.size());
    QCOMPARE(titles_.last(), lastTitle);
    if (pullCable) {
        // The port leaves the fake list and the peer stops, so the window loses both its device
        // and its pty.
        lister_->Unplug(fc_->ours());
        fc_->stop();
    } else {
        // Waiting for "停止" first makes the click stop the running download rather than start a new
        // one.
        QTRY_COMPARE_WITH_TIMEOUT(Access::Ui(*w_)->pb_downloadlog_ov300->text(), QStringLiteral("停止"), 10000);
        Access::Ui(*w_)->pb_downloadlog_ov300->click();
    }

    // Whichever comes first, the notice or a second box, decides.
    QTRY_VERIFY_WITH_TIMEOUT(Access::SnackbarTexts(*w_).contains(notice) || answerer.seen().size() > 1, 30000);
    QCOMPARE(answerer.seen().size(), 1); // only the folder question, no result box
    QVERIFY2(Access::SnackbarTexts(*w_).contains(notice), qPrintable(Access::SnackbarTexts(*w_).join(" | ")));
    for (const QString& text : Access::SnackbarTexts(*w_))
        QVERIFY2(!text.contains(QStringLiteral("接收完成！")), qPrintable(text));
    // Only the stop path checks the label: for the batch it reads [2/3], for the single file
    // [0/1].
    if (!pullCable) {
        const QString counter = QStringLiteral("[%1/%2]").arg(rows.size() - 1).arg(rows.size());
        QCOMPARE(Access::Ui(*w_)->lb_logtitle_ov300->text(), counter);
        QVERIFY(Access::Ui(*w_)->pb_recvloglist_ov300->isEnabled());
    }
    // Every row before the last is saved whole; the last one, log 3, never is.
    for (int i = 0; i + 1 < rows.size(); ++i)
        QCOMPARE(TestFiles::ReadFile(Saved(logs[rows[i]])), contents_.value(logs[rows[i]].id));
    QVERIFY(!QFileInfo::exists(Saved(logs[2])));
}

void TstFlightLogEndToEnd::listShowsEveryLog_data()
{
    QTest::addColumn<QList<FcLog>>("logs");
    // With no logs, the list must still end with its completion snackbar and zero rows.
    QTest::newRow("none") << QList<FcLog>{};
    QTest::newRow("one") << QList<FcLog>{{7, 1234, 1700000000}};
    QTest::newRow("several") << QList<FcLog>{{1, 100, 1700000000}, {2, 46080, 1700003600}, {3, 1, 1700007200},
                                             {4, 9, 1700010800}};
}

void TstFlightLogEndToEnd::listShowsEveryLog()
{
    QFETCH(QList<FcLog>, logs);
    QVERIFY(Open(logs));
    QVERIFY(RefreshList(logs.size()));
    const LogModel* model = dynamic_cast<const LogModel*>(Access::Ui(*w_)->tv_loglist_ov300->model());
    for (int row = 0; row < logs.size(); ++row)
        QCOMPARE(model->idAt(model->index(row, 0)).toInt(), int(logs[row].id));
}

void TstFlightLogEndToEnd::deviceStopsAnswering_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("the list stops after its first entry") << "list";
    QTest::newRow("the second log stops after its first chunk") << "download";
}

// A flight controller that stops answering does not leave the page waiting:
// the list ends with its error and refresh can be pressed again; the batch
// ends with a text, the buttons back to idle and no file of the log it did
// not finish.
void TstFlightLogEndToEnd::deviceStopsAnswering()
{
    QFETCH(QString, what);
    const QList<FcLog> logs{{1, 3000, 1700000000}, {2, 100000, 1700003600}};
    const LogModel* model = nullptr;
    if (what == "list") {
        // --list-keep 1 with --list-truncate has the peer send only the first list entry, as the
        // data row's name says.
        QVERIFY(Open(logs, {QStringLiteral("--list-keep"), QStringLiteral("1"), QStringLiteral("--list-truncate")}));
        model = dynamic_cast<const LogModel*>(Access::Ui(*w_)->tv_loglist_ov300->model());
        Access::Ui(*w_)->pb_recvloglist_ov300->click();
        // The first row is already shown while refresh is still disabled, which shows the list is
        // still waiting for more.
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 30000);
        QVERIFY(!Access::Ui(*w_)->pb_recvloglist_ov300->isEnabled());
        // Allows the controller's own list answer limit, OV300::kLogListAnswerMs, plus 30 s of
        // margin.
        QTRY_VERIFY_WITH_TIMEOUT(Access::SnackbarTexts(*w_).contains(QStringLiteral("日志列表接收错误")),
                                 OV300::kLogListAnswerMs + 30000);
        QVERIFY(Access::Ui(*w_)->pb_recvloglist_ov300->isEnabled());
        QVERIFY(!Access::SnackbarTexts(*w_).contains(QStringLiteral("日志列表接收完成")));
        QCOMPARE(model->rowCount(), 1);
        return;
    }

    // --stall-log 2:46080 stops log 2 partway through, after its first chunk as the data row's
    // name says.
    QVERIFY(Open(logs, {QStringLiteral("--stall-log"), QStringLiteral("2:46080")}));
    QVERIFY(RefreshList(2));
    ScriptedFileDialogs dialogs;
    dialogs.Answer({saveDir_});
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    QVERIFY(DownloadRows({0, 1}));
    QTRY_VERIFY_WITH_TIMEOUT(titles_.size() == 2, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(Access::Ui(*w_)->pb_downloadlog_ov300->text(), QStringLiteral("停止"), 10000);

    // Bounded by the getter's stall limit, MavLogGetter::kStallLimitMs, plus 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(Access::SnackbarTexts(*w_).contains(QStringLiteral("日志下载失败:设备无响应")),
                             MavLogGetter::kStallLimitMs + 60000);
    QTRY_COMPARE_WITH_TIMEOUT(Access::Ui(*w_)->pb_downloadlog_ov300->text(), QStringLiteral("下载选中"), 10000);
    QVERIFY(Access::Ui(*w_)->pb_recvloglist_ov300->isEnabled());
    QVERIFY(Access::Ui(*w_)->tv_loglist_ov300->isEnabled());
    QCOMPARE(answerer.seen().size(), 1); // only the folder question, no result box
    QCOMPARE(TestFiles::ReadFile(Saved(logs[0])), contents_.value(1));
    // Log 1's file is the only file in the folder, so nothing of log 2 is left behind.
    QCOMPARE(QDir(saveDir_).entryList(QDir::Files), QStringList{QFileInfo(Saved(logs[0])).fileName()});
}

void TstFlightLogEndToEnd::eraseAsksFirst()
{
    // Two logs on the peer, so the empty list after the erase shows it took effect.
    QVERIFY(Open({{1, 100, 1700000000}, {2, 100, 1700003600}}));
    ModalAnswerer answerer;
    // The first press is answered No and the second Yes; both boxes must be the same warning.
    answerer.click(QMessageBox::No);
    answerer.click(QMessageBox::Yes);
    Access::Ui(*w_)->pb_deleteloglist_ov300->click();
    Access::Ui(*w_)->pb_deleteloglist_ov300->click();
    QTRY_COMPARE(answerer.seen().size(), 2);
    for (const ModalAnswerer::Seen& seen : answerer.seen()) {
        QCOMPARE(seen.title, QStringLiteral("提示"));
        QCOMPARE(seen.text, QStringLiteral("确认要擦除所有日志吗？"));
        QCOMPARE(seen.icon, int(QMessageBox::Warning));
    }
    // The peer received at least one LOG_ERASE.
    QVERIFY(FcSaw(QStringLiteral("LOG_ERASE"), 1));
    // A list asked for afterwards reaches the flight controller behind every
    // erase the window sent: exactly one, and the logs are gone.
    QVERIFY(RefreshList(0));
    // Exactly one erase: the press answered No sent nothing.
    QCOMPARE(Named(Records(Record()), QStringLiteral("LOG_ERASE")).size(), 1);
}

void TstFlightLogEndToEnd::listOfAnotherDeviceIsDropped()
{
    // Entries of an OV300 that is no longer the current device are not shown.
    QVERIFY(Open({}));
    auto* controller = qobject_cast<OV300*>(Access::WiredController(*w_, kOV300));
    const LogModel* model = dynamic_cast<const LogModel*>(Access::Ui(*w_)->tv_loglist_ov300->model());
    // The entry is made here and emitted straight from the controller, not received from the peer.
    T_LogDataStruct entry;
    entry.id = 9;
    entry.size = 10;
    // CurrentDevice can be written through; 0 is the value the window shows when no device is
    // active.
    Access::CurrentDevice(*w_) = 0;
    emit controller->AddLog(entry);
    // Lets a queued delivery run before the check, so a dropped entry really leaves zero rows.
    QCoreApplication::processEvents();
    QCOMPARE(model->rowCount(), 0);
    Access::CurrentDevice(*w_) = kOV300;
    emit controller->AddLog(entry);
    // QTRY because the entry may reach the model through the event loop.
    QTRY_COMPARE(model->rowCount(), 1);
}

void TstFlightLogEndToEnd::onetimeUpgradeMenu_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("as the program keeps OV300") << false;
    QTest::newRow("OV300 enabled, a device connected") << true;
}

void TstFlightLogEndToEnd::onetimeUpgradeMenu()
{
    QFETCH(bool, enabled);
    // A window built here without Open must offer no upgrade action; the null result is what is
    // checked.
    if (!enabled) {
        MainWindow w;
        QVERIFY(!Access::OneTimeUpgradeAction(w));
        return;
    }
    QVERIFY(Open({}));
    QAction* action = Access::OneTimeUpgradeAction(*w_);
    QVERIFY(action);
    // With a device connected, the action only asks for everything to be disconnected, and it
    // opens no file dialog.
    QCOMPARE(action->text(), QStringLiteral("OV300升级"));
    ScriptedFileDialogs dialogs;
    action->trigger();
    QVERIFY(Access::SnackbarTexts(*w_).contains(QStringLiteral("请先断开所有设备的连接!")));
    QVERIFY(dialogs.Requests().isEmpty());
}

void TstFlightLogEndToEnd::onetimeUpgradeFlashesTheBoard()
{
    // No device is connected; the board in its bootloader (tests/sim/px4bl_sim.py)
    // is plugged in only after the upgrade has begun waiting for it.
    PeerLine bootloader;
    // The bootloader sim writes the image it was flashed with to this file.
    const QString flashOut = folder_.filePath(QStringLiteral("flash.bin"));
    const QString why = bootloader.start([&](QProcess& p, const QString& end) {
        p.setProgram(QStringLiteral("python3"));
        p.setArguments({QStringLiteral(OVU_SIM_DIR "/px4bl_sim.py"), "--port", end, "--record",
                        folder_.filePath(QStringLiteral("bl.jsonl")), "--flash-out", flashOut});
    });
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // 3000 random bytes with seed 77, the image expected at the start of flashOut.
    const QByteArray image = TestFiles::RandomBytes(3000, 77);
    const QString path = folder_.filePath(QStringLiteral("ov300.bin"));
    QVERIFY(TestFiles::WriteFile(path, image));

    // The same fakes as in Open, but with no port plugged, so no device is connected when the
    // action fires.
    usb_ = std::make_unique<ScopedUsbNetworkDevices>(std::make_shared<FakeUsbNetworkDevices>());
    lister_ = std::make_shared<FakeSerialPortLister>();
    listerInstalled_ = std::make_unique<ScopedSerialPortLister>(lister_);
    QVERIFY(deviceRegistry.setEnabled(kOV300, true));
    w_ = std::make_unique<MainWindow>();
    w_->show();
    ScriptedFileDialogs dialogs;
    dialogs.Answer({path});
    ModalAnswerer answerer;
    // Closes every box the window shows, whatever its text.
    answerer.handle([](QWidget* box) { box->close(); }); // whatever the window says at the end
    Access::OneTimeUpgradeAction(*w_)->trigger();

    // Checked right after trigger, so the firmware dialog has to be asked for within trigger
    // itself.
    QCOMPARE(dialogs.Requests().size(), 1);
    QCOMPARE(dialogs.Requests().first().caption, QStringLiteral("请选择升级的固件"));
    // The upgrade makes OV300 the current device before any board is present.
    QCOMPARE(Access::CurrentDevice(*w_), kOV300);
    QVERIFY(Access::IsRunning(*w_) || QTest::qWaitFor([&] { return Access::IsRunning(*w_); }, TestTime::scaled(10000)));
    const SerialSignature& signature = FindModel(kOV300)->serial;
    // Plugged only now, so the upgrade has to find the board while it waits for one.
    lister_->Plug(bootloader.ours(), QLatin1String(signature.vid), QLatin1String(signature.pid));

    // Flashed, then the session ends and the window is idle again.
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(*w_), 0, 120000);
    // startsWith lets the flashed output be longer than the image, as long as the image comes
    // first.
    QVERIFY(TestFiles::ReadFile(flashOut).startsWith(image));
}

QTEST_MAIN(TstFlightLogEndToEnd)
#include "tst_flightlogendtoend.moc"
