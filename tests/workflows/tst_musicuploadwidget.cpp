// The music upload window: which files the add operation takes from each of
// its four entry points and what it says about them, the questions before a
// list leaves the window, removing rows, the context menu, the pin and the
// language.
#include "ModalAnswerer.h"
#include "ScriptedFileDialogs.h"
#include "TestFiles.h"
#include "QtMaterialFlatButton.h"
#include "musicUploadWidget.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWindow>
#include <QtTest>

namespace {

// Looks the list up by object name among the window's descendants.
QListWidget* List(musicUploadWidget& w)
{
    return w.findChild<QListWidget*>(QStringLiteral("musicList"));
}

QAbstractButton* Button(musicUploadWidget& w, const char* name)
{
    return w.findChild<QAbstractButton*>(QLatin1String(name));
}

// Reads the row texts as the list widget shows them, in row order.
QStringList Rows(musicUploadWidget& w)
{
    QStringList rows;
    for (int i = 0; i < List(w)->count(); ++i)
        rows << List(w)->item(i)->text();
    return rows;
}

// Adds rows straight to the list widget, past the checks of the add operation, so tests can seed
// names it would refuse or files that do not exist.
void SetRows(musicUploadWidget& w, const QStringList& rows)
{
    List(w)->addItems(rows);
}

// Each text is parsed as a URL as it stands, percent escapes included.
QList<QUrl> Urls(const QStringList& texts)
{
    QList<QUrl> urls;
    for (const QString& text : texts)
        urls << QUrl(text);
    return urls;
}

// A drop of these URLs onto the window itself, as a drag would end.
bool DropOn(musicUploadWidget& w, const QStringList& urls)
{
    QMimeData data;
    data.setUrls(Urls(urls));
    const QPoint centre = w.rect().center();
    // The entry allows copy or move, the way a file manager's drag offers both.
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent only if the window accepted the drag's entry; otherwise false makes the
    // caller's QVERIFY fail.
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    // Taken as a copy: a move would let the source delete the user's file.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Flattens each SongMoveTips emission into its first three arguments, duplicates, rejected and
// added; two emissions would give six numbers.
QList<int> Tips(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& args : spy)
        out << args.value(0).toInt() << args.value(1).toInt() << args.value(2).toInt();
    return out;
}

// 96 letters plus ".mp3" make exactly 100 characters, the longest name accepted; kName101 is one
// character longer.
const QString kName100 = QString(96, QLatin1Char('n')) + QStringLiteral(".mp3");
const QString kName101 = QString(97, QLatin1Char('n')) + QStringLiteral(".mp3");

} // namespace

class TstMusicUploadWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void addFiles_data();
    void addFiles();
    void fileDialog_data();
    void fileDialog();
    void startSequence_data();
    void startSequence();
    void startTextsCountInEnglish_data();
    void startTextsCountInEnglish();
    void emptyListGreysStart();
    void rowsLeftDuringTheQuestionAreStillSent();
    void mainWindowDrop_data();
    void mainWindowDrop();
    void removingRows();
    void buttonsFollowTheList();
    void contextMenu();
    void pinKeepsTheWindowOnTop();
    void language();

private:
    QString Existing(const QString& relative);
    QTemporaryDir dir_;
};

void TstMusicUploadWidget::initTestCase()
{
    // Tests close and hide windows; this keeps the application running when none is left.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(dir_.isValid());
}

void TstMusicUploadWidget::init()
{
    // Each test starts with an empty clipboard, so a paste sees only what that test put there.
    QApplication::clipboard()->clear();
}

// Writes a small file under the temporary folder, creating its parent folders first, and returns
// the path, or an empty string if writing failed.
QString TstMusicUploadWidget::Existing(const QString& relative)
{
    const QString path = dir_.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    return TestFiles::WriteFile(path, "audio") ? path : QString();
}

// ------------------------------------------------------------ adding files

