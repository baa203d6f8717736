// Creating the nineteen controllers in one loop over the model table, each in
// a thread of its own, recording them in the device registry and connecting
// them to the window: the common connections, the log upload ones, those of
// the model's interface group, the media list models, the serial detection
// items and the flight-log view.
#include "MainWindow.h"

#include "DeviceRegistry.h"
#include "ModelTable.h"
#include "LogModel.h"
#include "MediaFileListModel.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "SerialDetect.h"
#include "Ui_MainWindow.h"
#include "musicUploadWidget.h"

#include "AudioController.h"
#include "MemoryController.h"
#include "ModelControllers.h"
#include "NetworkController.h"
#include "OV300.h"
#include "SerialDevice.h"
#include "TZ210V.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QTableView>

#include <utility>
#include <variant>

namespace {

// The controller as its interface group's class; null, with a warning, when
// the model table gives the model a group its class does not belong to.
template <class Group>
Group* AsGroup(DeviceController* controller, const ModelFacts& model)
{
    // qobject_cast gives null when the controller's class does not derive from Group.
    auto* group = qobject_cast<Group*>(controller);
    if (!group)
        qWarning().noquote() << model.name << "is not of its interface group's class"
                             << Group::staticMetaObject.className() << "; its group's connections are left out.";
    return group;
}

} // namespace

void MainWindow::InitDevices()
{
    // One controller per model, in the model table's order.
    for (const ModelFacts& model : AllModels())
        SetupModel(model);
}

void MainWindow::SetupModel(const ModelFacts& model)
{
    const int index = model.index;
    // Without a controller the model gets nothing: no thread, registry entry, page widgets or
    // connections.
    DeviceController* controller = CreateModelController(index);
    if (!controller)
        return;
    StartInOwnThread(controller);
    // Models with a negative mediaSlot have no media list; the list model must exist before
    // BindPageWidgets, which takes it from mediaModels by slot.
    if (model.mediaSlot >= 0)
        mediaModels[model.mediaSlot] = new MediaFileListModel(this, &mediaFileLists[model.mediaSlot]);
    // Attached before the page binding and wiring, which read the registry's memory, logUpload and
    // enabled flags for this index.
    deviceRegistry.attach(index, controller, GeneralReaderOf(controller));
    // Set before BindPageWidgets, which does nothing for a slot without traits.
    deviceSlots[index].traits = &model;
    deviceSlots[index].controller = controller;
    // Widgets are bound before wiring because WireMemoryOnly connects to the slot's memory label
    // and WireMusic uses the slot's media model.
    BindPageWidgets(index);
    BindAccess(controller, index);

    // Every controller gets the common connections; the group switch adds the rest.
    WireCommon(controller, index);
    switch (model.group) {
    case InterfaceGroup::Music:
        if (auto* audio = AsGroup<AudioController>(controller, model))
            WireMusic(audio, index);
        break;
    case InterfaceGroup::Plain:
        if (auto* network = AsGroup<NetworkController>(controller, model))
            WirePlain(network, index);
        break;
    case InterfaceGroup::MemoryOnly:
        if (auto* memory = AsGroup<MemoryController>(controller, model))
            WireMemoryOnly(memory, index);
        break;
    // No cast here: WireSerial accepts any controller, and one that is not a SerialDevice still
    // gets its connect status and firmware button.
    case InterfaceGroup::Serial:
        WireSerial(controller, index);
        break;
    case InterfaceGroup::FlightUnit:
        if (auto* unit = AsGroup<OV300>(controller, model))
            WireFlightUnit(unit, index);
        break;
    }
}

void MainWindow::BindPageWidgets(int index)
{
    DeviceSlot& slot = deviceSlots[index];
    if (!slot.traits)
        return;
    const Ui_MainWindow::DevicePage page = ui->devicePage(index);
    // Only models flagged with memory get a memory label; the others keep none.
    if (deviceRegistry.value(index).memory)
        slot.memoryLabel = page.memory;
    if (slot.traits->mediaSlot >= 0) {
        slot.listView = page.list;
        slot.deleteButton = page.deleteList;
        slot.media = mediaModels[slot.traits->mediaSlot];
        // A page may have no list view; the media model is then bound to the slot only.
        if (slot.listView)
            slot.listView->setModel(slot.media);
    }
}

