#include "AppSettings.h"

#include <QFileInfo>
#include <QHash>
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

QSize StoredWindowSize(const QString& widthKey, const QString& heightKey, const QSize& defaults,
                       const QSize& available)
{
    auto side = [](const QString& key, int fallback, int room) {
        bool ok = false;
        const int value = Value(key).toString().trimmed().toInt(&ok);
        if (!ok || value <= 0)
            return fallback;
        return room > 0 ? qMin(value, room) : value;
    };
    return QSize(side(widthKey, defaults.width(), available.isValid() ? available.width() : 0),
                 side(heightKey, defaults.height(), available.isValid() ? available.height() : 0));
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

QString DebugTerminalPassword(const QString& model)
{
    // What the devices were shipped with; ZOR300's is not known, so it must
    // be set before its terminal logs in by itself.
    static const QHash<QString, const char*> kShipped{
        {QStringLiteral("RX40"), "vandelor"},     {QStringLiteral("HB70"), "vandelor"},
        {QStringLiteral("HB90Mini"), "vandelor"}, {QStringLiteral("YQ6"), "pume"},
        {QStringLiteral("TZ210"), "vandelor"},    {QStringLiteral("HB70V2"), "wqe#5719"},
        {QStringLiteral("TZ230Pro"), "vandelor"}, {QStringLiteral("RX40-K4"), "vandelor"},
        {QStringLiteral("RX40-K30"), "vandelor"},
    };
    const QByteArray key = "debug_password_" + model.toUtf8();
    return QString::fromUtf8(SecretValue(key.constData(), kShipped.value(model, "")));
}

QString TerminalProgram()
{
    const QString value = Value(QStringLiteral("terminal_program")).toString().trimmed();
    return value.isEmpty() ? QStringLiteral("x-terminal-emulator") : value;
}

QString FirmwareServerHostKey()
{
    return QStringLiteral("firmware_server_host");
}

QString FirmwareServerHost()
{
    return Value(FirmwareServerHostKey()).toString().trimmed();
}

QString LogServiceKey(bool testInstance)
{
    return testInstance ? QStringLiteral("log_service_test_url") : QStringLiteral("log_service_url");
}

QString LogServiceBaseUrl(bool testInstance)
{
    return Value(LogServiceKey(testInstance)).toString().trimmed();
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
