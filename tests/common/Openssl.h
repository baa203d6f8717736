#pragma once

// The openssl command-line tool as an outside judge of our file encryption.
// The pass phrase travels in openssl's environment, never on its command line.

#include "TestTimeScale.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace Openssl {

// Runs the openssl at program with arguments; "-pass env:OVU_TEST_PASS" in
// them reads passPhrase. Returns the exit code, or -1 when openssl crashed or
// had not finished within timeoutMs at time scale 1 (it is then killed, so no stray process
// outlives the test).
inline int Run(const QString& program, const QStringList& arguments, const QByteArray& passPhrase, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVU_TEST_PASS"), QString::fromLatin1(passPhrase));
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(TestTime::scaled(timeoutMs))) {
        process.kill();
        process.waitForFinished(TestTime::scaled(5000));
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// openssl enc -d of in into out (removed first) with the given pass phrase
// and salt; true when openssl succeeded.
inline bool Decrypt(const QString& program, const QString& in, const QString& out, const QByteArray& passPhrase,
                    const QByteArray& salt, int timeoutMs)
{
    QFile::remove(out);
    return Run(program,
               {"enc", "-d", "-aes-256-cbc", "-md", "sha256", "-S", QString::fromLatin1(salt.toHex()), "-pass",
                "env:OVU_TEST_PASS", "-in", in, "-out", out},
               passPhrase, timeoutMs)
        == 0;
}

// openssl enc of in into out (removed first) with the given pass phrase and
// salt, out reduced to the bare cipher text: some OpenSSL versions put
// "Salted__" and the salt in front even when the salt is given with -S,
// OpenSSL 3 does not. True when openssl succeeded and out was written.
inline bool Encrypt(const QString& program, const QString& in, const QString& out, const QByteArray& passPhrase,
                    const QByteArray& salt, int timeoutMs)
{
    QFile::remove(out);
    const int rc = Run(program,
                       {"enc", "-aes-256-cbc", "-md", "sha256", "-S", QString::fromLatin1(salt.toHex()), "-pass",
                        "env:OVU_TEST_PASS", "-in", in, "-out", out},
                       passPhrase, timeoutMs);
    if (rc != 0)
        return false;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray cipher = file.readAll();
    file.close();
    if (!cipher.startsWith(QByteArray("Salted__") + salt))
        return true;
    cipher.remove(0, 16);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(cipher) == cipher.size();
}

} // namespace Openssl