void MainWindow::BindAccess(DeviceController* controller, int index)
{
    ControllerAccess& access = deviceSlots[index].access;
    const ModelFacts* traits = deviceSlots[index].traits;
    // Each function captures the controller pointer; those the controller's class cannot fill stay
    // empty, and callers test them before calling.
    access.isUpgrading = [controller] { return controller->UpgradingStatus(); };
    access.detectionWouldAsk = [controller] { return controller->DetectionWouldAsk(); };
    if (auto* memory = qobject_cast<MemoryController*>(controller))
        access.freeMemoryBytes = [memory] { return qint64(memory->MemoryLeftStatus()); };
    // resetTransportMode is filled only for Kolp controllers whose model entry asks for it.
    if (auto* kolp = qobject_cast<KolpController*>(controller)) {
        if (traits && traits->resetsTransportMode)
            access.resetTransportMode = [kolp] { kolp->SetTransportModeToOne(); };
    }
    if (auto* serial = qobject_cast<SerialDevice*>(controller))
        access.clearTrying = [serial] { serial->ClearTrying(); };
    // The flight-log flags: OV300 alone has them.
    if (auto* unit = qobject_cast<OV300*>(controller)) {
        access.clearDownloadingLogs = [unit] { unit->ClearDownloadingLogs(); };
        access.clearRebooting = [unit] { unit->ClearRebooting(); };
        access.isDownloadingLogs = [unit] { return unit->IsDownloadingLogs(); };
        access.isReceivingLogList = [unit] { return unit->IsReceivingLogList(); };
    }
}

void MainWindow::WireCommon(DeviceController* controller, int index)
{
    using C = DeviceController;
    connect(controller, &C::FirmwareUpgradeFinished, this, &MainWindow::FirmwareUpgradeFinished);
    connect(controller, &C::FirmwareUpgradeFailed, this, &MainWindow::FirmwareUpgradeFailed);
    connect(controller, &C::FirmwareTransmissionFinished, this, &MainWindow::FirmwareTransmissionFinished);
    // A processing error turns the button back to idle after the usual delay.
    connect(controller, &C::FirmwareProcessingError, this, &MainWindow::SetUI_TRButton_Running_Enable);
    connect(controller, &C::PrintBar, this, &MainWindow::ShowOperationBar);
    connect(controller, &C::SnakeMessage, this, &MainWindow::SnakeMessage);
    connect(controller, &C::StateUpdatePrint, ui->lb_barstatus, &QLabel::setText);
    connect(controller, &C::OnlineDownloadBar, ui->workingBar, &QProgressBar::setValue);
    // The title first, so that the page shows with it.
    connect(controller, &C::StartProcessing, ui->lb_processingTitle, &QLabel::setText);
    connect(controller, &C::StartProcessing, this, &MainWindow::UISwitching_Procressing);
    // The final message first, then the button back to idle.
    connect(controller, &C::StopProcessing, this, &MainWindow::ShowOperationEnd);
    connect(controller, &C::StopProcessing, this, &MainWindow::SetUI_TRButton_Running_Enable);
    connect(controller, &C::TimeoutError, this, &MainWindow::TimeoutErrorHandle);
    connect(controller, &C::FileSendFinished, this, &MainWindow::SetUI_TRButton_Running_Enable);
    connect(controller, &C::FileSendBar, ui->workingBar, &QProgressBar::setValue);

    // Read once, now: the flag decides the wiring for the whole run.
    auto* network = qobject_cast<NetworkController*>(controller);
    // Only network controllers whose registry entry has logUpload get the upload progress, QR code
    // and idle-button connections.
    if (network && deviceRegistry.value(index).logUpload) {
        connect(network, &NetworkController::OnlineUploadBar, ui->workingBar, &QProgressBar::setValue);
        connect(network, &NetworkController::OnlineUploadFinished, this, &MainWindow::ShowLogQRCode);
        connect(network, &NetworkController::OnlineUploadFinished, this, &MainWindow::SetUI_TRButton_Running_Enable);
    }
}

