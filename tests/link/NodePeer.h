#pragma once

// Runs the Node scripts of tests/sim/mavlink-fc with the pinned node-mavlink
// that the ctest fixture "setup_node_mavlink" installs into the build tree.

#include "TestTimeScale.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace NodePeer {

inline QString ModulesDir()
{
    return QStringLiteral(OVU_BINARY_DIR "/sim/mavlink-fc/node_modules");
}

inline QString Script(const QString& name)
{
    return QStringLiteral(OVU_SIM_DIR "/mavlink-fc/") + name;
}

inline QString NodeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

// Empty when the peer can run; otherwise why not.
inline QString Unavailable()
{
    if (NodeProgram().isEmpty())
        return QStringLiteral("node is not installed");
    if (!QFileInfo::exists(ModulesDir() + QStringLiteral("/node-mavlink/package.json")))
        return QStringLiteral("node-mavlink is not installed (npm missing; see tests/sim/mavlink-fc/setup-node.sh)");
    return QString();
}

// Skips the calling test function, with the reason, when the peer cannot run.
// Only QtTest programs use it; the benchmarks share this header without QtTest.
#define SKIP_WITHOUT_NODE_PEER()                                  \
    do {                                                          \
        const QString nodePeerMissing = NodePeer::Unavailable();  \
        if (!nodePeerMissing.isEmpty())                           \
            QSKIP(qPrintable(nodePeerMissing));                   \
    } while (false)

inline void Prepare(QProcess& process, const QString& script, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), ModulesDir());
    process.setProcessEnvironment(env);
    process.setProgram(NodeProgram());
    process.setArguments(QStringList{Script(script)} + args);
}

// Runs a script to its end with stdin closed; true when it exits 0 within the
// time limit (timeoutMs at time scale 1). Standard output goes to *out, standard error to *err.
inline bool Run(const QString& script, const QStringList& args, QByteArray* out,
                QByteArray* err = nullptr, int timeoutMs = 60000)
{
    QProcess process;
    Prepare(process, script, args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(TestTime::scaled(10000)))
        return false;
    if (!process.waitForFinished(TestTime::scaled(timeoutMs))) {
        process.kill();
        process.waitForFinished(TestTime::scaled(5000));
        return false;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace NodePeer
