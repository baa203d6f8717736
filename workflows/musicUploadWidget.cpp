/*
 * Collects audio file paths in a list widget from the file dialog, drag and drop, the clipboard,
 * or a drop on the main window, and hands them on as one upload request. Each way in builds
 * Candidates and passes them through AddCandidates, which filters them and reports the counts with
 * SongMoveTips. Starting asks for confirmation, checks that the files exist and that no two share
 * a file name, emits StartUploadMusicList and hides the window. A timer refreshes the start and
 * delete buttons, and the pin button toggles stay-on-top on the native window.
 */
#include "musicUploadWidget.h"

#include "DroppedFiles.h"
#include "FileDialogs.h"
#include "FileNames.h"
#include "QtMaterialIconButton.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "Ui_musicUploadWidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDebug>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QWindow>

namespace {

// Longest file name the devices store, in UTF-16 code units.
constexpr int kMaxNameLength = 100;
// Period, in ms, of the timer that re-enables or disables the start and delete buttons.
constexpr int kButtonStateMs = 300;
// How long the start button stays disabled after a click on an empty list.
constexpr int kStartLockMs = 1000;
// How long the start message stays up, passed along with PrintBar.
constexpr int kStartMessageMs = 3000;

QString NameOf(const QString& text)
{
    // Keeps the text after the last '/': "a/b.mp3" gives "b.mp3", while a text without '/' gives
    // -1 + 1 = 0 and so is kept whole.
    return text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

musicUploadWidget::musicUploadWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_musicUploadWidget)
{
    ui->setupUi(this);
    // Closing this window never ends the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setStyleSheet(QStringLiteral("musicUploadWidget {background-color:rgb(255, 255, 255);}"));
    setWindowTitle(tr("请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)"));
    setAcceptDrops(true);
    // setupUi has already resized the window to 589 by 366, so that size becomes the smallest
    // allowed.
    setMinimumSize(size());
    // The window stays on top only while pinned (SetTop): a desktop has no
    // topmost bit to set once.
    ui->musicList->installEventFilter(this);

    const QIcon unpinned(QStringLiteral(":/pic_src/top_unselect.png"));
    pinButton = new QtMaterialIconButton(unpinned, this);
    pinButton->setObjectName(QStringLiteral("pinButton"));
    // Index 0 places the pin button to the left of the three form buttons.
    ui->horizontalLayout->insertWidget(0, pinButton);
    pinButton->setIcon(unpinned);
    pinButton->setIconSize(QSize(30, 30));
    pinButton->setToolTip(tr("窗口置顶"));

    contextMenu = new QMenu(this);
    deleteAction = new QAction(QIcon::fromTheme(QStringLiteral("X")), tr("删除"), this);
    contextMenu->addAction(deleteAction);
    connect(deleteAction, &QAction::triggered, this, &musicUploadWidget::OnDeleteItem);

    connect(ui->pb_addsong, &QAbstractButton::clicked, this, &musicUploadWidget::AddSongFiles, Qt::DirectConnection);
    connect(ui->pb_start, &QAbstractButton::clicked, this, &musicUploadWidget::StartUpload);
    connect(ui->pb_delete, &QAbstractButton::clicked, this, &musicUploadWidget::DeleteSelectedSong);
    connect(pinButton, &QAbstractButton::clicked, this, [this] { SetTop(!isTop); });

    auto* buttonStateTimer = new QTimer(this);
    connect(buttonStateTimer, &QTimer::timeout, this, &musicUploadWidget::UpdateButtonStates);
    buttonStateTimer->start(kButtonStateMs);
}

musicUploadWidget::~musicUploadWidget()
{
    delete ui;
}

// ------------------------------------------------------------ adding files

void musicUploadWidget::AddCandidates(const QList<Candidate>& candidates)
{
    // Counts per batch. Rows are added as the loop goes, so a name repeated within one batch
    // counts as a duplicate from its second copy on.
    int duplicates = 0;
    int rejected = 0;
    int added = 0;
    for (const Candidate& candidate : candidates) {
        if (!HasAudioExtension(candidate.tested)) {
            ++rejected;
            continue;
        }
        // A device keeps its song list one name per line: a name with a line
        // break or another control character would read back as other songs.
        if (FileNames::HasControlCharacter(NameOf(candidate.stored))) {
            ++rejected;
            // Percent-encoding, with '/' and ':' kept, writes any control character out as %XX in
            // the log line.
            qDebug().noquote() << "control character in name:" << candidate.stored.toUtf8().toPercentEncoding("/:");
            continue;
        }
        // A name of 101 UTF-16 units is rejected; one of exactly 100 passes.
        if (NameOf(candidate.tested).size() > kMaxNameLength) {
            ++rejected;
            qDebug().noquote() << "filesize longer than 100: " + candidate.tested;
            continue;
        }
        // Duplicates are exact, case-sensitive matches of the stored text against the rows already
        // in the list.
        if (!ui->musicList->findItems(candidate.stored, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
            ++duplicates;
            qDebug().noquote() << "chongfu:" + candidate.stored;
            continue;
        }
        ui->musicList->addItem(candidate.stored);
        ++added;
    }
    // Emitted even when every count is zero, as for an empty batch.
    emit SongMoveTips(duplicates, rejected, added);
}

QList<musicUploadWidget::Candidate> musicUploadWidget::CandidatesOfUrls(const QList<QUrl>& urls)
{
    QList<Candidate> candidates;
    for (const QUrl& url : urls) {
        const QString path = LocalPathOfUrl(url);
        candidates.append({path, path});
    }
    return candidates;
}

void musicUploadWidget::AddSongFiles()
{
    const QStringList paths =
        ChooseOpenFiles(this, tr("请选择文件"), QString(),
                        tr("音乐文件 (*.mp3 *.wav *.flac *.aac)") + QStringLiteral(";;") + tr("所有文件 (*)"));
    // The dialogs give an empty list on cancel; then nothing is added and no tips are emitted.
    if (paths.isEmpty())
        return;
    QList<Candidate> candidates;
    for (const QString& path : paths)
        candidates.append({path, path});
    AddCandidates(candidates);
}

void musicUploadWidget::handlePaste()
{
    const QString text = QApplication::clipboard()->text(QClipboard::Clipboard);
    qDebug().noquote() << "clipboardText:" + text;
    QList<Candidate> candidates;
    // The line is kept as it stands, not decoded; the whole line is what
    // the extension and name length are checked on.
    for (const QString& line : ClipboardFileLines(text))
        candidates.append({line, PastedLinePath(line)});
    AddCandidates(candidates);
}

void musicUploadWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void musicUploadWidget::dragMoveEvent(QDragMoveEvent* event)
{
    Q_UNUSED(event)
}

void musicUploadWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    Q_UNUSED(event)
}

void musicUploadWidget::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    const QList<Candidate> candidates = CandidatesOfUrls(event->mimeData()->urls());
    // The URLs are read into candidates before the drop is accepted.
    AcceptDropAsCopy(event);
    AddCandidates(candidates);
}

