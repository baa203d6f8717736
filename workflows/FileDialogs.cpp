/*
 * Routes every file chooser through one FileDialogs object: the one installed by SetFileDialogs,
 * or else a built-in one that runs a modal QFileDialog. The public functions fill a
 * FileDialogRequest and return the selection; the single-path ones take its first entry. A
 * cancelled dialog gives an empty list, so those single-path functions return an empty string.
 */
#include "FileDialogs.h"

#include <QFileDialog>

namespace {

class QtFileDialogs final : public FileDialogs
{
public:
    QStringList choose(const FileDialogRequest& request) override
    {
        QFileDialog dialog(request.parent, request.caption, request.directory, request.filter);
        switch (request.kind) {
        case FileDialogRequest::OpenFile:
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case FileDialogRequest::OpenFiles:
            dialog.setFileMode(QFileDialog::ExistingFiles);
            break;
        case FileDialogRequest::Directory:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            break;
        case FileDialogRequest::SaveFile:
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            break;
        }
        // exec() blocks in a local event loop until the user accepts or cancels.
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }
};

QtFileDialogs qtDialogs;
// Only the pointer is stored, so the installed object must outlive its use. Setting nullptr brings
// back the built-in dialogs.
FileDialogs* installed = nullptr;

QStringList Choose(FileDialogRequest::Kind kind, QWidget* parent, const QString& caption,
                   const QString& directory, const QString& filter)
{
    FileDialogRequest request;
    request.kind = kind;
    request.parent = parent;
    request.caption = caption;
    request.directory = directory;
    request.filter = filter;
    FileDialogs* dialogs = installed ? installed : &qtDialogs;
    return dialogs->choose(request);
}

QString First(const QStringList& paths)
{
    return paths.isEmpty() ? QString() : paths.first();
}

} // namespace

// Defined out of line so that deleting an implementation through a FileDialogs pointer runs its
// own destructor.
FileDialogs::~FileDialogs() = default;

void SetFileDialogs(FileDialogs* dialogs)
{
    installed = dialogs;
}

QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter)
{
    return First(Choose(FileDialogRequest::OpenFile, parent, caption, directory, filter));
}

QStringList ChooseOpenFiles(QWidget* parent, const QString& caption, const QString& directory,
                            const QString& filter)
{
    return Choose(FileDialogRequest::OpenFiles, parent, caption, directory, filter);
}

QString ChooseDirectory(QWidget* parent, const QString& caption, const QString& directory)
{
    // Directory mode passes no filter.
    return First(Choose(FileDialogRequest::Directory, parent, caption, directory, QString()));
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter)
{
    return First(Choose(FileDialogRequest::SaveFile, parent, caption, directory, filter));
}
