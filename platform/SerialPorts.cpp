#include "SerialPorts.h"

#include "ServiceSlot.h"

#include <QDebug>
#include <QFile>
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
// inotify on the device folder: only entries being made, removed or renamed
// count. Attribute and write events (a terminal written to, /dev/null) never
// reach it, so it stays quiet while nothing is plugged in.
class DeviceFolderWatch : public SerialPortWatch
{
public:
    explicit DeviceFolderWatch(int fd)
        : fd_(fd)
        , notifier_(fd, QSocketNotifier::Read, this)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    }

    ~DeviceFolderWatch() override { ::close(fd_); }

private:
    static bool IsSerialNode(const char* name)
    {
        return qstrncmp(name, "tty", 3) == 0 || qstrncmp(name, "rfcomm", 6) == 0;
    }

    void ReadEvents()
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
                // A lost queue or a folder that went away may hide anything.
                if ((event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                    || (event->len > 0 && IsSerialNode(event->name)))
                    changed = true;
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
        }
        if (changed)
            emit Changed();
    }

    int fd_;
    QSocketNotifier notifier_;
};
#endif

class SystemSerialPortLister : public SerialPortLister
{
public:
    std::unique_ptr<SerialPortWatch> Watch() const override
    {
        return WatchSerialDeviceFolder(QStringLiteral("/dev"));
    }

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

std::unique_ptr<SerialPortWatch> WatchSerialDeviceFolder(const QString& folder)
{
#ifdef Q_OS_LINUX
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    if (::inotify_add_watch(fd, QFile::encodeName(folder).constData(), mask) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DeviceFolderWatch>(fd);
#else
    Q_UNUSED(folder);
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
