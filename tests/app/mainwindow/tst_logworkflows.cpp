// The window's log workflows with fake controllers in the registry: which
// device a log button asks, the folder and confirmation steps and their
// refusals, OV300's selected rows, the received-log box with its size limit,
// the upload's checks and the log service probe (a real HTTP peer on
// loopback), the QR dialog (read back with zbarimg) and decryption in place
// (of files made by openssl enc).
#include "AppSettings.h"
#include "DeviceRegistry.h"
#include "FakeController.h"
#include "FileEncryption.h"
#include "Globals.h"
#include "HttpPeers.h"
#include "LogModel.h"
#include "LogQrDialog.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "Openssl.h"
#include "PlatformFakes.h"
#include "QrDecode.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "ScopedTimeZone.h"
#include "ScriptedFileDialogs.h"
#include "TestFiles.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QtTest>

using Access = MainWindowTestAccess;
using TestFiles::ReadFile;
using TestFiles::WriteFile;

namespace {

// Expected as both the received-log box's text and the status label after a fetch; in
// receivedLogBox the same string is checked in both places.
const QString kReceived = QStringLiteral("接收完成！");
// Expected tooltip on the disabled 上传 button once the log reaches 20 MiB; below that limit the
// button carries an empty tooltip.
const QString kTooLargeTip = QStringLiteral("日志文件过大，请用其他方式传到欧武售后！");
// Expected text of the box that replaces the upload when the log can't be filed under the sending
// device's serial number; that box offers only 打开 and 完成.
const QString kSnText = QStringLiteral("设备SN读取失败，请用其他方式将日志文件给到欧武售后分析！");
// Expected text of each retry box after a failed probe of the log service; every such box has
// exactly 重试 and 取消.
const QString kCheckNetwork = QStringLiteral("请检查网络连接！");
// The QR dialog's message label, compared whole, with the line break between its two sentences.
const QString kQrMessage = QStringLiteral("日志上传欧武服务器成功!\n请联系欧武售后并提供二维码和相关负载信息分析错误日志。");
// Upper bound for the openssl enc process that makes the encrypted archive in decryption(): 60 s.
constexpr int kOpensslTimeoutMs = 60000;

// Emits a controller's signal in the controller's own thread, as the
// controller itself would.
bool EmitFrom(QObject* controller, const char* signal, QGenericArgument a0 = QGenericArgument(nullptr))
{
    // A queued invoke posts the emission to the event loop of the controller's thread and returns
    // at once, so callers wait with QTRY for its effects. It returns false when no member of that
    // name accepts these arguments, which is why every caller wraps it in QVERIFY. The default
    // empty argument means a signal without parameters.
    return QMetaObject::invokeMethod(controller, signal, Qt::QueuedConnection, a0);
}

// Waits until a fake's thread has run every call queued to it so far.
void Flush(FakeController* fake)
{
    // Queued calls to one object run in the order they were posted, so once this empty lambda has
    // run in the fake's thread, every earlier call has too. The calling thread blocks meanwhile,
    // so this must not be called from the fake's own thread, where a blocking queued call would
    // deadlock.
    QMetaObject::invokeMethod(fake, [] {}, Qt::BlockingQueuedConnection);
}

// The model is always NK80; an empty sn gives the "no serial number" case of the upload test.
T_OvuGeneralStruct GeneralWithSn(const QString& sn)
{
    T_OvuGeneralStruct info;
    info.model = QStringLiteral("NK80");
    info.sn = sn;
    return info;
}

// Clicks the box's button with this text.
void ClickButton(QWidget* dialog, const QString& text)
{
    // The cast takes every dialog passed here to be a QMessageBox. The first button whose text
    // matches is clicked; if none matches, nothing is clicked.
    for (QAbstractButton* button : static_cast<QMessageBox*>(dialog)->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
}

// Answers the folder choice, and runs whileOpen first: what happens while
// the dialog is open.
class FolderDialogs : public ScriptedFileDialogs
{
public:
    // Set by a test to change the window while the modal folder dialog is still open, e.g. the
    // "gone" case clears the current device before the answer comes back.
    std::function<void()> whileOpen;
    QStringList choose(const FileDialogRequest& request) override
    {
        if (whileOpen)
            whileOpen();
        // The base class then records the request and hands back the scripted answer or
        // cancellation.
        return ScriptedFileDialogs::choose(request);
    }
};

// A port on loopback where nothing listens.
quint16 ClosedPort()
{
    // Port 0 lets the system pick a free port.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // The server is destroyed on return, so the port it got is free again and a connection to it
    // is refused; the "closed" service case points at it.
    return server.serverPort();
}

} // namespace

// Qt Test runs init() before and cleanup() after each slot and each data row, so every row gets
// its own folder and window.
class TstLogWorkflows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void logButtonsNameTheirDevice();
    void fetchRefusals_data();
    void fetchRefusals();
    void fetchGoesToTheCurrentDevice();
    void flightLogRowsGoToOV300_data();
    void flightLogRowsGoToOV300();

    void receivedLogBox_data();
    void receivedLogBox();
    void receivedLogBoxShowsTheFile();
    void uploadNeedsTheDeviceThatSentTheLog_data();
    void uploadNeedsTheDeviceThatSentTheLog();
    void uploadProbesTheLogService_data();
    void uploadProbesTheLogService();

    void qrDialogCarriesTheUrl_data();
    void qrDialogCarriesTheUrl();
    void qrDialogTime_data();
    void qrDialogTime();

    void decryption_data();
    void decryption();

private:
    // Builds and shows the window with its poll stopped, so the current device set by hand in each
    // test isn't overwritten by polling; the window is owned through window_ and deleted in
    // cleanup().
    MainWindow& Make();
    // A file of `size` bytes in the working folder.
    QString LogFile(const QString& name, qint64 size);

