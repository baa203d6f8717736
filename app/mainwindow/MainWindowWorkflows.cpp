// The user's workflows on the device pages that have no file of their own:
// the flight-log list, the one-time upgrade, and the keys (paste and the
// test-mode tools).
//
// Still to come here: each workflow's behaviour; until then the slots exist
// so that the controllers and pages can be wired to them.
#include "MainWindow.h"

#include "DeviceTraits.h"
#include "MavLogGetter.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QKeyEvent>


void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Paste, in every mode and on every page (handlePaste decides).
    if (event->matches(QKeySequence::Paste)) {
        handlePaste();
        event->accept();
        return;
    }
    HandleDebugKey(event);
    QMainWindow::keyPressEvent(event);
}

void MainWindow::StartOnetimeUpgrade()
{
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
