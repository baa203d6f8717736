#include "PlatformFakes.h"

QList<SerialPortEntry> FakeSerialPortLister::Ports() const
{
    QMutexLocker lock(&mutex_);
    ++queries_;
    return ports_;
}

void FakeSerialPortLister::Plug(const QString& portName, const QString& vid, const QString& pid)
{
    QMutexLocker lock(&mutex_);
    for (SerialPortEntry& entry : ports_) {
        if (entry.portName == portName) {
            entry.vid = vid;
            entry.pid = pid;
            return;
        }
    }
    ports_.append({portName, vid, pid});
}

void FakeSerialPortLister::Unplug(const QString& portName)
{
    QMutexLocker lock(&mutex_);
    for (int i = ports_.size() - 1; i >= 0; --i) {
        if (ports_.at(i).portName == portName)
            ports_.removeAt(i);
    }
}

bool FakeUsbNetworkDevices::Interfaces(QList<UsbNetInterface>* out) const
{
    *out = readable ? interfaces : QList<UsbNetInterface>();
    return readable;
}