    // Entered in init() and left in cleanup(); configuration and files written by a test land
    // inside it.
    ProgramFolder folder_;
    // Null until Make() runs; cleanup() deletes it and resets it, so a test that never calls
    // Make() deletes nothing.
    MainWindow* window_ = nullptr;
};

void TstLogWorkflows::initTestCase()
{
    // Keeps the application from quitting when a dialog or window closes between and within tests.
    QApplication::setQuitOnLastWindowClosed(false);
    // Registers the types carried by queued signals, such as those posted by EmitFrom.
    RegisterMetaTypes();
}

void TstLogWorkflows::init()
{
    // Each test starts in a fresh program folder, left again in cleanup().
    QVERIFY(folder_.Enter());
    // Chinese, whatever the locale of the test run.
    folder_.Config().setValue("languageDetact", 0);
}

void TstLogWorkflows::cleanup()
{
    // The window goes first, then the folder it ran in is left.
    delete window_;
    window_ = nullptr;
    folder_.Leave();
}

MainWindow& TstLogWorkflows::Make()
{
    window_ = new MainWindow;
    window_->show();
    Access::StopPoll(*window_);
    return *window_;
}

QString TstLogWorkflows::LogFile(const QString& name, qint64 size)
{
    // The path is absolute inside the working folder, which is what the window later gets handed.
    const QString path = folder_.filePath(name);
    QFile file(path);
    // resize() extends the empty file to size bytes of zeros; if opening or resizing fails the
    // empty string comes back, and callers QVERIFY it isn't empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        return QString();
    // Only the size matters to the tests that use these files, never the content.
    return path;
}

// ------------------------------------------------------------------ fetch

void TstLogWorkflows::logButtonsNameTheirDevice()
{
    // No fake device is registered, so every click here ends in the not-connected notice.
    MainWindow& w = Make();
    const QString chosen = folder_.filePath("logs");
    QVERIFY(QDir().mkpath(chosen));
    // The page word ends the button's name; "-" is not part of it, and a
    // longer word of a similar model (rx40k4 beside rx40) does not confuse
    // the two.
    const QList<QPair<QString, QString>> buttons = {
        {"pb_recvlog_rx55", "RX55"},         {"pb_recvlog_tz30", "TZ30"},
        {"pb_recvlog_rx40", "RX40"},         {"pb_recvlog_hb70", "HB70"},
        {"pb_recvlog_hb90mini", "HB90Mini"}, {"pb_recvlog_yq6", "YQ6"},
        {"pb_recvlog_dw51", "DW51"},         {"pb_recvlog_nk80", "NK80"},
        {"pb_recvlog_dw52", "DW52"},         {"pb_recvlog_tz210", "TZ210"},
        {"pb_recvlog_hb70v2", "HB70V2"},     {"pb_recvlog_tz210v", "TZ210V"},
        {"pb_recvlog_tz230pro", "TZ230Pro"}, {"pb_recvlog_rx40k4", "RX40-K4"},
        {"pb_recvlog_zor300", "ZOR300"},     {"pb_recvlog_rx40k30", "RX40-K30"},
    };
    // With no device, and with a device other than the button's: the
    // message names the button's device, never the current one.
    for (int current : {0, int(E_OVUDevice::HB70V2)}) {
        // The accessor returns a reference, so assigning sets the window's current device; 0 is no
        // device.
        Access::CurrentDevice(w) = current;
        for (const auto& button : buttons) {
            // The button of the current device itself is left out; only buttons of other devices
            // are checked here.
            if (button.second == GetDeviceName(current))
                continue;
            // Buttons are found by object name, so a renamed button fails with its name in the
            // message.
            auto* widget = w.findChild<QAbstractButton*>(button.first);
            QVERIFY2(widget, qPrintable(button.first));
            // A fresh scripted dialog for each click, so the request count below belongs to this
            // click alone.
            ScriptedFileDialogs dialogs;
            dialogs.Answer({chosen});
            // The expected notice is the button's own device name followed by 未连接!.
            const QString expected = button.second + QStringLiteral("未连接!");
            widget->click();
            // Exactly one folder request shows the folder is chosen before the refusal comes.
            QCOMPARE(dialogs.Requests().size(), 1);
            // The notice shows now, or next in place of an older one.
            QtMaterialSnackbar* snackbar = Access::Snackbar(w);
            // A notice added while another shows waits in the pending list, so the first pending
            // one is what comes next.
            const QStringList pending = snackbar->pendingMessages();
            const QString next = pending.isEmpty() ? snackbar->currentMessage() : pending.first();
            QVERIFY2(next == expected,
                     qPrintable(button.first + QLatin1Char(' ') + Access::SnackbarTexts(w).join(QLatin1Char(','))));
        }
    }
}

void TstLogWorkflows::fetchRefusals_data()
{
    // Selects which refusal a row sets up; the other two columns are its expected notices and the
    // number of message boxes seen.
    QTest::addColumn<QString>("case_");
    // The exact notices expected, in order; an empty list means none at all.
    QTest::addColumn<QStringList>("snackbar");
    // 0 for refusals before the confirmation box, 1 for those at or after it.
    QTest::addColumn<int>("boxes");
    QTest::newRow("folder dialog cancelled") << "cancel" << QStringList() << 0;
    QTest::newRow("folder missing") << "missing" << QStringList{"当前日志保存目录不存在，请检查！"} << 0;
    QTest::newRow("device gone while choosing") << "gone" << QStringList{"NK80未连接!"} << 0;
    QTest::newRow("confirmation answered No") << "no" << QStringList() << 1;
    QTest::newRow("device gone while confirming") << "gone later" << QStringList{"NK80未连接!"} << 1;
}

