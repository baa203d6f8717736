// Device sessions: one device at a time is current. A controller reporting a
// connection while none is current becomes current, its page opens and it is
// asked for its general information; the current device reporting the loss
// of its link ends the session and the idle page returns.
#include "MainWindow.h"

#include "ControllerCalls.h"
#include "DeviceController.h"
#include "DeviceRegistry.h"
#include "ModelTable.h"
#include "LogModel.h"
#include "MediaFileListModel.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "Ui_MainWindow.h"
#include "musicUploadWidget.h"

#include <QDebug>
#include <QLabel>
#include <QTimer>

#include <iterator>

namespace {

// How long after a connect each transport-mode query goes out.
constexpr int kTransportModeQueriesMs[] = {500, 1000, 1500};
// How long the last query's answer is waited for; without one the device
// keeps the mode it has at connect.
constexpr int kTransportModeAnswerWaitMs = 2000;
constexpr int kMediaRefreshDelayMs = 300;

} // namespace

void MainWindow::HandleConnectStatus(int device, bool connected)
{
    // After shutdown began the controllers are going; their last reports
    // change nothing.
    if (threadsStopped)
        return;
    if (connected && currentDevice == 0)
        ConnectSequence(device);
    else if (!connected && currentDevice == device)
        DisconnectSequence(device);
    // A device gone takes its transfer with it.
    ReviewQuitQuestion();
}

void MainWindow::ConnectSequence(int device)
{
    const DeviceSlot slot = SlotOf(device);
    const ModelFacts* traits = slot.traits;
    const bool ov300Device = device == int(E_OVUDevice::OV300);

    if (ov300Device && slot.access.clearDownloadingLogs)
        slot.access.clearDownloadingLogs();
    currentDevice = device;
    raise();

    if (DeviceController* controller = GetDeviceObject(currentDevice)) {
        QMetaObject::invokeMethod(controller, [controller] { controller->GetGeneral(); }, Qt::QueuedConnection);
        MemoryCalls* memory = GroupCalls<MemoryCalls>(controller);
        if (memory && deviceRegistry.value(device).memory)
            QMetaObject::invokeMethod(controller, [memory] { memory->GetMemoryLeft(); }, Qt::QueuedConnection);
    }

    ui->pb_dev_protobuf->setEnabled(true);
    ui->pb_dev_protobuf->setText(tr("设备信息"));

    if (ov300Device) {
        ui->lb_logtitle_ov300->setText(QString());
        ui->pb_loglist_ov300->setValue(0);
        ui->pb_recvloglist_ov300->setEnabled(true);
        if (logModel)
            logModel->clearData();
    }
    // A model may keep the rows it had until its refresh after the connect
    // replaces them; the other music models start empty.
    if (slot.media && !(traits && traits->keepsMediaRows))
        slot.media->clearData();
    versionReadRetries = 3;
    if (device == int(E_OVUDevice::TZ210V))
        ui->pb_online_tz210v->hide();

    if (slot.access.resetTransportMode)
        slot.access.resetTransportMode();
    const quint32 session = ++sessionCount;
    transportModeAwaited = false;
    if (traits && traits->queriesTransportMode) {
        transportModeAwaited = true;
        // Bound to the window rather than to nothing, so that a query still
        // pending when the window goes never runs.
        for (int delay : kTransportModeQueriesMs)
            QTimer::singleShot(delay, this, [this] { InvokeGetTransportMode(); });
        const int lastQuery = kTransportModeQueriesMs[std::size(kTransportModeQueriesMs) - 1];
        QTimer::singleShot(lastQuery + kTransportModeAnswerWaitMs, Qt::PreciseTimer, this, [this, session] {
            if (session == sessionCount && transportModeAwaited) {
                qDebug().noquote() << GetDeviceName(currentDevice) << "no transport mode answer";
                transportModeAwaited = false;
            }
        });
    }

    UISwitching(device);
    UIMainWindowGifSet(0);

    if (slot.media)
        QTimer::singleShot(kMediaRefreshDelayMs, this, [this, device] { AutoRefreshMediaList(device); });
    if (traits && traits->isSerial() && slot.access.clearTrying)
        slot.access.clearTrying();
}

void MainWindow::DisconnectSequence(int device)
{
    const DeviceSlot slot = SlotOf(device);

    if (DeviceController* controller = GetDeviceObject(device))
        QMetaObject::invokeMethod(controller, [controller] { controller->ClearGeneral(); }, Qt::QueuedConnection);
    // No figure until the next device reports one.
    if (slot.memoryLabel)
        slot.memoryLabel->clear();
    ui->pb_dev_protobuf->setEnabled(false);

    const QString name = GetDeviceName(currentDevice);
    // What the device's last operation ended with comes before the notice.
    CarryEndText();
    if (slot.access.isUpgrading && slot.access.isUpgrading()) {
        // The device restarts with its new firmware; the button says so
        // until it is back.
        snackbar->addInstantMessage(tr("%1 正在进行升级...").arg(name));
        ui->pb_dev_protobuf->setText(tr("%1升级中...").arg(name));
    } else {
        snackbar->addInstantMessage(tr("%1 已断开").arg(name));
        ui->pb_dev_protobuf->setText(tr("请连接设备"));
    }

    if (device == int(E_OVUDevice::OV300) && slot.access.clearRebooting)
        slot.access.clearRebooting();
    UISwitching(0);
    if (slot.media)
        slot.media->clearData();
    musicWindow->hide();
    musicWindow->deviceIndex = 0;
    currentDevice = 0;
}

void MainWindow::HandleTransportModeReported(int device)
{
    if (device == currentDevice)
        transportModeAwaited = false;
}

void MainWindow::InvokeGetTransportMode()
{
    // Whichever device is current when the query fires; a model without the
    // query is left alone.
    if (currentDevice == 0)
        return;
    DeviceController* controller = GetDeviceObject(currentDevice);
    if (TransportModeCalls* calls = GroupCalls<TransportModeCalls>(controller))
        QMetaObject::invokeMethod(controller, [calls] { calls->GetTransportMode(); }, Qt::AutoConnection);
}
