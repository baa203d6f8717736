// The media list model of the music pages and the flight-log list model of
// the OV300 page.
#include "LogModel.h"
#include "MediaFileListModel.h"
#include "ScopedTimeZone.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Reaches createIndex, to hand the models indices their views never make.
template <class Model>
class Probe : public Model
{
public:
    using Model::Model;
    // createIndex skips the range check that index() makes, so rows and columns past the model's
    // size reach data(), flags() and the lookups.
    QModelIndex At(int row, int column) const { return this->createIndex(row, column); }
};

// Builds a log row from the three fields the models read; the tests set no other field.
T_LogDataStruct Row(uint32_t time, uint32_t size, uint16_t id)
{
    T_LogDataStruct row;
    row.time_utc = time;
    row.size = size;
    row.id = id;
    return row;
}

} // namespace

class TstListModels : public QObject
{
    Q_OBJECT

private slots:
    void mediaRowsAndLookups();
    void mediaAddDeleteClear();
    void mediaNamesShownAsTheyAre();
    void logColumns_data();
    void logColumns();
    void logHeadersFlagsAndLookups();
    void modelsPassTheModelTester();
};

void TstListModels::mediaRowsAndLookups()
{
    QStringList files = {"a.mp3", "b.wav", "c.flac"};
    // The model works on the caller's list through the pointer, so changes made through it show in
    // files.
    Probe<MediaFileListModel> model(nullptr, &files);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("b.wav"));
    QCOMPARE(model.data(model.index(1, 0), Qt::EditRole).toString(), QStringLiteral("b.wav"));
    QVERIFY(!model.data(model.index(1, 0), Qt::DecorationRole).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());
    // Past the last row, or past the single column as two lines below, the display role gives the
    // text "indexError" while other roles give an invalid value.
    QCOMPARE(model.data(model.At(5, 0)).toString(), QStringLiteral("indexError"));
    QVERIFY(!model.data(model.At(5, 0), Qt::DecorationRole).isValid());
    QCOMPARE(model.data(model.At(0, 1)).toString(), QStringLiteral("indexError"));
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(model.At(0, 1)), Qt::NoItemFlags);

    // setData writes straight into the list at the index's row; a row past the end returns false
    // and adds nothing.
    QVERIFY(model.setData(model.index(2, 0), QStringLiteral("d.aac")));
    QCOMPARE(files.at(2), QStringLiteral("d.aac"));
    QVERIFY(!model.setData(model.At(7, 0), QStringLiteral("x")));
    QCOMPARE(files.size(), 3);
}

// The device chose the names: a row shows what the name holds, on one row
// and in its order, while the list keeps the name as the device gave it.
void TstListModels::mediaNamesShownAsTheyAre()
{
    const QStringList device{QStringLiteral("two\u2028rows.mp3"), QStringLiteral("rlo\u202E3pm.exe"),
                             QStringLiteral("\u4e09.mp3")};
    QStringList files;
    MediaFileListModel model(nullptr, &files);
    for (const QString& name : device)
        model.addData(name);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(files, device);
    // Format and separator characters are shown as their code point in angle brackets, so U+2028
    // cannot split a row and U+202E cannot reverse it; ordinary characters such as U+4E09 are
    // shown unchanged.
    const QStringList shown{"two<U+2028>rows.mp3", "rlo<U+202E>3pm.exe", QStringLiteral("\u4e09.mp3")};
    for (int row = 0; row < device.size(); ++row) {
        QCOMPARE(model.index(row, 0).data(Qt::DisplayRole).toString(), shown.at(row));
        // Only the display role is rewritten; the edit role gives the name exactly as stored in
        // the list.
        QCOMPARE(model.index(row, 0).data(Qt::EditRole).toString(), device.at(row));
    }
    // Deleting row 0 shifts the others up, so the new row 0 shows the second name in its escaped
    // form.
    model.delData_index(0);
    QCOMPARE(files, device.mid(1));
    QCOMPARE(model.index(0, 0).data().toString(), shown.at(1));
}

void TstListModels::mediaAddDeleteClear()
{
    QStringList files;
    MediaFileListModel model(nullptr, &files);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.addData(QStringLiteral("one"));
    QCOMPARE(inserted.count(), 1);
    // rowsInserted carries the parent, the first row and the last row; the first name goes in at
    // row 0 alone.
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), 0);
    for (const char* name : {"two", "three", "four", "five"})
        model.addData(QString::fromLatin1(name));
    QCOMPARE(files, (QStringList{"one", "two", "three", "four", "five"}));

    model.delData_index(2);
    QCOMPARE(removed.count(), 1);
    // Row 2 was "three", the third of the five names.
    QCOMPARE(removed.first().at(1).toInt(), 2);
    QCOMPARE(files, (QStringList{"one", "two", "four", "five"}));
    // At or past the end: nothing, not even a signal.
    model.delData_index(4);
    // Four rows remain, so 4 is one past the last row, and 255 is far past it.
    model.delData_index(255);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(files.size(), 4);

    // Clearing resets the whole model rather than removing rows one by one.
    model.clearData();
    QCOMPARE(reset.count(), 1);
    QVERIFY(files.isEmpty());
    QCOMPARE(model.rowCount(), 0);
}

