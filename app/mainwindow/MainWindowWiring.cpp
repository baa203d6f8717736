// Creating the nineteen controllers, each in a thread of its own, recording
// them in the device registry and connecting them to the window: the common
// connections, the log upload ones, those of the model's interface group, the
// media list models, the serial detection items and the flight-log view.
#include "MainWindow.h"

#include "DeviceRegistry.h"
#include "DeviceTraits.h"
#include "Kolp.h"
#include "LogModel.h"
#include "MediaFileListModel.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "SerialDetect.h"
#include "Ui_MainWindow.h"
#include "musicUploadWidget.h"

#include "DW51.h"
#include "DW52.h"
#include "HB70.h"
#include "HB70V2.h"
#include "HB90Mini.h"
#include "NK80.h"
#include "OV300.h"
#include "QJ70.h"
#include "RX40.h"
#include "RX55.h"
#include "TZ210.h"
#include "TZ210V.h"
#include "TZ230Pro.h"
#include "TZ30.h"
#include "YQ6.h"
#include "ZE70.h"
#include "ZOR300.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QTableView>

#include <type_traits>
#include <utility>

namespace {

using G = InterfaceGroup;

// Which of the direct accessors a controller class offers.
template <class C, class = void>
struct HasMemoryLeft : std::false_type {};
template <class C>
struct HasMemoryLeft<C, std::void_t<decltype(std::declval<const C&>().MemoryLeftStatus())>> : std::true_type {};

template <class C, class = void>
struct HasResetTransportMode : std::false_type {};
template <class C>
struct HasResetTransportMode<C, std::void_t<decltype(std::declval<C&>().ResetTransportMode())>> : std::true_type {};

template <class C, class = void>
struct HasClearTrying : std::false_type {};
template <class C>
struct HasClearTrying<C, std::void_t<decltype(std::declval<C&>().ClearTrying())>> : std::true_type {};

// A connection by signature text, as the controllers' signals are named
// alike on every class without a common base.
struct NamedLink
{
    const char* signal;
    QObject* receiver;
    const char* method;
};

void ConnectNamed(QObject* sender, const NamedLink& link)
{
    // The codes that SIGNAL() and SLOT() put in front of a signature.
    const QByteArray signal = QByteArray("2") + link.signal;
    const QByteArray method = QByteArray("1") + link.method;
    QObject::connect(sender, signal.constData(), link.receiver, method.constData());
}

} // namespace

template <class Controller>
Controller* MainWindow::StartController(int index)
{
    auto* controller = new Controller(nullptr);
    StartInOwnThread(controller);
    const DeviceTraits* traits = FindDeviceTraits(index);
    if (traits && traits->mediaSlot >= 0)
        mediaModels[traits->mediaSlot] = new MediaFileListModel(this, &mediaFileLists[traits->mediaSlot]);
    deviceRegistry.attach(index, controller, GeneralReaderOf(controller));
    deviceSlots[index].traits = traits;
    deviceSlots[index].controller = controller;
    BindPageWidgets(index);
    BindAccess(controller, index);
    return controller;
}

void MainWindow::BindPageWidgets(int index)
{
    DeviceSlot& slot = deviceSlots[index];
    if (!slot.traits)
        return;
    const QString word = QLatin1String(slot.traits->word);
    if (deviceRegistry.value(index).memory)
        slot.memoryLabel = findChild<QLabel*>(QStringLiteral("lb_memory_") + word);
    if (slot.traits->mediaSlot >= 0) {
        slot.listView = findChild<QListView*>(QStringLiteral("lv_list_") + word);
        slot.deleteButton = findChild<QWidget*>(QStringLiteral("pb_deletelist_") + word);
        slot.media = mediaModels[slot.traits->mediaSlot];
        if (slot.listView)
            slot.listView->setModel(slot.media);
    }
}

QAbstractButton* MainWindow::PageButton(const char* prefix, int index) const
{
    const DeviceTraits* traits = FindDeviceTraits(index);
    if (!traits)
        return nullptr;
    return findChild<QAbstractButton*>(QLatin1String(prefix) + QLatin1String(traits->word));
}

