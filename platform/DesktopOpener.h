#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// Opens documents and web pages with the desktop's handler, xdg-open, and
// says when nothing opened them: xdg-open is missing or cannot start, or it
// ends with an error, as it does when no program on the system handles the
// address. A handler that stays in the foreground (xdg-open runs some
// browsers and viewers itself) counts as success and is left running, also
// after this program ends.
//
// The program installs one as QDesktopServices' handler of file, http and
// https addresses, so that every QDesktopServices::openUrl goes through it.
// GUI thread only.
class DesktopOpener : public QObject
{
    Q_OBJECT

public:
    // `program` stands in for xdg-open (tests); empty looks xdg-open up on
    // PATH at each call.
    explicit DesktopOpener(QString program = QString(), QObject* parent = nullptr);
    // Handlers still running are let go, not ended.
    ~DesktopOpener() override;

    void InstallAsUrlHandler();
    void RemoveAsUrlHandler();

public slots:
    // Returns at once; a failure is reported later through OpenFailed.
    void Open(const QUrl& url);

signals:
    // Nothing opened `url`. Always emitted from the event loop, never from
    // within Open.
    void OpenFailed(const QUrl& url);

private:
    void ReportFailure(const QUrl& url);

    QString program_;
};

// The program's opener: made on first use, kept until the process ends.
DesktopOpener* ProgramDesktopOpener();
