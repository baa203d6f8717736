/*
 * Answers questions about the machine's devices by passing each one to the current platform
 * service: the USB network list, the serial port list, elevation, the driver installer or the
 * wireless service. Their results come back as enum values, which are turned into booleans, log
 * lines or a message box. The only state kept between calls is the flag that stops the
 * unreadable-list warning from repeating.
 */
#include "DeviceServices.h"

#include "DriverInstaller.h"
#include "Elevation.h"
#include "SerialPorts.h"
#include "UsbNetworkDevices.h"
#include "Wireless.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QSysInfo>

#include <atomic>

namespace {

// True only when some listed interface of the given kind reports a driver problem. A list that
// cannot be read counts as no problem, so callers never prompt on it.
bool HasUsbNetDeviceProblem(UsbNetKind kind)
{
    // A list that cannot be read fails at every periodic check; it is said
    // once, and again only after the list could be read in between. (A
    // machine without a USB bus has an empty list, which is no failure.)
    static std::atomic<bool> unreadableSaid{false};
    QList<UsbNetInterface> interfaces;
    if (!CurrentUsbNetworkDevices()->Interfaces(&interfaces)) {
        if (!unreadableSaid.exchange(true))
            qWarning() << "Cannot look for USB network adapters (RNDIS, NCM): the list of USB devices is unreadable.";
        return false;
    }
    unreadableSaid = false;
    for (const UsbNetInterface& item : interfaces) {
        if (item.kind == kind && item.HasDriverProblem())
            return true;
    }
    return false;
}

} // namespace

bool HasRndisDeviceProblem()
{
    return HasUsbNetDeviceProblem(UsbNetKind::Rndis);
}

bool HasNcmDeviceProblem()
{
    return HasUsbNetDeviceProblem(UsbNetKind::Ncm);
}

bool IsTZ210VPresent()
{
    // The ids are compared as the lister spells them (upper case), so a
    // lower-case spelling is a different device, as everywhere else.
    bool found = false;
    const auto ports = CurrentSerialPortLister()->Ports();
    // The loop does not stop at the first match, so every matching port logs its own "Found" line.
    for (const SerialPortEntry& port : ports) {
        if (port.vid == QLatin1String("0525") && port.pid == QLatin1String("A4A2")) {
            qDebug() << "Found TZ210V!";
            found = true;
        }
    }
    return found;
}

bool IsProcessElevated()
{
    return CurrentElevationService()->IsElevated();
}

bool RestartElevated()
{
    switch (CurrentElevationService()->RestartElevated()) {
    // QCoreApplication::exit only asks the event loop to end, so this still returns true to the
    // caller. Started and Failed are treated the same way here.
    case ElevatedRestart::Started:
    case ElevatedRestart::Failed:
        QCoreApplication::exit(0);
        return true;
    // The box is modal with a single Yes button. The program keeps running, hence false.
    case ElevatedRestart::Refused: {
        QMessageBox box(QMessageBox::Question,
                        QCoreApplication::translate("DeviceServices", "提示"),
                        QCoreApplication::translate("DeviceServices",
                                                    "连接负载需要允许欧武助手安装驱动程序，请重启软件以重试!"),
                        QMessageBox::Yes);
        box.exec();
        return false;
    }
    case ElevatedRestart::NotAvailable:
        break;
    }
    qDebug() << "Restarting with administrator rights is not available on this system.";
    return false;
}

bool UpdateTZ210VRndisDriver()
{
    if (!IsTZ210VPresent())
        return false;
    // The architecture is only logged; the devcon and inf paths below are the same for every
    // architecture.
    const QString architecture = QSysInfo::currentCpuArchitecture();
    qDebug() << "System architecture:" << architecture;
    const QString appDir = QCoreApplication::applicationDirPath();
    // Both paths are relative to the executable's folder. The hardware id names the same 0525:A4A2
    // device that IsTZ210VPresent looks for.
    return UpdateDriver(appDir + QStringLiteral("/driverFile/DEVCON/X64/devcon.exe"),
                        appDir + QStringLiteral("/driverFile/TZ210V/RNDIS/RNDIS.inf"),
                        QStringLiteral("USB\\VID_0525&PID_A4A2&REV_0502"));
}

bool UpdateDriver(const QString& devconPath, const QString& infPath, const QString& hardwareId)
{
    switch (CurrentDriverInstaller()->UpdateDriver(devconPath, infPath, hardwareId)) {
    case DriverUpdate::Updated:
        qDebug() << "Driver updated successfully:" << hardwareId;
        return true;
    case DriverUpdate::Failed:
        qDebug() << "Failed to update driver:" << hardwareId;
        return false;
    case DriverUpdate::NotAvailable:
        break;
    }
    // The module named here is always the RNDIS one, whatever hardwareId was passed.
    qDebug() << "Driver update is not available on this system; the kernel module"
             << UsbNetDriverModule(UsbNetKind::Rndis) << "drives the adapter.";
    return false;
}

bool HasWifiTool()
{
    return CurrentWirelessService()->HasTool();
}

WirelessJob* StartWifiScan()
{
    return CurrentWirelessService()->StartScan();
}

WirelessJob* StartWifiConnect(const QString& ssid, const QString& key)
{
    // An empty key gets an already-failed job, so networks without a key are never joined through
    // this call.
    if (key.isEmpty()) {
        qDebug() << "Wi-Fi join refused: no key for" << ssid;
        return WirelessJob::Failed(QCoreApplication::translate("DeviceServices", "没有这个网络的密钥"));
    }
    return CurrentWirelessService()->StartConnect(ssid, key);
}