void TstMusicUploadWidget::addFiles_data()
{
    // The entry column picks which of four ways the input reaches the window.
    QTest::addColumn<QString>("entry"); // dialog, paste, drop, mainwindow
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("input"); // paths, or URLs, or clipboard lines
    QTest::addColumn<QStringList>("rows");
    // One emission is expected per adding, so each row holds exactly three numbers.
    QTest::addColumn<QList<int>>("tips"); // duplicates, rejected, added
    using S = QStringList;
    using L = QList<int>;

    // Only lower case extensions pass: song.MP3 and e.ogg are the two rejected, and the other four
    // are added.
    QTest::newRow("dialog: extensions are lower case only")
        << "dialog" << S{} << S{"/m/song.MP3", "/m/song.mp3", "/m/b.wav", "/m/c.flac", "/m/d.aac", "/m/e.ogg"}
        << S{"/m/song.mp3", "/m/b.wav", "/m/c.flac", "/m/d.aac"} << L{0, 2, 4};
    // kName100 passes; kName101 is one character too long and counts as rejected.
    QTest::newRow("dialog: names up to 100 characters")
        << "dialog" << S{} << S{"/m/" + kName100, "/m/" + kName101} << S{"/m/" + kName100} << L{0, 1, 1};
    // The comparison with listed rows is case-sensitive: a.mp3 is a duplicate, A.mp3 is added.
    QTest::newRow("dialog: rows already listed are duplicates")
        << "dialog" << S{"/m/a.mp3"} << S{"/m/a.mp3", "/m/A.mp3"} << S{"/m/A.mp3"} << L{1, 0, 1};
    // A device lists its songs one name per line.
    QTest::newRow("dialog: line break or other control character in the name")
        << "dialog" << S{} << S{"/m/victim.mp3\nb.mp3", "/m/a\rb.mp3", "/m/t\tab.mp3", "/m/del\x7f.mp3",
                             QStringLiteral("/m/ls\u2028x.mp3"), "/m/ok.mp3"}
        << S{"/m/ok.mp3"} << L{0, 5, 1};
    // A device's list would show such a name reordered: "a", U+202E,
    // "3pm.exe" reads "aexe.mp3".
    QTest::newRow("dialog: bidirectional control in the name")
        << "dialog" << S{} << S{QStringLiteral("/m/a\u202E3pm.exe.mp3"), QStringLiteral("/m/b\u2067c.mp3"),
                             QStringLiteral("/m/d\u200Fe.mp3"), "/m/ok.mp3"}
        << S{"/m/ok.mp3"} << L{0, 3, 1};
    // Duplicates are whole paths, so the same name in two folders goes in twice.
    QTest::newRow("dialog: same name in two folders")
        << "dialog" << S{} << S{"/x/a.mp3", "/y/a.mp3"} << S{"/x/a.mp3", "/y/a.mp3"} << L{0, 0, 2};

    QTest::newRow("paste: drive path kept literally")
        << "paste" << S{} << S{"file:///C:/Music/a%20b.mp3"} << S{"C:/Music/a%20b.mp3"} << L{0, 0, 1};
    QTest::newRow("paste: a rooted path stays rooted")
        << "paste" << S{} << S{"file:///home/u/a%20b.mp3"} << S{"/home/u/a%20b.mp3"} << L{0, 0, 1};
    // Trailing carriage returns are trimmed and the empty last line is skipped.
    QTest::newRow("paste: lines of a Windows clipboard")
        << "paste" << S{} << S{"file:///C:/a.mp3\r", "file:///C:/b.wav\r", ""} << S{"C:/a.mp3", "C:/b.wav"}
        << L{0, 0, 2};
    QTest::newRow("paste: other lines are not counted")
        << "paste" << S{} << S{"hello", "", "File:///C:/a.mp3", "http://x/a.mp3"} << S{} << L{0, 0, 0};
    // Once the prefix matches, a file that is not audio counts as rejected.
    QTest::newRow("paste: firmware counted as rejected")
        << "paste" << S{} << S{"file:///C:/a.mp3", "file:///C:/NK80_V01.02.03.04.bin"} << S{"C:/a.mp3"}
        << L{0, 1, 1};
    QTest::newRow("paste: control character in the name")
        << "paste" << S{} << S{"file:///C:/a\tb.mp3", "file:///C:/c\rd.mp3", "file:///C:/ok.mp3"}
        << S{"C:/ok.mp3"} << L{0, 2, 1};
    // The second line matches the row the first one just added, so duplicates are also checked
    // within one paste.
    QTest::newRow("paste: same line twice")
        << "paste" << S{} << S{"file:///C:/a.mp3", "file:///C:/a.mp3"} << S{"C:/a.mp3"} << L{1, 0, 1};

    // A drop takes the URL's local file path, so %20 is decoded to a space.
    QTest::newRow("drop: local path, decoded")
        << "drop" << S{} << S{"file:///home/u/a%20b.mp3"} << S{"/home/u/a b.mp3"} << L{0, 0, 1};
    QTest::newRow("drop: same path twice")
        << "drop" << S{} << S{"file:///m/a.mp3", "file:///m/a.mp3"} << S{"/m/a.mp3"} << L{1, 0, 1};
    // Unlike paste, a URL with no local file is counted as rejected, as are notes.txt and the
    // upper case extension.
    QTest::newRow("drop: no local file, or no audio")
        << "drop" << S{} << S{"http://host/a.mp3", "file:///m/notes.txt", "file:///m/x.MP3"} << S{}
        << L{0, 3, 0};
    // %0A and %0D decode to line breaks and %1B to an escape character, so all three names are
    // refused.
    QTest::newRow("drop: encoded line break in the name")
        << "drop" << S{} << S{"file:///m/victim.mp3%0Ab.mp3", "file:///m/c%0D.mp3", "file:///m/%1B.mp3"} << S{}
        << L{0, 3, 0};
    QTest::newRow("drop: long name")
        << "drop" << S{} << S{"file:///m/" + kName101} << S{} << L{0, 1, 0};
    // With nothing admissible and no rows, a main window drop only counts the rejection and asks
    // nothing.
    QTest::newRow("main window drop: nothing admissible, empty list")
        << "mainwindow" << S{} << S{"file:///m/notes.txt"} << S{} << L{0, 1, 0};
    QTest::newRow("main window drop: line break in the name")
        << "mainwindow" << S{} << S{"file:///m/victim.mp3%0Ab.mp3"} << S{} << L{0, 1, 0};
}