void TstLogWorkflows::fetchRefusals()
{
    QFETCH(QString, case_);
    QFETCH(QStringList, snackbar);
    QFETCH(int, boxes);
    MainWindow& w = Make();
    // Registers a fake NK80 controller for the length of the test; the window's calls to it are
    // recorded.
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    const QString chosen = folder_.filePath("logs");
    QVERIFY(QDir().mkpath(chosen));

    // The subclass is used so that the "gone" case can act while the folder dialog is open.
    FolderDialogs dialogs;
    if (case_ == QLatin1String("cancel"))
        dialogs.Cancel();
    else if (case_ == QLatin1String("missing"))
        dialogs.Answer({folder_.filePath("no/such/folder")});
    else
        dialogs.Answer({chosen});
    // Clears the current device only while the folder dialog is open, after the fetch has already
    // begun.
    if (case_ == QLatin1String("gone"))
        dialogs.whileOpen = [&w] { Access::CurrentDevice(w) = 0; };
    ModalAnswerer answerer;
    if (case_ == QLatin1String("no"))
        answerer.click(QMessageBox::No);
    // Clears the device while the confirmation box is open and still answers Yes, so the refusal
    // must come from a check made after the confirmation.
    if (case_ == QLatin1String("gone later")) {
        answerer.handle([&w](QWidget* box) {
            Access::CurrentDevice(w) = 0;
            static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
        });
    }
    // Clicks NK80's own log button through its device page.
    Access::Ui(w)->devicePage(int(E_OVUDevice::NK80)).recvLog->click();

    // Every refusal in this test leaves the fetch unstarted, however the user got there.
    QCOMPARE(Access::SnackbarTexts(w), snackbar);
    QCOMPARE(answerer.seen().size(), boxes);
    QCOMPARE(answerer.unexpectedCount(), 0);
    // Calls to the fake are queued to its thread, so its queue is drained before counting them.
    Flush(nk80.get());
    QCOMPARE(nk80->CallCount("StartGetLog"), 0);
    // The status bar message appears only when a fetch starts, so it must stay empty here.
    QVERIFY(Access::Ui(w)->statusbar->currentMessage().isEmpty());
    // Nothing under the missing folder is created on the user's behalf.
    QVERIFY(!QDir(folder_.filePath("no")).exists());
}

void TstLogWorkflows::fetchGoesToTheCurrentDevice()
{
    MainWindow& w = Make();
    ScopedFakeDevice dw51(int(E_OVUDevice::DW51));
    Access::CurrentDevice(w) = int(E_OVUDevice::DW51);
    const QString chosen = folder_.filePath("logs");
    QVERIFY(QDir().mkpath(chosen));

    // The folder is chosen through the scripted dialog, so no real dialog opens.
    ScriptedFileDialogs dialogs;
    dialogs.Answer({chosen});
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    Access::Ui(w)->devicePage(int(E_OVUDevice::DW51)).recvLog->click();

    // The request's kind, caption, starting directory and parent are all checked, as the window
    // passes them.
    QCOMPARE(dialogs.Requests().size(), 1);
    const FileDialogRequest& request = dialogs.Requests().first();
    QCOMPARE(int(request.kind), int(FileDialogRequest::Directory));
    QCOMPARE(request.caption, QStringLiteral("请选择文件保存路径..."));
    QCOMPARE(request.directory, QStringLiteral("."));
    QCOMPARE(request.parent, &w);

    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Seen& box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("确认"));
    // The chosen path appears quoted in the confirmation text.
    QCOMPARE(box.text, QStringLiteral("保存日志到:\n\"%1\"吗?").arg(chosen));
    QCOMPARE(box.buttons.size(), 2);

    // The call reaches the fake's thread some time later, hence QTRY; calls are recorded as name,
    // colon, argument.
    QTRY_COMPARE(dw51->Calls(), QStringList{QStringLiteral("StartGetLog:") + chosen});
    // The status bar names the chosen folder once the fetch starts.
    QCOMPARE(Access::Ui(w)->statusbar->currentMessage(), QStringLiteral("开始获取日志：") + chosen);
    QVERIFY(Access::SnackbarTexts(w).isEmpty());
}

void TstLogWorkflows::flightLogRowsGoToOV300_data()
{
    // Rows to select, in the order they are selected.
    QTest::addColumn<QList<int>>("selectRows");
    // One "id,size,time" entry per selected row, in selection order; row i has id 10+i, size
    // 1000*(i+1) and time 1700000000+100*i, so row 2 gives "12,3000,1700000200".
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("three rows, both cells, in selection order")
        << QList<int>{2, 0, 3} << QStringList{"12,3000,1700000200", "10,1000,1700000000", "13,4000,1700000300"};
    QTest::newRow("one row") << QList<int>{1} << QStringList{"11,2000,1700000100"};
    // With nothing selected, no download call is expected.
    QTest::newRow("nothing selected") << QList<int>() << QStringList();
}