// Binding the index in the lambda lets one window handler serve every controller; the signal's two
// strings are dropped.
void MainWindow::WireConnectStatus(DeviceController* controller, int index)
{
    connect(controller, &DeviceController::ConnectStatus, this,
            [this, index](bool connected, QString, QString) { HandleConnectStatus(index, connected); });
    // The answers to the session's transport-mode queries.
    auto* kolp = qobject_cast<KolpController*>(controller);
    const ModelFacts* traits = FindModel(index);
    // Only models that query their transport mode listen for its answer, which ends the session's
    // wait in HandleTransportModeReported.
    if (kolp && traits && traits->queriesTransportMode)
        connect(kolp, &KolpController::TransportModeReported, this, [this, index] { HandleTransportModeReported(index); });
}

void MainWindow::WireMusic(AudioController* controller, int index)
{
    // A music page has everything a memory page has, and its media list and
    // music upload.
    WireMemoryOnly(controller, index);
    const DeviceSlot slot = SlotOf(index);
    const Ui_MainWindow::DevicePage page = ui->devicePage(index);
    MediaFileListModel* model = slot.media;

    // Deleting the list on the device is passed on to the music upload window.
    connect(controller, &AudioController::Finished_DeleteMusicList, musicWindow, &musicUploadWidget::DeleteMusic);
    connect(controller, &AudioController::MusicProcessing, ui->workingBar, &QProgressBar::setValue);
    connect(controller, &AudioController::MusicProcessingError, this, &MainWindow::SetUI_TRButton_Running_Enable);
    // Each reported file becomes a row of this model's list.
    connect(controller, &AudioController::AddMusic, model, &MediaFileListModel::addData);
    // The status line names the file before its row goes.
    connect(controller, &AudioController::DelMusic, this, [this, index](uint8_t row) { HandleDelMusic(index, row); });
    connect(controller, &AudioController::DelMusic, model, &MediaFileListModel::delData_index);
    connect(controller, &AudioController::StartGettingList, this, [this, index] { HandleStartGettingList(index); });
    // The media list's progress goes to the page's own bar, not to the shared working bar.
    connect(controller, &AudioController::MediaListBar, page.listBar, &QProgressBar::setValue);
    connect(controller, &AudioController::MediaListRecvFinished, this,
            [this, index](QString path) { HandleMediaListRecvFinished(index, path); });
    // TZ210V alone says whether its device is a DJI one.
    if (auto* tz210v = qobject_cast<TZ210V*>(controller))
        connect(tz210v, &TZ210V::IsDji, ui->pb_online_tz210v, &QWidget::setVisible);

    // Each page button carries its device index, so the shared handlers act on the right model.
    connect(page.sendMusic, &QAbstractButton::clicked, this, [this, index] { ShowMusicUpload(index); });
    connect(page.recvList, &QAbstractButton::clicked, this, [this, index] { RequestMediaList(index); });
    connect(page.deleteList, &QAbstractButton::clicked, this, [this, index] { RequestDeleteMedia(index); });
}

// The base wiring for network models: log download, connect status, firmware and online upgrade
// buttons.
void MainWindow::WirePlain(NetworkController* controller, int index)
{
    const Ui_MainWindow::DevicePage page = ui->devicePage(index);
    connect(controller, &NetworkController::LogRecvBar, ui->workingBar, &QProgressBar::setValue);
    connect(controller, &NetworkController::LogRecvFinished, this, &MainWindow::LogRecvFinished);
    WireConnectStatus(controller, index);
    connect(page.sendFirmware, &QAbstractButton::clicked, this, &MainWindow::SelectFirmwareFile);
    connect(page.recvLog, &QAbstractButton::clicked, this, [this, index] { StartGetLog(index); });
    connect(page.online, &QAbstractButton::clicked, this, &MainWindow::OnlineUpgradeStart);
}

void MainWindow::WireMemoryOnly(MemoryController* controller, int index)
{
    // WirePlain first gives a memory model its connect status and buttons; the memory figure then
    // goes to the label BindPageWidgets found.
    WirePlain(controller, index);
    connect(controller, &MemoryController::UpdateMemory, deviceSlots[index].memoryLabel, &QLabel::setText);
    // A memory error turns the button back to idle.
    connect(controller, &MemoryController::MemoryError, this, &MainWindow::SetUI_TRButton_Running_Enable);
}

