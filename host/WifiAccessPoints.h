#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The payloads that open a Wi-Fi access point of their own. Their network
// names begin with the model code; each model's networks are joined with that
// model's pass phrase, a setting. The window that lists and joins them is
// wifiDeviceScan (workflows).
namespace WifiAccessPoints {

// SSID prefix (model code) -> display name of the model.
const QMap<QString, QString>& ModelTable();
// SSID prefix -> WPA2 pass phrase, read from the settings at each call.
QMap<QString, QString> KeyTable();

// The model code an SSID begins with; empty for any other network.
QString ModelCodeFor(const QString& ssid);
// The pass phrase for an SSID; empty when no model's code begins it.
QString KeyFor(const QString& ssid);

// The payload networks among those a scan found, in the scan's order.
QStringList PayloadSsids(const QStringList& ssids);

} // namespace WifiAccessPoints
