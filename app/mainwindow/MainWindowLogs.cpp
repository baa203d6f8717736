// Log workflows of the device pages: fetching a device's log archive (and
// OV300's selected flight logs) into a folder the user picks, the box that
// follows a received archive (show, decrypt, upload), the upload's checks and
// the log service probe, the QR code of an uploaded log and decryption in
// place.
#include "MainWindow.h"

#include "AppSettings.h"
#include "ControllerCalls.h"
#include "DeviceController.h"
#include "DeviceRegistry.h"
#include "FileDialogs.h"
#include "FileEncryption.h"
#include "Globals.h"
#include "HostUtils.h"
#include "HttpClient.h"
#include "LogModel.h"
#include "LogQrDialog.h"
#include "MavLogGetter.h"
#include "ModelTable.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "Ui_MainWindow.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTableView>

namespace {

// Largest archive the log service takes: 20 MiB less one byte.
constexpr qint64 kMaxUploadLogSize = 20971519;
constexpr int kLogServiceProbeMs = 1000;
constexpr int kFetchMessageMs = 5000;
constexpr int kStatusMessageMs = 3000;

} // namespace

int MainWindow::WiredDeviceOf(const QObject* controller) const
{
    if (!controller)
        return 0;
    for (auto it = deviceSlots.constBegin(); it != deviceSlots.constEnd(); ++it) {
        if (it->controller == controller)
            return it.key();
    }
    return 0;
}

void MainWindow::StartGetLog(int device)
{
    // The dialogs below run event loops of their own, in which the device
    // may go, or another come: the request goes to the device whose button
    // was pressed, or nowhere.
    const auto buttonDeviceIsCurrent = [this, device] {
        if (device == currentDevice)
            return true;
        snackbar->addInstantMessage(tr("%1未连接!").arg(GetDeviceName(device)));
        return false;
    };

    const QString folder = ChooseDirectory(this, tr("请选择文件保存路径..."), QStringLiteral("."));
    if (folder.isEmpty())
        return;
    if (!QDir(folder).exists()) {
        snackbar->addInstantMessage(tr("当前日志保存目录不存在，请检查！"));
        return;
    }
    if (!buttonDeviceIsCurrent())
        return;
    const auto answer = QMessageBox::question(nullptr, tr("确认"), tr("保存日志到:\n\"%1\"吗?").arg(folder),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes || !buttonDeviceIsCurrent())
        return;

    DeviceController* controller = GetDeviceObject(currentDevice);
    if (currentDevice == int(E_OVUDevice::OV300)) {
        QTableView* table = ui->tv_loglist_ov300;
        const QModelIndexList selected = table->selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return;
        QList<T_MavLogInfo> infos;
        QSet<int> rowsTaken;
        for (const QModelIndex& index : selected) {
            if (rowsTaken.contains(index.row()))
                continue;
            rowsTaken.insert(index.row());
            T_MavLogInfo info;
            info.id = uint16_t(logModel->idAt(index).toUInt());
            info.size = logModel->sizeAt(index).toUInt();
            info.time_utc = logModel->timeAt(index).toUInt();
            infos.append(info);
        }
        if (FlightLogCalls* calls = GroupCalls<FlightLogCalls>(controller))
            QMetaObject::invokeMethod(
                controller, [calls, infos, folder] { calls->StartDownloadLogList(infos, folder); },
                Qt::AutoConnection);
        ui->pb_recvloglist_ov300->setEnabled(false);
        table->clearSelection();
        table->selectionModel()->clearCurrentIndex();
        return;
    }

    ShowOperationBar(tr("开始获取日志：%1").arg(folder), kFetchMessageMs);
    if (LogCalls* calls = GroupCalls<LogCalls>(controller))
        QMetaObject::invokeMethod(controller, [calls, folder] { calls->StartGetLog(folder); }, Qt::AutoConnection);
}

