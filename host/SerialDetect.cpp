#include "SerialDetect.h"

#include "Kolp.h"
#include "SerialPorts.h"

#include <QDebug>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSerialPort>

// The port that the handshakes talk through. It offers the slots the serial
// link offers ("Open", "Close", "ChangeBaud", "Write", signal ToDecode), and
// the detector drives it by queued calls in its own thread like any link.
class SerialProbePort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void ToDecode(QByteArray data);

public slots:
    bool Open(QString name, int baud)
    {
        Close();
        port_ = new QSerialPort(this);
        port_->setPortName(name);
        port_->setBaudRate(baud);
        connect(port_, &QSerialPort::readyRead, this, [this] {
            const QByteArray data = port_->readAll();
            if (!data.isEmpty())
                emit ToDecode(data);
        });
        connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
            // A vanished device: stop reading from a dead descriptor. The
            // detector notices the port missing from the list by itself.
            if (error == QSerialPort::ResourceError && port_)
                port_->close();
        });
        if (!port_->open(QIODevice::ReadWrite)) {
            qDebug() << "Serial probe port" << name << "open failed:" << port_->errorString();
            return false;
        }
        return true;
    }

    void Close()
    {
        if (!port_)
            return;
        port_->close();
        delete port_;
        port_ = nullptr;
    }

    void ChangeBaud(int baud)
    {
        if (port_)
            port_->setBaudRate(baud);
    }

    void Write(QByteArray data)
    {
        if (port_ && port_->isOpen())
            port_->write(data);
    }

private:
    QSerialPort* port_ = nullptr;
};

namespace {

QTimer* MakeTimer(QObject* owner, int intervalMs, bool singleShot)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(intervalMs);
    timer->setSingleShot(singleShot);
    return timer;
}

} // namespace

SerialDetect::SerialDetect(QObject* parent)
    : QObject(parent)
{
    auto* port = new SerialProbePort;
    port->moveToThread(&portThread_);
    connect(&portThread_, &QThread::finished, port, &QObject::deleteLater);
    connect(port, &SerialProbePort::ToDecode, this, &SerialDetect::DataHandle, Qt::QueuedConnection);
    serialPort_ = port;
    portThread_.setObjectName(QStringLiteral("SerialDetectPort"));
    portThread_.start();

    // The timers are children, so they move with the detector into its thread
    // and fire there.
    stepTimer_ = MakeTimer(this, kItemWindowMs, true);
    scanTimer_ = MakeTimer(this, kScanIntervalMs, false);
    handshakeTimer_ = MakeTimer(this, kHandshakeIntervalMs, false);
    probeTimer_ = MakeTimer(this, kProbeIntervalMs, false);
    connect(stepTimer_, &QTimer::timeout, this, &SerialDetect::OnStepTimeout);
    connect(scanTimer_, &QTimer::timeout, this, &SerialDetect::OnScanTick);
    connect(handshakeTimer_, &QTimer::timeout, this, &SerialDetect::DeviceHandshake);
    connect(probeTimer_, &QTimer::timeout, this, &SerialDetect::OnProbeTick);
    // The scan timer is paced by StartAll and the change notices, the
    // handshake and probe timers by the work waiting (PaceTimers).
}

SerialDetect::~SerialDetect()
{
    if (portThread_.isRunning() && QThread::currentThread() != &portThread_)
        PortClose();
    portThread_.quit();
    portThread_.wait();
}

const QMap<QPair<QString, QString>, int>& SerialDetect::vidPidTypeTable()
{
    static const QMap<QPair<QString, QString>, int> table = {
        {{QStringLiteral("10C4"), QStringLiteral("EA60")}, 0}, // CP210x USB-UART bridge
        {{QStringLiteral("3163"), QStringLiteral("004C")}, 1},
        {{QStringLiteral("303A"), QStringLiteral("4001")}, 2},
        {{QStringLiteral("1209"), QStringLiteral("5741")}, 3},
    };
    return table;
}

void SerialDetect::AddDetectItem(KolpDetectItem item)
{
    if (!item.decode)
        item.decode = [](const QByteArray& bytes, bool* ok) { return KOLPDecodeOnce(bytes, ok); };
    AddItem(std::move(item));
}

void SerialDetect::AddDetectItem(MavlinkDetectItem item)
{
    // Each item keeps a parser of its own, so a frame split over two chunks
    // of its own replies is completed and nothing leaks between items.
    if (!item.decode)
        item.decode = MavlinkOnceDecoder();
    AddItem(std::move(item));
}

void SerialDetect::AddItem(SerialDetectItem item)
{
    const bool complete = std::visit([](const auto& i) { return i.buildProbe && i.check; }, item);
    if (!complete) {
        qDebug() << "Detect item without probe or check dropped.";
        return;
    }
    const auto ids = std::visit([](const auto& i) { return qMakePair(i.vid, i.pid); }, item);
    const auto it = vidPidTypeTable().constFind(ids);
    // Only the types that have a list can be registered; the rest vanish.
    if (it == vidPidTypeTable().constEnd() || *it < 0 || *it >= kTypeCount)
        return;
    QMutexLocker lock(&itemsMutex_);
    itemLists_[*it].push_back(std::move(item));
}