template <class Controller>
void MainWindow::BindAccess(Controller* controller, int index)
{
    ControllerAccess& access = deviceSlots[index].access;
    const DeviceTraits* traits = deviceSlots[index].traits;
    access.isUpgrading = [controller] { return controller->UpgradingStatus(); };
    access.detectionWouldAsk = [controller] { return controller->DetectionWouldAsk(); };
    if constexpr (HasMemoryLeft<Controller>::value)
        access.freeMemoryBytes = [controller] { return qint64(controller->MemoryLeftStatus()); };
    if constexpr (HasResetTransportMode<Controller>::value) {
        if (traits && traits->resetsTransportMode)
            access.resetTransportMode = [controller] { controller->ResetTransportMode(); };
    }
    if constexpr (HasClearTrying<Controller>::value)
        access.clearTrying = [controller] { controller->ClearTrying(); };
    if constexpr (std::is_same<Controller, OV300>::value) {
        access.clearDownloadingLogs = [controller] { controller->ClearDownloadingLogs(); };
        access.clearRebooting = [controller] { controller->ClearRebooting(); };
        access.isDownloadingLogs = [controller] { return controller->IsDownloadingLogs(); };
        access.isReceivingLogList = [controller] { return controller->IsReceivingLogList(); };
    }
}

void MainWindow::WireCommon(QObject* controller, int index)
{
    const NamedLink common[] = {
        {"FirmwareUpgradeFinished(QString)", this, "FirmwareUpgradeFinished(QString)"},
        {"FirmwareUpgradeFailed(QString,QString)", this, "FirmwareUpgradeFailed(QString,QString)"},
        {"FirmwareTransmissionFinished()", this, "FirmwareTransmissionFinished()"},
        {"FirmwareProcessingError()", this, "SetUI_TRButton_Running_Enable()"},
        {"PrintBar(QString,int)", this, "PrintBar(QString,int)"},
        {"SnakeMessage(QString)", this, "SnakeMessage(QString)"},
        {"StateUpdatePrint(QString)", ui->lb_barstatus, "setText(QString)"},
        {"OnlineDownloadBar(int)", ui->workingBar, "setValue(int)"},
        // The title first, so that the page shows with it.
        {"StartProcessing(QString)", ui->lb_processingTitle, "setText(QString)"},
        {"StartProcessing(QString)", this, "UISwitching_Procressing()"},
        // The final message first, then the button back to idle.
        {"StopProcessing(QString)", ui->lb_barstatus, "setText(QString)"},
        {"StopProcessing(QString)", this, "SetUI_TRButton_Running_Enable()"},
        {"TimeoutError(int)", this, "TimeoutErrorHandle(int)"},
        {"FileSendFinished(QString)", this, "SetUI_TRButton_Running_Enable()"},
        {"FileSendBar(int)", ui->workingBar, "setValue(int)"},
    };
    for (const NamedLink& link : common)
        ConnectNamed(controller, link);

    // Read once, now: the flag decides the wiring for the whole run.
    if (deviceRegistry.value(index).logUpload) {
        const NamedLink upload[] = {
            {"OnlineUploadBar(int)", ui->workingBar, "setValue(int)"},
            {"OnlineUploadFinished(QString)", this, "ShowLogQRCode(QString)"},
            {"OnlineUploadFinished(QString)", this, "SetUI_TRButton_Running_Enable()"},
        };
        for (const NamedLink& link : upload)
            ConnectNamed(controller, link);
    }
}

template <class Controller>
void MainWindow::WireConnectStatus(Controller* controller, int index)
{
    connect(controller, &Controller::ConnectStatus, this,
            [this, index](bool connected, QString, QString) { HandleConnectStatus(index, connected); });
    // The answers to the session's transport-mode queries.
    if constexpr (std::is_base_of<KolpController, Controller>::value) {
        const DeviceTraits* traits = FindDeviceTraits(index);
        if (traits && traits->queriesTransportMode)
            connect(controller, &KolpController::TransportModeReported, this,
                    [this, index] { HandleTransportModeReported(index); });
    }
}

