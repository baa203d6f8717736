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
