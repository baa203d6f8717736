#include "wifiDeviceScan.h"

#include "DeviceServices.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "WifiAccessPoints.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSsidRole = Qt::UserRole;

QFont PointSizeFont(int size, int weight = -1)
{
    QFont font;
    font.setPointSize(size);
    if (weight >= 0)
        font.setWeight(weight);
    return font;
}

} // namespace

wifiDeviceScan::wifiDeviceScan(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The style sheet's background needs this on a plain QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    BuildForm();
    setStyleSheet(QStringLiteral("wifiDeviceScan{background-color: rgb(255, 255, 255);}"));
    setWindowTitle(tr("请选择目标Wifi无线设备"));

    if (!HasWifiTool()) {
        // The adapter may well be there: what is missing is the system's
        // means to use it, and the window says so instead of blaming the
        // adapter.
        pb_connect->setText(tr("未安装NetworkManager!"));
        auto* hint = new QListWidgetItem(
            tr("连接无线设备需要 NetworkManager（nmcli 命令）。\n请安装 network-manager 软件包后重新打开本窗口。"));
        // Readable, but nothing to choose.
        hint->setFlags(Qt::ItemIsEnabled);
        hint->setTextAlignment(Qt::AlignCenter);
        lw_thelist->setWordWrap(true);
        lw_thelist->addItem(hint);
        pb_connect->setEnabled(false);
        pb_refresh->setEnabled(false);
        return;
    }
    if (!HasWifiAdapter()) {
        pb_connect->setText(tr("请检查无线网卡!"));
        pb_connect->setEnabled(false);
        pb_refresh->setEnabled(false);
        return;
    }

    uiTimer_ = new QTimer(this);
    uiTimer_->setInterval(kUiTickMs);
    connect(uiTimer_, &QTimer::timeout, this, &wifiDeviceScan::OnUiTick);
    uiTimer_->start();
    connect(pb_refresh, &QPushButton::clicked, this, &wifiDeviceScan::scan_device);
    connect(pb_connect, &QPushButton::clicked, this, &wifiDeviceScan::OnConnectClicked);
}

void wifiDeviceScan::BuildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("wifiDeviceScan"));
    resize(419, 554);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(30, -1, 30, -1);

    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumSize(QSize(0, 30));
    label->setFont(PointSizeFont(20));
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignCenter);
    label->setText(tr("Wifi无线设备列表"));
    verticalLayout->addWidget(label);

    lw_thelist = new QListWidget(this);
    lw_thelist->setObjectName(QStringLiteral("lw_thelist"));
    lw_thelist->setFont(PointSizeFont(13, 75));
    lw_thelist->setLayoutDirection(Qt::LeftToRight);
    lw_thelist->setAutoFillBackground(false);
    verticalLayout->addWidget(lw_thelist);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, -1, 6, -1);

    pb_connect = new QtMaterialRaisedButtonOvu(this);
    pb_connect->setObjectName(QStringLiteral("pb_connect"));
    pb_connect->setFont(PointSizeFont(15));
    pb_connect->setText(tr("连接选中"));
    pb_connect->setEnabled(false);
    horizontalLayout->addWidget(pb_connect);

    pb_refresh = new QtMaterialRaisedButtonOvu(this);
    pb_refresh->setObjectName(QStringLiteral("pb_refresh"));
    pb_refresh->setFont(PointSizeFont(15));
    pb_refresh->setText(tr("刷新"));
    horizontalLayout->addWidget(pb_refresh);

    horizontalLayout->setStretch(0, 4);
    verticalLayout->addLayout(horizontalLayout);
}

void wifiDeviceScan::OnUiTick()
{
    if (!isVisible())
        return;
    pb_connect->setEnabled(lw_thelist->selectionModel()->currentIndex().isValid());
}

void wifiDeviceScan::OnRefreshDelay()
{
    pb_refresh->setEnabled(true);
}

void wifiDeviceScan::scan_device()
{
    for (;;) {
        pb_refresh->setEnabled(false);
        QTimer::singleShot(kRefreshDelayMs, this, &wifiDeviceScan::OnRefreshDelay);
        lw_thelist->clear();
        const int scan = ++scanGeneration_;

        const QStringList ssids = WifiAccessPoints::ScanPayloadSsids();
        for (const QString& ssid : ssids) {
            const QString code = WifiAccessPoints::ModelCodeFor(ssid);
            QTimer::singleShot(kAddDelayMs, this, [this, code, ssid, scan] { OnAddDevice(code, ssid, scan); });
        }
        if (!ssids.isEmpty())
            return;

        QMessageBox box(this);
        box.setWindowTitle(tr("提示"));
        box.setText(tr("没有扫描到有效Wifi设备,请重试！"));
        QPushButton* retry = box.addButton(tr("重试"), QMessageBox::ActionRole);
        box.addButton(tr("取消"), QMessageBox::ActionRole);
        box.exec();
        if (box.clickedButton() != retry)
            return;
    }
}

void wifiDeviceScan::OnAddDevice(const QString& key, const QString& ssid, int scan)
{
    if (scan != scanGeneration_)
        return;
    auto* item = new QListWidgetItem(WifiAccessPoints::ModelTable().value(key) + QStringLiteral(" :") + ssid);
    item->setTextAlignment(Qt::AlignCenter);
    item->setData(kSsidRole, ssid);
    lw_thelist->addItem(item);
}

void wifiDeviceScan::OnConnectClicked()
{
    const QListWidgetItem* item = lw_thelist->currentItem();
    if (!item)
        return;
    connect_device(item->text());
}

void wifiDeviceScan::connect_device(QString text)
{
    // The SSID comes from the entry itself: one with ':' in its name stays
    // whole.
    QString ssid;
    for (int row = 0; row < lw_thelist->count(); ++row) {
        const QListWidgetItem* item = lw_thelist->item(row);
        if (item->text() == text) {
            ssid = item->data(kSsidRole).toString();
            break;
        }
    }

    bool result = false;
    const QString key = ssid.isEmpty() ? QString() : WifiAccessPoints::KeyFor(ssid);
    if (key.isEmpty())
        qDebug() << "选择错误"; // no join without a key
    else
        result = ConnectWifi(ssid, key);
    qDebug() << "连接Wifi:" << ssid << (result ? "成功" : "失败") << "!";
    emit connectResult(text, result);
    close();
}