template <class Controller>
void MainWindow::WireMusic(Controller* controller, int index)
{
    const DeviceSlot slot = SlotOf(index);
    MediaFileListModel* model = slot.media;
    auto* mediaBar = findChild<QProgressBar*>(QStringLiteral("pb_medialist_") + QLatin1String(slot.traits->word));

    connect(controller, &Controller::UpdateMemory, slot.memoryLabel, &QLabel::setText);
    connect(controller, &Controller::LogRecvBar, ui->workingBar, &QProgressBar::setValue);
    connect(controller, &Controller::LogRecvFinished, this, &MainWindow::LogRecvFinished);
    connect(controller, &Controller::Finished_DeleteMusicList, musicWindow, &musicUploadWidget::DeleteMusic);
    WireConnectStatus(controller, index);
    connect(controller, &Controller::MusicProcessing, ui->workingBar, &QProgressBar::setValue);
    connect(controller, &Controller::MusicProcessingError, this, &MainWindow::SetUI_TRButton_Running_Enable);
    connect(controller, &Controller::MemoryError, this, &MainWindow::SetUI_TRButton_Running_Enable);
    connect(controller, &Controller::AddMusic, model, &MediaFileListModel::addData);
    // The status line names the file before its row goes.
    connect(controller, &Controller::DelMusic, this, [this, index](uint8_t row) { HandleDelMusic(index, row); });
    connect(controller, &Controller::DelMusic, model, &MediaFileListModel::delData_index);
    connect(controller, &Controller::StartGettingList, this, [this, index] { HandleStartGettingList(index); });
    connect(controller, &Controller::MediaListBar, mediaBar, &QProgressBar::setValue);
    connect(controller, &Controller::MediaListRecvFinished, this,
            [this, index](QString path) { HandleMediaListRecvFinished(index, path); });
    if constexpr (std::is_same<Controller, TZ210V>::value)
        connect(controller, &TZ210V::IsDji, ui->pb_online_tz210v, &QWidget::setVisible);

    connect(PageButton("pb_sendmusic_", index), &QAbstractButton::clicked, this,
            [this, index] { ShowMusicUpload(index); });
    connect(PageButton("pb_sendfirmware_", index), &QAbstractButton::clicked, this,
            &MainWindow::SelectFirmwareFile);
    connect(PageButton("pb_recvlog_", index), &QAbstractButton::clicked, this,
            &MainWindow::StartGetLog);
    connect(PageButton("pb_recvlist_", index), &QAbstractButton::clicked, this,
            [this, index] { RequestMediaList(index); });
    connect(PageButton("pb_online_", index), &QAbstractButton::clicked, this,
            &MainWindow::OnlineUpgradeStart);
    connect(PageButton("pb_deletelist_", index), &QAbstractButton::clicked, this,
            [this, index] { RequestDeleteMedia(index); });
}

template <class Controller>
void MainWindow::WirePlain(Controller* controller, int index)
{
    connect(controller, &Controller::LogRecvBar, ui->workingBar, &QProgressBar::setValue);
    connect(controller, &Controller::LogRecvFinished, this, &MainWindow::LogRecvFinished);
    WireConnectStatus(controller, index);
    connect(PageButton("pb_sendfirmware_", index), &QAbstractButton::clicked, this, &MainWindow::SelectFirmwareFile);
    connect(PageButton("pb_recvlog_", index), &QAbstractButton::clicked, this, &MainWindow::StartGetLog);
    connect(PageButton("pb_online_", index), &QAbstractButton::clicked, this, &MainWindow::OnlineUpgradeStart);
}

template <class Controller>
void MainWindow::WireMemoryOnly(Controller* controller, int index)
{
    WirePlain(controller, index);
    connect(controller, &Controller::UpdateMemory, deviceSlots[index].memoryLabel, &QLabel::setText);
    connect(controller, &Controller::MemoryError, this, &MainWindow::SetUI_TRButton_Running_Enable);
}

template <class Controller>
void MainWindow::WireSerial(Controller* controller, int index)
{
    connect(controller, &Controller::SerialConnectCallback, this, &MainWindow::SerialConnectCallback);
    WireConnectStatus(controller, index);
    connect(PageButton("pb_sendfirmware_", index), &QAbstractButton::clicked, this, &MainWindow::SelectFirmwareFile);
    connect(PageButton("pb_online_", index), &QAbstractButton::clicked, this, &MainWindow::OnlineUpgradeStart);
}

