/*
 * Implements the test fake controller. Each recorded call goes into one list of names, with a
 * parallel list of arrival times, and both lists are guarded by one mutex. The general information
 * a test sets is handed back under the same mutex. ScopedFakeDevice puts a fake into the device
 * registry for its own lifetime, optionally on a thread of its own, and restores the previous
 * registry entry when it goes.
 */
#include "FakeController.h"

#include "DeviceRegistry.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace {

// A profile for no model: index 0, no worker thread beyond the link's
// (never started, since the fake has no link).
const ControllerProfile& FakeProfile()
{
    // Built once on first use and shared by every fake, with all three worker threads switched
    // off.
    static const ControllerProfile profile = [] {
        ControllerProfile p;
        p.separateHttpThread = false;
        p.onlineThread = false;
        p.decoderThread = false;
        return p;
    }();
    return profile;
}

} // namespace

FakeController::FakeController(QObject* parent)
    : DeviceController(FakeProfile(), parent)
{
}

T_OvuGeneralStruct FakeController::GeneralInfo() const
{
    QMutexLocker locker(&mutex_);
    return general_;
}

void FakeController::SetGeneral(const T_OvuGeneralStruct& general)
{
    QMutexLocker locker(&mutex_);
    general_ = general;
}

void FakeController::ClearGeneral()
{
    // Recorded before the lock is taken, because Record locks the same non-recursive mutex.
    Record(QStringLiteral("ClearGeneral"));
    QMutexLocker locker(&mutex_);
    general_ = T_OvuGeneralStruct();
}

void FakeController::StartDownloadLogList(QList<T_MavLogInfo> infos, QString saveDir)
{
    QStringList parts{saveDir};
    for (const T_MavLogInfo& info : infos)
        parts << QStringLiteral("%1,%2,%3").arg(info.id).arg(info.size).arg(info.time_utc);
    Record(QStringLiteral("StartDownloadLogList"), parts.join(QLatin1Char('|')));
}

QStringList FakeController::Calls() const
{
    QMutexLocker locker(&mutex_);
    return calls_;
}

int FakeController::CallCount(const QString& name) const
{
    QMutexLocker locker(&mutex_);
    int count = 0;
    for (const QString& call : calls_)
        count += (call == name || call.startsWith(name + QLatin1Char(':'))) ? 1 : 0;
    return count;
}

void FakeController::UseFirmwareRuleOf(QObject* controller)
{
    DeviceController* model = qobject_cast<DeviceController*>(controller);
    // If the object is not a DeviceController, model is null and the rule rejects every name.
    SetFirmwareRule([model](const QString& name) { return model && model->AcceptsFirmwareName(name); });
}

void FakeController::Flush()
{
    // From the fake's own thread, a blocking queued call would wait on itself, so the method
    // returns at once.
    if (thread() == QThread::currentThread())
        return;
    // The empty call runs only after everything queued to the fake before it, and the blocking
    // connection waits until it has run.
    QMetaObject::invokeMethod(this, [] {}, Qt::BlockingQueuedConnection);
}

void FakeController::ClearCalls()
{
    QMutexLocker locker(&mutex_);
    calls_.clear();
    callTimes_.clear();
}

QList<qint64> FakeController::CallTimes(const QString& name) const
{
    QMutexLocker locker(&mutex_);
    QList<qint64> times;
    for (int i = 0; i < calls_.size(); ++i) {
        const QString& call = calls_.at(i);
        if (call == name || call.startsWith(name + QLatin1Char(':')))
            times << callTimes_.at(i);
    }
    return times;
}

qint64 FakeController::Now()
{
    QElapsedTimer clock;
    clock.start();
    // A fresh timer is used for each call; msecsSinceReference counts from the monotonic clock's
    // fixed origin, so values from separate calls can be compared.
    return clock.msecsSinceReference();
}

void FakeController::Record(const QString& name, const QString& argument) const
{
    const qint64 at = Now();
    QMutexLocker locker(&mutex_);
    // A null argument gives the bare name; an empty but non-null argument still gives Name
    // followed by a colon.
    calls_ << (argument.isNull() ? name : name + QLatin1Char(':') + argument);
    callTimes_ << at;
}

ScopedFakeDevice::ScopedFakeDevice(int index, bool ownThread)
    : index_(index)
    , fake_(new FakeController)
{
    // Saved so the destructor can put the entry back.
    const DeviceRecord previous = deviceRegistry.value(index);
    previousDevice_ = previous.device;
    previousGeneral_ = previous.general;
    if (ownThread) {
        thread_ = new QThread;
        fake_->moveToThread(thread_);
        thread_->start();
    }
    // Attached only after the move, so the registry never hands out the fake before it sits in its
    // own thread.
    deviceRegistry.attach(index, fake_, GeneralReaderOf(fake_));
}

ScopedFakeDevice::~ScopedFakeDevice()
{
    // previousDevice_ is a QPointer, so a controller deleted in the meantime reads as null and
    // takes the else branch.
    if (previousDevice_)
        deviceRegistry.attach(index_, previousDevice_, previousGeneral_);
    else
        deviceRegistry.attach(index_, nullptr, GeneralReader());
    // The thread is joined before the delete, so no queued call can run on the fake while it is
    // destroyed.
    if (thread_) {
        thread_->quit();
        thread_->wait();
        delete thread_;
    }
    delete fake_;
}
