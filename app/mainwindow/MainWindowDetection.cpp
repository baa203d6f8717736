// The 300 ms detection poll: identity requests while no device is connected,
// the USB driver checks on every fifteenth idle tick, the housekeeping of the
// connected device (command-line upgrade, free memory, media delete button,
// OV300's log download button), and handing serial devices found by the
// detector to their controllers.
#include "MainWindow.h"

#include "AppSettings.h"
#include "ControllerCalls.h"
#include "DeviceController.h"
#include "DeviceRegistry.h"
#include "DeviceServices.h"
#include "ModelTable.h"
#include "Globals.h"
#include "HostUtils.h"
#include "InvokeAndWait.h"
#include "MediaFileListModel.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "SerialDetect.h"
#include "Ui_MainWindow.h"
#include "UsbNetworkDevices.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

namespace {

constexpr int kDriverCheckEvery = 15;
constexpr int kMemoryQueryEvery = 10;

const char kKeyNoCheckRndis[] = "driver_nocheck_rndis";
const char kKeyNoCheckNcm[] = "driver_nocheck_ncm";
const char kKeyNoCheckTz210v[] = "driver_nocheck_tz210v";
const char kKeyNoCheckCp210[] = "driver_nocheck_cp210";

bool NoCheckKey(const char* key)
{
    return AppSettings::Value(QLatin1String(key), 0).toBool();
}

} // namespace

void MainWindow::DetactForDevice()
{
    // Unsigned, so that the count wraps after years of running instead of
    // overflowing.
    ++detectTick;

    if (driverKeysPending) {
        driverKeysPending = false;
        rndisPromptArmed = !NoCheckKey(kKeyNoCheckRndis);
        ncmPromptArmed = !NoCheckKey(kKeyNoCheckNcm);
        tz210vPromptArmed = !NoCheckKey(kKeyNoCheckTz210v);
        // Read like the others; no check of this kind is made.
        (void)NoCheckKey(kKeyNoCheckCp210);
    }

    if (currentDevice == 0)
        IdleTick();
    else
        ConnectedTick();
}

void MainWindow::IdleTick()
{
    if (detectTick % kDriverCheckEvery == 0 && !RunDriverChecks())
        return;

    // Every enabled model is asked; a box opened by a driver check may have
    // let a device become current meanwhile, and it is asked all the same.
    // A controller of the window's own that would ask its device nothing now
    // (no link, no port waiting) is left asleep.
    const QList<int> indices = deviceRegistry.keys();
    for (int index : indices) {
        const DeviceRecord record = deviceRegistry.value(index);
        if (!record.enabled || !record.device)
            continue;
        const auto slot = deviceSlots.constFind(index);
        if (slot != deviceSlots.constEnd() && slot->controller == record.device && slot->access.detectionWouldAsk
            && !slot->access.detectionWouldAsk())
            continue;
        DeviceController* controller = record.device;
        QMetaObject::invokeMethod(controller, [controller] { controller->Detacting(); }, Qt::QueuedConnection);
    }
}

bool MainWindow::RunDriverChecks()
{
    // Each prompt is disarmed before its box opens: the poll goes on inside
    // the box's event loop and must not open it a second time.
    if (rndisPromptArmed && HasRndisDeviceProblem()) {
        qDebug().noquote() << "有RNDIS设备需要更新驱动";
        rndisPromptArmed = false;
        AskUsbNetDriverHelp(false);
    }
    if (tz210vPromptArmed && IsTZ210VPresent()) {
        qDebug().noquote() << "有TZ210V RNDIS设备需要更新驱动";
        tz210vPromptArmed = false;
        if (!AskTZ210VDriver())
            return false;
    }
    if (ncmPromptArmed && HasNcmDeviceProblem()) {
        qDebug().noquote() << "有NCM设备需要更新驱动";
        ncmPromptArmed = false;
        AskUsbNetDriverHelp(true);
    }
    return true;
}