void MainWindow::WireFlightUnit(OV300* controller)
{
    const int index = int(E_OVUDevice::OV300);
    connect(controller, &OV300::SerialConnectCallback, this, &MainWindow::SerialConnectCallback);
    WireConnectStatus(controller, index);
    connect(controller, &OV300::AddLog, this, &MainWindow::HandleAddLog);
    connect(controller, &OV300::LoglistRecvError, this, &MainWindow::HandleLoglistRecvError);
    connect(controller, &OV300::LoglistRecvFinished, this, &MainWindow::HandleLoglistRecvFinished);
    connect(controller, &OV300::StartGettingLogList, this, &MainWindow::HandleStartGettingLogList);
    connect(controller, &OV300::StartGettingLog, this, &MainWindow::HandleStartGettingLog);
    QProgressBar* logBar = ui->pb_loglist_ov300;
    connect(controller, &OV300::LogRecvBar, logBar, [logBar](double percent) { logBar->setValue(int(percent)); });
    connect(controller, &OV300::LogRecvBar, this, [this](double percent) { HandleLogRecvBar(percent); });
    connect(controller, &OV300::OnetimeUpgrade, this, &MainWindow::HandleOnetimeUpgrade);
    connect(ui->pb_recvloglist_ov300, &QAbstractButton::clicked, this, &MainWindow::RequestLogList);
    connect(controller, &OV300::LogRecvFinished, this, &MainWindow::HandleLogDownloadFinished);
    connect(ui->pb_sendfirmware_ov300, &QAbstractButton::clicked, this, &MainWindow::SelectFirmwareFile);
    connect(ui->pb_downloadlog_ov300, &QAbstractButton::clicked, this, &MainWindow::ToggleLogDownload);
    connect(ui->pb_deleteloglist_ov300, &QAbstractButton::clicked, this, &MainWindow::RequestDeleteAllLog);

    if (deviceRegistry.value(index).enabled) {
        const SerialSignature& signature = FindModel(index)->serial;
        MavlinkDetectItem item;
        item.baud = signature.baud;
        item.vid = QLatin1String(signature.vid);
        item.pid = QLatin1String(signature.pid);
        item.settleMs = signature.settleMs;
        item.buildProbe = &OV300::BuildHandshake;
        item.decode = MavlinkOnceDecoder();
        item.check = &OV300::CheckHandshake;
        serialDetect->AddDetectItem(std::move(item));
    }

    logModel = new LogModel(this);
    QTableView* table = ui->tv_loglist_ov300;
    table->setModel(logModel);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setMinimumSectionSize(100);
    table->setMouseTracking(true);
    table->viewport()->setMouseTracking(true);
    connect(table, &QAbstractItemView::entered, table,
            [this](const QModelIndex& cell) { ShowLogCellTip(cell); }, Qt::DirectConnection);
}

namespace {

// The serial KOLP models' detection item: their signature, probe and check,
// KOLP's decoder.
template <class Controller>
KolpDetectItem KolpItem(int index)
{
    const SerialSignature& signature = FindModel(index)->serial;
    KolpDetectItem item;
    item.baud = signature.baud;
    item.vid = QLatin1String(signature.vid);
    item.pid = QLatin1String(signature.pid);
    item.settleMs = signature.settleMs;
    item.buildProbe = &Controller::BuildHandshake;
    item.decode = [](const QByteArray& bytes, bool* ok) { return KOLPDecodeOnce(bytes, ok); };
    item.check = &Controller::CheckHandshake;
    return item;
}

} // namespace

void MainWindow::InitDevices()
{
    SetupRX55();
    SetupTZ30();
    SetupRX40();
    SetupHB70();
    SetupHB90Mini();
    SetupYQ6();
    SetupDW51();
    SetupNK80();
    SetupDW52();
    SetupTZ210();
    SetupHB70V2();
    SetupTZ210V();
    SetupZE70();
    SetupTZ230Pro();
    SetupOV300();
    SetupQJ70();
    SetupRX40K4();
    SetupZOR300();
    SetupRX40K30();
}

void MainWindow::SetupRX55()
{
    const int index = int(E_OVUDevice::RX55);
    rx55 = StartController<RX55>(index);
    WireCommon(rx55, index);
    WireMusic(rx55, index);
}

void MainWindow::SetupTZ30()
{
    const int index = int(E_OVUDevice::TZ30);
    tz30 = StartController<TZ30>(index);
    WireCommon(tz30, index);
    WireMusic(tz30, index);
}

