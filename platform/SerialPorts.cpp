#include "SerialPorts.h"

#include "ServiceSlot.h"

#include <QDebug>
#include <QSerialPortInfo>

namespace {

QString Hex4(quint16 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

class SystemSerialPortLister : public SerialPortLister
{
public:
    QList<SerialPortEntry> Ports() const override
    {
        QList<SerialPortEntry> ports;
        const auto infos = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo& info : infos) {
            SerialPortEntry entry;
            entry.portName = info.portName();
            if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
                entry.vid = Hex4(info.vendorIdentifier());
                entry.pid = Hex4(info.productIdentifier());
            }
            ports.append(entry);
        }
        return ports;
    }
};

ServiceSlot<const SerialPortLister>& Slot()
{
    static ServiceSlot<const SerialPortLister> slot([] { return std::make_shared<SystemSerialPortLister>(); });
    return slot;
}

} // namespace

std::shared_ptr<const SerialPortLister> CurrentSerialPortLister()
{
    return Slot().Get();
}

void SetSerialPortLister(std::shared_ptr<const SerialPortLister> lister)
{
    Slot().Set(std::move(lister));
}

bool GetPortVidPid(const QString& port, QString& vid, QString& pid)
{
    const auto ports = CurrentSerialPortLister()->Ports();
    for (const SerialPortEntry& entry : ports) {
        if (entry.portName.compare(port, Qt::CaseInsensitive) != 0)
            continue;
        if (entry.vid.isEmpty() || entry.pid.isEmpty()) {
            qDebug() << "Unable to extract VID/PID.";
            continue;
        }
        vid = entry.vid;
        pid = entry.pid;
        return true;
    }
    return false;
}
