#pragma once

#include <QString>
#include <atomic>

// Process-wide start-up values. main() writes them once, before the main window
// and any controller thread exist; everything else only reads them.

// Test mode: first command-line argument begins with "tqx".
extern std::atomic<bool> debugMode;
// Extended test mode: second command-line argument begins with "tqx".
extern std::atomic<bool> extendedDebugMode;
// A firmware file named as the last command-line argument, empty when none.
extern QString cmdLineFirmwarePath;
// The last command-line argument when it was meant as a firmware file but
// names none (missing, or a folder); empty otherwise.
extern QString cmdLineMissingFirmwarePath;

// Values the main window keeps; GUI thread only.

// Device index whose controller accepted the command-line firmware file name
// at start-up, 0 for none; cleared once that upgrade has been requested.
extern int autoUpgradeIndex;
// Language of the interface: 0 Chinese, 1 English.
extern int languageEnglish;