// Each candidate is tested for its extension, then its name (no control
// characters, at most 100 long), then against the rows; one summary per
// adding.
void TstMusicUploadWidget::addFiles()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, before);
    QFETCH(QStringList, input);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, tips);

    musicUploadWidget w;
    SetRows(w, before);
    QSignalSpy spy(&w, &musicUploadWidget::SongMoveTips);
    QSignalSpy started(&w, &musicUploadWidget::StartUploadMusicList);
    ScriptedFileDialogs files;
    // The scripted answer is the list the file dialog returns.
    if (entry == QLatin1String("dialog")) {
        files.Answer(input);
        Button(w, "pb_addsong")->click();
    } else if (entry == QLatin1String("paste")) {
        QApplication::clipboard()->setText(input.join(QLatin1Char('\n')));
        // The paste key reads the clipboard.
        QTest::keySequence(&w, QKeySequence::Paste);
    } else if (entry == QLatin1String("drop")) {
        // A refused drag fails here, before any rows or tips are compared.
        QVERIFY(DropOn(w, input));
    } else {
        w.HandleMainwindowDrop(Urls(input));
        // The window stays hidden: with no rows there is nothing to ask about.
        QVERIFY(!w.isVisible());
    }
    // New rows come after the seeded ones, in input order.
    QCOMPARE(Rows(w), before + rows);
    QCOMPARE(Tips(spy), tips);
    // Adding rows never starts an upload by itself.
    QCOMPARE(started.count(), 0);
}

void TstMusicUploadWidget::fileDialog_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    // Chinese captions and filter are the default; the English texts come from the translation
    // catalogue.
    QTest::newRow("Chinese") << false << "请选择文件" << "音乐文件 (*.mp3 *.wav *.flac *.aac);;所有文件 (*)";
    QTest::newRow("English") << true << "Select Files" << "Music files (*.mp3 *.wav *.flac *.aac);;All files (*)";
}

void TstMusicUploadWidget::fileDialog()
{
    QFETCH(bool, english);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    // The translator is installed before the window is built and removed only after the click, so
    // both the window and the dialog request see English.
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(QStringLiteral(":/English.qm")));
        QApplication::installTranslator(&translator);
    }
    musicUploadWidget w;
    QSignalSpy spy(&w, &musicUploadWidget::SongMoveTips);
    ScriptedFileDialogs files;
    // The cancel makes the dialog return no files.
    files.Cancel();
    Button(w, "pb_addsong")->click();
    QApplication::removeTranslator(&translator);
    // A cancelled choice says nothing.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(files.Requests().size(), 1);
    const FileDialogRequest& request = files.Requests().first();
    QCOMPARE(request.kind, FileDialogRequest::OpenFiles);
    // The dialog is parented to the upload window.
    QCOMPARE(request.parent, static_cast<QWidget*>(&w));
    // The dialog speaks the interface's language, title and filters alike.
    QCOMPARE(request.caption, caption);
    QCOMPARE(request.filter, filter);
}

