/*
 * Starts a terminal emulator detached, so it outlives the call, to run the given command through
 * its -e option; the launcher sits in a slot made on first use.
 */
#include "TerminalLauncher.h"

#include "ServiceSlot.h"

#include <QDebug>
#include <QProcess>
#include <QStandardPaths>

namespace {

class DesktopTerminalLauncher : public TerminalLauncher
{
public:
    bool Open(const QString& terminal, const QStringList& command, const QProcessEnvironment& environment) override
    {
        // A name with a slash is taken as a path; any other is searched on PATH, and an empty
        // result means not found.
        const QString program = terminal.contains(QLatin1Char('/')) ? terminal : QStandardPaths::findExecutable(terminal);
        if (program.isEmpty()) {
            qDebug() << "Terminal not found:" << terminal;
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Given entries override the system's ones of the same name.
        env.insert(environment);
        QProcess process;
        process.setProgram(program);
        process.setArguments(QStringList{QStringLiteral("-e")} + command);
        process.setProcessEnvironment(env);
        process.setStandardInputFile(QProcess::nullDevice());
        // Only a failed start is reported; the command's own result is never seen.
        if (!process.startDetached()) {
            qDebug() << "Could not start" << program << process.errorString();
            return false;
        }
        return true;
    }
};

ServiceSlot<TerminalLauncher>& Slot()
{
    static ServiceSlot<TerminalLauncher> slot(MakeDesktopTerminalLauncher);
    return slot;
}

} // namespace

std::shared_ptr<TerminalLauncher> MakeDesktopTerminalLauncher()
{
    return std::make_shared<DesktopTerminalLauncher>();
}

std::shared_ptr<TerminalLauncher> CurrentTerminalLauncher()
{
    return Slot().Get();
}

void SetTerminalLauncher(std::shared_ptr<TerminalLauncher> launcher)
{
    Slot().Set(std::move(launcher));
}