void musicUploadWidget::HandleMainwindowDrop(QList<QUrl> urls)
{
    AddCandidates(CandidatesOfUrls(urls));
    // Nothing was added and no earlier rows remain, so the window stays as it is.
    if (ui->musicList->count() == 0)
        return;
    show();
    raise();
    // The snapshot includes rows added earlier, not only the dropped files.
    const QStringList paths = Rows();
    RunStartSequence(&paths);
}

// ------------------------------------------------------------ starting

void musicUploadWidget::StartUpload()
{
    if (ui->musicList->count() == 0) {
        ui->pb_start->setEnabled(false);
        // The timer has this window as its context, so the re-enable is dropped if the window goes
        // first.
        QTimer::singleShot(kStartLockMs, this, [this] { ui->pb_start->setEnabled(true); });
        return;
    }
    RunStartSequence(nullptr);
}

void musicUploadWidget::RunStartSequence(const QStringList* paths)
{
    // The count is that of the rows at this moment, before any box has run.
    if (!Ask(tr("确认上传 %n 首音乐吗?", nullptr, ui->musicList->count())))
        return;
    // The boxes run nested event loops in which delivered files may leave
    // the list; the list asked about is the one handed over.
    const QStringList list = paths ? *paths : Rows();
    // A missing file and a shared file name each need their own yes; a no at any step returns with
    // nothing emitted and the window still shown.
    if (!CheckFileExist(list) && !Ask(tr("列表中可能有的文件已不存在，还要上传吗?")))
        return;
    if (CheckListFilenameRepeat(list) && !Ask(tr("列表中存在名称相同的文件，还要上传吗?")))
        return;
    emit PrintBar(tr("开始上传%n首歌曲", nullptr, list.size()), kStartMessageMs);
    emit StartUploadMusicList(list);
    hide();
}

bool musicUploadWidget::Ask(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, tr("确认"), text, QMessageBox::Yes | QMessageBox::No, this);
    // Any close of the box without pressing Yes counts as no.
    return box.exec() == QMessageBox::Yes;
}