void TstLogWorkflows::flightLogRowsGoToOV300()
{
    QFETCH(QList<int>, selectRows);
    QFETCH(QStringList, entries);
    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);
    ScopedFakeDevice ov300(int(E_OVUDevice::OV300));
    Access::CurrentDevice(w) = int(E_OVUDevice::OV300);
    // Four rows filled directly into the window's log model, matching the expected entries.
    for (int i = 0; i < 4; ++i) {
        T_LogDataStruct row;
        row.id = uint16_t(10 + i);
        row.size = uint32_t(1000 * (i + 1));
        row.time_utc = uint32_t(1700000000 + 100 * i);
        // Rows are added to the model shown by the OV300 table, so selecting its indexes selects
        // these rows.
        Access::Logs(w)->addData(row);
    }
    QTableView* table = ui->tv_loglist_ov300;
    for (int row : selectRows)
        table->selectionModel()->select(Access::Logs(w)->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Two cells per selected row, hence twice the row count.
    QCOMPARE(table->selectionModel()->selectedIndexes().size(), 2 * selectRows.size());
    // Enabled first, so the later check that it becomes disabled means something.
    ui->pb_recvloglist_ov300->setEnabled(true);

    const QString chosen = folder_.filePath("flight logs");
    QVERIFY(QDir().mkpath(chosen));
    ScriptedFileDialogs dialogs;
    dialogs.Answer({chosen});
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    // As the download toggle passes a click on while no download runs.
    QObject::disconnect(ui->pb_downloadlog_ov300, &QAbstractButton::clicked, &w, nullptr);
    QObject::connect(ui->pb_downloadlog_ov300, &QAbstractButton::clicked, &w,
                     [&w] { w.StartGetLog(int(E_OVUDevice::OV300)); });
    ui->pb_downloadlog_ov300->setEnabled(true);
    // The click goes through the replacement connection, starting the fetch on OV300.
    ui->pb_downloadlog_ov300->click();

    // The confirmation box is shown whether or not rows are selected.
    QCOMPARE(answerer.seen().size(), 1);
    Flush(ov300.get());
    // An empty selection leaves the fake uncalled and the list button enabled.
    if (entries.isEmpty()) {
        QCOMPARE(ov300->Calls(), QStringList());
        QVERIFY(ui->pb_recvloglist_ov300->isEnabled());
    } else {
        // The chosen folder comes first, then each entry, all joined by '|'.
        QCOMPARE(ov300->Calls(),
                 QStringList{QStringLiteral("StartDownloadLogList:") + (QStringList{chosen} + entries).join('|')});
        QVERIFY(!ui->pb_recvloglist_ov300->isEnabled());
        // A started download clears both the selection and the current index.
        QVERIFY(table->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(!table->selectionModel()->currentIndex().isValid());
    }
    // OV300's download says nothing in the status bar.
    QVERIFY(ui->statusbar->currentMessage().isEmpty());
}

// ------------------------------------------------------- received-log box

void TstLogWorkflows::receivedLogBox_data()
{
    // Whether extended test mode is on, which adds 解密 to the box.
    QTest::addColumn<bool>("extended");
    // The received file's size in bytes.
    QTest::addColumn<qint64>("size");
    // The box's buttons, in order.
    QTest::addColumn<QStringList>("buttons");
    // Whether 上传 may be clicked.
    QTest::addColumn<bool>("uploadEnabled");
    const QStringList usual{"打开", "上传", "完成"};
    const QStringList extended{"打开", "解密", "上传", "完成"};
    QTest::newRow("usual") << false << qint64(3000) << usual << true;
    QTest::newRow("extended test mode") << true << qint64(3000) << extended << true;
    // 20 MiB is 20 × 1048576 = 20971520 bytes: one byte less still allows the upload, and exactly
    // that many bytes disables it.
    QTest::newRow("one byte below 20 MiB") << false << qint64(20971519) << usual << true;
    // The limit includes 20 MiB itself.
    QTest::newRow("20 MiB") << false << qint64(20971520) << usual << false;
    // Extended mode adds 解密 but doesn't lift the size limit.
    QTest::newRow("20 MiB, extended test mode") << true << qint64(20971520) << extended << false;
}

void TstLogWorkflows::receivedLogBox()
{
    QFETCH(bool, extended);
    QFETCH(qint64, size);
    QFETCH(QStringList, buttons);
    QFETCH(bool, uploadEnabled);
    // Set before the window is made, as every test here does with this global.
    extendedDebugMode = extended;
    MainWindow& w = Make();
    Ui_MainWindow* ui = Access::Ui(w);
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    const QString log = LogFile("nk80log.tar", size);
    QVERIFY(!log.isEmpty());
    // Marks the window busy so the test can watch the finished log give back the stop button.
    Access::SetRunning(w, true);
    // The busy state shows as 停止 on the stop button.
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("停止"));

    // Each starts at the opposite of what is expected, so the checks only pass if the handler
    // really read the button.
    bool enabled = !uploadEnabled;
    QString tip = QStringLiteral("<none>");
    // Cleared by the poll below, which shows the busy state ended while the box was still open.
    bool runningInBox = true;
    ModalAnswerer answerer;
    // The box is modal, so its buttons are read inside the handler while it is open.
    answerer.handle([&](QWidget* dialog) {
        for (QAbstractButton* button : static_cast<QMessageBox*>(dialog)->buttons()) {
            if (button->text() == QStringLiteral("上传")) {
                enabled = button->isEnabled();
                tip = button->toolTip();
            }
        }
        // The stop button goes back to 返回 while the box is still open.
        auto* poll = new QTimer(dialog);
        // The timer is a child of the box, so it is destroyed with it; it checks every 10 ms.
        QObject::connect(poll, &QTimer::timeout, dialog, [&w, &runningInBox, poll, dialog] {
            if (Access::IsRunning(w))
                return;
            poll->stop();
            runningInBox = false;
            // 完成 closes the box only after the busy state is seen to end.
            ClickButton(dialog, QStringLiteral("完成"));
        });
        poll->start(10);
    });
    // Emitted from the controller's thread as the real controller would, carrying the path of the
    // finished log.
    QVERIFY(EmitFrom(Access::WiredController(w, int(E_OVUDevice::NK80)), "LogRecvFinished", Q_ARG(QString, log)));
    // The box opens later, once the emitted signal reaches the main thread.
    QTRY_COMPARE(answerer.seen().size(), 1);
    QTRY_VERIFY(!runningInBox);
    // Waits for the box to be gone before checking what followed.
    QTRY_VERIFY(!QApplication::activeModalWidget());

    const ModalAnswerer::Seen& box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.text, kReceived);
    QCOMPARE(box.buttons, buttons);
    QCOMPARE(enabled, uploadEnabled);
    // The tooltip is set only on a disabled button.
    QCOMPARE(tip, uploadEnabled ? QString() : kTooLargeTip);
    QCOMPARE(ui->lb_barstatus->text(), kReceived);
    QTRY_COMPARE(ui->pb_stopprocessing->text(), QStringLiteral("返回"));
    // 完成 does nothing more.
    Flush(nk80.get());
    QCOMPARE(nk80->Calls(), QStringList());
    QCOMPARE(answerer.unexpectedCount(), 0);
}

