// The media lists of the music pages (refresh, the list arriving, delete,
// free memory) and the hand-off of a confirmed music list to the connected
// device.
#include "MainWindow.h"

#include "ControllerCalls.h"
#include "DeviceController.h"
#include "DeviceRegistry.h"
#include "ModelTable.h"
#include "MediaFileListModel.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "Ui_MainWindow.h"
#include "musicUploadWidget.h"

#include <QAbstractButton>
#include <QDebug>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressBar>
#include <QTimer>

namespace {

constexpr int kRefreshLockMs = 5000;
constexpr int kRefreshMessageMs = 5000;
constexpr int kListFinishedMessageMs = 1000;
constexpr int kDeleteDelayMs = 300;
constexpr int kDeleteMessageMs = 3000;
// The delete request carries the row in one byte.
constexpr int kLastAddressableRow = 255;

} // namespace

void MainWindow::ShowMusicUpload(int device)
{
    ShowOverWindow(musicWindow);
    musicWindow->raise();
    musicWindow->deviceIndex = device;
}

void MainWindow::AutoRefreshMediaList(int device)
{
    // As the user's click. A button still locked from the last refresh (the
    // device came back within the lock) refreshes when the lock ends.
    QAbstractButton* button = ui->devicePage(device).recvList;
    if (!button)
        return;
    if (button->isEnabled())
        button->click();
    else
        refreshAfterLock.insert(device);
}

void MainWindow::RequestMediaList(int device)
{
    if (device != currentDevice)
        return;
    const DeviceSlot slot = SlotOf(device);
    if (slot.media)
        slot.media->clearData();
    ShowOperationBar(tr("开始获取媒体目录"), kRefreshMessageMs);
    // Locked for its whole time whatever the request's outcome, so that a
    // device is never asked twice at once.
    if (QAbstractButton* button = ui->devicePage(device).recvList) {
        button->setEnabled(false);
        QTimer::singleShot(kRefreshLockMs, this, [this, button, device] {
            button->setEnabled(true);
            if (refreshAfterLock.remove(device) && device == currentDevice)
                button->click();
        });
    }
    DeviceController* controller = GetDeviceObject(device);
    if (MediaCalls* calls = GroupCalls<MediaCalls>(controller))
        QMetaObject::invokeMethod(controller, [calls] { calls->StartGetList(); }, Qt::QueuedConnection);
}

void MainWindow::HandleStartGettingList(int device)
{
    if (device != currentDevice)
        return;
    const DeviceSlot slot = SlotOf(device);
    if (slot.media)
        slot.media->clearData();
    if (QProgressBar* bar = ui->devicePage(device).listBar)
        bar->setValue(0);
}

void MainWindow::HandleMediaListRecvFinished(int device, QString path)
{
    Q_UNUSED(path)
    // The rows follow this signal. The message names the device the list
    // came from, current or not.
    PrintBar(tr("接收%1 List完成").arg(GetDeviceName(device)), kListFinishedMessageMs);
    if (QProgressBar* bar = ui->devicePage(device).listBar)
        bar->setValue(100);
}

void MainWindow::RequestDeleteMedia(int device)
{
    // A page shown by the test-mode arrows while another device is current
    // would address that device with this page's row.
    if (device != currentDevice) {
        qDebug().noquote() << GetDeviceName(device) << "delete refused: the device is not connected";
        return;
    }
    const DeviceSlot slot = SlotOf(device);
    const QItemSelectionModel* selection = slot.listView ? slot.listView->selectionModel() : nullptr;
    const QModelIndex current = selection ? selection->currentIndex() : QModelIndex();
    if (!current.isValid())
        return;
    const QString name = current.data(Qt::DisplayRole).toString();
    const int row = current.row();
    if (row > kLastAddressableRow) {
        // Cut to one byte it would name another file.
        PrintBar(tr("只能删除列表中前 %1 个文件").arg(kLastAddressableRow + 1), kDeleteMessageMs);
        qDebug().noquote() << GetDeviceName(device) << "delete refused, row out of reach:" << row;
        return;
    }
    qDebug().noquote() << QStringLiteral("%1删除文件：%2 序号：%3").arg(GetDeviceName(device), name).arg(row);
    const auto byte = uint8_t(row);
    QTimer::singleShot(kDeleteDelayMs, this, [this, device, byte] { InvokeDeleteFileByIndex(device, byte); });
}

void MainWindow::InvokeDeleteFileByIndex(int device, uint8_t row)
{
    // The row belongs to that device's list; after a change of device it
    // would delete some other file.
    if (device != currentDevice) {
        qDebug().noquote() << GetDeviceName(device) << "delete dropped: the device changed";
        return;
    }
    DeviceController* controller = GetDeviceObject(device);
    if (MediaCalls* calls = GroupCalls<MediaCalls>(controller))
        QMetaObject::invokeMethod(controller, [calls, row] { calls->DeleteFileByIndex(row); }, Qt::AutoConnection);
}

void MainWindow::HandleDelMusic(int device, uint8_t index)
{
    if (device != currentDevice)
        return;
    const DeviceSlot slot = SlotOf(device);
    const QString name = slot.media ? slot.media->index(index, 0).data(Qt::DisplayRole).toString() : QString();
    PrintBar(tr("删除音频 %1 成功").arg(name), kDeleteMessageMs);
}

void MainWindow::HandleStartUploadMusicList(QStringList paths)
{
    // The list was gathered for one device; any other, or none, gets nothing.
    if (currentDevice != musicWindow->deviceIndex) {
        qDebug().noquote() << "Music list dropped: it was meant for" << GetDeviceName(musicWindow->deviceIndex);
        return;
    }
    DeviceController* controller = GetDeviceObject(currentDevice);
    if (MediaCalls* calls = GroupCalls<MediaCalls>(controller))
        QMetaObject::invokeMethod(
            controller, [calls, paths] { calls->StartSendMusicList(paths); }, Qt::AutoConnection);
    // One confirmation, one hand-off.
    musicWindow->deviceIndex = 0;
}

void MainWindow::HandleSongMoveTips(int duplicates, int rejected, int added)
{
    // One sentence per count, each with its own stop.
    QStringList sentences;
    if (added != 0)
        sentences << tr("%n 首歌曲添加成功。", nullptr, added);
    if (rejected != 0)
        sentences << tr("%n 个文件格式有误。", nullptr, rejected);
    if (duplicates != 0)
        sentences << tr("%n 首歌曲重复添加。", nullptr, duplicates);
    QString text;
    for (const QString& sentence : qAsConst(sentences)) {
        // A full-width stop keeps its sentences apart by itself; others take
        // a space.
        if (!text.isEmpty() && !text.endsWith(QChar(0x3002)))
            text += QLatin1Char(' ');
        text += sentence;
    }
    if (!text.isEmpty())
        snackbar->addInstantMessage(text);
}
