#include "CommandLine.h"

#include "Globals.h"

#include <QFileInfo>

namespace {
const QString kAccessCode = QStringLiteral("tqx");
}

CommandLineOptions ParseCommandLine(const QStringList& arguments)
{
    CommandLineOptions options;
    if (arguments.size() <= 1)
        return options;

    // Only a file can be a firmware image; a folder of the same name is not.
    const QString last = arguments.last();
    if (!last.isEmpty() && QFileInfo(last).isFile())
        options.firmwarePath = last;

    options.debugMode = arguments.at(1).startsWith(kAccessCode, Qt::CaseSensitive);
    options.extendedDebugMode = arguments.size() > 2 && arguments.at(2).startsWith(kAccessCode, Qt::CaseSensitive);

    // "tqx" alone names no file and is no mistake; any other last argument
    // that is not a file was meant as one.
    const int lastIndex = arguments.size() - 1;
    const bool lastIsSwitch = (lastIndex == 1 && options.debugMode) || (lastIndex == 2 && options.extendedDebugMode);
    if (options.firmwarePath.isEmpty() && !last.isEmpty() && !lastIsSwitch)
        options.missingFirmwarePath = last;
    return options;
}

void ApplyCommandLine(const CommandLineOptions& options)
{
    debugMode = options.debugMode;
    extendedDebugMode = options.extendedDebugMode;
    cmdLineFirmwarePath = options.firmwarePath;
    cmdLineMissingFirmwarePath = options.missingFirmwarePath;
}