void TstLogWorkflows::receivedLogBoxShowsTheFile()
{
    // The fake file manager records which files would be shown instead of opening them.
    auto files = std::make_shared<FakeFileManager>();
    ScopedFileManager scopedFiles(files);
    MainWindow& w = Make();
    // Makes the folder the working directory, so the relative name below resolves to the file
    // written in it.
    QVERIFY(QDir::setCurrent(folder_.path()));
    const QString log = LogFile("dw51log.tar", 100);
    ModalAnswerer answerer;
    answerer.click(QStringLiteral("打开"));
    // Handed over as the controller hands it: relative to the working folder.
    w.LogRecvFinished(QStringLiteral("dw51log.tar"));
    QCOMPARE(answerer.seen().size(), 1);
    // The file is shown by its absolute path, not the relative name it was handed.
    QCOMPARE(files->shown, QStringList{log});
}

void TstLogWorkflows::uploadNeedsTheDeviceThatSentTheLog_data()
{
    // Which device, if any, is current while the box is open.
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("sn");
    // The device leaves while the box is open.
    QTest::newRow("device gone") << "gone" << "8QWA20240001";
    // Another device comes while the box is open: the log is never filed
    // under its serial number.
    QTest::newRow("another device came") << "another" << "8QWA20240001";
    // The device that sent the log is still current but reports an empty serial number.
    QTest::newRow("no serial number") << "same" << "";
}

void TstLogWorkflows::uploadNeedsTheDeviceThatSentTheLog()
{
    QFETCH(QString, case_);
    QFETCH(QString, sn);
    // Records the 打开 of the second box instead of opening a file.
    auto files = std::make_shared<FakeFileManager>();
    ScopedFileManager scopedFiles(files);
    // The service is started and configured so that a probe, if one were made, would be recorded.
    HttpSim service;
    QVERIFY(service.start(folder_.path()));
    AppSettings::SetValue(QStringLiteral("log_service_url"), service.url(QString()).toString());
    MainWindow& w = Make();
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    ScopedFakeDevice dw51(int(E_OVUDevice::DW51));
    nk80->SetGeneral(GeneralWithSn(sn));
    // DW51 has a serial number of its own, which must not be used for NK80's log.
    dw51->SetGeneral(GeneralWithSn(QStringLiteral("3QKB20240001")));
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    const QString log = LogFile("nk80log.tar", 5000);

    ModalAnswerer answerer;
    // The first box gets this handler; the 打开 answer below goes to the next box, in the order
    // answers were queued.
    answerer.handle([&](QWidget* dialog) {
        if (case_ == QLatin1String("gone"))
            Access::CurrentDevice(w) = 0;
        else if (case_ == QLatin1String("another"))
            Access::CurrentDevice(w) = int(E_OVUDevice::DW51);
        // 上传 is clicked only after the device change, so the upload's check sees the changed
        // state.
        ClickButton(dialog, QStringLiteral("上传"));
    });
    answerer.click(QStringLiteral("打开"));
    QVERIFY(EmitFrom(Access::WiredController(w, int(E_OVUDevice::NK80)), "LogRecvFinished", Q_ARG(QString, log)));
    // Both boxes come later, through the queued signal, hence QTRY.
    QTRY_COMPARE(answerer.seen().size(), 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    const ModalAnswerer::Seen& box = answerer.seen().at(1);
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.text, kSnText);
    // The second box offers no upload.
    QCOMPARE(box.buttons, (QStringList{"打开", "完成"}));
    // 打开 on the second box shows the received log.
    QCOMPARE(files->shown, QStringList{log});
    Flush(nk80.get());
    Flush(dw51.get());
    // Neither device is asked to upload.
    QCOMPARE(nk80->CallCount("OnlineLogUpload") + dw51->CallCount("OnlineLogUpload"), 0);
    // Not even asked whether the service is there.
    QCOMPARE(service.records().size(), 0);
}

