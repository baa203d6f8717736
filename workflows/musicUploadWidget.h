#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QMenu;
class QAction;
class QtMaterialIconButton;
class Ui_musicUploadWidget;

// The window in which the user gathers local audio files for one music
// device and confirms their upload. It never talks to a device: a confirmed
// list leaves as StartUploadMusicList, and the main window hands it to the
// device named by deviceIndex. Rows stay until the device reports each file
// as delivered (DeleteMusic) or the user removes them, so an unfinished
// upload can be started again.
class musicUploadWidget : public QWidget
{
    Q_OBJECT

public:
    explicit musicUploadWidget(QWidget* parent = nullptr);
    ~musicUploadWidget() override;

    // The music device the list is meant for; 0 for none. Written by the
    // main window only.
    int deviceIndex = 0;

signals:
    void PrintBar(QString str, int ms);
    void StartUploadMusicList(QStringList);
    // The outcome of one adding of files.
    void SongMoveTips(int duplicates, int rejected, int added);

public slots:
    void SetLanguage(int language);
    void ClearMusicList();
    void OnDeleteItem();
    // Removes the row of a file the device reported as delivered.
    void DeleteMusic(QString path);
    // Files dropped on the main window's music targets: added, and when the
    // list then has rows, the window shows and asks to upload them.
    void HandleMainwindowDrop(QList<QUrl> urls);
    // Takes every file line of the clipboard (Ctrl+V here or on the main window).
    void handlePaste();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    bool CheckFileExist(QStringList list);
    bool CheckListFilenameRepeat(QStringList list);
    void SetTop(bool state);

private:
    // One file offered to the list: the text its extension and name length
    // are checked on, and the text the row holds.
    struct Candidate
    {
        QString tested;
        QString stored;
    };
    void AddCandidates(const QList<Candidate>& candidates);
    static QList<Candidate> CandidatesOfUrls(const QList<QUrl>& urls);

    void AddSongFiles();
    void StartUpload();
    // The questions and the hand-over, from the list `paths` when it is
    // given, else from the rows after the first question.
    void RunStartSequence(const QStringList* paths);
    bool Ask(const QString& text);
    QStringList Rows() const;
    void DeleteSelectedSong();
    void UpdateButtonStates();

    Ui_musicUploadWidget* ui = nullptr;
    QMenu* contextMenu = nullptr;
    QAction* deleteAction = nullptr;
    bool isTop = false;
    QtMaterialIconButton* pinButton = nullptr;
};
