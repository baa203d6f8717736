/*
 * Shows a window that lists the machine's USB network functions and serial ports. The constructor
 * lays out a tree with the five Column columns, a summary label and a refresh button, then fills
 * the tree once. Refresh throws away every row and reads both platform sources again. While it
 * adds rows, it counts the network functions whose driver is missing. It then sets the summary
 * text from the outcome and logs the counts.
 */
#include "DeviceManagerWindow.h"

#include "SerialPorts.h"
#include "UsbNetworkDevices.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Gives "vid:pid", or an empty string when both are empty. A single missing half still shows, for
// example "1d6b:".
QString UsbId(const QString& vid, const QString& pid)
{
    if (vid.isEmpty() && pid.isEmpty())
        return QString();
    return vid + QLatin1Char(':') + pid;
}

} // namespace

DeviceManagerWindow::DeviceManagerWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("DeviceManagerWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 320);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("tw_devices"));
    list_->setRootIsDecorated(false);
    // ColumnCount is the enum's last entry, 5, matching the five header labels given in Column
    // order.
    list_->setColumnCount(ColumnCount);
    list_->setHeaderLabels({tr("设备"), tr("类型"), QStringLiteral("USB ID"), tr("驱动"), tr("网络接口")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lb_summary"));
    summary_->setWordWrap(true);

    auto* refresh = new QPushButton(tr("刷新"), this);
    refresh->setObjectName(QStringLiteral("pb_refresh"));
    connect(refresh, &QPushButton::clicked, this, &DeviceManagerWindow::Refresh);

    auto* row = new QHBoxLayout;
    row->addWidget(summary_, 1);
    row->addWidget(refresh);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(row);

    Refresh();
}

void DeviceManagerWindow::Refresh()
{
    // Clearing first keeps repeated refreshes from adding rows twice.
    list_->clear();

    QList<UsbNetInterface> functions;
    const auto usbSource = CurrentUsbNetworkDevices();
    // False when there is no USB source or Interfaces reports failure. Whatever functions holds is
    // still listed.
    const bool usbReadable = usbSource && usbSource->Interfaces(&functions);
    int missingDrivers = 0;
    for (const UsbNetInterface& function : qAsConst(functions)) {
        const QString module = UsbNetDriverModule(function.kind);
        QString driver = function.driver;
        // The driver text becomes a note naming the kernel module the function's kind needs. Each
        // such function adds one to missingDrivers.
        if (function.HasDriverProblem()) {
            driver = tr("未加载（需要 %1 模块）").arg(module);
            ++missingDrivers;
        }
        auto* item = new QTreeWidgetItem(list_);
        item->setText(DeviceColumn, function.description.isEmpty() ? function.name : function.description);
        item->setToolTip(DeviceColumn, function.name);
        // Any kind other than Rndis is labelled NCM.
        item->setText(TypeColumn, function.kind == UsbNetKind::Rndis ? QStringLiteral("RNDIS")
                                                                      : QStringLiteral("NCM"));
        item->setText(UsbIdColumn, UsbId(function.vid, function.pid));
        item->setText(DriverColumn, driver);
        item->setText(NetworkColumn, function.netNames.join(QStringLiteral(", ")));
        if (function.HasDriverProblem())
            item->setForeground(DriverColumn, QColor(0xBD, 0x3B, 0x33));
    }

    // A serial port exists only once a driver has taken the device.
    const auto lister = CurrentSerialPortLister();
    // With no lister there are no port rows.
    const QList<SerialPortEntry> ports = lister ? lister->Ports() : QList<SerialPortEntry>();
    for (const SerialPortEntry& port : ports) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(DeviceColumn, port.portName);
        item->setText(TypeColumn, tr("串口"));
        item->setText(UsbIdColumn, UsbId(port.vid, port.pid));
        item->setText(DriverColumn, tr("已加载"));
    }

    QString summary;
    // An unreadable USB list takes priority, even when serial ports were found. After that come an
    // empty machine and then missing drivers. With none of these the summary is left empty.
    if (!usbReadable)
        summary = tr("无法读取USB设备列表。");
    else if (functions.isEmpty() && ports.isEmpty())
        summary = tr("没有发现USB网络设备或串口。");
    else if (missingDrivers > 0)
        summary = tr("%n 个USB网络设备没有驱动。", nullptr, missingDrivers);
    summary_->setText(summary);

    qDebug().noquote() << "Device manager:" << functions.size() << "USB network function(s),"
                       << missingDrivers << "without a driver," << ports.size() << "serial port(s)"
                       << (usbReadable ? "" : "(USB device list unreadable)");
}