void MainWindow::AskUsbNetDriverHelp(bool ncm)
{
    const UsbNetKind kind = ncm ? UsbNetKind::Ncm : UsbNetKind::Rndis;
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("提示"));
    box.setText(tr("检测到可能有%1设备需要手动更新驱动,\n打开帮助文档？")
                    .arg(ncm ? QStringLiteral("NCM") : QStringLiteral("RNDIS")));
    // The kernel drives these adapters; what the user can do is make sure its
    // module is there.
    box.setInformativeText(tr("驱动此类设备的内核模块：%1（请确认它已加载）").arg(UsbNetDriverModule(kind)));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QAbstractButton* noMore = box.addButton(tr("不再提醒"), QMessageBox::ActionRole);
    box.exec();

    if (box.clickedButton() == box.button(QMessageBox::Yes)) {
        QTimer::singleShot(500, this, [this] { OpenDeviceManagerAsAdmin(); });
        QAction* help = ncm ? ui->ac_html_drive_yq6 : ui->ac_html_drive;
        QMetaObject::invokeMethod(help, [help] { help->trigger(); }, Qt::QueuedConnection);
    } else if (box.clickedButton() == noMore) {
        AppSettings::SetValue(QLatin1String(ncm ? kKeyNoCheckNcm : kKeyNoCheckRndis), 1);
    }
}

bool MainWindow::AskTZ210VDriver()
{
    const QString module = UsbNetDriverModule(UsbNetKind::Rndis);
    QMessageBox box(this);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(tr("提示"));
    box.setInformativeText(tr("驱动此类设备的内核模块：%1（请确认它已加载）").arg(module));
    QAbstractButton* confirm = box.addButton(tr("确认"), QMessageBox::ActionRole);
    box.addButton(tr("取消"), QMessageBox::ActionRole);
    QAbstractButton* noMore = box.addButton(tr("不再提醒"), QMessageBox::ActionRole);

    if (!IsProcessElevated()) {
        box.setText(tr("检测到可能有TZ210V需要手动更新驱动,\n安装需要以管理员身份运行，现在重启欧武助手吗？\n"
                       "(请在接下来弹出的界面允许欧武助手安装驱动!)"));
        box.exec();
        if (box.clickedButton() == confirm)
            RestartElevated();
        else if (box.clickedButton() == noMore)
            AppSettings::SetValue(QLatin1String(kKeyNoCheckTz210v), 1);
        return false;
    }

    box.setText(tr("检测到可能有TZ210V需要手动更新驱动,\n一键安装驱动？"));
    box.exec();
    if (box.clickedButton() == noMore) {
        AppSettings::SetValue(QLatin1String(kKeyNoCheckTz210v), 1);
        return false;
    }
    if (box.clickedButton() != confirm)
        return false;

    QMessageBox result(this);
    result.setIcon(QMessageBox::NoIcon);
    result.setWindowTitle(tr("提示"));
    if (UpdateTZ210VRndisDriver()) {
        result.setText(tr("安装成功，请重新拔插设备以连接！"));
        result.addButton(tr("确认"), QMessageBox::ActionRole);
        result.exec();
    } else {
        result.setText(tr("安装失败，请参考文档手动安装！"));
        QAbstractButton* open = result.addButton(tr("打开"), QMessageBox::ActionRole);
        result.addButton(tr("取消"), QMessageBox::ActionRole);
        result.exec();
        if (result.clickedButton() == open) {
            const QString guide = QCoreApplication::applicationDirPath()
                + QStringLiteral("/docs/drive/TZ210V/Driver Installation Guide.docx");
            qDebug().noquote() << guide;
            ShowInExplorer(QDir::toNativeSeparators(guide));
        }
    }
    return true;
}

void MainWindow::OpenDeviceManagerAsAdmin()
{
    // There is no device manager to start elevated here; the program's own
    // list of the USB adapters and their drivers stands in for it, as it
    // does behind the menu entry.
    ui->ac_rndischeck->trigger();
}

void MainWindow::ConnectedTick()
{
    if (autoUpgradeIndex != 0) {
        TryAutoUpgrade();
        // The upgrade may have asked the user; the device may have gone
        // while the box was open.
        if (currentDevice == 0)
            return;
    }

    if (currentDevice == int(E_OVUDevice::OV300)) {
        RefreshLogDownloadState();
        return;
    }
    RefreshFreeMemory(currentDevice);
}

