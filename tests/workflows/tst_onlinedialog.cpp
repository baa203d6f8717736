// The online firmware list against tests/sim/httpsim.py playing the firmware
// server on loopback at its real port, inside a private network namespace:
// which rows the dialog shows for the device's version (all of them in test
// mode, the newest one when none is new enough), refresh, the questions of a
// double-click and the choice it reports, the time-out text, and that the
// dialog takes its client and thread with it when it goes.

#include "AppSettings.h"
#include "DeviceHttp.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "HttpPeers.h"
#include "ModalAnswerer.h"
#include "Ui_onlineDialog.h"
#include "ViewClicks.h"
#include "onlineDialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTranslator>
#include <QtTest>

namespace {

const int kNK80 = int(E_OVUDevice::NK80);

QStringList Column(const QTableWidget* tw, int column)
{
    QStringList out;
    for (int row = 0; row < tw->rowCount(); ++row)
        out << (tw->item(row, column) ? tw->item(row, column)->text() : QStringLiteral("<none>"));
    return out;
}

// Counts, in the test's thread, the answers the dialog's client has read and
// the requests that timed out. The client's entries reach the dialog before
// the count moves, since both travel queued into this thread in emission
// order.
class ClientEnds : public QObject
{
public:
    explicit ClientEnds(onlineDialog& dialog)
    {
        connect(dialog.serverClient, &DeviceHttp::FirmwareInfoFinished, this, [this] { ++answers; });
        connect(dialog.serverClient, &DeviceHttp::FirmwareInfoTimeout, this, [this] { ++timeouts; });
    }
    bool waitForAnswers(int count)
    {
        QElapsedTimer clock;
        clock.start();
        while (answers < count && clock.elapsed() < TestTime::scaled(20000))
            QTest::qWait(10);
        return answers == count;
    }
    int answers = 0;
    int timeouts = 0;
};

// Lets the layout and the headers settle after a change of size or data.
void Settle()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// What of the notes the table does not show whole, as the item view draws a
// cell: its text laid out in the column's width less the grid line and the
// style's text margins. A line wider than that holds a word the view breaks
// inside; lines taller together than the row are cut off below; a row a
// line taller than its tallest notes is left over from a narrower width.
QStringList NotesNotShownWhole(const QTableWidget* tw)
{
    QStringList problems;
    const int grid = tw->showGrid() ? 1 : 0;
    const int margins = 2 * (tw->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tw) + 1);
    const int line = tw->fontMetrics().height();
    for (int row = 0; row < tw->rowCount(); ++row) {
        const int rowHeight = tw->rowHeight(row) - grid;
        int tallest = 0;
        for (int column : {int(Ui_onlineDialog::ColUpdateInfo), int(Ui_onlineDialog::ColEnglish)}) {
            const QString text = tw->item(row, column)->text();
            const int width = tw->columnWidth(column) - grid - margins;
            QTextLayout layout(text, tw->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            qreal height = 0;
            for (QTextLine textLine = layout.createLine(); textLine.isValid(); textLine = layout.createLine()) {
                textLine.setLineWidth(width);
                height += textLine.height();
                if (textLine.naturalTextWidth() > width)
                    problems << QStringLiteral("row %1 column %2: \"%3\" is wider than %4 px")
                                    .arg(row).arg(column).arg(text.mid(textLine.textStart(), textLine.textLength()).trimmed()).arg(width);
            }
            layout.endLayout();
            tallest = qMax(tallest, qCeil(height));
            if (qCeil(height) > rowHeight)
                problems << QStringLiteral("row %1 column %2: %3 px of notes in a row of %4 px")
                                .arg(row).arg(column).arg(qCeil(height)).arg(rowHeight);
        }
        if (rowHeight - tallest >= line)
            problems << QStringLiteral("row %1: %2 px tall for %3 px of notes").arg(row).arg(rowHeight).arg(tallest);
    }
    return problems;
}

} // namespace

class TstOnlineDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void form();
    void notesWrapWithinTheDialog();
    void notesReadWhole_data();
    void notesReadWhole();
    void rowsForTheDeviceVersion_data();
    void rowsForTheDeviceVersion();
    void refreshAsksAgain();
    void noRequestWithoutDevice();
    void doubleClick_data();
    void doubleClick();
    void timeOutIsShown();
    void clientGoesWithTheDialog();

private:
    QTemporaryDir work_;
    // The firmware server for the whole suite, at its port and at its test
    // port.
    FirmwareServerSim server_;
    FirmwareServerSim testServer_;
};

void TstOnlineDialog::initTestCase()
{
    RegisterFirmwareInfoMetaType();
    QVERIFY(work_.isValid());
    QVERIFY(QDir::setCurrent(work_.path()));
    AppSettings::SetValue(QStringLiteral("firmware_server_host"), QStringLiteral("127.0.0.1"));
    QVERIFY2(server_.serve(4543), "python3 and a free port 4543 are needed");
    QVERIFY2(testServer_.serve(4201), "python3 and a free port 4201 are needed");
}

void TstOnlineDialog::init()
{
    debugMode = false;
    QVERIFY(server_.reset());
    QVERIFY(testServer_.reset());
}

void TstOnlineDialog::form()
{
    onlineDialog dialog;
    Ui_onlineDialog* ui = dialog.form();
    QCOMPARE(dialog.objectName(), QStringLiteral("onlineDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("在线固件列表"));
    QVERIFY(dialog.isModal());
    QCOMPARE(ui->label->text(), QStringLiteral("当前设备："));
    QCOMPARE(ui->lb_payload->text(), QStringLiteral("NULL"));
    QCOMPARE(ui->pb_refresh->text(), QStringLiteral("刷新"));
    QCOMPARE(ui->lb_payload_2->text(), QStringLiteral("双击固件开始更新"));
    QStringList headers;
    for (int column = 0; column < ui->tw->columnCount(); ++column)
        headers << ui->tw->horizontalHeaderItem(column)->text();
    QCOMPARE(headers, (QStringList{"固件版本", "中文说明", "English", "固件时间", "固件路径"}));
    QVERIFY(ui->tw->isColumnHidden(Ui_onlineDialog::ColUrl));
    QCOMPARE(ui->tw->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(ui->tw->selectionBehavior(), QAbstractItemView::SelectRows);
    for (QWidget* large : {static_cast<QWidget*>(ui->label), static_cast<QWidget*>(ui->lb_payload),
                           static_cast<QWidget*>(ui->pb_refresh), static_cast<QWidget*>(ui->lb_payload_2)})
        QCOMPARE(large->font().pointSize(), 16);
    QCOMPARE(dialog.serverClient->testMode, false);
}

// Long release notes break onto more lines at whole words; nothing of a row
// runs past the table's right edge.
void TstOnlineDialog::notesWrapWithinTheDialog()
{
    onlineDialog dialog;
    Ui_onlineDialog* ui = dialog.form();
    T_FirmwareInfo info;
    info.version = QStringLiteral("01.03.00.00");
    info.updateInfo = QStringLiteral("新增夜间模式；优化音量调节；提高固件升级的稳定性");
    info.englishUpdateInfo =
        QStringLiteral("Adds a night mode, smoother volume control and a more reliable firmware upgrade");
    info.createTime = QStringLiteral("2026-06-18 16:40:00");
    info.firmwareUrl = QStringLiteral("NK80_01.03.00.00.bin");
    dialog.TW_AddingFirmware_Highest(info);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The form's width, or wider where the notes columns need it.
    QVERIFY2(dialog.width() >= 517, qPrintable(QString::number(dialog.width())));
    QTableWidget* tw = ui->tw;
    // The layout and the header have settled.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QCOMPARE(tw->horizontalScrollBar()->maximum(), 0);
    int right = 0;
    for (int column = 0; column < Ui_onlineDialog::ColumnCount; ++column) {
        if (!tw->isColumnHidden(column))
            right = qMax(right, tw->columnViewportPosition(column) + tw->columnWidth(column));
    }
    QVERIFY2(right <= tw->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(right).arg(tw->viewport()->width())));
    // The notes take more than one line, and the row is as tall as they are.
    const int line = tw->fontMetrics().height();
    QVERIFY(tw->rowHeight(0) > 2 * line);
    for (int column : {int(Ui_onlineDialog::ColUpdateInfo), int(Ui_onlineDialog::ColEnglish)}) {
        const QString text = tw->item(0, column)->text();
        const QRect needed = tw->fontMetrics().boundingRect(QRect(0, 0, tw->columnWidth(column) - 8, 10000),
                                                            Qt::TextWordWrap, text);
        QVERIFY2(needed.height() <= tw->rowHeight(0), qPrintable(text));
    }
}

void TstOnlineDialog::notesReadWhole_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

// Both notes columns show their notes whole, in either language of the
// dialog: no word broken, no line cut off, each row as tall as its notes;
// also after the dialog is made narrower and wider.
void TstOnlineDialog::notesReadWhole()
{
    QFETCH(bool, english);
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(QStringLiteral(":/English.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    onlineDialog dialog;
    QTableWidget* tw = dialog.form()->tw;
    QCOMPARE(tw->horizontalHeaderItem(Ui_onlineDialog::ColVersion)->text(),
             english ? QStringLiteral("Firmware Version") : QStringLiteral("固件版本"));
    dialog.currentVersion = QStringLiteral("01.00.00.00");
    const QStringList chinese = {
        QStringLiteral("修复喊话器在低电量时偶尔重启的问题；改进排版"),
        QStringLiteral("新增夜间模式"),
        QStringLiteral("优化音量调节，提高固件升级的稳定性与兼容性，修正若干已知问题"),
    };
    const QStringList notes = {
        QStringLiteral("Fixes typographical errors in the internationalisation of the menus"),
        QStringLiteral("Night mode"),
        QStringLiteral("Smoother volume control, a more reliable firmware upgrade and better interoperability "
                       "with older remote controllers"),
    };
    for (int i = 0; i < notes.size(); ++i) {
        T_FirmwareInfo info;
        info.version = QStringLiteral("01.0%1.00.00").arg(i + 1);
        info.updateInfo = chinese.at(i);
        info.englishUpdateInfo = notes.at(i);
        info.createTime = QStringLiteral("2026-06-18 16:40:00");
        info.firmwareUrl = QStringLiteral("NK80_%1.bin").arg(info.version);
        dialog.TW_AddingFirmware(info);
    }
    QCOMPARE(tw->rowCount(), notes.size());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Settle();
    QStringList problems = NotesNotShownWhole(tw);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    for (int width : {300, 780}) {
        dialog.resize(width, dialog.height());
        Settle();
        QTRY_VERIFY2((problems = NotesNotShownWhole(tw)).isEmpty(),
                     qPrintable(QStringLiteral("at width %1:\n").arg(dialog.width()) + problems.join(QLatin1Char('\n'))));
    }
    // Narrower than the notes need it does not get.
    QVERIFY(dialog.width() > 300);
}

void TstOnlineDialog::rowsForTheDeviceVersion_data()
{
    QTest::addColumn<QString>("deviceVersion");
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<QStringList>("rows");

    const QStringList three = {"NK80_V01.01.00.00.bin", "NK80_V01.02.00.00.bin", "NK80_V01.03.00.00.bin",
                               "DW51_V05.00.00.00.bin"};
    QTest::newRow("same and newer, in the server's order")
        << "01.02.00.00" << false << three << QStringList{"01.02.00.00", "01.03.00.00"};
    QTest::newRow("test mode: every one") << "01.02.00.00" << true << three
                                          << QStringList{"01.01.00.00", "01.02.00.00", "01.03.00.00"};
    QTest::newRow("device newer than all: the newest alone")
        << "09.00.00.00" << false << three << QStringList{"01.03.00.00"};
    QTest::newRow("nothing on the server") << "01.00.00.00" << false << QStringList{"DW51_V05.00.00.00.bin"}
                                           << QStringList();
}

void TstOnlineDialog::rowsForTheDeviceVersion()
{
    QFETCH(QString, deviceVersion);
    QFETCH(bool, testMode);
    QFETCH(QStringList, served);
    QFETCH(QStringList, rows);
    FirmwareServerSim& server = testMode ? testServer_ : server_;
    for (const QString& name : served)
        QVERIFY(server.addFile(name));

    debugMode = testMode;
    onlineDialog dialog;
    ClientEnds ends(dialog);
    QCOMPARE(dialog.serverClient->testMode, testMode);
    dialog.GetFirmwareInfo(kNK80, deviceVersion);
    QCOMPARE(dialog.index, kNK80);
    QCOMPARE(dialog.currentVersion, deviceVersion);
    QCOMPARE(dialog.form()->lb_payload->text(), QStringLiteral("NK80"));
    QVERIFY(ends.waitForAnswers(1));

    QTableWidget* tw = dialog.form()->tw;
    QCOMPARE(Column(tw, Ui_onlineDialog::ColVersion), rows);
    QStringList urls;
    QStringList notes;
    QStringList english;
    for (const QString& version : rows) {
        urls << QStringLiteral("NK80_V%1.bin").arg(version);
        notes << QStringLiteral("版本 ") + version;
        english << QStringLiteral("Version ") + version;
    }
    QCOMPARE(Column(tw, Ui_onlineDialog::ColUrl), urls);
    QCOMPARE(Column(tw, Ui_onlineDialog::ColUpdateInfo), notes);
    QCOMPARE(Column(tw, Ui_onlineDialog::ColEnglish), english);
    for (const QString& time : Column(tw, Ui_onlineDialog::ColTime))
        QVERIFY2(QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid(), qPrintable(time));
}

void TstOnlineDialog::refreshAsksAgain()
{
    FirmwareServerSim& server = server_;
    QVERIFY(server.addFile(QStringLiteral("NK80_V01.00.00.00.bin")));
    onlineDialog dialog;
    ClientEnds ends(dialog);
    dialog.GetFirmwareInfo(kNK80, QStringLiteral("01.00.00.00"));
    QVERIFY(ends.waitForAnswers(1));
    QCOMPARE(Column(dialog.form()->tw, 0), QStringList{"01.00.00.00"});

    QVERIFY(server.addFile(QStringLiteral("NK80_V01.00.00.01.bin")));
    dialog.form()->pb_refresh->click();
    // Cleared at once, filled again from a new request.
    QCOMPARE(dialog.form()->tw->rowCount(), 0);
    QVERIFY(ends.waitForAnswers(2));
    QCOMPARE(Column(dialog.form()->tw, 0), (QStringList{"01.00.00.00", "01.00.00.01"}));
    QCOMPARE(server.records().size(), 2);
}

// Index 0 or 1 is no device: the dialog keeps what it had and asks nothing;
// a refresh before any request does nothing either.
void TstOnlineDialog::noRequestWithoutDevice()
{
    FirmwareServerSim& server = server_;
    onlineDialog dialog;
    ClientEnds ends(dialog);
    dialog.form()->pb_refresh->click();
    dialog.GetFirmwareInfo(0, QStringLiteral("01.00.00.00"));
    dialog.GetFirmwareInfo(1, QStringLiteral("01.00.00.00"));
    QCOMPARE(dialog.index, 0);
    QCOMPARE(dialog.form()->lb_payload->text(), QStringLiteral("NULL"));
    // A real request afterwards is the first the server sees.
    dialog.GetFirmwareInfo(kNK80, QStringLiteral("01.00.00.00"));
    QVERIFY(ends.waitForAnswers(1));
    QCOMPARE(server.records().size(), 1);
}

void TstOnlineDialog::doubleClick_data()
{
    QTest::addColumn<QString>("deviceVersion");
    QTest::addColumn<QList<int>>("answers"); // QMessageBox::StandardButton, in order
    QTest::addColumn<QStringList>("texts");  // the boxes' title and text, "title|text"
    QTest::addColumn<bool>("chosen");

    const QString confirm = QStringLiteral("确认|确认为设备[NK80]升级固件[01.03.00.00]吗?");
    const QString downgrade =
        QStringLiteral("提示|目标固件\"01.03.00.00\" 比当前固件\"09.00.00.00\"版本更低，确认要降级吗？");
    QTest::newRow("newer, yes") << "01.02.00.00" << QList<int>{QMessageBox::Yes} << QStringList{confirm} << true;
    QTest::newRow("newer, no") << "01.02.00.00" << QList<int>{QMessageBox::No} << QStringList{confirm} << false;
    QTest::newRow("downgrade, yes twice") << "09.00.00.00" << QList<int>{QMessageBox::Yes, QMessageBox::Yes}
                                          << QStringList{confirm, downgrade} << true;
    QTest::newRow("downgrade refused") << "09.00.00.00" << QList<int>{QMessageBox::Yes, QMessageBox::No}
                                       << QStringList{confirm, downgrade} << false;
}

void TstOnlineDialog::doubleClick()
{
    QFETCH(QString, deviceVersion);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, texts);
    QFETCH(bool, chosen);
    QVERIFY(server_.addFile(QStringLiteral("NK80_V01.03.00.00.bin")));

    onlineDialog dialog;
    ClientEnds ends(dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.GetFirmwareInfo(kNK80, deviceVersion);
    QVERIFY(ends.waitForAnswers(1));
    QTableWidget* tw = dialog.form()->tw;
    QCOMPARE(tw->rowCount(), 1);

    QSignalSpy update(&dialog, &onlineDialog::OnlineUpdate);
    ModalAnswerer answerer;
    for (int answer : answers)
        answerer.click(QMessageBox::StandardButton(answer));
    DoubleClickCell(tw, tw->model()->index(0, Ui_onlineDialog::ColVersion));

    QStringList seen;
    for (const ModalAnswerer::Seen& box : answerer.seen())
        seen << box.title + QLatin1Char('|') + box.text;
    QCOMPARE(seen, texts);
    QCOMPARE(answerer.unexpectedCount(), 0);
    if (chosen) {
        QCOMPARE(update.count(), 1);
        const QList<QVariant> args = update.first();
        QCOMPARE(args.at(0).toInt(), kNK80);
        QCOMPARE(args.at(1).toString(), QStringLiteral("01.03.00.00"));
        QCOMPARE(args.at(2).toString(), QStringLiteral("NK80_V01.03.00.00.bin"));
        QVERIFY(!dialog.isVisible());
    } else {
        QCOMPARE(update.count(), 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(tw->rowCount(), 1);
    }
}

void TstOnlineDialog::timeOutIsShown()
{
    FirmwareServerSim& server = server_;
    QVERIFY(server.addFile(QStringLiteral("NK80_V01.00.00.00.bin")));
    server.setFirmwareListMode("silent");
    onlineDialog dialog;
    ClientEnds ends(dialog);
    // Shortened; the client's own test waits for it at its real length.
    dialog.serverClient->requestTimeoutMs = 300;
    dialog.GetFirmwareInfo(kNK80, QStringLiteral("01.00.00.00"));
    QTRY_COMPARE_WITH_TIMEOUT(ends.timeouts, 1, 20000);
    QCOMPARE(dialog.form()->lb_payload_2->text(), QStringLiteral("获取固件列表超时，请刷新重试！"));
    QCOMPARE(dialog.form()->tw->rowCount(), 0);

    // Refresh asks again and puts the hint back.
    server.setFirmwareListMode("");
    dialog.form()->pb_refresh->click();
    QCOMPARE(dialog.form()->lb_payload_2->text(), QStringLiteral("双击固件开始更新"));
    QVERIFY(ends.waitForAnswers(1));
    QCOMPARE(Column(dialog.form()->tw, 0), QStringList{"01.00.00.00"});
}

void TstOnlineDialog::clientGoesWithTheDialog()
{
    auto* dialog = new onlineDialog;
    QPointer<DeviceHttp> client = dialog->serverClient;
    QThread* thread = client->thread();
    QVERIFY(thread != QThread::currentThread());
    QVERIFY(thread->isRunning());
    QSignalSpy threadGone(thread, &QObject::destroyed);
    delete dialog;
    QVERIFY(client.isNull());
    QCOMPARE(threadGone.count(), 1);
}

QTEST_MAIN(TstOnlineDialog)
#include "tst_onlinedialog.moc"