void TstLogWorkflows::uploadProbesTheLogService_data()
{
    // How the log service is set up for the row.
    QTest::addColumn<QString>("service");
    // Whether test mode is on, which reads log_service_test_url instead of log_service_url.
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<QStringList>("answers"); // to the retry boxes, in order
    // Whether the device is finally asked to upload.
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<QString>("missingKey"); // the key a box names instead of a probe
    // The reachable test instance sits at the test key while the usual key points at the closed
    // port, so success proves test mode reads the test key.
    QTest::newRow("reachable") << "up" << false << QStringList() << true << "";
    QTest::newRow("test instance in test mode") << "up as test" << true << QStringList() << true << "";
    // A refused connection gives one retry box, answered 取消.
    QTest::newRow("nothing listens, cancelled") << "closed" << false << QStringList{"取消"} << false << "";
    QTest::newRow("answers 503, retried twice, cancelled")
        << "503" << false << QStringList{"重试", "重试", "取消"} << false << "";
    QTest::newRow("answers 503, retried once it is back")
        << "503 then up" << false << QStringList{"重试"} << true << "";
    // A missing setting is said as such, once, not as a network fault to
    // retry.
    QTest::newRow("not configured") << "unset" << false << QStringList() << false << "log_service_url";
    QTest::newRow("test instance not configured in test mode")
        << "unset test" << true << QStringList() << false << "log_service_test_url";
    // An ftp address counts as no usable web address and is reported against the key, not probed.
    QTest::newRow("not a web address") << "ftp" << false << QStringList() << false << "log_service_url";
}

void TstLogWorkflows::uploadProbesTheLogService()
{
    QFETCH(QString, service);
    QFETCH(bool, testMode);
    QFETCH(QStringList, answers);
    QFETCH(bool, uploaded);
    QFETCH(QString, missingKey);
    // Set before the window is made.
    debugMode = testMode;
    // The simulated service listens on loopback; its base URL carries /api, so the expected probe
    // path starts with it.
    HttpSim sim;
    QVERIFY(sim.start(folder_.path()));
    const QString simUrl = sim.url(QStringLiteral("/api")).toString();
    // An address where nothing listens.
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort());
    if (service == QLatin1String("up as test")) {
        AppSettings::SetValue(QStringLiteral("log_service_url"), closedUrl);
        AppSettings::SetValue(QStringLiteral("log_service_test_url"), simUrl);
    } else if (service == QLatin1String("closed")) {
        AppSettings::SetValue(QStringLiteral("log_service_url"), closedUrl);
    } else if (service == QLatin1String("unset test")) {
        // Only the usual instance is set; test mode reads the other key.
        AppSettings::SetValue(QStringLiteral("log_service_url"), simUrl);
    } else if (service == QLatin1String("ftp")) {
        AppSettings::SetValue(QStringLiteral("log_service_url"), QStringLiteral("ftp://127.0.0.1/api"));
    } else if (service != QLatin1String("unset")) {
        AppSettings::SetValue(QStringLiteral("log_service_url"), simUrl);
    }
    // Every HEAD to the service gets 503 until this is changed.
    if (service.startsWith(QLatin1String("503")))
        sim.setHeadStatus(503);

    MainWindow& w = Make();
    ScopedFakeDevice nk80(int(E_OVUDevice::NK80));
    nk80->SetGeneral(GeneralWithSn(QStringLiteral("8QWA20240001")));
    Access::CurrentDevice(w) = int(E_OVUDevice::NK80);
    const QString log = LogFile("nk80log.tar", 5000);

    ModalAnswerer answerer;
    // Answers the received-log box with 上传, which starts the probe.
    answerer.click(QStringLiteral("上传"));
    if (!missingKey.isEmpty())
        answerer.click(QMessageBox::Ok);
    for (const QString& answer : answers) {
        // One handler per retry box, used in order.
        answerer.handle([&sim, answer, service](QWidget* dialog) {
            if (answer == QStringLiteral("重试") && service == QLatin1String("503 then up"))
                sim.setHeadStatus(0);
            ClickButton(dialog, answer);
        });
    }
    // Called directly, so all boxes, probes and retries are done before it returns.
    w.LogRecvFinished(log);

    if (!missingKey.isEmpty()) {
        QCOMPARE(answerer.seen().size(), 2);
        // The box names the configuration file by its absolute native path.
        const QString config = QDir::toNativeSeparators(QFileInfo(AppSettings::ConfigPath()).absoluteFilePath());
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("提示"));
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("没有可用的日志服务地址，无法在线上传日志。\n请在 %1 中把 %2 设为日志服务的网址。")
                     .arg(config, missingKey));
        QCOMPARE(answerer.seen().at(1).buttons.size(), 1);
    } else {
        // One received-log box plus one retry box per scripted answer.
        QCOMPARE(answerer.seen().size(), 1 + answers.size());
    }
    // Skipped for a missing key, whose box was checked above.
    for (int i = 1; missingKey.isEmpty() && i < answerer.seen().size(); ++i) {
        QCOMPARE(answerer.seen().at(i).title, QStringLiteral("提示"));
        QCOMPARE(answerer.seen().at(i).text, kCheckNetwork);
        QCOMPARE(answerer.seen().at(i).buttons, (QStringList{"重试", "取消"}));
    }
    QCOMPARE(answerer.unexpectedCount(), 0);
    Flush(nk80.get());
    QCOMPARE(nk80->Calls(), uploaded ? QStringList{QStringLiteral("OnlineLogUpload:") + log} : QStringList());
    // Every probe is a HEAD for the upload path of the service in use;
    // nothing is posted by the window itself.
    const QList<HttpRecord> records = sim.records();
    // No probe reaches the service when its port is closed or no usable address is set.
    const bool listening = service != QLatin1String("closed") && missingKey.isEmpty();
    // One probe, plus one more for each 重试; "503" with 重试, 重试, 取消 makes 1 + 2 = 3 HEAD requests.
    const int probes = listening ? 1 + answers.count(QStringLiteral("重试")) : 0;
    QCOMPARE(records.size(), probes);
    for (const HttpRecord& record : records) {
        QCOMPARE(record.method, QStringLiteral("HEAD"));
        // The probe goes to the upload path under the configured base, here /api.
        QCOMPARE(record.path, QStringLiteral("/api/web/oss/uploadFileLogProduct"));
    }
}

