#pragma once

// The questions the main window and the Wi-Fi window ask of the machine: USB
// network driver problems, the TZ210V among the serial ports, administrator
// rights and driver installation, wireless adapters and networks. Each call
// asks the platform layer afresh; nothing is cached between calls.

#include <QString>
#include <QStringList>

class WirelessJob;

// A present RNDIS (or NCM) USB network function without a driver bound.
bool HasRndisDeviceProblem();
bool HasNcmDeviceProblem();

// The TZ210V (USB 0525:A4A2) listed among the serial ports. Its network
// function is RNDIS, which rndis_host drives as a network adapter; the device
// shows up as a serial port only when a serial driver took it instead, and
// that is the case the driver prompt is for. A TZ210V working as a network
// adapter is not a serial port and does not count.
bool IsTZ210VPresent();

bool IsProcessElevated();

// Restarts the program with administrator rights. Returns false when the
// program goes on running: the system offers no such restart (Linux), or the
// user declined it, in which case a box says so.
bool RestartElevated();

// Installs the TZ210V's RNDIS driver. False when no TZ210V is listed or the
// system cannot install drivers this way (Linux).
bool UpdateTZ210VRndisDriver();
bool UpdateDriver(const QString& devconPath, const QString& infPath, const QString& hardwareId);

// NetworkManager (nmcli), through which the Wi-Fi window works. Scans and
// joins run without blocking; see WirelessJob for how they report.
bool HasWifiTool();
WirelessJob* StartWifiScan();
// A join without a key fails without asking the system.
WirelessJob* StartWifiConnect(const QString& ssid, const QString& key);
