#include "wifiDeviceScan.h"

#include "DeviceServices.h"
#include "FileNames.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "WifiAccessPoints.h"
#include "Wireless.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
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

    uiTimer_ = new QTimer(this);
    uiTimer_->setInterval(kUiTickMs);
    connect(uiTimer_, &QTimer::timeout, this, &wifiDeviceScan::OnUiTick);
    uiTimer_->start();
    connect(pb_refresh, &QPushButton::clicked, this, &wifiDeviceScan::scan_device);
    connect(pb_connect, &QPushButton::clicked, this, &wifiDeviceScan::OnConnectClicked);
    // The first scan comes by itself once the window is up; it also finds
    // out whether there is an adapter at all, which nmcli may take a while to
    // tell.
    QTimer::singleShot(0, this, &wifiDeviceScan::scan_device);
}

wifiDeviceScan::~wifiDeviceScan()
{
    // Jobs outlive the window: a join still running is cancelled, which
    // removes the connection it had begun to set up.
    for (WirelessJob* job : {scanJob_.data(), joinJob_.data()}) {
        if (job) {
            disconnect(job, nullptr, this, nullptr);
            job->Cancel();
        }
    }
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

    // What the window is doing while it waits for the system.
    lb_status = new QLabel(this);
    lb_status->setObjectName(QStringLiteral("lb_status"));
    lb_status->setFont(PointSizeFont(12));
    lb_status->setAlignment(Qt::AlignCenter);
    lb_status->setWordWrap(true);
    lb_status->hide();
    verticalLayout->addWidget(lb_status);

    pb_busy = new QProgressBar(this);
    pb_busy->setObjectName(QStringLiteral("pb_busy"));
    pb_busy->setRange(0, 0);
    pb_busy->setTextVisible(false);
    pb_busy->setMaximumHeight(8);
    pb_busy->hide();
    verticalLayout->addWidget(pb_busy);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, -1, 6, -1);

    pb_connect = new QtMaterialRaisedButtonOvu(this);
    pb_connect->setObjectName(QStringLiteral("pb_connect"));
    pb_connect->setFont(PointSizeFont(15));
    // The button tells what the window can do, and some of its texts are
    // long: it is as wide as the widest from the start, so that the window
    // has its final width when it is placed and never grows off centre.
    int widest = 0;
    for (const QString& text : {tr("连接选中"), tr("取消连接"), tr("请检查无线网卡!"), tr("未安装NetworkManager!")}) {
        pb_connect->setText(text);
        widest = qMax(widest, pb_connect->sizeHint().width());
    }
    pb_connect->setMinimumWidth(widest);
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
    // While joining, the button is the cancel button.
    if (!isVisible() || joinJob_)
        return;
    pb_connect->setEnabled(lw_thelist->selectionModel()->currentIndex().isValid());
}

void wifiDeviceScan::OnRefreshDelay()
{
    refreshDelayPassed_ = true;
    if (!scanJob_ && !joinJob_ && !noAdapter_)
        pb_refresh->setEnabled(true);
}

void wifiDeviceScan::ShowStatus(const QString& text)
{
    lb_status->setText(text);
    lb_status->setVisible(!text.isEmpty());
}

void wifiDeviceScan::scan_device()
{
    if (scanJob_ || joinJob_ || noAdapter_)
        return;
    pb_refresh->setEnabled(false);
    refreshDelayPassed_ = false;
    QTimer::singleShot(kRefreshDelayMs, this, &wifiDeviceScan::OnRefreshDelay);
    lw_thelist->clear();
    ++scanGeneration_;
    ShowStatus(tr("正在扫描Wifi设备..."));
    pb_busy->show();
    scanJob_ = StartWifiScan();
    connect(scanJob_, &WirelessJob::Finished, this, &wifiDeviceScan::OnScanFinished);
}

