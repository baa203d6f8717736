// The user's workflows on the device pages: firmware upgrade, online list,
// logs, music hand-off, drag and drop and paste, and the test-mode tools.
//
// Still to come here: each workflow's behaviour; until then the slots exist
// so that the controllers and pages can be wired to them.
#include "MainWindow.h"

#include <QDragEnterEvent>
#include <QKeyEvent>

void MainWindow::FirmwareUpgradeFinished(QString targetversion)
{
    Q_UNUSED(targetversion)
}

void MainWindow::FirmwareUpgradeFailed(QString targetversion, QString curversion)
{
    Q_UNUSED(targetversion)
    Q_UNUSED(curversion)
}

void MainWindow::FirmwareTransmissionFinished()
{
}

void MainWindow::StartSendFirmware(QString path)
{
    Q_UNUSED(path)
}

void MainWindow::OnlineUpgradeStart()
{
}

void MainWindow::StartGetLog()
{
}

void MainWindow::LogRecvFinished(QString path)
{
    Q_UNUSED(path)
}

void MainWindow::ShowLogQRCode(QString url)
{
    Q_UNUSED(url)
}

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

void MainWindow::SelectLogToDecrypt()
{
}

void MainWindow::StartOnetimeUpgrade()
{
}
