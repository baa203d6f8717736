#include "SerialPorts.h"

#include "ServiceSlot.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QSerialPortInfo>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

QString Hex4(quint16 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

#ifdef Q_OS_LINUX
// Serial device nodes (tty*, rfcomm*) made, removed or renamed in a device
// folder, and device records made or replaced in udev's folder, where a new
// port's USB ids appear a moment after its node. Attribute and write events
// (a terminal written to, /dev/null) are not asked for, so all stays quiet
// while nothing is plugged in.
class SerialNodeEvents
{
public:
    SerialNodeEvents(const QString& folder, const QString& recordFolder)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            return;
        const uint32_t entries = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
        folderWatch_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), entries);
        if (folderWatch_ < 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        // Without udev there are no records, and the ids come with the node.
        if (!recordFolder.isEmpty())
            recordWatch_ = ::inotify_add_watch(fd_, QFile::encodeName(recordFolder).constData(), entries | IN_CLOSE_WRITE);
    }

    ~SerialNodeEvents()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    SerialNodeEvents(const SerialNodeEvents&) = delete;
    SerialNodeEvents& operator=(const SerialNodeEvents&) = delete;

    int fd() const { return fd_; }

    // Reads the events that came; true when one of them may concern a port.
    bool Take()
    {
        alignas(inotify_event) char buffer[4096];
        bool changed = false;
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno == EINTR)
                    continue;
                break;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                changed = changed || Concerns(*event);
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
        }
        return changed;
    }

private:
    bool Concerns(const inotify_event& event) const
    {
        // A lost queue or a folder that went away may hide anything.
        if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
            return true;
        if (event.len == 0)
            return false;
        if (event.wd == folderWatch_)
            return qstrncmp(event.name, "tty", 3) == 0 || qstrncmp(event.name, "rfcomm", 6) == 0;
        // Records of character devices are named "c<major>:<minor>".
        return event.wd == recordWatch_ && event.name[0] == 'c';
    }

    int fd_ = -1;
    int folderWatch_ = -1;
    int recordWatch_ = -1;
};

class DeviceFolderWatch : public SerialPortWatch
{
public:
    explicit DeviceFolderWatch(std::unique_ptr<SerialNodeEvents> events)
        : events_(std::move(events))
        , notifier_(events_->fd(), QSocketNotifier::Read, this)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            if (events_->Take())
                emit Changed();
        });
    }

private:
    std::unique_ptr<SerialNodeEvents> events_;
    QSocketNotifier notifier_;
};

const char kDeviceFolder[] = "/dev";
const char kUdevRecordFolder[] = "/run/udev/data";
#endif

QList<SerialPortEntry> ListSystemPorts()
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

class SystemSerialPortLister : public SerialPortLister
{
public:
    // Listing the system's ports reads a few thousand files; the driver
    // checks and the serial detection ask for them every few seconds. The
    // list is kept until a port may have changed, and always read afresh for
    // a while after a change, when a new port's description is still being
    // completed.
    QList<SerialPortEntry> Ports() const override
    {
        QMutexLocker lock(&mutex_);
#ifdef Q_OS_LINUX
        if (!events_)
            events_ = std::make_unique<SerialNodeEvents>(QString::fromLatin1(kDeviceFolder),
                                                         QString::fromLatin1(kUdevRecordFolder));
        if (events_->fd() >= 0) {
            if (events_->Take())
                settle_.setRemainingTime(kSettleMs);
            if (listed_ && settle_.hasExpired() && !age_.hasExpired())
                return ports_;
            ports_ = ListSystemPorts();
            listed_ = true;
            age_.setRemainingTime(kMaxAgeMs);
            return ports_;
        }
#endif
        return ListSystemPorts();
    }

    std::unique_ptr<SerialPortWatch> Watch() const override
    {
#ifdef Q_OS_LINUX
        return WatchSerialDeviceFolder(QString::fromLatin1(kDeviceFolder), QString::fromLatin1(kUdevRecordFolder));
#else
        return nullptr;
#endif
    }

private:
    static constexpr int kSettleMs = 3000;
    // In case a change went unreported after all.
    static constexpr int kMaxAgeMs = 30000;

    mutable QMutex mutex_;
#ifdef Q_OS_LINUX
    mutable std::unique_ptr<SerialNodeEvents> events_;
#endif
    mutable QList<SerialPortEntry> ports_;
    mutable bool listed_ = false;
    mutable QDeadlineTimer settle_;
    mutable QDeadlineTimer age_;
};

ServiceSlot<const SerialPortLister>& Slot()
{
    static ServiceSlot<const SerialPortLister> slot([] { return std::make_shared<SystemSerialPortLister>(); });
    return slot;
}

} // namespace

std::unique_ptr<SerialPortWatch> WatchSerialDeviceFolder(const QString& folder, const QString& recordFolder)
{
#ifdef Q_OS_LINUX
    auto events = std::make_unique<SerialNodeEvents>(folder, recordFolder);
    if (events->fd() < 0)
        return nullptr;
    return std::make_unique<DeviceFolderWatch>(std::move(events));
#else
    Q_UNUSED(folder);
    Q_UNUSED(recordFolder);
    return nullptr;
#endif
}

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
