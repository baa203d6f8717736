#include "AppSettings.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace AppSettings {

namespace {

struct Reports
{
    QMutex mutex;
    WriteFailureHandler writeHandler;
    bool writeReported = false;
    ReadFailureHandler readHandler;
    bool readReported = false;
    bool readLogged = false;
    // Writes one at a time, so that a broken file is copied once before
    // anything is written over it.
    QMutex writeMutex;
};

Reports& TheReports()
{
    static Reports reports;
    return reports;
}

// Tells the handler the first time config.ini could not be written since it
// was set.
void ReportWriteFailure(const QString& path)
{
    WriteFailureHandler handler;
    {
        Reports& reports = TheReports();
        QMutexLocker lock(&reports.mutex);
        if (reports.writeReported || !reports.writeHandler)
            return;
        reports.writeReported = true;
        handler = reports.writeHandler;
    }
    handler(QFileInfo(path).absoluteFilePath());
}

QString AbsoluteConfigPath()
{
    return QFileInfo(ConfigPath()).absoluteFilePath();
}

// Whether two files hold the same bytes.
bool SameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    return first.readAll() == second.readAll();
}

// Keeps the bytes of a config.ini that cannot be read beside it, under
// "<name>.unreadable" (then ".2", ".3", ...), readable by its owner only; an
// earlier copy is never written over, one of the same bytes is taken as it
// is. The copy's path, or a null string when none could be made.
QString KeepUnreadableCopy(const QString& path)
{
    const QString base = path + QStringLiteral(".unreadable");
    for (int n = 1; n < 100; ++n) {
        const QString copy = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
        if (QFileInfo::exists(copy)) {
            if (SameContent(path, copy))
                return copy;
            continue;
        }
        if (!QFile::copy(path, copy))
            return QString();
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        return copy;
    }
    return QString();
}

// After a read: when settings found what they could not read, keeps a copy
// of the file (once for its bytes) and tells the handler the first time
// since it was set. Returns whether the file may be written over: it reads,
// or a copy of it is kept.
bool CheckRead(const QSettings& settings)
{
    if (settings.status() != QSettings::FormatError)
        return true;
    const QString path = QFileInfo(settings.fileName()).absoluteFilePath();
    const QString copy = KeepUnreadableCopy(path);
    ReadFailureHandler handler;
    bool first = false;
    {
        Reports& reports = TheReports();
        QMutexLocker lock(&reports.mutex);
        first = !reports.readLogged;
        reports.readLogged = true;
        if (!reports.readReported && reports.readHandler) {
            reports.readReported = true;
            handler = reports.readHandler;
        }
    }
    if (first)
        qWarning().noquote() << "config.ini could not be read:" << path << "kept as" << copy;
    if (handler)
        handler(path, copy);
    return !copy.isNull();
}

// The file can hold the debug terminal's root passwords: before a write it
// is made (when missing) or left readable by its owner only. A later write
// keeps the mode of the file it replaces.
void KeepOwnerOnly(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    if (S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
        ::chmod(name.constData(), info.st_mode & 07700);
#else
    Q_UNUSED(path)
#endif
}

// One change of config.ini: written when the file reads or a copy of it is
// kept, then checked. written tells from a fresh read whether the change is
// in the file (the status of settings that found the file unreadable stays
// so, whatever the write did).
void Change(const QString& key, const std::function<void(QSettings&)>& change,
            const std::function<bool(const QSettings&)>& written)
{
    Reports& reports = TheReports();
    QMutexLocker lock(&reports.writeMutex);
    const QString path = AbsoluteConfigPath();
    KeepOwnerOnly(path);
    QSettings settings(ConfigPath(), QSettings::IniFormat);
    settings.contains(key); // reads the file
    if (!CheckRead(settings)) {
        // Written over without a copy, what it held would be lost.
        ReportWriteFailure(path);
        return;
    }
    const bool readable = settings.status() == QSettings::NoError;
    change(settings);
    settings.sync();
    if (readable ? settings.status() == QSettings::NoError : written(QSettings(ConfigPath(), QSettings::IniFormat)))
        return;
    ReportWriteFailure(path);
}

} // namespace

void SetWriteFailureHandler(WriteFailureHandler handler)
{
    Reports& reports = TheReports();
    QMutexLocker lock(&reports.mutex);
    reports.writeHandler = std::move(handler);
    reports.writeReported = false;
}

void SetReadFailureHandler(ReadFailureHandler handler)
{
    Reports& reports = TheReports();
    QMutexLocker lock(&reports.mutex);
    reports.readHandler = std::move(handler);
    reports.readReported = false;
}

QString ConfigPath()
{
    return QStringLiteral("config.ini");
}

QVariant Value(const QString& key, const QVariant& defaultValue)
{
    QSettings settings(ConfigPath(), QSettings::IniFormat);
    const QVariant value = settings.value(key, defaultValue);
    if (settings.status() == QSettings::FormatError) {
        // One copy, also when writes and reads find the file at once.
        QMutexLocker lock(&TheReports().writeMutex);
        CheckRead(settings);
    }
    return value;
}

void SetValue(const QString& key, const QVariant& value)
{
    Change(
        key, [&](QSettings& settings) { settings.setValue(key, value); },
        [&](const QSettings& fresh) { return fresh.status() == QSettings::NoError && fresh.value(key) == value; });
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
    Change(
        key, [&](QSettings& settings) { settings.remove(key); },
        [&](const QSettings& fresh) { return fresh.status() == QSettings::NoError && !fresh.contains(key); });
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
