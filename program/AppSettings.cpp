#include "AppSettings.h"

#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace AppSettings {

namespace {

struct WriteFailureReport
{
    QMutex mutex;
    WriteFailureHandler handler;
    bool reported = false;
};

WriteFailureReport& FailureReport()
{
    static WriteFailureReport report;
    return report;
}

// After a write: tells the handler the first time the file could not be
// written since it was set.
void CheckWritten(QSettings& settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return;
    WriteFailureHandler handler;
    {
        WriteFailureReport& report = FailureReport();
        QMutexLocker lock(&report.mutex);
        if (report.reported || !report.handler)
            return;
        report.reported = true;
        handler = report.handler;
    }
    handler(QFileInfo(settings.fileName()).absoluteFilePath());
}

} // namespace

void SetWriteFailureHandler(WriteFailureHandler handler)
{
    WriteFailureReport& report = FailureReport();
    QMutexLocker lock(&report.mutex);
    report.handler = std::move(handler);
    report.reported = false;
}

QString ConfigPath()
{
    return QStringLiteral("config.ini");
}

QVariant Value(const QString& key, const QVariant& defaultValue)
{
    QSettings settings(ConfigPath(), QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

void SetValue(const QString& key, const QVariant& value)
{
    QSettings settings(ConfigPath(), QSettings::IniFormat);
    settings.setValue(key, value);
    CheckWritten(settings);
}

void Remove(const QString& key)
{
    QSettings settings(ConfigPath(), QSettings::IniFormat);
    settings.remove(key);
    CheckWritten(settings);
}

static QByteArray SecretValue(const char* key, const char* defaultValue)
{
    const QByteArray value = Value(QLatin1String(key)).toString().toUtf8();
    return value.isEmpty() ? QByteArray(defaultValue) : value;
}

QByteArray EncryptionPassPhrase()
{
    return SecretValue("encrypt_passphrase", "480713");
}

QByteArray EncryptionSalt()
{
    static const char kDeviceSalt[] = "tpo86429";
    const QByteArray salt = SecretValue("encrypt_salt", kDeviceSalt);
    // The cipher needs exactly eight salt bytes; a malformed setting falls back
    // to the value the devices use.
    return salt.size() == 8 ? salt : QByteArray(kDeviceSalt);
}

QByteArray Tz210PreDecryptPassPhrase()
{
    return SecretValue("tz210_predecrypt_passphrase", "mbv975318");
}

QString Tz210WifiKey()
{
    return QString::fromUtf8(SecretValue("tz210_wifi_key", "mbv975318"));
}

QString DebugTerminalPassword()
{
    return Value(QStringLiteral("debug_terminal_password")).toString();
}

QString FirmwareServerHost()
{
    return Value(QStringLiteral("firmware_server_host")).toString().trimmed();
}

QString LogServiceBaseUrl(bool testInstance)
{
    const QString key = testInstance ? QStringLiteral("log_service_test_url")
                                     : QStringLiteral("log_service_url");
    return Value(key).toString().trimmed();
}

QString FfmpegPath()
{
    return Value(QStringLiteral("ffmpeg_path")).toString().trimmed();
}

QString WebsiteUrl()
{
    return Value(QStringLiteral("website_url")).toString().trimmed();
}

} // namespace AppSettings