bool SerialDetect::ItemAt(int type, size_t index, SerialDetectItem* item) const
{
    if (type < 0 || type >= kTypeCount)
        return false;
    QMutexLocker lock(&itemsMutex_);
    if (index >= itemLists_[type].size())
        return false;
    *item = itemLists_[type][index];
    return true;
}

bool SerialDetect::TypeEnabled(int type) const
{
    if (type < 0 || type >= kTypeCount)
        return false;
    QMutexLocker lock(&itemsMutex_);
    return !itemLists_[type].empty();
}

bool SerialDetect::PortListed(const QString& port) const
{
    const auto ports = CurrentSerialPortLister()->Ports();
    for (const SerialPortEntry& entry : ports) {
        if (entry.portName == port)
            return true;
    }
    return false;
}

void SerialDetect::ResetLists()
{
    knownPorts_.clear();
    pendingPorts_.clear();
    if (busy_) {
        // An abandoned handshake must not keep its port: the port is queued
        // again, and the open test of the next handshake would find it taken
        // and skip the device until it is plugged in again.
        stepTimer_->stop();
        PortClose();
    }
    busy_ = false;
}

void SerialDetect::StartAll()
{
    const auto pace = qScopeGuard([this] { PaceTimers(); });
    ResetLists();
    enabled_ = true;
    EnsureWatch();
    // The ports present now are queued at once.
    DetactForDevice();
    ScheduleScans();
}

void SerialDetect::StopAll()
{
    const auto pace = qScopeGuard([this] { PaceTimers(); });
    enabled_ = false;
    ScheduleScans();
}

void SerialDetect::EnsureWatch()
{
    // Tests may put another lister in place; the watch follows it.
    std::shared_ptr<const SerialPortLister> lister = CurrentSerialPortLister();
    if (lister == watchedLister_)
        return;
    watch_ = lister->Watch();
    watchedLister_ = std::move(lister);
    if (watch_)
        connect(watch_.get(), &SerialPortWatch::Changed, this, &SerialDetect::OnPortsChanged);
}

void SerialDetect::ScheduleScans()
{
    if (!enabled_) {
        scanTimer_->stop();
        return;
    }
    const bool settling = !watch_ || !settleDeadline_.hasExpired();
    const int interval = settling ? kScanIntervalMs : rescanIntervalMs_;
    if (interval <= 0) {
        scanTimer_->stop();
        return;
    }
    if (!scanTimer_->isActive() || scanTimer_->interval() != interval)
        scanTimer_->start(interval);
}

void SerialDetect::PaceTimers()
{
    const auto pace = [](QTimer* timer, bool needed) {
        if (needed && !timer->isActive())
            timer->start();
        else if (!needed && timer->isActive())
            timer->stop();
    };
    pace(handshakeTimer_, enabled_ && !busy_ && !pendingPorts_.isEmpty());
    pace(probeTimer_, enabled_ && busy_ && !currentPort_.isEmpty());
}

void SerialDetect::OnPortsChanged()
{
    const auto pace = qScopeGuard([this] { PaceTimers(); });
    // A new port can be listed before its USB ids are known; listing on for
    // a while finds them once they are.
    settleDeadline_.setRemainingTime(kSettleScanMs);
    DetactForDevice();
    ScheduleScans();
}

void SerialDetect::OnScanTick()
{
    const auto pace = qScopeGuard([this] { PaceTimers(); });
    EnsureWatch();
    DetactForDevice();
    ScheduleScans();
}

void SerialDetect::DetactForDevice()
{
    if (!enabled_)
        return;
    QStringList present;
    QStringList fresh;
    const auto ports = CurrentSerialPortLister()->Ports();
    for (const SerialPortEntry& entry : ports) {
        const QString& name = entry.portName;
        if (knownPorts_.contains(name)) {
            present.append(name);
            continue;
        }
        // Ports without USB ids (the board's own ttyS*) are never payloads;
        // Linux always lists them, so they are passed over quietly.
        if (entry.vid.isEmpty() || entry.pid.isEmpty())
            continue;
        const auto it = vidPidTypeTable().constFind(qMakePair(entry.vid, entry.pid));
        if (it == vidPidTypeTable().constEnd())
            continue;
        if (TypeEnabled(*it))
            fresh.append(name);
    }

    // An unplugged port is forgotten, so it is handshaken again when it returns.
    for (int i = knownPorts_.size() - 1; i >= 0; --i) {
        if (!present.contains(knownPorts_.at(i)))
            knownPorts_.removeAt(i);
    }
    for (const QString& name : qAsConst(fresh)) {
        knownPorts_.append(name);
        if (!pendingPorts_.contains(name))
            pendingPorts_.append(name);
    }
}

