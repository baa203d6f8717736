#pragma once

// Starts the real program (OVU_APP_PATH, which the test target defines) as a
// user's session would, but kept to the test: offscreen, in a working folder
// of the test's, and with a runtime folder of its own (XDG_RUNTIME_DIR, where
// the single-instance lock lives).

#include "TestTimeScale.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace ProgramProcess {

// Makes a temporary folder fit as a runtime folder, which must belong to the
// user alone.
inline bool MakeRuntimeDir(const QTemporaryDir& dir)
{
    return dir.isValid()
        && QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The test's own environment, with the runtime folder and no display.
inline QProcessEnvironment Environment(const QString& runtimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Starts the program in workDir with nothing on its standard input; false,
// with process.errorString() telling why, when it did not start in 10 s.
inline bool Start(QProcess& process, const QProcessEnvironment& env, const QString& workDir,
                  const QStringList& arguments = QStringList())
{
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(OVU_APP_PATH), arguments);
    process.closeWriteChannel();
    return process.waitForStarted(TestTime::scaled(10000));
}

// Waits up to ms (scaled) for the program to end by itself; one that does
// not is killed. Returns whether it ended by itself.
inline bool EndsWithin(QProcess& process, int ms)
{
    if (process.waitForFinished(TestTime::scaled(ms)))
        return true;
    process.kill();
    process.waitForFinished(TestTime::scaled(10000));
    return false;
}

// One run of the program as a session test makes it: a runtime folder of
// its own, the C locale, standard output and error merged, and the window
// closed by itself after autoCloseMs at the latest.
class Run
{
public:
    bool start(const QString& workDir, const QStringList& arguments = QStringList(), int autoCloseMs = 60000)
    {
        if (!MakeRuntimeDir(runtime_))
            return false;
        QProcessEnvironment env = Environment(runtime_.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("OVU_AUTO_CLOSE_MS"), QString::number(TestTime::scaled(autoCloseMs)));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        return Start(process_, env, workDir, arguments);
    }

    QString errorString() const { return process_.errorString(); }

    // Ends the program (killed when it does not end in time) and returns
    // everything it wrote.
    QString stop()
    {
        process_.terminate();
        if (!process_.waitForFinished(TestTime::scaled(20000))) {
            process_.kill();
            process_.waitForFinished(TestTime::scaled(5000));
        }
        return QString::fromUtf8(process_.readAll());
    }

private:
    QTemporaryDir runtime_;
    QProcess process_;
};

} // namespace ProgramProcess