void MainWindow::LogRecvFinished(QString path)
{
    // Which device the archive came from, so that it is never uploaded under
    // another device's serial number.
    int device = WiredDeviceOf(sender());
    if (device == 0)
        device = currentDevice;

    ui->lb_barstatus->setText(tr("接收完成！"));
    SetUI_TRButton_Running_Enable();

    QMessageBox box(this);
    box.setWindowTitle(tr("提示"));
    box.setText(tr("接收完成！"));
    QAbstractButton* open = box.addButton(tr("打开"), QMessageBox::ActionRole);
    QAbstractButton* decrypt = extendedDebugMode ? box.addButton(tr("解密"), QMessageBox::ActionRole) : nullptr;
    QAbstractButton* upload = box.addButton(tr("上传"), QMessageBox::ActionRole);
    box.addButton(tr("完成"), QMessageBox::ActionRole);
    if (QFileInfo(path).size() > kMaxUploadLogSize) {
        upload->setEnabled(false);
        upload->setToolTip(tr("日志文件过大，请用其他方式传到欧武售后！"));
    }
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return;
    if (clicked == open)
        ShowInExplorer(path);
    else if (decrypt && clicked == decrypt)
        DecryptLogFile(path);
    else if (clicked == upload)
        UploadLog(path, device);
}

void MainWindow::ShowLogElsewhereBox(const QString& text, const QString& path)
{
    QMessageBox box(this);
    box.setWindowTitle(tr("提示"));
    box.setText(text);
    QAbstractButton* open = box.addButton(tr("打开"), QMessageBox::ActionRole);
    box.addButton(tr("完成"), QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == open)
        ShowInExplorer(path);
}

void MainWindow::UploadLog(const QString& path, int device)
{
    if (QFileInfo(path).size() > kMaxUploadLogSize) {
        qDebug() << "log file over 20M";
        ShowLogElsewhereBox(tr("日志文件太大，请使用其他方法将日志文件给到欧武售后进行分析！"), path);
        return;
    }
    // Read only now: the device may have gone, or another come, while the
    // box was open.
    T_OvuGeneralStruct general;
    if (device != currentDevice || !CopyDeviceGeneral(currentDevice, &general) || general.sn.isEmpty()) {
        ShowLogElsewhereBox(tr("设备SN读取失败，请用其他方式将日志文件给到欧武售后分析！"), path);
        return;
    }

    const QString probeUrl = LogServiceUrl(QLatin1String(HttpClient::kUploadPath)).toString();
    if (probeUrl.isEmpty()) {
        // Nothing to retry: no address is configured (or not a usable one).
        ShowMissingSetting(tr("没有可用的日志服务地址，无法在线上传日志。\n请在 %1 中把 %2 设为日志服务的网址。"),
                           AppSettings::LogServiceKey(debugMode));
        return;
    }
    while (!IsApiReachable(probeUrl, kLogServiceProbeMs)) {
        QMessageBox box(this);
        box.setWindowTitle(tr("提示"));
        box.setText(tr("请检查网络连接！"));
        QAbstractButton* retry = box.addButton(tr("重试"), QMessageBox::ActionRole);
        box.addButton(tr("取消"), QMessageBox::ActionRole);
        box.exec();
        if (box.clickedButton() != retry)
            return;
    }
    // The probe and the boxes ran event loops of their own.
    if (device != currentDevice) {
        ShowLogElsewhereBox(tr("设备SN读取失败，请用其他方式将日志文件给到欧武售后分析！"), path);
        return;
    }
    DeviceController* controller = GetDeviceObject(currentDevice);
    if (LogCalls* calls = GroupCalls<LogCalls>(controller))
        QMetaObject::invokeMethod(controller, [calls, path] { calls->OnlineLogUpload(path); }, Qt::AutoConnection);
}

void MainWindow::ShowLogQRCode(QString url)
{
    auto* dialog = new LogQrDialog(url);
    dialog->exec();
}

void MainWindow::DecryptLogFile(QString path)
{
    if (!QFileInfo(path).exists()) {
        PrintBar(tr("文件不存在！"), kStatusMessageMs);
        return;
    }
    const bool ok = DecryptFileInPlace(path);

    QMessageBox box(this);
    box.setWindowTitle(tr("提示"));
    QAbstractButton* open = nullptr;
    if (ok) {
        box.setText(tr("解密完成！"));
        open = box.addButton(tr("打开"), QMessageBox::ActionRole);
    } else {
        box.setText(tr("解密失败！"));
    }
    box.addButton(tr("完成"), QMessageBox::ActionRole);
    box.exec();
    if (open && box.clickedButton() == open)
        ShowInExplorer(path);
}

void MainWindow::SelectLogToDecrypt()
{
    const QString path = ChooseOpenFile(this, tr("选择日志文件"), QStringLiteral("."), QString());
    if (!path.isEmpty())
        DecryptLogFile(path);
}