// -------------------------------------------------------------- QR dialog

void TstLogWorkflows::qrDialogCarriesTheUrl_data()
{
    // The address carried by the finished upload.
    QTest::addColumn<QString>("url");
    // Whether a QR picture is expected or the fallback text.
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("confirm"); // else the window's close button
    // The dialog is closed with its 确认 button.
    QTest::newRow("stored log") << "https://logs.example/stored/8QWA20240001/nk80log.tar" << true << true;
    // A 140-character address still gets a picture; this row closes the dialog through the window
    // instead.
    QTest::newRow("140-byte address, closed by the window")
        << QStringLiteral("https://logs.example/stored/").leftJustified(140, QLatin1Char('z')) << true << false;
    // More than the largest symbol holds: said so, the address under the
    // pointer.
    QTest::newRow("too long for a symbol")
        << QStringLiteral("https://logs.example/stored/").leftJustified(2000, QLatin1Char('z')) << false << true;
}

void TstLogWorkflows::qrDialogCarriesTheUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, drawn);
    QFETCH(bool, confirm);
    // zbarimg reads the picture back.
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty());
    MainWindow& w = Make();
    // Marked busy so the end of the upload can be seen to clear it.
    Access::SetRunning(w, true);

    // Becomes null once the dialog is deleted, which the end of the test waits for.
    QPointer<LogQrDialog> shown;
    QString decoded, labelText, labelTip, time;
    QSize labelSize;
    QStringList texts;
    const QString png = folder_.filePath("qr.png");
    ModalAnswerer answerer;
    // Everything is read inside the handler while the dialog is still open.
    answerer.handle([&](QWidget* dialog) {
        shown = qobject_cast<LogQrDialog*>(dialog);
        if (!shown)
            return;
        // Decodes the label's picture through a PNG written at this path; the test expects "<no
        // picture>" when the label has none.
        decoded = QrDecode::Label(*shown->QrLabel(), png);
        labelText = shown->QrLabel()->text();
        labelTip = shown->QrLabel()->toolTip();
        labelSize = shown->QrLabel()->size();
        time = shown->TimeLabel()->text();
        // Message text and confirm button text are compared together below.
        texts = QStringList{shown->MessageLabel()->text(), shown->ConfirmButton()->text()};
        if (confirm)
            shown->ConfirmButton()->click();
        else
            shown->close();
    });
    // OnlineUploadFinished is emitted from NK80's controller thread, carrying the address.
    QVERIFY(EmitFrom(Access::WiredController(w, int(E_OVUDevice::NK80)), "OnlineUploadFinished",
                     Q_ARG(QString, url)));
    QTRY_COMPARE(answerer.seen().size(), 1);
    // A LogQrDialog, not a message box, and without a title.
    QCOMPARE(answerer.seen().first().className, QStringLiteral("LogQrDialog"));
    QCOMPARE(answerer.seen().first().title, QString());
    QCOMPARE(decoded, drawn ? url : QStringLiteral("<no picture>"));
    // Without a picture the label falls back to the failure text and keeps the address as its
    // tooltip.
    QCOMPARE(labelText, drawn ? QString() : QStringLiteral("二维码生成失败！"));
    QCOMPARE(labelTip, drawn ? QString() : url);
    // The label keeps its 200×200 size whether or not a picture is drawn.
    QCOMPARE(labelSize, QSize(200, 200));
    // The time is the current one, so only its format is checked.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC")).match(time).hasMatch(),
             qPrintable(time));
    QCOMPARE(texts, (QStringList{kQrMessage, "确认"}));
    // Gone once closed, either way; the upload's end also gave back the
    // stop button.
    QTRY_VERIFY(shown.isNull());
    // The upload's end returns the window from its busy state.
    QTRY_VERIFY(!Access::IsRunning(w));
}

void TstLogWorkflows::qrDialogTime_data()
{
    // The IANA zone the process runs in for the row.
    QTest::addColumn<QByteArray>("zone");
    // A wall-clock time in that zone.
    QTest::addColumn<QDateTime>("local");
    // The exact text expected from TimeText.
    QTest::addColumn<QString>("text");
    QTest::newRow("UTC+8, evening, 24-hour clock")
        << QByteArray("Asia/Shanghai") << QDateTime(QDate(2025, 4, 14), QTime(20, 5, 9))
        << "2025-04-14 20:05:09 UTC+08:00";
    // The zone's standard offset, also in summer.
    QTest::newRow("New York in summer")
        << QByteArray("America/New_York") << QDateTime(QDate(2025, 7, 1), QTime(9, 0, 0))
        << "2025-07-01 09:00:00 UTC-05:00";
    // Offsets with minutes show them as well: +05:30.
    QTest::newRow("half-hour zone") << QByteArray("Asia/Kolkata") << QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))
                                    << "2025-01-02 03:04:05 UTC+05:30";
}

void TstLogWorkflows::qrDialogTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, local);
    QFETCH(QString, text);
    // The process time zone is set for the scope of this test only.
    ScopedTimeZone scoped(zone);
    // TimeText is static, so no dialog is needed.
    QCOMPARE(LogQrDialog::TimeText(local), text);
}

// ------------------------------------------------------------- decryption