void wifiDeviceScan::OnScanFinished(bool ok, const QString& reason, const QStringList& ssids)
{
    scanJob_.clear();
    ShowStatus(QString());
    pb_busy->hide();
    if (!ok && reason == WirelessJob::NoAdapterReason()) {
        // Nothing to scan or join with: the window says so and can only be
        // closed.
        qDebug() << "Wi-Fi scan: no wireless adapter";
        noAdapter_ = true;
        uiTimer_->stop();
        pb_connect->setText(tr("请检查无线网卡!"));
        pb_connect->setEnabled(false);
        pb_refresh->setEnabled(false);
        return;
    }
    if (refreshDelayPassed_)
        pb_refresh->setEnabled(true);
    if (!ok)
        qDebug() << "Wi-Fi scan failed:" << reason;

    const int scan = scanGeneration_;
    const QStringList found = WifiAccessPoints::PayloadSsids(ssids);
    for (const QString& ssid : found) {
        const QString code = WifiAccessPoints::ModelCodeFor(ssid);
        QTimer::singleShot(kAddDelayMs, this, [this, code, ssid, scan] { OnAddDevice(code, ssid, scan); });
    }
    if (!found.isEmpty())
        return;

    // The window may be closed, and so deleted, while the box is open (the
    // main window closes it when a device connects): the box is its child on
    // the heap, and nothing of the window is touched after that.
    QPointer<wifiDeviceScan> self(this);
    QPointer<QMessageBox> box = new QMessageBox(this);
    box->setWindowTitle(tr("提示"));
    box->setText(tr("没有扫描到有效Wifi设备,请重试！"));
    if (!ok && !reason.isEmpty())
        box->setInformativeText(tr("原因：%1").arg(reason));
    QPushButton* retry = box->addButton(tr("重试"), QMessageBox::ActionRole);
    box->addButton(tr("取消"), QMessageBox::ActionRole);
    box->exec();
    if (!self || !box)
        return;
    const bool again = box->clickedButton() == retry;
    delete box.data();
    if (again)
        scan_device();
}

void wifiDeviceScan::OnAddDevice(const QString& key, const QString& ssid, int scan)
{
    if (scan != scanGeneration_)
        return;
    // The access point chose the name; the row shows its hidden characters
    // written out, and the join uses the name as it is.
    auto* item = new QListWidgetItem(WifiAccessPoints::ModelTable().value(key) + QStringLiteral(" :")
                                     + FileNames::Shown(ssid));
    item->setTextAlignment(Qt::AlignCenter);
    item->setData(kSsidRole, ssid);
    lw_thelist->addItem(item);
}

void wifiDeviceScan::OnConnectClicked()
{
    if (joinJob_) {
        CancelJoin();
        return;
    }
    const QListWidgetItem* item = lw_thelist->currentItem();
    if (!item)
        return;
    connect_device(item->text());
}

void wifiDeviceScan::SetJoining(bool joining)
{
    lw_thelist->setEnabled(!joining);
    pb_busy->setVisible(joining);
    pb_connect->setText(joining ? tr("取消连接") : tr("连接选中"));
    pb_connect->setEnabled(joining);
    if (joining)
        pb_refresh->setEnabled(false);
    else if (refreshDelayPassed_ && !scanJob_)
        pb_refresh->setEnabled(true);
}

void wifiDeviceScan::connect_device(QString text)
{
    if (joinJob_)
        return;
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

    const QString key = ssid.isEmpty() ? QString() : WifiAccessPoints::KeyFor(ssid);
    if (key.isEmpty())
        qDebug() << "选择错误"; // no join without a key
    cancelling_ = false;
    joinJob_ = StartWifiConnect(ssid, key);
    connect(joinJob_, &WirelessJob::Finished, this,
            [this, text, ssid](bool ok, const QString& reason) { OnJoinFinished(text, ssid, ok, reason); });
    SetJoining(true);
    ShowStatus(tr("正在连接%1，最长需要%2秒...").arg(ssid).arg(NmcliWireless::kConnectWaitSeconds));
}

void wifiDeviceScan::CancelJoin()
{
    if (!joinJob_ || cancelling_)
        return;
    cancelling_ = true;
    pb_connect->setEnabled(false);
    ShowStatus(tr("正在取消连接..."));
    joinJob_->Cancel();
}

void wifiDeviceScan::OnJoinFinished(const QString& text, const QString& ssid, bool ok, const QString& reason)
{
    joinJob_.clear();
    // A join that was through before the cancel reached it is reported.
    if (cancelling_ && !ok) {
        cancelling_ = false;
        qDebug() << "连接Wifi:" << ssid << "取消" << "!";
        SetJoining(false);
        ShowStatus(tr("连接已取消"));
        return;
    }
    qDebug() << "连接Wifi:" << ssid << (ok ? "成功" : "失败") << "!" << reason;
    emit connectResult(text, ok, reason);
    close();
}