// ------------------------------------------------------------ starting

void TstMusicUploadWidget::startSequence_data()
{
    // Relative rows are created under the temporary folder; rows under "missing/" get a path whose
    // file is never written.
    QTest::addColumn<QStringList>("rows"); // relative: created; "missing/..." not
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("questions"); // confirm, missing, same
    QTest::addColumn<bool>("sent");
    // Answers are message box button values, clicked in order on each question as it opens.
    const int Y = QMessageBox::Yes;
    const int N = QMessageBox::No;
    using S = QStringList;
    using L = QList<int>;
    QTest::newRow("confirmed") << S{"a/one.mp3", "a/two.wav", "b/three.flac"} << L{Y} << S{"confirm"} << true;
    QTest::newRow("declined") << S{"a/one.mp3"} << L{N} << S{"confirm"} << false;
    QTest::newRow("missing file, sent anyway")
        << S{"a/one.mp3", "missing/two.mp3"} << L{Y, Y} << S{"confirm", "missing"} << true;
    QTest::newRow("missing file, not sent")
        << S{"missing/two.mp3", "a/one.mp3"} << L{Y, N} << S{"confirm", "missing"} << false;
    QTest::newRow("same name in two folders, sent anyway")
        << S{"a/one.mp3", "b/one.mp3"} << L{Y, Y} << S{"confirm", "same"} << true;
    QTest::newRow("same name, not sent") << S{"a/one.mp3", "b/one.mp3"} << L{Y, N} << S{"confirm", "same"} << false;
    // missing/one.mp3 is both absent and a second one.mp3, so all three questions are asked, and
    // three Yes answers send both rows.
    QTest::newRow("both questions")
        << S{"a/one.mp3", "missing/one.mp3"} << L{Y, Y, Y} << S{"confirm", "missing", "same"} << true;
}

// The questions come in order; the list leaves in row order, the window
// hides and keeps its rows.
void TstMusicUploadWidget::startSequence()
{
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, sent);

    QStringList paths;
    for (const QString& row : rows)
        paths << (row.startsWith(QLatin1String("missing/")) ? dir_.filePath(row) : Existing(row));
    musicUploadWidget w;
    SetRows(w, paths);
    // Shown first, so that a hide after sending can be checked.
    w.show();
    QSignalSpy started(&w, &musicUploadWidget::StartUploadMusicList);
    QSignalSpy printed(&w, &musicUploadWidget::PrintBar);
    ModalAnswerer answerer;
    for (int answer : answers)
        answerer.click(QMessageBox::StandardButton(answer));

    Button(w, "pb_start")->click();

    // Builds the expected questions as title and text joined by a bar, in asking order; the
    // confirm text counts every row, missing ones included.
    QStringList expected;
    for (const QString& q : questions) {
        if (q == QLatin1String("confirm"))
            expected << QStringLiteral("确认|确认上传 %1 首音乐吗?").arg(paths.size());
        else if (q == QLatin1String("missing"))
            expected << QStringLiteral("确认|列表中可能有的文件已不存在，还要上传吗?");
        else
            expected << QStringLiteral("确认|列表中存在名称相同的文件，还要上传吗?");
    }
    QCOMPARE(answerer.titlesAndTexts(), expected);
    QCOMPARE(answerer.unexpectedCount(), 0);
    for (const ModalAnswerer::Seen& box : answerer.seen()) {
        // Every question is a warning with two buttons.
        QCOMPARE(box.icon, int(QMessageBox::Warning));
        QCOMPARE(box.buttons.size(), 2);
    }
    QCOMPARE(started.count(), sent ? 1 : 0);
    if (sent) {
        // The emitted list is the rows in row order, missing paths included.
        QCOMPARE(started.first().first().toStringList(), paths);
        QCOMPARE(printed.count(), 1);
        QCOMPARE(printed.first().value(0).toString(), QStringLiteral("开始上传%1首歌曲").arg(paths.size()));
        // The status text carries the song count, and 3000 goes with it as the second argument.
        QCOMPARE(printed.first().value(1).toInt(), 3000);
    }
    // The window hides only when the list was sent, and keeps its rows either way.
    QCOMPARE(w.isVisible(), !sent);
    QCOMPARE(Rows(w), paths);
}

