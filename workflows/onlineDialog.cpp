#include "onlineDialog.h"

#include "DeviceRecords.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "Ui_onlineDialog.h"

#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

onlineDialog::onlineDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_onlineDialog)
{
    ui->setupUi(this);
    setModal(true);
    setWindowTitle(tr("在线固件列表"));
    ui->tw->setColumnHidden(Ui_onlineDialog::ColUrl, true);

    clientThread_ = new QThread();
    serverClient = new DeviceHttp();
    serverClient->testMode = debugMode;
    serverClient->moveToThread(clientThread_);
    // Deleted in its own thread once that thread's loop has ended.
    connect(clientThread_, &QThread::finished, serverClient, &QObject::deleteLater);
    clientThread_->start(QThread::InheritPriority);

    connect(serverClient, &DeviceHttp::FirmwareInfo, this, &onlineDialog::TW_AddingFirmware);
    connect(serverClient, &DeviceHttp::FirmwareInfo_Highest, this, &onlineDialog::TW_AddingFirmware_Highest);
    connect(serverClient, &DeviceHttp::FirmwareInfoTimeout, this, &onlineDialog::ShowListTimeout);
    connect(ui->pb_refresh, &QPushButton::clicked, this, &onlineDialog::Refresh);
}

onlineDialog::~onlineDialog()
{
    clientThread_->quit();
    if (clientThread_->wait(kThreadStopWaitMs))
        delete clientThread_;
    else
        qWarning() << "The firmware list client did not end in time; it is left running.";
    delete ui;
}

void onlineDialog::GetFirmwareInfo(int index, QString version)
{
    if (index == 0 || index == 1)
        return;
    ui->tw->setRowCount(0);
    ui->lb_payload->setText(GetDeviceName(index));
    ui->lb_payload_2->setText(tr("双击固件开始更新"));
    this->index = index;
    currentVersion = version;
    DeviceHttp* client = serverClient;
    QMetaObject::invokeMethod(client, [client, index] { client->GetFirmwareInfo(index); }, Qt::QueuedConnection);
}

void onlineDialog::Refresh()
{
    if (index == 0)
        return;
    qDebug() << "Refreshing";
    ui->tw->setRowCount(0);
    GetFirmwareInfo(index, currentVersion);
}

void onlineDialog::TW_AddingFirmware(T_FirmwareInfo info)
{
    if (currentVersion.isEmpty()) {
        qDebug().noquote() << tr("未获取当前版本号!");
        return;
    }
    // The device's own version and newer ones; every one in test mode.
    if (debugMode || VersionLessOrEqual(currentVersion, info.version))
        AppendRow(info);
}

void onlineDialog::TW_AddingFirmware_Highest(T_FirmwareInfo info)
{
    if (ui->tw->rowCount() > 0) {
        qDebug() << "Already has firmware, not adding highest version firmware";
        return;
    }
    // A device newer than everything on the server is still offered the
    // server's newest version; choosing it asks about the downgrade.
    qDebug().noquote() << "No higher firmware, adding highest firmware:" << info.version;
    ui->tw->setRowCount(1);
    FillRow(0, info);
}

void onlineDialog::ClearUI()
{
    ui->tw->setRowCount(0);
}

void onlineDialog::on_tw_doubleClicked(QModelIndex modelIndex)
{
    const QTableWidgetItem* urlItem = ui->tw->item(modelIndex.row(), Ui_onlineDialog::ColUrl);
    const QTableWidgetItem* versionItem = ui->tw->item(modelIndex.row(), Ui_onlineDialog::ColVersion);
    if (!urlItem || !versionItem)
        return;
    const QString firmwareUrl = urlItem->text();
    const QString version = versionItem->text();
    if (!ContainsDevice(index))
        return;

    if (QMessageBox::question(this, tr("确认"), tr("确认为设备[%1]升级固件[%2]吗?").arg(GetDeviceName(index), version),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (currentVersion.isEmpty()) {
        qDebug().noquote() << tr("未获取当前版本号!");
        return;
    }
    if (!VersionLessOrEqual(currentVersion, version)
        && QMessageBox::question(this, tr("提示"),
                                 tr("目标固件\"%1\" 比当前固件\"%2\"版本更低，确认要降级吗？").arg(version, currentVersion),
                                 QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;

    emit OnlineUpdate(index, version, firmwareUrl);
    hide();
}

void onlineDialog::AppendRow(const T_FirmwareInfo& info)
{
    const int row = ui->tw->rowCount();
    ui->tw->insertRow(row);
    // The header's resize modes fit the columns and rows to the texts.
    FillRow(row, info);
}

void onlineDialog::FillRow(int row, const T_FirmwareInfo& info)
{
    const QString texts[Ui_onlineDialog::ColumnCount] = {info.version, info.updateInfo, info.englishUpdateInfo,
                                                          info.createTime, info.firmwareUrl};
    for (int column = 0; column < Ui_onlineDialog::ColumnCount; ++column)
        ui->tw->setItem(row, column, new QTableWidgetItem(texts[column]));
}

void onlineDialog::ShowListTimeout()
{
    ui->lb_payload_2->setText(tr("获取固件列表超时，请刷新重试！"));
}