void SerialDetect::DeviceHandshake()
{
    const auto pace = qScopeGuard([this] { PaceTimers(); });
    if (!enabled_ || busy_ || pendingPorts_.isEmpty())
        return;
    const QString name = pendingPorts_.takeLast();
    qDebug() << "Checking port:" << name << "...";

    {
        // A port that another program holds is skipped, not fought over.
        QSerialPort test;
        test.setPortName(name);
        if (!test.open(QIODevice::ReadWrite)) {
            qDebug() << "串口" << name << "打开失败!";
            return;
        }
        test.close();
    }

    QThread::msleep(kPortPauseMs);
    PortClose();
    QThread::msleep(kPortPauseMs);
    PortOpen(name);

    itemIndex_ = 0;
    currentPort_ = name;
    RefreshSerialType();
    if (currentType_ == TYPE_NONE) {
        PortClose();
        return;
    }
    busy_ = true;
    stepTimer_->start();
}

void SerialDetect::RefreshSerialType()
{
    currentType_ = TYPE_NONE;
    QString vid;
    QString pid;
    if (!GetPortVidPid(currentPort_, vid, pid)) {
        qDebug() << "Get vid pid failed!";
        return;
    }
    const auto it = vidPidTypeTable().constFind(qMakePair(vid, pid));
    if (it == vidPidTypeTable().constEnd()) {
        qDebug() << "not on vidpid table!";
        return;
    }
    SerialDetectItem item;
    if (!ItemAt(*it, itemIndex_, &item)) {
        qDebug() << "Warning:handle item" << *it << "empty!";
        return;
    }
    currentType_ = *it;
    PortChangeBaud(std::visit([](const auto& i) { return i.baud; }, item));
}

void SerialDetect::OnProbeTick()
{
    const auto pace = qScopeGuard([this] { PaceTimers(); });
    if (!enabled_ || !busy_ || currentPort_.isEmpty())
        return;
    if (!PortListed(currentPort_)) {
        qDebug() << currentPort_ << "not avail";
        qDebug() << "Check port failed.";
        PortClose();
        busy_ = false;
        stepTimer_->stop();
        return;
    }
    if (currentType_ == TYPE_NONE)
        return;
    SerialDetectItem item;
    if (!ItemAt(currentType_, itemIndex_, &item)) {
        qDebug() << "Warning:" << currentType_ << "item empty!";
        return;
    }
    PortWrite(std::visit([](const auto& i) { return i.buildProbe(); }, item));
}

void SerialDetect::DataHandle(QByteArray bytes)
{
    const auto pace = qScopeGuard([this] { PaceTimers(); });
    if (!enabled_ || !busy_ || bytes.isEmpty())
        return;
    SerialDetectItem item;
    if (!ItemAt(currentType_, itemIndex_, &item))
        return;
    int device = 0;
    int settleMs = 0;
    std::visit(
        [&](const auto& i) {
            // Each chunk is judged on its own: a reply split over two chunks
            // waits for the next probe.
            bool ok = false;
            const auto message = i.decode(bytes, &ok);
            device = i.check(message, &ok);
            settleMs = i.settleMs;
        },
        item);
    if (device == 0)
        return;

    qDebug() << currentPort_ << "detected device!";
    stepTimer_->stop();
    enabled_ = false;
    busy_ = false;
    PortClose();
    if (settleMs > 0)
        QThread::msleep(settleMs);
    emit DetectNewSerial(currentPort_, device);
}

void SerialDetect::OnStepTimeout()
{
    const auto pace = qScopeGuard([this] { PaceTimers(); });
    if (!busy_)
        return;
    SerialDetectItem next;
    if (ItemAt(currentType_, itemIndex_ + 1, &next)) {
        qDebug() << "Check next:" << itemIndex_;
        ++itemIndex_;
        PortChangeBaud(std::visit([](const auto& i) { return i.baud; }, next));
        stepTimer_->start();
        return;
    }
    qDebug() << "Check port failed.";
    PortClose();
    busy_ = false;
}

void SerialDetect::PortClose()
{
    SerialProbePort* port = serialPort_;
    QMetaObject::invokeMethod(port, [port] { port->Close(); }, Qt::BlockingQueuedConnection);
}

void SerialDetect::PortOpen(const QString& name)
{
    SerialProbePort* port = serialPort_;
    QMetaObject::invokeMethod(port, [port, name] { port->Open(name, kOpenBaud); }, Qt::BlockingQueuedConnection);
}

void SerialDetect::PortChangeBaud(int baud)
{
    SerialProbePort* port = serialPort_;
    QMetaObject::invokeMethod(port, [port, baud] { port->ChangeBaud(baud); }, Qt::BlockingQueuedConnection);
}

void SerialDetect::PortWrite(const QByteArray& bytes)
{
    SerialProbePort* port = serialPort_;
    QMetaObject::invokeMethod(port, [port, bytes] { port->Write(bytes); }, Qt::QueuedConnection);
}

#include "SerialDetect.moc"