void TstMusicUploadWidget::startTextsCountInEnglish_data()
{
    QTest::addColumn<int>("songs");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("status");
    // Counts of one and two check the singular and plural forms of both texts.
    QTest::newRow("one") << 1 << "Upload 1 song?" << "Starting to upload 1 song";
    QTest::newRow("two") << 2 << "Upload 2 songs?" << "Starting to upload 2 songs";
}

void TstMusicUploadWidget::startTextsCountInEnglish()
{
    QFETCH(int, songs);
    QFETCH(QString, question);
    QFETCH(QString, status);
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/English.qm")));
    QApplication::installTranslator(&english);
    QStringList paths;
    for (int i = 0; i < songs; ++i)
        paths << Existing(QStringLiteral("count%1.mp3").arg(i));
    musicUploadWidget w;
    SetRows(w, paths);
    QSignalSpy printed(&w, &musicUploadWidget::PrintBar);
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    Button(w, "pb_start")->click();
    QApplication::removeTranslator(&english);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().text, question);
    QCOMPARE(printed.count(), 1);
    QCOMPARE(printed.first().value(0).toString(), status);
}

void TstMusicUploadWidget::emptyListGreysStart()
{
    musicUploadWidget w;
    QSignalSpy started(&w, &musicUploadWidget::StartUploadMusicList);
    ModalAnswerer answerer;
    QAbstractButton* start = Button(w, "pb_start");
    // Forced on so the click reaches the empty list.
    start->setEnabled(true);
    start->click();
    // An empty list asks nothing and greys the button.
    QVERIFY(!start->isEnabled());
    // Back after its second, as long as the list has rows by then.
    SetRows(w, {Existing("a/one.mp3")});
    // QTRY waits, running the event loop, for the button to come back.
    QTRY_VERIFY(start->isEnabled());
    QCOMPARE(started.count(), 0);
    QCOMPARE(answerer.seen().size(), 0);
}

// Rows delivered while the first question is open: the list asked about
// after it is the one that leaves.
void TstMusicUploadWidget::rowsLeftDuringTheQuestionAreStillSent()
{
    const QStringList paths{Existing("a/one.mp3"), Existing("a/two.mp3")};
    musicUploadWidget w;
    SetRows(w, paths);
    QSignalSpy started(&w, &musicUploadWidget::StartUploadMusicList);
    ModalAnswerer answerer;
    // The handler removes the first row while the question is open, then answers Yes.
    answerer.handle([&w, &paths](QWidget* box) {
        w.DeleteMusic(paths.first());
        static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
    });
    Button(w, "pb_start")->click();
    QCOMPARE(started.count(), 1);
    // Only the row still listed after the answer leaves.
    QCOMPARE(started.first().first().toStringList(), QStringList{paths.last()});
}

void TstMusicUploadWidget::mainWindowDrop_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("sent");
    using S = QStringList;
    // Dropped files are admitted, then every row is asked about at once.
    QTest::newRow("new files, confirmed") << S{} << S{"a/one.mp3", "a/two.wav"} << int(QMessageBox::Yes)
                                          << S{"a/one.mp3", "a/two.wav"};
    // notes.txt is refused, but the row already listed still raises the question and is sent.
    QTest::newRow("nothing admissible, rows listed")
        << S{"a/one.mp3"} << S{"a/notes.txt"} << int(QMessageBox::Yes) << S{"a/one.mp3"};
    // No keeps the window shown and sends nothing.
    QTest::newRow("declined") << S{} << S{"a/one.mp3"} << int(QMessageBox::No) << S{};
}

// A drop on the main window's music targets shows the window and asks at
// once about every row.
void TstMusicUploadWidget::mainWindowDrop()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, dropped);
    QFETCH(int, answer);
    QFETCH(QStringList, sent);

    musicUploadWidget w;
    for (const QString& row : before)
        SetRows(w, {Existing(row)});
    QList<QUrl> urls;
    for (const QString& file : dropped)
        urls << QUrl::fromLocalFile(Existing(file));
    QSignalSpy started(&w, &musicUploadWidget::StartUploadMusicList);
    QSignalSpy tips(&w, &musicUploadWidget::SongMoveTips);
    ModalAnswerer answerer;
    bool shownAtQuestion = false;
    answerer.handle([&](QWidget* box) {
        // Records whether the window was already shown when the question opened.
        shownAtQuestion = w.isVisible();
        static_cast<QMessageBox*>(box)->button(QMessageBox::StandardButton(answer))->click();
    });

    w.HandleMainwindowDrop(urls);

    // Exactly one summary per drop, even when nothing was admitted.
    QCOMPARE(tips.count(), 1);
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(shownAtQuestion);
    QStringList expected;
    for (const QString& file : sent)
        expected << dir_.filePath(file);
    // Nothing sent leaves the window open; a send hides it.
    if (expected.isEmpty()) {
        QCOMPARE(started.count(), 0);
        QVERIFY(w.isVisible());
    } else {
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().first().toStringList(), expected);
        QVERIFY(!w.isVisible());
    }
}

