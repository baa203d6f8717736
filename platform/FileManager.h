#pragma once

#include <QString>
#include <memory>

// Shows a file to the user in the desktop's file manager, selected in its
// folder. ShowFile returns at once and reports nothing: whether a window
// appeared is up to the desktop.
class FileManager
{
public:
    virtual ~FileManager() = default;
    virtual void ShowFile(const QString& absoluteFilePath) = 0;
};

// The desktop's file manager: org.freedesktop.FileManager1.ShowItems on the
// session bus, which selects the file; when no such service answers, xdg-open
// on the file's folder, started detached. Call from a thread with an event
// loop (the GUI thread).
std::shared_ptr<FileManager> MakeDesktopFileManager();

// The file manager in use, by default the desktop's. Tests install their own;
// nullptr restores the default. Safe from any thread.
std::shared_ptr<FileManager> CurrentFileManager();
void SetFileManager(std::shared_ptr<FileManager> manager);
