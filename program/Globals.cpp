/*
 * Storage for the start-up globals; each starts false, empty or zero.
 */
#include "Globals.h"

std::atomic<bool> debugMode{false};
std::atomic<bool> extendedDebugMode{false};
QString cmdLineFirmwarePath;
QString cmdLineMissingFirmwarePath;
int autoUpgradeIndex = 0;
int languageEnglish = 0;