// ------------------------------------------------------------ rows

void TstMusicUploadWidget::removingRows()
{
    musicUploadWidget w;
    // "/m/a.mp3x" begins with "/m/a.mp3", so a prefix match would remove the wrong row.
    SetRows(w, {"/m/a.mp3", "/m/b.mp3", "/m/a.mp3x", "/m/c.mp3"});
    // Delivered files leave one by one; unknown paths change nothing.
    w.DeleteMusic(QStringLiteral("/m/b.mp3"));
    // Matching is exact and case-sensitive: neither "/m/A.mp3" nor "/m/a.mp" removes anything.
    w.DeleteMusic(QStringLiteral("/m/A.mp3"));
    w.DeleteMusic(QStringLiteral("/m/a.mp"));
    QCOMPARE(Rows(w), (QStringList{"/m/a.mp3", "/m/a.mp3x", "/m/c.mp3"}));

    // The delete button and the menu's action take the current row.
    QAbstractButton* remove = Button(w, "pb_delete");
    // Forced on so the click reaches a list with no current row, which removes nothing.
    remove->setEnabled(true);
    remove->click();
    QCOMPARE(Rows(w).size(), 3);
    // Row 1 is now "/m/a.mp3x".
    List(w)->setCurrentRow(1);
    remove->click();
    QCOMPARE(Rows(w), (QStringList{"/m/a.mp3", "/m/c.mp3"}));
    // Row 1 is now "/m/c.mp3".
    List(w)->setCurrentRow(1);
    w.OnDeleteItem();
    QCOMPARE(Rows(w), QStringList{"/m/a.mp3"});

    w.ClearMusicList();
    QCOMPARE(Rows(w), QStringList());
}

void TstMusicUploadWidget::buttonsFollowTheList()
{
    musicUploadWidget w;
    QAbstractButton* start = Button(w, "pb_start");
    QAbstractButton* remove = Button(w, "pb_delete");
    // QTRY polls while the event loop runs, so the buttons may catch up after the list changes.
    QTRY_VERIFY(!start->isEnabled() && !remove->isEnabled());
    SetRows(w, {"/m/a.mp3", "/m/b.mp3"});
    QTRY_VERIFY(start->isEnabled());
    // Rows alone enable start; delete also needs a current row.
    QVERIFY(!remove->isEnabled());
    List(w)->setCurrentRow(0);
    QTRY_VERIFY(remove->isEnabled());
    w.ClearMusicList();
    QTRY_VERIFY(!start->isEnabled() && !remove->isEnabled());
}

void TstMusicUploadWidget::contextMenu()
{
    musicUploadWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window's first menu child is the context menu, with a single delete action.
    QMenu* menu = w.findChild<QMenu*>();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("删除"));

    // At (5, 5) in the list's coordinates; an empty list shows no menu.
    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(List(w), &onEmpty);
    QVERIFY(!menu->isVisible());

    SetRows(w, {"/m/a.mp3", "/m/b.mp3"});
    QContextMenuEvent onRows(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(List(w), &onRows);
    QTRY_VERIFY(menu->isVisible());
    List(w)->setCurrentRow(0);
    // The action removes the current row, as the delete button does.
    menu->actions().first()->trigger();
    QCOMPARE(Rows(w), QStringList{"/m/b.mp3"});
    // The popup is closed before the window goes.
    menu->hide();
}

