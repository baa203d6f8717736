#include "AppSettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace AppSettings {

namespace {

QString AbsoluteConfigPath()
{
    return QFileInfo(ConfigPath()).absoluteFilePath();
}

// One kind of report: told once to the handler set last, or kept for the
// first handler set when none is there yet.
template <typename Failure>
struct Channel
{
    std::function<void(const Failure&)> handler;
    bool told = false;
    std::optional<Failure> pending;
    QString pendingConfig; // the config.ini it was found with
};

struct Reports
{
    QMutex mutex;
    Channel<WriteFailure> write;
    Channel<ReadFailure> read;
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

template <typename Failure>
void Report(Channel<Failure>& channel, const Failure& failure)
{
    std::function<void(const Failure&)> handler;
    {
        QMutexLocker lock(&TheReports().mutex);
        if (channel.told)
            return;
        if (!channel.handler) {
            if (!channel.pending) {
                channel.pending = failure;
                channel.pendingConfig = AbsoluteConfigPath();
            }
            return;
        }
        channel.told = true;
        handler = channel.handler;
    }
    handler(failure);
}

template <typename Failure>
void SetHandler(Channel<Failure>& channel, std::function<void(const Failure&)> handler)
{
    std::optional<Failure> pending;
    {
        QMutexLocker lock(&TheReports().mutex);
        channel.handler = std::move(handler);
        channel.told = false;
        if (!channel.handler)
            return;
        // A report about another folder's file (the working directory
        // changed since) would tell of a file the program no longer uses.
        if (channel.pending && channel.pendingConfig == AbsoluteConfigPath()) {
            pending = channel.pending;
            channel.told = true;
        }
        channel.pending.reset();
        handler = channel.handler;
    }
    if (pending)
        handler(*pending);
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Whether the system refuses to let path be written because it, or what it
// lies on, is read-only; other refusals (a missing file) are not counted.
bool ReadOnlyHere(const QString& path)
{
#ifdef Q_OS_UNIX
    if (::access(Native(path).constData(), W_OK) == 0)
        return false;
    return errno == EACCES || errno == EROFS || errno == EPERM;
#else
    const QFileInfo info(path);
    return info.exists() && !info.isWritable();
#endif
}

// Why a write of path failed, as far as the system tells: read-only only
// where the file, or the folder its new copy is written in, is so.
WriteProblem WhyNotWritten(const QString& path)
{
    const QFileInfo info(path);
    // A link is written through: QSettings replaces the file it points to.
    const QString target = info.exists() ? info.canonicalFilePath() : path;
    if (info.exists() && ReadOnlyHere(target))
        return WriteProblem::ReadOnly;
    if (ReadOnlyHere(QFileInfo(target).absolutePath()))
        return WriteProblem::ReadOnly;
    return WriteProblem::Failed;
}

void ReportWriteFailure(const QString& path, WriteProblem problem)
{
    Report(TheReports().write, WriteFailure{path, problem});
}

void ReportReadFailure(const ReadFailure& failure)
{
    bool first = false;
    {
        QMutexLocker lock(&TheReports().mutex);
        first = !TheReports().readLogged;
        TheReports().readLogged = true;
    }
    if (first) {
        static const char* const kWhat[] = {"could not be read", "is a folder", "is not a regular file"};
        QString line = QStringLiteral("config.ini %1: %2").arg(QLatin1String(kWhat[int(failure.problem)]), failure.path);
        if (failure.problem == ReadProblem::Unreadable)
            line += QStringLiteral(", kept as ") + failure.copy;
        qWarning().noquote() << line;
    }
    Report(TheReports().read, failure);
}

// Whether config.ini may be opened at all: a missing file or a regular one
// (through a link as well); a folder, a fifo (whose open would wait for a
// writer for ever) or a device is said to be what it is, and left alone.
bool Usable(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    // What cannot even be looked at cannot be opened either; QSettings then
    // takes it as missing, or fails to write it.
    if (::stat(Native(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return true;
    ReportReadFailure({path, S_ISDIR(info.st_mode) ? ReadProblem::Folder : ReadProblem::NotRegularFile, QString()});
    return false;
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return true;
    ReportReadFailure({path, info.isDir() ? ReadProblem::Folder : ReadProblem::NotRegularFile, QString()});
    return false;
#endif
}

// QSettings locks the file for a write with "<file>.lock" and waits for ever
// on one that is no regular file (a folder stays "locked", a fifo blocks the
// look at who holds it).
bool LockInTheWay(const QString& lockPath)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::lstat(Native(lockPath).constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode) && ::stat(Native(lockPath).constData(), &info) != 0)
        return false; // a link to nothing is taken for a stale lock
    return !S_ISREG(info.st_mode);
#else
    const QFileInfo info(lockPath);
    return info.exists() && !info.isFile();
#endif
}

// The bytes of the regular file at path, read without ever waiting on a
// fifo put there meanwhile; nullopt when it is missing or cannot be read.
std::optional<QByteArray> RegularFileBytes(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
#endif
    return file.readAll();
}

// What the file at path holds now, read as settings. QSettings keeps each
// file it has read, under its path, and serves that again while the file's
// size and time stay: read through its own path, a file found unreadable
// once reads as fine, and a write that failed reads as done. So its bytes are
// read here and given to QSettings under a name of their own (a temporary
// file, readable by its owner only, gone at once); look gets the settings.
// The file can hold passwords, so the copy goes to the user's own runtime
// folder (private, in memory, emptied at logout) rather than the shared
// temporary one.
enum class Look { Done, FileNotRead, NoScratchFile };
Look ReadAsItIs(const QString& path, const std::function<void(const QSettings&)>& look)
{
    const std::optional<QByteArray> bytes = RegularFileBytes(path);
    if (!bytes)
        return Look::FileNotRead;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QTemporaryFile copy(folder + QStringLiteral("/ovu-settings-XXXXXX.ini"));
    if (!copy.open() || copy.write(*bytes) != bytes->size() || !copy.flush())
        return Look::NoScratchFile;
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    settings.allKeys(); // parses every section, so that status tells of the whole file
    look(settings);
    return Look::Done;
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

// A file found unreadable: keeps a copy of it (once for its bytes) and says
// so. Returns whether the file may be written over: a copy of it is kept.
// Called with writeMutex held.
bool KeepAndTell(const QString& path)
{
    const QString copy = KeepUnreadableCopy(path);
    ReportReadFailure({path, ReadProblem::Unreadable, copy});
    return !copy.isNull();
}

// The file can hold the debug terminal's root passwords: before a write it
// is made (when missing) or left readable by its owner only. A later write
// keeps the mode of the file it replaces.
void KeepOwnerOnly(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = Native(path);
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

// One change of config.ini: written when the file is a regular one (or
// missing) that reads, or whose copy is kept; then judged by what the file
// holds (written tells from a read of it whether the change is there).
// change returns false when it found nothing to change, so that nothing is
// written.
void Change(const std::function<bool(QSettings&)>& change, const std::function<bool(const QSettings&)>& written)
{
    Reports& reports = TheReports();
    QMutexLocker lock(&reports.writeMutex);
    const QString path = AbsoluteConfigPath();
    if (!Usable(path))
        return; // said as what it is; writing through it is not tried
    const QString lockPath = path + QStringLiteral(".lock");
    if (LockInTheWay(lockPath)) {
        ReportWriteFailure(lockPath, WriteProblem::LockInTheWay);
        return;
    }
    QSettings settings(ConfigPath(), QSettings::IniFormat);
    bool unreadable = false;
    // Without a scratch file QSettings' own word is all there is.
    if (ReadAsItIs(path, [&](const QSettings& before) { unreadable = before.status() == QSettings::FormatError; })
        == Look::NoScratchFile)
        unreadable = settings.status() == QSettings::FormatError;
    if (unreadable && !KeepAndTell(path)) {
        // Written over without a copy, what it held would be lost.
        ReportWriteFailure(path, WhyNotWritten(path));
        return;
    }
    KeepOwnerOnly(path);
    if (!change(settings))
        return;
    settings.sync();
    bool done = false;
    if (ReadAsItIs(path, [&](const QSettings& after) { done = after.status() == QSettings::NoError && written(after); })
        == Look::NoScratchFile)
        done = settings.status() == QSettings::NoError;
    if (!done)
        ReportWriteFailure(path, WhyNotWritten(path));
}

} // namespace

void SetWriteFailureHandler(WriteFailureHandler handler)
{
    SetHandler(TheReports().write, std::move(handler));
}

void SetReadFailureHandler(ReadFailureHandler handler)
{
    SetHandler(TheReports().read, std::move(handler));
}

QString ConfigPath()
{
    return QStringLiteral("config.ini");
}

QVariant Value(const QString& key, const QVariant& defaultValue)
{
    if (!Usable(AbsoluteConfigPath()))
        return defaultValue;
    QSettings settings(ConfigPath(), QSettings::IniFormat);
    const QVariant value = settings.value(key, defaultValue);
    if (settings.status() == QSettings::FormatError) {
        // One copy, also when writes and reads find the file at once.
        QMutexLocker lock(&TheReports().writeMutex);
        KeepAndTell(AbsoluteConfigPath());
    }
    return value;
}

void SetValue(const QString& key, const QVariant& value)
{
    Change(
        [&](QSettings& settings) {
            settings.setValue(key, value);
            return true;
        },
        [&](const QSettings& file) { return file.value(key) == value; });
}

void Remove(const QString& key)
{
    Change(
        [&](QSettings& settings) {
            // QSettings writes nothing for a key that is not there.
            if (!settings.contains(key))
                return false;
            settings.remove(key);
            return true;
        },
        [&](const QSettings& file) { return !file.contains(key); });
}

QSize StoredWindowSize(const QString& widthKey, const QString& heightKey, const QSize& defaults)
{
    auto side = [](const QString& key, int fallback) {
        bool ok = false;
        const int value = Value(key).toString().trimmed().toInt(&ok);
        return ok && value > 0 ? value : fallback;
    };
    return QSize(side(widthKey, defaults.width()), side(heightKey, defaults.height()));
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
