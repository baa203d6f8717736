#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// One piece of wireless work under way: a scan or a join. It reports once, by
// Finished, always from the event loop (never inside the call that started
// it or inside Cancel), and deletes itself afterwards. Whoever started it may
// forget it at any time; it then ends its work on its own.
class WirelessJob : public QObject
{
    Q_OBJECT

public:
    explicit WirelessJob(QObject* parent = nullptr);

    // Ends the work early: a running program is ended, and what a join had
    // already set up is taken back before Finished comes (ok false, the
    // reason CancelledReason()).
    virtual void Cancel();
    bool IsFinished() const { return finished_; }

    // A job that has failed already; Finished comes from the event loop.
    static WirelessJob* Failed(const QString& reason);
    static QString CancelledReason();
    // Why a job fails on a machine without a wireless adapter.
    static QString NoAdapterReason();

signals:
    // ok: the networks were read, or the network was joined. reason: why
    // not, in the system tool's own words where it gave some; empty when ok.
    // ssids: what a scan found.
    void Finished(bool ok, QString reason, QStringList ssids);

protected:
    // Reports the result (only the first call counts).
    void Finish(bool ok, const QString& reason, const QStringList& ssids = QStringList());

private:
    bool finished_ = false;
};

// Wireless networking for joining a payload's access point: which networks
// are in range, join one with a WPA2 pass phrase. Scans and joins run without
// blocking the caller; either tells a missing adapter by failing with
// WirelessJob::NoAdapterReason().
class WirelessService
{
public:
    virtual ~WirelessService() = default;
    // The system's wireless tool is there (NetworkManager's nmcli). Without
    // it no adapter can be seen, whether there is one or not.
    virtual bool HasTool() = 0;
    // SSIDs in range, each once; a network without a name is "<Hidden
    // Network>". The job is the caller's to follow, never null.
    virtual WirelessJob* StartScan() = 0;
    // Stores a WPA2-PSK profile named after the SSID (replacing one of that
    // name) on the first wireless interface and brings it up. A join that
    // fails or is cancelled leaves no profile behind. Never null.
    virtual WirelessJob* StartConnect(const QString& ssid, const QString& key) = 0;
};

// NetworkManager through nmcli. The pass phrase reaches nmcli in a file that
// only the user can read (its passwd-file option), never on the command line.
class NmcliWireless : public WirelessService
{
public:
    // nmcli is looked up on PATH at each call unless a program is given.
    explicit NmcliWireless(QString program = QString());

    bool HasTool() override;
    WirelessJob* StartScan() override;
    WirelessJob* StartConnect(const QString& ssid, const QString& key) override;

    // How long a join may take before it counts as failed.
    static constexpr int kConnectWaitSeconds = 30;
    // How long any other nmcli call may take.
    static constexpr int kQueryTimeoutMs = 10000;

private:
    QString Program() const;

    QString program_;
};

// The wireless interfaces in nmcli's terse DEVICE:TYPE lines.
QStringList WifiDevicesFromNmcliOutput(const QByteArray& output);
// The SSIDs in nmcli's terse SSID lines: each once, sorted, a network without
// a name as "<Hidden Network>".
QStringList SsidsFromNmcliOutput(const QByteArray& output);

// Splits one line of nmcli's terse output (-t, escaping on) into its fields.
QStringList SplitNmcliTerseLine(const QString& line);

std::shared_ptr<WirelessService> CurrentWirelessService();
void SetWirelessService(std::shared_ptr<WirelessService> service);