// The pin switches the native window's stays-on-top hint without hiding or
// re-creating the window; closing unpins it and never ends the program.
void TstMusicUploadWidget::pinKeepsTheWindowOnTop()
{
    musicUploadWidget w;
    // Closing this window does not count towards quitting the application.
    QVERIFY(!w.testAttribute(Qt::WA_QuitOnClose));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWindow* native = w.windowHandle();
    QVERIFY(native);
    // The hint is read from the native window, where the pin changes it.
    QVERIFY(!(native->flags() & Qt::WindowStaysOnTopHint));
    QAbstractButton* pin = w.findChild<QAbstractButton*>(QStringLiteral("pinButton"));
    QVERIFY(pin);
    QCOMPARE(pin->iconSize(), QSize(30, 30));
    QCOMPARE(pin->toolTip(), QStringLiteral("窗口置顶"));

    pin->click();
    QVERIFY(native->flags() & Qt::WindowStaysOnTopHint);
    // The tip says what the next click does.
    QCOMPARE(pin->toolTip(), QStringLiteral("取消置顶"));
    QCOMPARE(w.windowHandle(), native);
    QVERIFY(w.isVisible());
    // The widget's own flags keep no hint, so it was not re-created with new flags.
    QVERIFY(!(w.windowFlags() & Qt::WindowStaysOnTopHint));

    pin->click();
    QVERIFY(!(native->flags() & Qt::WindowStaysOnTopHint));
    // The pin toggles on every click.
    pin->click();
    QVERIFY(native->flags() & Qt::WindowStaysOnTopHint);

    QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
    QVERIFY(w.close());
    // Closing removes the hint, so the next show starts unpinned.
    QVERIFY(!(native->flags() & Qt::WindowStaysOnTopHint));
    w.show();
    QVERIFY(!(w.windowHandle()->flags() & Qt::WindowStaysOnTopHint));
    // No quit was announced at close.
    QCOMPARE(quit.count(), 0);
}

void TstMusicUploadWidget::language()
{
    musicUploadWidget w;
    QCOMPARE(w.windowTitle(), QStringLiteral("请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)"));
    // 589 by 366 is the smallest size the window can take.
    QCOMPARE(w.minimumSize(), QSize(589, 366));
    QCOMPARE(Button(w, "pb_start")->text(), QStringLiteral("开始上传"));

    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/English.qm")));
    QApplication::installTranslator(&english);
    // Language 1 retranslates the captions, title and tooltips checked below from the installed
    // catalogue.
    w.SetLanguage(1);
    QCOMPARE(w.windowTitle(), QStringLiteral("Select music files... (*.mp3, *.wav, *.flac, *.aac)"));
    QCOMPARE(Button(w, "pb_delete")->text(), QStringLiteral("Delete This"));
    QCOMPARE(Button(w, "pb_addsong")->text(), QStringLiteral("Select File"));
    QCOMPARE(Button(w, "pb_start")->text(), QStringLiteral("Start Upload"));
    QCOMPARE(List(w)->toolTip(), QStringLiteral("Drag and drop music files here"));
    QCOMPARE(w.findChild<QAbstractButton*>(QStringLiteral("pinButton"))->toolTip(), QStringLiteral("Keep on Top"));
    // Shown, every caption is whole (on one line or two), none cut short.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const char* name : {"pb_delete", "pb_addsong", "pb_start"}) {
        auto* button = qobject_cast<QtMaterialFlatButton*>(Button(w, name));
        QVERIFY(button);
        const QString shown = button->displayedText();
        // A caption may wrap onto two lines but must not be elided: with line breaks turned into
        // spaces it equals the full text.
        QVERIFY2(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')) == button->text(), qPrintable(shown));
        // Written as the captions are, not in capitals.
        QCOMPARE(button->font().capitalization(), QFont::MixedCase);
    }

    // Another value touches only the tooltip.
    QApplication::removeTranslator(&english);
    // 7 changes only the list's tooltip, back to Chinese, while captions and title keep English.
    w.SetLanguage(7);
    QCOMPARE(List(w)->toolTip(), QStringLiteral("拖拽音乐文件到此处"));
    QCOMPARE(Button(w, "pb_start")->text(), QStringLiteral("Start Upload"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Select music files... (*.mp3, *.wav, *.flac, *.aac)"));

    // Language 0 retranslates with no catalogue installed, so the Chinese source texts return.
    w.SetLanguage(0);
    QCOMPARE(Button(w, "pb_start")->text(), QStringLiteral("开始上传"));
    QCOMPARE(w.windowTitle(), QStringLiteral("请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)"));
}

QTEST_MAIN(TstMusicUploadWidget)
#include "tst_musicuploadwidget.moc"