bool musicUploadWidget::CheckFileExist(QStringList list)
{
    for (const QString& path : qAsConst(list)) {
        // Stops at the first missing path; an empty list counts as all present.
        if (!QFileInfo::exists(path))
            return false;
    }
    return true;
}

bool musicUploadWidget::CheckListFilenameRepeat(QStringList list)
{
    QSet<QString> names;
    for (const QString& path : qAsConst(list)) {
        // Compares only the final file name, case-sensitively: "/a/x.mp3" and "/b/x.mp3" count as
        // a repeat.
        const QString name = QFileInfo(path).fileName();
        if (names.contains(name))
            return true;
        names.insert(name);
    }
    return false;
}

QStringList musicUploadWidget::Rows() const
{
    QStringList rows;
    for (int row = 0; row < ui->musicList->count(); ++row)
        rows.append(ui->musicList->item(row)->text());
    return rows;
}

// ------------------------------------------------------------ removing rows

void musicUploadWidget::DeleteMusic(QString path)
{
    for (int row = 0; row < ui->musicList->count(); ++row) {
        if (ui->musicList->item(row)->text() == path) {
            // takeItem hands the item over, and deleting it both frees it and removes the row;
            // only the first matching row goes.
            delete ui->musicList->takeItem(row);
            return;
        }
    }
}

void musicUploadWidget::OnDeleteItem()
{
    if (QListWidgetItem* item = ui->musicList->currentItem())
        delete ui->musicList->takeItem(ui->musicList->row(item));
}

void musicUploadWidget::ClearMusicList()
{
    qDebug() << "Cleaning List";
    ui->musicList->clear();
}

void musicUploadWidget::DeleteSelectedSong()
{
    const QModelIndex current = ui->musicList->currentIndex();
    if (current.isValid())
        delete ui->musicList->takeItem(current.row());
}

void musicUploadWidget::UpdateButtonStates()
{
    const bool hasRows = ui->musicList->count() > 0;
    ui->pb_start->setEnabled(hasRows);
    // Delete also needs a current row; with none, only start may be enabled.
    ui->pb_delete->setEnabled(hasRows && ui->musicList->currentIndex().isValid());
}

// ------------------------------------------------------------ events

bool musicUploadWidget::eventFilter(QObject* watched, QEvent* event)
{
    // With an empty list the event goes on to the default handling and no menu appears.
    if (watched == ui->musicList && event->type() == QEvent::ContextMenu && ui->musicList->count() > 0) {
        contextMenu->popup(QCursor::pos());
        // Returning true consumes the event, so the list shows no menu of its own.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void musicUploadWidget::keyPressEvent(QKeyEvent* event)
{
    // The platform's paste shortcut reads the clipboard; accepting the event stops it from
    // reaching the parent.
    if (event->matches(QKeySequence::Paste)) {
        handlePaste();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void musicUploadWidget::closeEvent(QCloseEvent* event)
{
    // Unpinning on close means the window is not on top when it is shown again.
    SetTop(false);
    event->accept();
}

void musicUploadWidget::SetTop(bool state)
{
    isTop = state;
    pinButton->setIcon(QIcon(state ? QStringLiteral(":/pic_src/top_select.png")
                                   : QStringLiteral(":/pic_src/top_unselect.png")));
    pinButton->setToolTip(state ? tr("取消置顶") : tr("窗口置顶"));
    // On the native window only, so that the window is neither re-created
    // nor hidden; it is made now when the window was never shown.
    create();
    QWindow* window = windowHandle();
    // Without a native window only the icon and tooltip change.
    if (!window)
        return;
    // The flags are taken from the widget and set on the QWindow alone, as the comment above
    // requires.
    Qt::WindowFlags flags = windowFlags();
    if (state)
        flags |= Qt::WindowStaysOnTopHint;
    else
        flags &= ~Qt::WindowStaysOnTopHint;
    window->setFlags(flags);
}

void musicUploadWidget::SetLanguage(int language)
{
    // The list's tooltip is set for any value; the rest changes only for 0 and 1.
    ui->musicList->setToolTip(tr("拖拽音乐文件到此处"));
    if (language != 0 && language != 1)
        return;
    ui->retranslateUi(this);
    // retranslateUi leaves the pin button alone, so its tooltip is set again from the current pin
    // state.
    pinButton->setToolTip(isTop ? tr("取消置顶") : tr("窗口置顶"));
    // Fixed texts rather than tr(): 0 gives the Chinese title and 1 the English one, whatever
    // translator is loaded.
    setWindowTitle(language == 0 ? QStringLiteral("请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)")
                                 : QStringLiteral("Select music files... (*.mp3, *.wav, *.flac, *.aac)"));
}
