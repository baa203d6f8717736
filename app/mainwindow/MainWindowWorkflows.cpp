// The user's workflows on the device pages: firmware upgrade, online list,
// logs, music hand-off, drag and drop and paste, and the test-mode tools.
//
// Still to come here: each workflow's behaviour; until then the slots exist
// so that the controllers and pages can be wired to them.
#include "MainWindow.h"

#include "DeviceTraits.h"
#include "MavLogGetter.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QKeyEvent>

void MainWindow::HandleStartUploadMusicList(QStringList paths)
{
    Q_UNUSED(paths)
}

void MainWindow::HandleSongMoveTips(int duplicates, int rejected, int added)
{
    Q_UNUSED(duplicates)
    Q_UNUSED(rejected)
    Q_UNUSED(added)
}

void MainWindow::handlePaste()
{
}

void MainWindow::TryDebugTerminal()
{
}

void MainWindow::TryConfigWebsite()
{
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    QMainWindow::keyPressEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    QMainWindow::dragEnterEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    QMainWindow::dragMoveEvent(event);
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event)
{
    QMainWindow::dragLeaveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    QMainWindow::dropEvent(event);
}

void MainWindow::StartOnetimeUpgrade()
{
}

void MainWindow::ShowMusicUpload(int device)
{
    Q_UNUSED(device)
}

void MainWindow::AutoRefreshMediaList(int device)
{
    // As the user's click: a button still locked from the last refresh
    // ignores it.
    if (auto* button = PageButton("pb_recvlist_", device))
        QMetaObject::invokeMethod(button, "click");
}

void MainWindow::RequestMediaList(int device)
{
    Q_UNUSED(device)
}

void MainWindow::HandleStartGettingList(int device)
{
    Q_UNUSED(device)
}

void MainWindow::HandleMediaListRecvFinished(int device, QString path)
{
    Q_UNUSED(device)
    Q_UNUSED(path)
}

void MainWindow::RequestDeleteMedia(int device)
{
    Q_UNUSED(device)
}

void MainWindow::HandleDelMusic(int device, uint8_t index)
{
    Q_UNUSED(device)
    Q_UNUSED(index)
}

void MainWindow::HandleAddLog(T_LogDataStruct entry)
{
    Q_UNUSED(entry)
}

void MainWindow::HandleLoglistRecvError()
{
}

void MainWindow::HandleLoglistRecvFinished(uint16_t count)
{
    Q_UNUSED(count)
}

void MainWindow::HandleStartGettingLogList()
{
}

void MainWindow::HandleStartGettingLog(T_MavLogInfo info, int cur, int total)
{
    Q_UNUSED(info)
    Q_UNUSED(cur)
    Q_UNUSED(total)
}

void MainWindow::HandleLogRecvBar(double percent)
{
    Q_UNUSED(percent)
}

void MainWindow::HandleOnetimeUpgrade()
{
}

void MainWindow::RequestLogList()
{
}

void MainWindow::HandleLogDownloadFinished(QString path, int cur, int total)
{
    Q_UNUSED(path)
    Q_UNUSED(cur)
    Q_UNUSED(total)
}

void MainWindow::ToggleLogDownload()
{
}

void MainWindow::RequestDeleteAllLog()
{
}

void MainWindow::ShowLogCellTip(const QModelIndex& index)
{
    Q_UNUSED(index)
}
