#pragma once

#include <QTranslator>

class QApplication;

// The application's translator. Installed at start-up with the Chinese
// catalogue; the language switch reloads it. Lives until the process ends.
extern QTranslator appTranslator;

// Loads ":/Chinese.qm" into appTranslator and installs it. A catalogue that
// cannot be loaded is not reported: the Chinese source texts show anyway.
void InstallAppTranslator(QApplication& app);

// Tells the user that another instance is running: a modal information box,
// and the same text on standard error for a start from a terminal.
// OVU_MESSAGE_BOX_TIMEOUT_MS=<ms> closes the box by itself after that time,
// so that automated runs of the program are not left waiting on it.
void ShowAlreadyRunningMessage();
