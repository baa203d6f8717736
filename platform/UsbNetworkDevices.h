#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// USB network functions of attached devices (RNDIS and CDC-NCM, the two ways a
// payload shows up as a network adapter) and whether the kernel bound a driver
// to them. The kernel's own drivers serve both kinds, so "no driver bound" is
// the only driver problem there is on Linux: the module is missing or was
// blacklisted.
enum class UsbNetKind
{
    Rndis,
    Ncm,
};

// The kernel module that drives a kind ("rndis_host", "cdc_ncm"); the driver
// prompts name it.
QString UsbNetDriverModule(UsbNetKind kind);

struct UsbNetInterface
{
    QString name;         // USB interface, as sysfs names it ("1-2:1.0")
    UsbNetKind kind = UsbNetKind::Rndis;
    QString vid;          // "0525", upper case; empty when unreadable
    QString pid;
    QString description;  // the device's product string, else the interface string
    QString driver;       // bound driver ("rndis_host"), empty when none
    QStringList netNames; // network interfaces the driver made ("usb0")

    bool HasDriverProblem() const { return driver.isEmpty(); }
};

class UsbNetworkDeviceSource
{
public:
    virtual ~UsbNetworkDeviceSource() = default;
    // Fills `out` with the present RNDIS and NCM interfaces. False when the
    // device list itself cannot be read; a system without a USB bus has an
    // empty list.
    virtual bool Interfaces(QList<UsbNetInterface>* out) const = 0;
};

// Reads <root>/sys/bus/usb/devices and <root>/sys/class/net. The root is "/"
// on a running system; tests point it at a folder laid out the same way.
class SysfsUsbNetworkDevices : public UsbNetworkDeviceSource
{
public:
    explicit SysfsUsbNetworkDevices(QString root = QStringLiteral("/"));
    bool Interfaces(QList<UsbNetInterface>* out) const override;

private:
    QString root_;
};

std::shared_ptr<const UsbNetworkDeviceSource> CurrentUsbNetworkDevices();
void SetUsbNetworkDevices(std::shared_ptr<const UsbNetworkDeviceSource> source);
