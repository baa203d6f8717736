#pragma once

// Starts the real program (OVU_APP_PATH, which the test target defines) as a
// user's session would, but kept to the test: offscreen, in a working folder
// of the test's, and with a runtime folder of its own (XDG_RUNTIME_DIR, where
// the single-instance lock lives).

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
    return process.waitForStarted(10000);
}

} // namespace ProgramProcess
