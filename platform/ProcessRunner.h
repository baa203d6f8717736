#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs an external program the one way this program allows: a program path and
// an argument list (no shell), standard input closed, a bounded wait. A program
// still running when the wait ends is killed.
struct ProcessResult
{
    bool started = false;
    bool finished = false;   // ended by itself within the wait
    int exitCode = -1;       // valid when finished; -1 after a crash
    QByteArray standardOutput;
    QByteArray standardError;

    bool Succeeded() const { return finished && exitCode == 0; }
};

ProcessResult RunProcess(const QString& program, const QStringList& arguments, int timeoutMs,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
