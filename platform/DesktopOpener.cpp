#include "DesktopOpener.h"

#include <QDebug>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {

const char* const kSchemes[] = {"file", "http", "https"};

} // namespace

DesktopOpener::DesktopOpener(QString program, QObject* parent)
    : QObject(parent)
    , program_(std::move(program))
{
}

DesktopOpener::~DesktopOpener()
{
    // Deleting a running QProcess kills it, and with it a browser that the
    // user is reading. Each process object deletes itself when its process
    // ends.
    const QList<QProcess*> running = findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly);
    for (QProcess* process : running)
        process->setParent(nullptr);
}

void DesktopOpener::InstallAsUrlHandler()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
}

void DesktopOpener::RemoveAsUrlHandler()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void DesktopOpener::Open(const QUrl& url)
{
    const QString program =
        program_.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : program_;
    if (program.isEmpty()) {
        // Without xdg-open, Qt's own search for a browser is the last
        // chance; called from within this handler, openUrl goes straight
        // to it.
        qDebug() << "xdg-open not found; asking Qt to open" << url;
        if (!QDesktopServices::openUrl(url))
            ReportFailure(url);
        return;
    }

    // A local file travels as its path, which xdg-open takes as it is.
    const QString argument = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    // The process object is never deleted while the process runs: deleting
    // it would kill a browser that xdg-open runs in the foreground. One that
    // still runs when the program ends goes on running.
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments({argument});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this, process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qDebug() << "Could not start" << process->program() << process->errorString();
        ReportFailure(url);
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process, url](int exitCode, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || exitCode != 0) {
                    qDebug() << process->program() << "could not open" << url << "- exit code" << exitCode;
                    ReportFailure(url);
                }
            });
    // Connected after the reports, so that a failure is on its way before
    // the process object goes.
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
            &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
}

void DesktopOpener::ReportFailure(const QUrl& url)
{
    // Open may run inside QDesktopServices::openUrl, which holds a lock;
    // whoever hears of the failure may open a box and call it again.
    QMetaObject::invokeMethod(this, [this, url] { emit OpenFailed(url); }, Qt::QueuedConnection);
}

DesktopOpener* ProgramDesktopOpener()
{
    static DesktopOpener* opener = new DesktopOpener();
    return opener;
}

// The meta-object code goes into this object file rather than the library's
// shared one: a program that never opens an address (the bench tools, the
// link tests) then does not pull in this file, nor load Qt Gui for it.
#include "moc_DesktopOpener.cpp"