void MainWindow::SetupRX40()
{
    const int index = int(E_OVUDevice::RX40);
    rx40 = StartController<RX40>(index);
    WireCommon(rx40, index);
    WireMusic(rx40, index);
}

void MainWindow::SetupHB70()
{
    const int index = int(E_OVUDevice::HB70);
    hb70 = StartController<HB70>(index);
    WireCommon(hb70, index);
    WirePlain(hb70, index);
}

void MainWindow::SetupHB90Mini()
{
    const int index = int(E_OVUDevice::HB90Mini);
    hb90mini = StartController<HB90Mini>(index);
    WireCommon(hb90mini, index);
    WirePlain(hb90mini, index);
}

void MainWindow::SetupYQ6()
{
    const int index = int(E_OVUDevice::YQ6);
    yq6 = StartController<YQ6>(index);
    WireCommon(yq6, index);
    WirePlain(yq6, index);
}

void MainWindow::SetupDW51()
{
    const int index = int(E_OVUDevice::DW51);
    dw51 = StartController<DW51>(index);
    WireCommon(dw51, index);
    WirePlain(dw51, index);
}

void MainWindow::SetupNK80()
{
    const int index = int(E_OVUDevice::NK80);
    nk80 = StartController<NK80>(index);
    WireCommon(nk80, index);
    WirePlain(nk80, index);
}

void MainWindow::SetupDW52()
{
    const int index = int(E_OVUDevice::DW52);
    dw52 = StartController<DW52>(index);
    WireCommon(dw52, index);
    WirePlain(dw52, index);
}

void MainWindow::SetupTZ210()
{
    const int index = int(E_OVUDevice::TZ210);
    tz210 = StartController<TZ210>(index);
    WireCommon(tz210, index);
    WireMusic(tz210, index);
}

void MainWindow::SetupHB70V2()
{
    const int index = int(E_OVUDevice::HB70V2);
    hb70v2 = StartController<HB70V2>(index);
    WireCommon(hb70v2, index);
    WireMemoryOnly(hb70v2, index);
}

void MainWindow::SetupTZ210V()
{
    const int index = int(E_OVUDevice::TZ210V);
    tz210v = StartController<TZ210V>(index);
    WireCommon(tz210v, index);
    WireMusic(tz210v, index);
}

void MainWindow::SetupZE70()
{
    const int index = int(E_OVUDevice::ZE70);
    ze70 = StartController<ZE70>(index);
    WireCommon(ze70, index);
    WireSerial(ze70, index);
    if (deviceRegistry.value(index).enabled)
        serialDetect->AddDetectItem(KolpItem<ZE70>(index));
}

void MainWindow::SetupTZ230Pro()
{
    const int index = int(E_OVUDevice::TZ230Pro);
    tz230pro = StartController<TZ230Pro>(index);
    WireCommon(tz230pro, index);
    WireMusic(tz230pro, index);
}

void MainWindow::SetupOV300()
{
    const int index = int(E_OVUDevice::OV300);
    ov300 = StartController<OV300>(index);
    WireCommon(ov300, index);
    WireFlightUnit(ov300);
}

void MainWindow::SetupQJ70()
{
    const int index = int(E_OVUDevice::QJ70);
    qj70 = StartController<QJ70>(index);
    WireCommon(qj70, index);
    WireSerial(qj70, index);
    if (deviceRegistry.value(index).enabled)
        serialDetect->AddDetectItem(KolpItem<QJ70>(index));
}

void MainWindow::SetupRX40K4()
{
    const int index = int(E_OVUDevice::RX40K4);
    rx40k4 = StartController<RX40K4>(index);
    WireCommon(rx40k4, index);
    WireMusic(rx40k4, index);
}

void MainWindow::SetupZOR300()
{
    const int index = int(E_OVUDevice::ZOR300);
    zor300 = StartController<ZOR300>(index);
    WireCommon(zor300, index);
    WireMemoryOnly(zor300, index);
}

void MainWindow::SetupRX40K30()
{
    const int index = int(E_OVUDevice::RX40K30);
    rx40k30 = StartController<RX40K30>(index);
    WireCommon(rx40k30, index);
    WireMusic(rx40k30, index);
}
