#include "UsbNetworkDevices.h"

#include "ServiceSlot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

QString ReadAttribute(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // sysfs attributes are one short line; a limit keeps a stray file from
    // being read whole.
    return QString::fromUtf8(file.read(4096)).trimmed();
}

int ReadHexAttribute(const QString& path)
{
    bool ok = false;
    const int value = ReadAttribute(path).toInt(&ok, 16);
    return ok ? value : -1;
}

// Interface class, subclass and protocol triples that the kernel's rndis_host
// and cdc_ncm drivers claim.
bool KindOf(int cls, int sub, int proto, UsbNetKind* kind)
{
    const bool rndis = (cls == 0x02 && sub == 0x02 && proto == 0xFF)   // CDC ACM, vendor protocol
                       || (cls == 0xE0 && sub == 0x01 && proto == 0x03) // wireless controller
                       || (cls == 0xEF && sub == 0x04 && proto == 0x01); // misc, RNDIS over Ethernet
    if (rndis) {
        *kind = UsbNetKind::Rndis;
        return true;
    }
    if (cls == 0x02 && sub == 0x0D && proto == 0x00) {
        *kind = UsbNetKind::Ncm;
        return true;
    }
    return false;
}

// Name of what a sysfs link points at, empty when the entry is not a link.
QString LinkTargetName(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return QString();
    return QFileInfo(info.symLinkTarget()).fileName();
}

ServiceSlot<const UsbNetworkDeviceSource>& Slot()
{
    static ServiceSlot<const UsbNetworkDeviceSource> slot(
        [] { return std::make_shared<SysfsUsbNetworkDevices>(); });
    return slot;
}

} // namespace

QString UsbNetDriverModule(UsbNetKind kind)
{
    return kind == UsbNetKind::Rndis ? QStringLiteral("rndis_host") : QStringLiteral("cdc_ncm");
}

SysfsUsbNetworkDevices::SysfsUsbNetworkDevices(QString root)
    : root_(std::move(root))
{
}

bool SysfsUsbNetworkDevices::Interfaces(QList<UsbNetInterface>* out) const
{
    out->clear();
    const QString usbPath = root_ + QStringLiteral("/sys/bus/usb/devices");
    // No USB bus at all (containers, some CI machines): no adapters either.
    if (!QFileInfo::exists(usbPath))
        return true;
    const QDir usbDevices(usbPath);
    if (!usbDevices.exists() || !usbDevices.isReadable())
        return false;

    // Network interface names by the USB interface they sit on.
    QHash<QString, QStringList> netByUsbInterface;
    const QDir classNet(root_ + QStringLiteral("/sys/class/net"));
    const QStringList netNames = classNet.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& net : netNames) {
        const QString owner = LinkTargetName(classNet.filePath(net) + QStringLiteral("/device"));
        if (!owner.isEmpty())
            netByUsbInterface[owner].append(net);
    }

    const QStringList entries = usbDevices.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        // Interfaces are named "<device>:<config>.<interface>"; devices and
        // root hubs have no colon.
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString dir = usbDevices.filePath(entry);
        UsbNetKind kind;
        if (!KindOf(ReadHexAttribute(dir + QStringLiteral("/bInterfaceClass")),
                    ReadHexAttribute(dir + QStringLiteral("/bInterfaceSubClass")),
                    ReadHexAttribute(dir + QStringLiteral("/bInterfaceProtocol")), &kind))
            continue;

        const QString device = usbDevices.filePath(entry.left(colon));
        UsbNetInterface item;
        item.name = entry;
        item.kind = kind;
        item.vid = ReadAttribute(device + QStringLiteral("/idVendor")).toUpper();
        item.pid = ReadAttribute(device + QStringLiteral("/idProduct")).toUpper();
        item.description = ReadAttribute(device + QStringLiteral("/product"));
        if (item.description.isEmpty())
            item.description = ReadAttribute(dir + QStringLiteral("/interface"));
        item.driver = LinkTargetName(dir + QStringLiteral("/driver"));
        item.netNames = netByUsbInterface.value(entry);
        out->append(item);
    }
    return true;
}

std::shared_ptr<const UsbNetworkDeviceSource> CurrentUsbNetworkDevices()
{
    return Slot().Get();
}

void SetUsbNetworkDevices(std::shared_ptr<const UsbNetworkDeviceSource> source)
{
    Slot().Set(std::move(source));
}
