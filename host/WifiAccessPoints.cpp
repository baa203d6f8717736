/*
 * Recognises payload access points by the model code their network name begins with; ModelTable
 * gives each code's display name, KeyTable its pass phrase read afresh from the settings on every
 * call, and the lookups match an SSID against the codes.
 */
#include "WifiAccessPoints.h"

#include "AppSettings.h"

namespace WifiAccessPoints {

const QMap<QString, QString>& ModelTable()
{
    static const QMap<QString, QString> table = {
        {QStringLiteral("4KWG"), QStringLiteral("TZ210")},
    };
    return table;
}

QMap<QString, QString> KeyTable()
{
    return {
        {QStringLiteral("4KWG"), AppSettings::Tz210WifiKey()},
    };
}

QString ModelCodeFor(const QString& ssid)
{
    const auto& table = ModelTable();
    // The first code, in key order, that starts the SSID case-sensitively wins; "4KWG_01" gives
    // "4KWG".
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (ssid.startsWith(it.key(), Qt::CaseSensitive))
            return it.key();
    }
    return QString();
}

QString KeyFor(const QString& ssid)
{
    // Both tables are keyed by the same model codes.
    return KeyTable().value(ModelCodeFor(ssid));
}

QStringList PayloadSsids(const QStringList& ssids)
{
    QStringList found;
    for (const QString& ssid : ssids) {
        if (!ModelCodeFor(ssid).isEmpty())
            found.append(ssid);
    }
    return found;
}

} // namespace WifiAccessPoints
