// Whole-file encryption as one process per run, for bench/run-all.sh, which
// times it next to `openssl enc` on the same file:
//
//   crypt_tool enc IN OUT      EncryptFile
//   crypt_tool dec IN OUT      DecryptFile
//
// The pass phrase comes from the environment (OVU_BENCH_PASS), never from
// the command line. Exit status 0 on success.

#include "FileEncryption.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QStringList args = app.arguments();
    const QByteArray pass = qgetenv("OVU_BENCH_PASS");
    if (args.size() != 4 || pass.isEmpty() || (args[1] != QLatin1String("enc") && args[1] != QLatin1String("dec"))) {
        std::fprintf(stderr, "usage: OVU_BENCH_PASS=... crypt_tool enc|dec IN OUT\n");
        return 2;
    }
    const double seconds = args[1] == QLatin1String("enc") ? EncryptFile(args[2], args[3], pass.constData())
                                                          : DecryptFile(args[2], args[3], pass.constData());
    return seconds < 0 ? 1 : 0;
}
