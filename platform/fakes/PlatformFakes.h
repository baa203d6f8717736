#pragma once

// Stand-ins for the platform services, for tests: each answers what the test
// told it and records what it was asked. Install them with the Set...()
// function of the service; ScopedService restores the system one afterwards.

#include "DriverInstaller.h"
#include "Elevation.h"
#include "FileManager.h"
#include "SerialPorts.h"
#include "TerminalLauncher.h"
#include "UsbNetworkDevices.h"
#include "Wireless.h"

#include <QMutex>
#include <QPair>
#include <QPointer>

#include <atomic>
#include <functional>

// Tells the watches of a FakeSerialPortLister of its changes; its signal
// reaches each watch in the watch's own thread.
class FakeSerialPortNotices : public QObject
{
    Q_OBJECT
signals:
    void Changed();
};

// Serial ports that a test can plug and unplug while detection runs in
// another thread. Plugging and unplugging tell the watches, as the system's
// device folder would, unless a test turns the notices off to play a missed
// one.
class FakeSerialPortLister : public SerialPortLister
{
public:
    QList<SerialPortEntry> Ports() const override;
    std::unique_ptr<SerialPortWatch> Watch() const override;
    void Plug(const QString& portName, const QString& vid, const QString& pid);
    void Unplug(const QString& portName);
    // A notice without a change, as the system gives while it is still
    // describing a new port.
    void Notify();
    void SetNotices(bool on) { notices_ = on; }
    // How often the ports were listed: a test waits on it to know that the
    // code under test has looked again.
    int queries() const { return queries_.load(); }

private:
    mutable QMutex mutex_;
    QList<SerialPortEntry> ports_;
    mutable std::atomic<int> queries_{0};
    std::atomic<bool> notices_{true};
    FakeSerialPortNotices noticeBoard_;
};

class FakeUsbNetworkDevices : public UsbNetworkDeviceSource
{
public:
    bool Interfaces(QList<UsbNetInterface>* out) const override;

    bool readable = true;
    QList<UsbNetInterface> interfaces;
};

class FakeElevation : public ElevationService
{
public:
    bool IsElevated() const override { return elevated; }
    ElevatedRestart RestartElevated() override
    {
        ++restartCalls;
        return restartOutcome;
    }

    bool elevated = false;
    ElevatedRestart restartOutcome = ElevatedRestart::NotAvailable;
    int restartCalls = 0;
};

struct DriverUpdateCall
{
    QString toolPath;
    QString infPath;
    QString hardwareId;
};

class FakeDriverInstaller : public DriverInstaller
{
public:
    DriverUpdate UpdateDriver(const QString& toolPath, const QString& infPath, const QString& hardwareId) override
    {
        calls.append({toolPath, infPath, hardwareId});
        return outcome;
    }

    DriverUpdate outcome = DriverUpdate::Updated;
    QList<DriverUpdateCall> calls;
};

// A wireless job that ends when its fake or the test says so.
class FakeWirelessJob : public WirelessJob
{
public:
    using WirelessJob::Finish;
    void Cancel() override
    {
        if (IsFinished())
            return;
        if (onCancel)
            onCancel();
        Finish(false, CancelledReason());
    }
    std::function<void()> onCancel;
};

// Scans end at once with `ssids` (or fail with `scanReason` when it is set);
// joins end at once with `connectResult` and `connectReason`, or wait for the
// test while `holdJoins` is set (heldJoin is then the job to finish). Without
// `adapter` both fail at once, as the system's do.
class FakeWireless : public WirelessService
{
public:
    bool HasTool() override { return tool; }
    WirelessJob* StartScan() override
    {
        ++scans;
        auto* job = new FakeWirelessJob;
        if (!adapter)
            job->Finish(false, WirelessJob::NoAdapterReason());
        else if (scanReason.isEmpty())
            job->Finish(true, QString(), ssids);
        else
            job->Finish(false, scanReason);
        return job;
    }
    WirelessJob* StartConnect(const QString& ssid, const QString& key) override
    {
        joins.append(qMakePair(ssid, key));
        auto* job = new FakeWirelessJob;
        job->onCancel = [this] { ++cancelledJoins; };
        heldJoin = job;
        if (!adapter)
            job->Finish(false, WirelessJob::NoAdapterReason());
        else if (!holdJoins)
            job->Finish(connectResult, connectResult ? QString() : connectReason);
        return job;
    }

    bool tool = true; // nmcli installed
    bool adapter = true;
    QStringList ssids;
    QString scanReason;
    bool connectResult = true;
    QString connectReason = QStringLiteral("Error: Connection activation failed.");
    bool holdJoins = false;
    QPointer<FakeWirelessJob> heldJoin;
    int scans = 0;
    int cancelledJoins = 0;
    QList<QPair<QString, QString>> joins; // (ssid, key)
};

// Records the files it was asked to show instead of showing them.
class FakeFileManager : public FileManager
{
public:
    void ShowFile(const QString& absoluteFilePath) override { shown << absoluteFilePath; }

    QStringList shown;
};

// Records the terminals it was asked to open instead of opening them.
class FakeTerminalLauncher : public TerminalLauncher
{
public:
    struct Call
    {
        QString terminal;
        QStringList command;
        QProcessEnvironment environment;
    };
    bool Open(const QString& terminal, const QStringList& command, const QProcessEnvironment& environment) override
    {
        calls.append({terminal, command, environment});
        return true;
    }

    QList<Call> calls;
};

// Installs a service for the lifetime of a scope.
template <class Service, void (*Install)(std::shared_ptr<Service>)>
class ScopedService
{
public:
    explicit ScopedService(std::shared_ptr<Service> service) { Install(std::move(service)); }
    ~ScopedService() { Install(nullptr); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;
};

using ScopedSerialPortLister = ScopedService<const SerialPortLister, SetSerialPortLister>;
using ScopedUsbNetworkDevices = ScopedService<const UsbNetworkDeviceSource, SetUsbNetworkDevices>;
using ScopedElevation = ScopedService<ElevationService, SetElevationService>;
using ScopedDriverInstaller = ScopedService<DriverInstaller, SetDriverInstaller>;
using ScopedWireless = ScopedService<WirelessService, SetWirelessService>;
using ScopedFileManager = ScopedService<FileManager, SetFileManager>;
using ScopedTerminalLauncher = ScopedService<TerminalLauncher, SetTerminalLauncher>;
