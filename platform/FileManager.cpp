#include "FileManager.h"

#include "ServiceSlot.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Opens the folder with the desktop's default handler. The file manager lives
// on after we return, so it is started detached; its input is closed and the
// folder travels as one argument, never through a shell.
void OpenFolder(const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        qDebug() << "xdg-open not found; cannot show" << folder;
        return;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({folder});
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        qDebug() << "Could not start" << program << process.errorString();
}

class DesktopFileManager : public FileManager
{
public:
    void ShowFile(const QString& absoluteFilePath) override
    {
        const QString folder = QFileInfo(absoluteFilePath).absolutePath();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            OpenFolder(folder);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(absoluteFilePath).toString(QUrl::FullyEncoded)} << QString();
        // Asynchronous: a file manager that is slow to start must not freeze
        // the window. No answer within the limit counts as no file manager.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* w) {
            if (w->isError())
                OpenFolder(folder);
            w->deleteLater();
        });
    }
};

ServiceSlot<FileManager>& Slot()
{
    static ServiceSlot<FileManager> slot(MakeDesktopFileManager);
    return slot;
}

} // namespace

std::shared_ptr<FileManager> MakeDesktopFileManager()
{
    return std::make_shared<DesktopFileManager>();
}

std::shared_ptr<FileManager> CurrentFileManager()
{
    return Slot().Get();
}

void SetFileManager(std::shared_ptr<FileManager> manager)
{
    Slot().Set(std::move(manager));
}
