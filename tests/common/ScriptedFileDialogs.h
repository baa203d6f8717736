#pragma once

#include "FileDialogs.h"

#include <QList>

// Answers the program's file and folder choices without a dialog: each
// request takes the next scripted answer (an empty list is a cancel; no
// answer left is a cancel too). Installed for its own lifetime.
class ScriptedFileDialogs : public FileDialogs
{
public:
    ScriptedFileDialogs() { SetFileDialogs(this); }
    ~ScriptedFileDialogs() override { SetFileDialogs(nullptr); }

    void Answer(const QStringList& paths) { answers_.append(paths); }
    void Cancel() { answers_.append(QStringList()); }

    const QList<FileDialogRequest>& Requests() const { return requests_; }

    QStringList choose(const FileDialogRequest& request) override
    {
        requests_.append(request);
        return answers_.isEmpty() ? QStringList() : answers_.takeFirst();
    }

private:
    QList<QStringList> answers_;
    QList<FileDialogRequest> requests_;
};
