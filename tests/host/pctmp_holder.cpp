// A second running instance as far as the scratch folder goes: takes its own
// folder in the shared one given as the first argument, writes "tmpenc.bin"
// there, prints the folder's path, and holds it until its standard input
// closes.
#include "HostUtils.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SetPctmpBasePath(QString::fromLocal8Bit(argv[1]));
    EnsurePctmpFolder();
    const QString folder = PctmpPath();
    QFile file(folder + QStringLiteral("/tmpenc.bin"));
    if (!file.open(QIODevice::WriteOnly) || file.write("prepared firmware") < 0)
        return 1;
    file.close();
    std::printf("%s\n", folder.toLocal8Bit().constData());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
