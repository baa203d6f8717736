#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

// Opens a terminal window of its own that runs one command. The window lives
// on after the call and is not tracked. The command is a program and its
// arguments, never a shell string; `environment` is added to the program's
// own, which is how secrets reach the command without showing on any
// command line.
class TerminalLauncher
{
public:
    virtual ~TerminalLauncher() = default;
    // terminal: the terminal emulator, a path or a name looked up on PATH.
    // Returns whether the terminal started.
    virtual bool Open(const QString& terminal, const QStringList& command,
                      const QProcessEnvironment& environment) = 0;
};

// Starts `terminal -e command...` detached, with standard input closed.
// Debian's x-terminal-emulator and the common emulators take "-e" followed by
// the program and its arguments.
std::shared_ptr<TerminalLauncher> MakeDesktopTerminalLauncher();

// The launcher in use, by default the desktop's. Tests install their own;
// nullptr restores the default. Safe from any thread.
std::shared_ptr<TerminalLauncher> CurrentTerminalLauncher();
void SetTerminalLauncher(std::shared_ptr<TerminalLauncher> launcher);
