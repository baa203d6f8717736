/*
 * Test doubles for listing serial ports and USB network devices. The serial lister keeps its ports
 * under a mutex so that a test thread can plug and unplug while detection runs elsewhere. It
 * counts each listing and, after a change, emits one signal that every watch forwards. The USB
 * source answers with its list, or fails as the test says.
 */
#include "PlatformFakes.h"

QList<SerialPortEntry> FakeSerialPortLister::Ports() const
{
    QMutexLocker lock(&mutex_);
    // Counted on each call, so a test waiting for queries() to rise knows the ports were listed
    // again.
    ++queries_;
    return ports_;
}

std::unique_ptr<SerialPortWatch> FakeSerialPortLister::Watch() const
{
    auto watch = std::make_unique<SerialPortWatch>();
    // Signal to signal: queued into the watch's thread, and gone with it.
    QObject::connect(&noticeBoard_, &FakeSerialPortNotices::Changed, watch.get(), &SerialPortWatch::Changed);
    return watch;
}

void FakeSerialPortLister::Plug(const QString& portName, const QString& vid, const QString& pid)
{
    {
        QMutexLocker lock(&mutex_);
        bool found = false;
        for (SerialPortEntry& entry : ports_) {
            if (entry.portName == portName) {
                entry.vid = vid;
                entry.pid = pid;
                found = true;
            }
        }
        if (!found)
            ports_.append({portName, vid, pid});
    }
    if (notices_)
        Notify();
}

void FakeSerialPortLister::Unplug(const QString& portName)
{
    {
        QMutexLocker lock(&mutex_);
        // Walks backwards so that removing an entry does not skip the one after it.
        for (int i = ports_.size() - 1; i >= 0; --i) {
            if (ports_.at(i).portName == portName)
                ports_.removeAt(i);
        }
    }
    if (notices_)
        Notify();
}

void FakeSerialPortLister::Notify()
{
    emit noticeBoard_.Changed();
}

bool FakeUsbNetworkDevices::Interfaces(QList<UsbNetInterface>* out) const
{
    *out = readable ? interfaces : QList<UsbNetInterface>();
    return readable;
}