void MainWindow::WireSerial(DeviceController* controller, int index)
{
    WireSerialLink(controller, index);
    // Serial models share the serial link wiring with OV300 and add the online-upgrade button.
    connect(ui->devicePage(index).online, &QAbstractButton::clicked, this, &MainWindow::OnlineUpgradeStart);
}

void MainWindow::WireSerialLink(DeviceController* controller, int index)
{
    auto* serial = qobject_cast<SerialDevice*>(controller);
    // Connection results are reported to SerialConnectCallback.
    if (serial)
        serial->ConnectSerialResult(this, [this](bool result) { SerialConnectCallback(result); });
    WireConnectStatus(controller, index);
    connect(ui->devicePage(index).sendFirmware, &QAbstractButton::clicked, this, &MainWindow::SelectFirmwareFile);
    // Only serial models enabled in the registry are added to detection.
    if (serial && deviceRegistry.value(index).enabled)
        AddSerialDetectItem(*serial, index);
}

void MainWindow::AddSerialDetectItem(const SerialDevice& serial, int index)
{
    // The baud rate, vendor and product ids and settle time come from the model table.
    const SerialSignature& signature = FindModel(index)->serial;
    SerialDetectItem item = serial.DetectItem();
    // Whichever item type the variant holds gets the same four fields and is moved into the serial
    // detector, so every type in SerialDetectItem needs them.
    std::visit(
        [this, &signature](auto& detectItem) {
            detectItem.baud = signature.baud;
            detectItem.vid = QLatin1String(signature.vid);
            detectItem.pid = QLatin1String(signature.pid);
            detectItem.settleMs = signature.settleMs;
            serialDetect->AddDetectItem(std::move(detectItem));
        },
        item);
}

// OV300: the serial link, its connect status and firmware button as the
// serial models have them; its flight-log list, download and one-time upgrade.
void MainWindow::WireFlightUnit(OV300* controller, int index)
{
    // Kept so that the stop button can end a rebooting OV300's session.
    ov300 = controller;
    WireSerialLink(controller, index);
    connect(controller, &OV300::AddLog, this, &MainWindow::HandleAddLog);
    connect(controller, &OV300::LoglistRecvError, this, &MainWindow::HandleLoglistRecvError);
    connect(controller, &OV300::LoglistRecvFinished, this, &MainWindow::HandleLoglistRecvFinished);
    connect(controller, &OV300::StartGettingLogList, this, &MainWindow::HandleStartGettingLogList);
    connect(controller, &OV300::StartGettingLog, this, &MainWindow::HandleStartGettingLog);
    QProgressBar* logBar = ui->pb_loglist_ov300;
    // The percent is truncated for the bar, e.g. 42.7 shows as 42.
    connect(controller, &OV300::LogRecvBar, logBar, [logBar](double percent) { logBar->setValue(int(percent)); });
    connect(controller, &OV300::LogRecvBar, this, [this](double percent) { HandleLogRecvBar(percent); });
    connect(controller, &OV300::OnetimeUpgrade, this, &MainWindow::HandleOnetimeUpgrade);
    connect(ui->pb_recvloglist_ov300, &QAbstractButton::clicked, this, &MainWindow::RequestLogList);
    connect(controller, &OV300::LogRecvFinished, this, &MainWindow::HandleLogDownloadFinished);
    connect(ui->pb_downloadlog_ov300, &QAbstractButton::clicked, this, &MainWindow::ToggleLogDownload);
    connect(ui->pb_deleteloglist_ov300, &QAbstractButton::clicked, this, &MainWindow::RequestDeleteAllLog);

    // Created only here; other code tests logModel for null before using it.
    logModel = new LogModel(this);
    QTableView* table = ui->tv_loglist_ov300;
    table->setModel(logModel);
    // The first column takes the spare width, the second fits its contents, no column narrower
    // than 100 pixels.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setMinimumSectionSize(100);
    // The entered signal needs mouse tracking, on the viewport as well; without it no cell tip
    // appears until a button is pressed.
    table->setMouseTracking(true);
    table->viewport()->setMouseTracking(true);
    // With the table as context and a direct connection, the tip is shown at once from the table's
    // own event handling.
    connect(table, &QAbstractItemView::entered, table,
            [this](const QModelIndex& cell) { ShowLogCellTip(cell); }, Qt::DirectConnection);
}