void TstListModels::logColumns_data()
{
    QTest::addColumn<uint>("time");
    QTest::addColumn<uint>("size");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QString>("sizeText");
    // Times are seconds since the epoch in UTC, shown in local time: 0 is midnight UTC, 08:00 at
    // UTC+8; 86399 is 23:59:59 UTC, 07:59:59 the next day. Sizes under 1024 stay in bytes, 1536 /
    // 1024 gives 1.50 KB, 1048576 is exactly 1.00 MB, and 4294967295 / 1024³ is just under 4,
    // rounding to 4.00 GB.
    QTest::newRow("epoch, empty") << 0u << 0u << "1970-01-01 08:00:00" << "0 byte";
    QTest::newRow("just under a KB") << 1700000000u << 1023u << "2023-11-15 06:13:20" << "1023 byte";
    QTest::newRow("KB") << 1700000000u << 1536u << "2023-11-15 06:13:20" << "1.50 KB";
    QTest::newRow("MB") << 86399u << 1048576u << "1970-01-02 07:59:59" << "1.00 MB";
    QTest::newRow("largest") << 4294967295u << 4294967295u << "2106-02-07 14:28:15" << "4.00 GB";
}

void TstListModels::logColumns()
{
    QFETCH(uint, time);
    QFETCH(uint, size);
    QFETCH(QString, timeText);
    QFETCH(QString, sizeText);

    // Local time of a UTC+8 zone.
    const ScopedTimeZone zone("CST-8");
    LogModel model;
    model.addData(Row(time, size, 7));
    // In the POSIX zone string CST-8 the minus sign puts local time eight hours ahead of UTC, so
    // column 0 is the UTC time plus eight hours; column 1 is the size text.
    QCOMPARE(model.data(model.index(0, 0)).toString(), timeText);
    QCOMPARE(model.data(model.index(0, 1)).toString(), sizeText);
}

void TstListModels::logHeadersFlagsAndLookups()
{
    Probe<LogModel> model(nullptr);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QCOMPARE(model.rowCount(), 0);
    // The log model has two columns, time and size, even with no rows.
    QCOMPARE(model.columnCount(), 2);

    model.addData(Row(10, 20, 3));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    model.addData(Row(11, 21, 65535));
    QCOMPARE(model.rowCount(), 2);

    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("日志时间"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("日志大小"));
    // Section 4, past both columns, gets the same text as section 1; only the display role has
    // horizontal text.
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("日志大小"));
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Vertical headers give one fixed text, for the display and tooltip roles alike.
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("only support horizontal"));
    QCOMPARE(model.headerData(1, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("only support horizontal"));

    QCOMPARE(model.flags(model.index(1, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // Column 2 is one past the last column, so it has no flags.
    QCOMPARE(model.flags(model.At(0, 2)), Qt::NoItemFlags);
    QCOMPARE(model.data(model.At(2, 0)).toString(), QStringLiteral("indexError"));
    QCOMPARE(model.data(model.At(0, 2)).toString(), QStringLiteral("indexError"));
    QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).isValid());
    QVERIFY(!model.data(QModelIndex()).isValid());

    // The lookups go by row only: row 1 through column 0 or column 1, row 0 through column 0.
    QCOMPARE(model.idAt(model.index(1, 0)), QVariant(65535));
    QCOMPARE(model.timeAt(model.index(1, 1)), QVariant(11u));
    QCOMPARE(model.sizeAt(model.index(0, 0)), QVariant(20u));
    // A row past the end and the invalid index give an invalid QVariant rather than a default
    // value.
    QVERIFY(!model.idAt(model.At(2, 0)).isValid());
    QVERIFY(!model.sizeAt(QModelIndex()).isValid());

    model.clearData();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    // After the reset row 0 no longer exists, so the same lookup now fails.
    QVERIFY(!model.idAt(model.At(0, 0)).isValid());
}

void TstListModels::modelsPassTheModelTester()
{
    // The tester checks each model's structure now and after every change
    // it announces, and fails the test at the first inconsistency.
    using Tester = QAbstractItemModelTester;
    QStringList files;
    MediaFileListModel media(nullptr, &files);
    Tester mediaTester(&media, Tester::FailureReportingMode::QtTest);
    for (const char* name : {"a.mp3", "b.wav", "c.flac"})
        media.addData(QString::fromLatin1(name));
    // A list model has no children: a valid parent index gets zero rows.
    QCOMPARE(media.rowCount(media.index(0, 0)), 0);
    QVERIFY(media.setData(media.index(1, 0), QStringLiteral("d.aac")));
    media.delData_index(1);
    // 7 is past the two remaining rows; the tester fails the test if this announces a removal.
    media.delData_index(7);
    media.delData_index(0);
    // Of a.mp3, d.aac and c.flac, row 1 and then row 0 were deleted, leaving c.flac.
    QCOMPARE(files, QStringList{"c.flac"});
    media.clearData();
    media.addData(QStringLiteral("e.mp3"));

    LogModel logs;
    Tester logTester(&logs, Tester::FailureReportingMode::QtTest);
    logs.addData(Row(10, 20, 1));
    logs.addData(Row(11, 2048, 2));
    QCOMPARE(logs.rowCount(logs.index(0, 0)), 0);
    // Under a valid parent there are no columns either.
    QCOMPARE(logs.columnCount(logs.index(1, 1)), 0);
    logs.clearData();
    logs.addData(Row(12, 4096, 3));
    QCOMPARE(logs.rowCount(), 1);
}

QTEST_GUILESS_MAIN(TstListModels)
#include "tst_listmodels.moc"