void MainWindow::TryAutoUpgrade()
{
    // A model asked for its transport mode after connect sends by that mode:
    // the upgrade waits for the device's answer (or for the end of the wait
    // for it), so that the file goes the way the device takes it rather than
    // by the mode set at connect.
    if (transportModeAwaited)
        return;
    const int index = autoUpgradeIndex;
    const DeviceRecord record = deviceRegistry.value(index);
    T_OvuGeneralStruct info;
    // The device's general information has not come yet.
    if (!CopyDeviceGeneral(index, &info) || info.model.isEmpty())
        return;
    if (record.memory) {
        qlonglong freeBytes = 0;
        MemoryCalls* memory = GroupCalls<MemoryCalls>(record.device);
        if (!memory || !InvokeAndWait(record.device, [&] { freeBytes = memory->MemoryLeftStatus(); })
            || freeBytes == 0)
            return;
    }
    // Read again: the device may have gone during the blocking call.
    info = T_OvuGeneralStruct();
    if (!CopyDeviceGeneral(index, &info) || info.model.isEmpty())
        return;
    StartSendFirmware(cmdLineFirmwarePath);
}

void MainWindow::RefreshFreeMemory(int device)
{
    const DeviceSlot slot = SlotOf(device);
    if (!slot.memoryLabel)
        return;

    const qint64 freeBytes = slot.access.freeMemoryBytes ? slot.access.freeMemoryBytes() : 0;
    const bool unknown = freeBytes == 0 || slot.memoryLabel->text().isEmpty();
    if (unknown) {
        if (memoryPollCount + 1 < kMemoryQueryEvery) {
            ++memoryPollCount;
        } else {
            memoryPollCount = 0;
            // The processing page (or another) is shown: leave the device in
            // peace until the next round.
            if (ui->tabWidget->currentIndex() != device)
                return;
            qDebug().noquote() << GetDeviceName(device) + QStringLiteral(" checking memory...");
            DeviceController* controller = GetDeviceObject(device);
            if (MemoryCalls* memory = GroupCalls<MemoryCalls>(controller))
                QMetaObject::invokeMethod(controller, [memory] { memory->GetMemoryLeft(); }, Qt::QueuedConnection);
        }
    }

    if (!slot.deleteButton)
        return;
    const QItemSelectionModel* selection = slot.listView ? slot.listView->selectionModel() : nullptr;
    const bool hasRows = slot.media && slot.media->rowCount(QModelIndex()) > 0;
    slot.deleteButton->setEnabled(hasRows && selection && selection->currentIndex().isValid());
}

void MainWindow::RefreshLogDownloadState()
{
    const ControllerAccess access = SlotOf(int(E_OVUDevice::OV300)).access;
    const bool downloading = access.isDownloadingLogs && access.isDownloadingLogs();
    const bool receivingList = access.isReceivingLogList && access.isReceivingLogList();

    QtMaterialRaisedButtonOvu* download = ui->pb_downloadlog_ov300;
    if (downloading) {
        download->setBackgroundColor(QColor(QStringLiteral("#BD3B33")));
        download->setText(tr("停止"));
    } else {
        download->setBackgroundColor(QColor(127, 183, 248, 178));
        download->setText(tr("下载选中"));
    }
    ui->tv_loglist_ov300->setEnabled(!downloading);
    ui->pb_sendfirmware_ov300->setEnabled(!downloading);
    ui->pb_online_ov300->setEnabled(!downloading);
    ui->pb_deleteloglist_ov300->setEnabled(!downloading);

    const QItemSelectionModel* selection = ui->tv_loglist_ov300->selectionModel();
    download->setEnabled(downloading || (selection && selection->hasSelection() && !receivingList));
}

void MainWindow::HandleSerialDetect(QString port, int device)
{
    if (currentDevice != 0)
        return;
    // Only the serial models are handed a port.
    const ModelFacts* traits = FindModel(device);
    if (!traits || !traits->isSerial())
        return;

    bool opened = false;
    DeviceController* controller = GetDeviceObject(device);
    SerialConnectCalls* serial = GroupCalls<SerialConnectCalls>(controller);
    if (!serial || !InvokeAndWait(controller, [&] { opened = serial->TrySerialConnect(port); }))
        opened = false;
    if (opened)
        return;

    qDebug().noquote() << QStringLiteral("TrySerialConnect ") + port << "failed!";
    // The detector stopped when it reported the port; it scans again unless
    // a device has become current meanwhile.
    if (currentDevice == 0)
        SetSerialScan(true);
}

void MainWindow::SerialConnectCallback(bool result)
{
    if (!result)
        SetSerialScan(true);
}