void TstLogWorkflows::decryption_data()
{
    // "box" decrypts through 解密 of the received-log box, "menu" through the 日志解密 action.
    QTest::addColumn<QString>("entry"); // "box": 解密 of the received-log box; "menu": 日志解密
    // "openssl" is a file made by openssl enc, "plain" one never encrypted, "missing" a path with
    // no file, "cancel" a cancelled file choice.
    QTest::addColumn<QString>("file");  // "openssl", "plain" (not encrypted), "missing"
    QTest::newRow("openssl file from the box") << "box" << "openssl";
    QTest::newRow("openssl file from the menu") << "menu" << "openssl";
    QTest::newRow("plain file from the box") << "box" << "plain";
    QTest::newRow("plain file from the menu") << "menu" << "plain";
    QTest::newRow("missing file from the menu") << "menu" << "missing";
    QTest::newRow("menu choice cancelled") << "menu" << "cancel";
}

void TstLogWorkflows::decryption()
{
    QFETCH(QString, entry);
    QFETCH(QString, file);
    // The system openssl makes the encrypted file the window must read.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    QVERIFY2(!openssl.isEmpty(), "openssl is needed (scripts/install-deps.sh installs it)");
    // Both modes are on; extended mode is what puts 解密 in the received-log box.
    debugMode = true;
    extendedDebugMode = true;
    auto files = std::make_shared<FakeFileManager>();
    // Records which files would be shown after decryption.
    ScopedFileManager scopedFiles(files);

    // 70005 random bytes from seed 26.
    const QByteArray plain = TestFiles::RandomBytes(70000 + 5, 26);
    const QString path = folder_.filePath("archive/yq6_log.tar");
    QVERIFY(QDir().mkpath(folder_.filePath("archive")));
    QByteArray before;
    if (file == QLatin1String("openssl")) {
        QVERIFY(WriteFile(folder_.filePath("plain.tar"), plain));
        // Encrypted with the passphrase and salt the application itself uses.
        QVERIFY(Openssl::Encrypt(openssl, folder_.filePath("plain.tar"), path, AppSettings::EncryptionPassPhrase(),
                                 AppSettings::EncryptionSalt(), kOpensslTimeoutMs));
        before = ReadFile(path);
        // Checks that the encrypted file differs from its plaintext, so a passing comparison later
        // means decryption happened.
        QVERIFY(before != plain);
    } else if (file == QLatin1String("plain")) {
        before = plain;
        QVERIFY(WriteFile(path, before));
    }

    MainWindow& w = Make();
    ModalAnswerer answerer;
    ScriptedFileDialogs dialogs;
    // From the box, 解密 is clicked; from the menu, the file dialog answers or cancels.
    if (entry == QLatin1String("box")) {
        answerer.click(QStringLiteral("解密"));
    } else if (file == QLatin1String("cancel")) {
        dialogs.Cancel();
    } else {
        dialogs.Answer({path});
    }
    // Only the openssl file decrypts.
    const bool decrypts = file == QLatin1String("openssl");
    // A result box appears for the two files that exist; the missing file and the cancelled choice
    // give none.
    const bool boxShown = decrypts || file == QLatin1String("plain");
    if (boxShown)
        answerer.click(decrypts ? QStringLiteral("打开") : QStringLiteral("完成"));

    if (entry == QLatin1String("box")) {
        // The received-log box opens on this path, and its 解密 works on this file.
        w.LogRecvFinished(path);
    } else {
        QAction* action = nullptr;
        // The action is found by its text; if several match, the last one is used.
        for (QAction* candidate : w.findChildren<QAction*>()) {
            if (candidate->text() == QStringLiteral("日志解密"))
                action = candidate;
        }
        QVERIFY(action);
        action->trigger();
        QCOMPARE(dialogs.Requests().size(), 1);
        // The menu asks for one existing file, with no filter.
        QCOMPARE(int(dialogs.Requests().first().kind), int(FileDialogRequest::OpenFile));
        QCOMPARE(dialogs.Requests().first().caption, QStringLiteral("选择日志文件"));
        QCOMPARE(dialogs.Requests().first().directory, QStringLiteral("."));
        QCOMPARE(dialogs.Requests().first().filter, QString());
    }

    QCOMPARE(answerer.unexpectedCount(), 0);
    // The box entry sees the received-log box first, so the result box is second.
    const int offset = entry == QLatin1String("box") ? 1 : 0;
    // Zero or one result box after that.
    QCOMPARE(answerer.seen().size(), offset + (boxShown ? 1 : 0));
    if (boxShown) {
        const ModalAnswerer::Seen& box = answerer.seen().at(offset);
        QCOMPARE(box.title, QStringLiteral("提示"));
        // A plain file gives 解密失败！ and stays untouched.
        QCOMPARE(box.text, decrypts ? QStringLiteral("解密完成！") : QStringLiteral("解密失败！"));
        QCOMPARE(box.buttons, (decrypts ? QStringList{"打开", "完成"} : QStringList{"完成"}));
    }
    // Decrypted under its own name and folder; anything else leaves the
    // file as it was, with nothing beside it.
    if (decrypts)
        QCOMPARE(ReadFile(path), plain);
    else if (file == QLatin1String("plain"))
        QCOMPARE(ReadFile(path), before);
    // The openssl and plain files exist at the start and are still there afterwards.
    const bool fileThere = file == QLatin1String("openssl") || file == QLatin1String("plain");
    QCOMPARE(QDir(folder_.filePath("archive")).entryList(QDir::Files | QDir::Hidden),
             fileThere ? QStringList{"yq6_log.tar"} : QStringList());
    // Only a decrypted file is shown.
    QCOMPARE(files->shown, decrypts ? QStringList{path} : QStringList());
    // The status bar speaks only for a missing file.
    QCOMPARE(Access::Ui(w)->statusbar->currentMessage(),
             file == QLatin1String("missing") ? QStringLiteral("文件不存在！") : QString());
}

QTEST_MAIN(TstLogWorkflows)
#include "tst_logworkflows.moc"
