#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Wireless networking for joining a payload's access point: is there an
// adapter, which networks are in range, join one with a WPA2 pass phrase.
class WirelessService
{
public:
    virtual ~WirelessService() = default;
    // The system's wireless tool is there (NetworkManager's nmcli). Without
    // it no adapter can be seen, whether there is one or not.
    virtual bool HasTool() = 0;
    virtual bool HasAdapter() = 0;
    // SSIDs in range, each once; a network without a name is "<Hidden Network>".
    virtual QStringList ScanSsids() = 0;
    // Stores a WPA2-PSK profile named after the SSID (replacing one of that
    // name) on the first wireless interface and brings it up.
    virtual bool Connect(const QString& ssid, const QString& key) = 0;
};

// NetworkManager through nmcli. The pass phrase reaches nmcli in a file that
// only the user can read (its passwd-file option), never on the command line.
class NmcliWireless : public WirelessService
{
public:
    // nmcli is looked up on PATH at each call unless a program is given.
    explicit NmcliWireless(QString program = QString());

    bool HasTool() override;
    bool HasAdapter() override;
    QStringList ScanSsids() override;
    bool Connect(const QString& ssid, const QString& key) override;

    // How long a join may take before it counts as failed.
    static constexpr int kConnectWaitSeconds = 30;

private:
    QString Program() const;
    // Empty when nmcli (the program found by Program()) is empty or fails.
    QStringList WifiDevices(const QString& nmcli);

    QString program_;
};

// Splits one line of nmcli's terse output (-t, escaping on) into its fields.
QStringList SplitNmcliTerseLine(const QString& line);

std::shared_ptr<WirelessService> CurrentWirelessService();
void SetWirelessService(std::shared_ptr<WirelessService> service);
