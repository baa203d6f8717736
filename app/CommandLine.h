#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for.
struct CommandLineOptions
{
    bool debugMode = false;         // first argument begins with "tqx"
    bool extendedDebugMode = false; // second argument begins with "tqx"
    QString firmwarePath;           // last argument, when it names an existing file
    // The last argument when it is neither an existing file nor one of the
    // two switches: a firmware file the user named that is not there.
    QString missingFirmwarePath;
};

// `arguments` as QCoreApplication::arguments() gives them: the program first.
// The access code "tqx" is compared case-sensitively; the two switches are
// independent of each other. With a single argument, that argument is both the
// candidate switch and the candidate firmware file.
CommandLineOptions ParseCommandLine(const QStringList& arguments);

// Writes the options into the process-wide start-up values (Globals.h).
// Called once, before the main window and any controller thread exist.
void ApplyCommandLine(const CommandLineOptions& options);
