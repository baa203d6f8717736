#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every file and folder choice of the main window and its workflows goes
// through these functions. By default each runs a modal QFileDialog (native
// where the platform has one); a test installs its own FileDialogs to answer
// without a dialog, or answers the widget dialog itself.

struct FileDialogRequest
{
    enum Kind { OpenFile, OpenFiles, Directory, SaveFile };

    Kind kind = OpenFile;
    QWidget* parent = nullptr;
    QString caption;
    QString directory;
    QString filter; // name filters separated by ";;", the first selected
};

class FileDialogs
{
public:
    virtual ~FileDialogs();
    // The chosen paths; empty when the user cancelled. OpenFile, Directory
    // and SaveFile give at most one.
    virtual QStringList choose(const FileDialogRequest& request) = 0;
};

// Installs the dialogs used from now on; null restores the real ones. The
// caller keeps ownership. GUI thread only.
void SetFileDialogs(FileDialogs* dialogs);

// Empty when cancelled.
QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter);
QStringList ChooseOpenFiles(QWidget* parent, const QString& caption, const QString& directory,
                            const QString& filter);
QString ChooseDirectory(QWidget* parent, const QString& caption, const QString& directory);
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter);
