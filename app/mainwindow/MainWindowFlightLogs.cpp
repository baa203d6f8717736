// OV300's flight-log page: the list, the download batch's title, progress and
// result, stop, erase all, and the one-time upgrade that flashes a flight
// controller waiting in its bootloader. The controller does the MAVLink work;
// these handlers only ask, show and confirm.
#include "MainWindow.h"

#include "ControllerCalls.h"
#include "DeviceRegistry.h"
#include "HostUtils.h"
#include "LogModel.h"
#include "MavLogGetter.h"
#include "ModelTable.h"
#include "OV300.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "Ui_MainWindow.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

namespace {

constexpr int kListRequestMessageMs = 3000;
constexpr int kOV300 = int(E_OVUDevice::OV300);

} // namespace

bool MainWindow::OV300IsDownloadingLogs() const
{
    const ControllerAccess access = SlotOf(kOV300).access;
    return access.isDownloadingLogs && access.isDownloadingLogs();
}

void MainWindow::RequestLogList()
{
    logModel->clearData();
    PrintBar(tr("开始获取日志目录"), kListRequestMessageMs);
    DeviceController* controller = GetDeviceObject(currentDevice);
    if (FlightLogCalls* calls = GroupCalls<FlightLogCalls>(controller))
        QMetaObject::invokeMethod(controller, [calls] { calls->StartGetLogList(); }, Qt::QueuedConnection);
}

void MainWindow::HandleStartGettingLogList()
{
    if (currentDevice != kOV300)
        return;
    qDebug().noquote() << tr("开始接收%1 LogList").arg(GetDeviceName(currentDevice));
    logModel->clearData();
    ui->pb_loglist_ov300->setValue(0);
    if (!OV300IsDownloadingLogs())
        ui->pb_recvloglist_ov300->setEnabled(false);
}

void MainWindow::HandleAddLog(T_LogDataStruct entry)
{
    // A list that was asked for by an OV300 since gone is not shown under
    // whatever device came next.
    if (currentDevice != kOV300)
        return;
    logModel->addData(entry);
}

void MainWindow::HandleLoglistRecvFinished(uint16_t count)
{
    Q_UNUSED(count)
    if (currentDevice != kOV300)
        return;
    snackbar->addInstantMessage(tr("日志列表接收完成"));
    if (!OV300IsDownloadingLogs())
        ui->pb_recvloglist_ov300->setEnabled(true);
}

void MainWindow::HandleLoglistRecvError()
{
    ReviewQuitQuestion();
    if (currentDevice != kOV300)
        return;
    snackbar->addInstantMessage(tr("日志列表接收错误"));
    if (!OV300IsDownloadingLogs())
        ui->pb_recvloglist_ov300->setEnabled(true);
}

void MainWindow::ToggleLogDownload()
{
    if (!OV300IsDownloadingLogs()) {
        StartGetLog(kOV300);
        return;
    }
    DeviceController* controller = SlotOf(kOV300).controller;
    if (FlightLogCalls* calls = GroupCalls<FlightLogCalls>(controller))
        QMetaObject::invokeMethod(controller, [calls] { calls->StopProcessLog(); }, Qt::AutoConnection);
}

void MainWindow::HandleStartGettingLog(T_MavLogInfo info, int cur, int total)
{
    // cur counts the files of the batch already on disk: a batch of three
    // shows [0/3], [1/3] and [2/3] in turn; a single file shows no counter.
    const QString counter = total == 1 ? QString() : QStringLiteral("[%1/%2]").arg(cur).arg(total);
    logTitle = QStringLiteral("%1%2 %3%4 ").arg(tr("日志")).arg(info.id).arg(tr("进度"), counter);
    ui->lb_logtitle_ov300->setText(logTitle);
}

void MainWindow::HandleLogRecvBar(double percent)
{
    ui->lb_logtitle_ov300->setText(QStringLiteral(" ") + logTitle + QString::number(percent, 'f', 2)
                                   + QStringLiteral("%"));
}

// The end of a download batch: the result box, or the stop notice when the
// batch ended before its last file.
void MainWindow::HandleLogDownloadFinished(QString path, int cur, int total)
{
    ReviewQuitQuestion();
    const QString counter = QStringLiteral("[%1/%2]").arg(cur).arg(total);
    ui->lb_logtitle_ov300->setText(counter);
    ui->pb_recvloglist_ov300->setEnabled(true);

    const bool single = total == 1;
    if (cur != total) {
        snackbar->addInstantMessage(single ? tr("日志接收停止") : tr("日志下载停止！[%1/%2]").arg(cur).arg(total));
        return;
    }
    ShowLogElsewhereBox(tr("接收完成！") + (single ? QString() : counter), path);
}

void MainWindow::RequestDeleteAllLog()
{
    const auto answer = QMessageBox::warning(this, tr("提示"), tr("确认要擦除所有日志吗？"),
                                             QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The box ran its own event loop, in which the OV300 may have gone.
    if (currentDevice != kOV300)
        return;
    DeviceController* controller = GetDeviceObject(currentDevice);
    if (FlightLogCalls* calls = GroupCalls<FlightLogCalls>(controller))
        QMetaObject::invokeMethod(controller, [calls] { calls->DeleteAllLog(); }, Qt::QueuedConnection);
}

void MainWindow::ShowLogCellTip(const QModelIndex& index)
{
    ui->tv_loglist_ov300->setToolTip(index.model() ? index.data(Qt::DisplayRole).toString() : QString());
}

void MainWindow::HandleOnetimeUpgrade()
{
    ui->pb_dev_protobuf->setText(tr("设备升级中"));
}

void MainWindow::StartOnetimeUpgrade()
{
    const QString disconnectFirst = tr("请先断开所有设备的连接!");
    if (currentDevice != 0) {
        snackbar->addInstantMessage(disconnectFirst);
        return;
    }
    const QString path = ChooseFirmwareFile();
    if (path.isEmpty())
        return;
    const DeviceRecord record = deviceRegistry.value(kOV300);
    if (record.firmwareCheck && !OV300::CheckFirmwarePattern(QFileInfo(path).fileName())) {
        snackbar->addInstantMessage(tr("固件格式错误!"));
        return;
    }
    // The file dialog ran its own event loop, in which a device may have
    // connected.
    if (currentDevice != 0) {
        snackbar->addInstantMessage(disconnectFirst);
        return;
    }
    DeviceController* controller = SlotOf(kOV300).controller;
    FlightLogCalls* calls = GroupCalls<FlightLogCalls>(controller);
    if (!calls)
        return;
    // Until the controller reports the end, OV300 counts as connected
    // although no link was made: the poll then leaves the page alone.
    currentDevice = kOV300;
    UISwitchingQuiet(kOV300);
    QMetaObject::invokeMethod(
        controller, [calls, path] { calls->StartSendFirmwareOnetime(path); }, Qt::AutoConnection);
}
