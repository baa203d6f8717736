#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

// The window in which the user gathers audio files for a music device and
// confirms their upload. For now only its interface: the main window creates,
// shows, hides and connects it; the list, its checks and its questions come
// with the window itself.
class musicUploadWidget : public QWidget
{
    Q_OBJECT

public:
    explicit musicUploadWidget(QWidget* parent = nullptr);

    // The music device the list is meant for; 0 for none. Written by the
    // main window only.
    int deviceIndex = 0;

signals:
    void PrintBar(QString str, int ms);
    void StartUploadMusicList(QStringList);
    void SongMoveTips(int duplicates, int rejected, int added);

public slots:
    void SetLanguage(int language);
    void ClearMusicList() {}
    void OnDeleteItem() {}
    void DeleteMusic(QString path) { Q_UNUSED(path) }
    void HandleMainwindowDrop(QList<QUrl> urls) { Q_UNUSED(urls) }
};
