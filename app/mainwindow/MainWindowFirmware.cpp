// Firmware upgrades as the main window runs them: a file from the disk (the
// page button, drag and drop, paste and the command line all end in
// StartSendFirmware), the online firmware list, and the boxes that follow a
// controller's hand-over and verdict.
#include "MainWindow.h"

#include "AppSettings.h"
#include "ControllerCalls.h"
#include "DeviceController.h"
#include "DeviceRecords.h"
#include "DeviceRegistry.h"
#include "FileDialogs.h"
#include "FirmwareNameCheck.h"
#include "Globals.h"
#include "HostUtils.h"
#include "HttpClient.h"
#include "QtMaterialSnackbar.h"
#include "onlineDialog.h"

#include <QDebug>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

namespace {

// How long the firmware server may take to accept a connection before the
// online list reports the network as unreachable.
constexpr int kServerProbeMs = 1000;

bool AskYesNo(const QString& title, const QString& text)
{
    return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

bool ControllerAcceptsName(DeviceController* controller, const QString& fileName, bool* callMade)
{
    // The model's rule touches no controller state, so it runs here in the
    // GUI thread.
    *callMade = controller != nullptr;
    return controller && controller->AcceptsFirmwareName(fileName);
}

QString MainWindow::ChooseFirmwareFile()
{
    QString filter = tr("bin文件 (*.bin)");
    if (debugMode)
        filter.prepend(tr("所有文件 (*);;"));
    return ChooseOpenFile(this, tr("请选择升级的固件"), QStringLiteral("."), filter);
}

void MainWindow::SelectFirmwareFile()
{
    const QString path = ChooseFirmwareFile();
    if (path.isEmpty())
        return;
    StartSendFirmware(path);
}

void MainWindow::StartSendFirmware(QString path)
{
    if (!QFileInfo(path).isFile()) {
        snackbar->addInstantMessage(tr("文件不存在！"));
        // The poll repeats the command-line upgrade on every tick; a file
        // that went away since the start ends it after one message.
        if (autoUpgradeIndex == currentDevice && path == cmdLineFirmwarePath)
            autoUpgradeIndex = 0;
        return;
    }

    // Every box below runs a nested event loop in which the device may go
    // and another come; the request belongs to the device it began with.
    const int device = currentDevice;
    const auto sameDevice = [this, device] {
        if (currentDevice == device)
            return true;
        qDebug().noquote() << GetDeviceName(device) << "firmware request dropped: the device changed";
        return false;
    };
    const DeviceRecord record = deviceRegistry.value(device);
    // No device (a page reached by the test-mode arrows): nobody to hand the
    // file to, so nothing is asked either.
    if (!record.device)
        return;

    if (record.firmwareCheck) {
        bool callMade = false;
        const bool accepted = ControllerAcceptsName(record.device, QFileInfo(path).fileName(), &callMade);
        if (!callMade)
            return;
        if (!accepted) {
            snackbar->addInstantMessage(tr("固件格式错误!"));
            return;
        }
    }

    // The command-line upgrade of the connected device asks no confirmation;
    // a file the user chose always does.
    const bool fromCommandLine = autoUpgradeIndex == device && path == cmdLineFirmwarePath;
    if (!fromCommandLine && !AskYesNo(tr("确认"), tr("确认升级固件\"%1\"吗?").arg(path)))
        return;
    autoUpgradeIndex = 0;
    if (!sameDevice())
        return;

    if (record.firmwareCheck) {
        T_OvuGeneralStruct general;
        if (!ContainsDevice(device) || !CopyDeviceGeneral(device, &general))
            return;
        const QString current = general.software_version;
        if (current.isEmpty() && --versionReadRetries > 0) {
            snackbar->addInstantMessage(tr("正在读取当前版本信息..."));
            return;
        }
        const QString target = VersionFromFirmwareName(QFileInfo(path).fileName());
        if (!VersionLessOrEqual(current, target)) {
            if (!AskYesNo(tr("提示"),
                          tr("目标固件\"%1\" 比当前固件\"%2\"版本更低，确认要降级吗？").arg(target, current))
                || !sameDevice())
                return;
        }
        if (!record.minFirmwareVersion.isEmpty() && !VersionLessOrEqual(record.minFirmwareVersion, target)) {
            if (!AskYesNo(tr("提示"), tr("目标固件\"%1\"版本过低，降级后可能无法连接至此软件，确认要降级吗？").arg(target))
                || !sameDevice())
                return;
        }
    }

    DeviceController* controller = record.device;
    QMetaObject::invokeMethod(
        controller, [controller, path] { controller->StartSendFirmware(path); }, Qt::AutoConnection);
}

void MainWindow::FirmwareTransmissionFinished()
{
    upgradingDeviceName = GetDeviceName(currentDevice);
    UIMainWindowGifSet(1);
    transferBox.setText(tr("[%1]固件传输完成，设备正在重启\n请不要断开USB数据线，等待固件升级完成!")
                            .arg(GetDeviceName(currentDevice)));
    // A second hand-over while the box is up only renews its text.
    if (transferBox.isVisible())
        return;
    // Placed once shown, when a message box has taken its final size.
    transferBox.show();
    CentreOnWindow(&transferBox);
    transferBox.exec();
}

void MainWindow::FirmwareUpgradeFinished(QString targetversion)
{
    ShowVerdict(tr("[%1] 固件 [%2] 升级完成!").arg(GetDeviceName(currentDevice), targetversion));
}

void MainWindow::FirmwareUpgradeFailed(QString targetversion, QString curversion)
{
    ShowVerdict(tr("[%1] 固件 [%2] 升级失败!\n当前版本：[%3]").arg(GetDeviceName(currentDevice), targetversion, curversion));
}

void MainWindow::ShowVerdict(const QString& text)
{
    ReviewQuitQuestion();
    // Also ends the transfer box's modal run.
    transferBox.close();
    auto* box = new QMessageBox(QMessageBox::Information, tr("提示"), text, QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    CentreOnWindow(box);
    box->raise();
}

void MainWindow::CentreOnWindow(QWidget* box) const
{
    // move() places the frame, so the frame's size is what is halved.
    const QSize size = box->frameGeometry().size();
    box->move(geometry().center() - QPoint(size.width() / 2, size.height() / 2));
}

void MainWindow::PlaceOverWindow(QWidget* window) const
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The size the window's layout will give it when shown.
    if (QLayout* layout = window->layout())
        layout->activate();
    // The frame around the window, once it has been shown with one.
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize room = available.size() - frame;
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    QRect outer(QPoint(), window->size() + frame);
    outer.moveCenter(frameGeometry().center());
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    window->move(outer.topLeft());
}

void MainWindow::ShowOverWindow(QWidget* window) const
{
    const bool opening = !window->isVisible();
    if (opening)
        PlaceOverWindow(window);
    window->show();
    // Now with its frame.
    if (opening)
        PlaceOverWindow(window);
}

void MainWindow::OnlineUpgradeStart()
{
    const int opening = currentDevice;
    if (AppSettings::FirmwareServerHost().isEmpty()) {
        ShowMissingSetting(tr("没有设置固件服务器，无法在线升级。\n请在 %1 中把 %2 设为固件服务器的地址。"),
                           AppSettings::FirmwareServerHostKey());
        return;
    }
    // The probe asks the port the list request will use.
    if (!IsTcpReachable(AppSettings::FirmwareServerHost(), FirmwareServerPort(), kServerProbeMs)) {
        snackbar->addInstantMessage(tr("请检查网络连接！"));
        return;
    }
    T_OvuGeneralStruct general;
    if (!ContainsDevice(opening) || !CopyDeviceGeneral(opening, &general))
        return;
    if (general.software_version.isEmpty()) {
        snackbar->addInstantMessage(tr("正在读取当前版本信息..."));
        return;
    }

    QPointer<onlineDialog> dialog = new onlineDialog(this);
    latestOnlineDialog = dialog;
    connect(dialog, &onlineDialog::OnlineUpdate, this,
            [this, opening](int index, QString version, QString firmwareUrl) {
                HandleOnlineUpdate(opening, index, version, firmwareUrl);
            });
    connect(this, &MainWindow::Online_GetFirmwareInfo, dialog, &onlineDialog::GetFirmwareInfo);
    emit Online_GetFirmwareInfo(opening, general.software_version);
    dialog->exec();

    // Each opening releases its dialog, and with it the client and its
    // thread.
    if (latestOnlineDialog == dialog)
        latestOnlineDialog = nullptr;
    delete dialog.data();
}

void MainWindow::HandleOnlineUpdate(int openingIndex, int index, QString version, QString firmwareUrl)
{
    if (index != currentDevice) {
        qDebug().noquote() << tr("设备信息错误，请检查连接！");
        return;
    }
    if (index != openingIndex) {
        qDebug().noquote() << "设备index不合法";
        return;
    }
    DeviceController* controller = GetDeviceObject(index);
    if (OnlineUpgradeCalls* calls = GroupCalls<OnlineUpgradeCalls>(controller))
        QMetaObject::invokeMethod(
            controller, [calls, version, firmwareUrl] { calls->OnlineUpdate(version, firmwareUrl); },
            Qt::QueuedConnection);
}
