/*
 * Runs one program and blocks for at most about twice the timeout plus one second.
 */
#include "ProcessRunner.h"

#include <QProcess>

ProcessResult RunProcess(const QString& program, const QStringList& arguments, int timeoutMs,
                         const QProcessEnvironment& environment)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Failing to start returns with started false and no output.
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.started = true;
    if (process.waitForFinished(timeoutMs)) {
        result.finished = true;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    } else {
        // Killed after the wait: finished stays false, but the output gathered so far is kept.
        process.kill();
        process.waitForFinished(1000);
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}
