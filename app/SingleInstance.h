#pragma once

#include <QString>

// Refuses a second running copy of the program for the same user.
//
// The guard is a lock file named after the key in the user's runtime folder
// (XDG_RUNTIME_DIR; the user's cache folder when there is none). The system
// drops its file lock when the holder dies, and the holder's process id is
// recorded in the file, so a crashed or killed instance never locks the
// program out; a file left by a live instance is never taken over, however
// old it is.
//
// Called from the GUI thread only.

// Takes the guard for this process. False when another live process holds it
// (or the lock file cannot be created at all).
bool AcquireSingleInstance(const QString& key = QStringLiteral("OvuAssistant"));

// Lets the guard go before this process ends, so that a new instance started
// now can take it. Nothing happens when the guard is not held.
void ReleaseSingleInstance();

// The lock file used for a key.
QString SingleInstanceLockPath(const QString& key);
