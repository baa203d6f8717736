#include "SingleInstance.h"

#include <QDebug>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace {
std::unique_ptr<QLockFile> g_guard;
}

QString SingleInstanceLockPath(const QString& key)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        // A folder of this user's own: a shared temporary folder would let
        // another user block us with a file of the same name.
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    }
    if (dir.isEmpty())
        dir = QDir::homePath();
    QDir().mkpath(dir);
    return QDir(dir).filePath(key + QStringLiteral(".lock"));
}

bool AcquireSingleInstance(const QString& key)
{
    if (g_guard)
        return true;

    const QString path = SingleInstanceLockPath(key);
    auto guard = std::make_unique<QLockFile>(path);
    // Only a dead holder makes the file stale; the default age limit would
    // hand a long-running instance's lock to a newcomer.
    guard->setStaleLockTime(0);
    if (!guard->tryLock(0)) {
        if (guard->error() != QLockFile::LockFailedError)
            qWarning() << "Single-instance lock could not be created:" << path
                       << "error" << int(guard->error());
        return false;
    }
    g_guard = std::move(guard);
    return true;
}

void ReleaseSingleInstance()
{
    g_guard.reset();
}
