#pragma once

#include <QTranslator>

class QApplication;

// The application's translator. Installed at start-up with the Chinese
// catalogue; the language switch reloads it. Lives until the process ends.
extern QTranslator appTranslator;

// Qt's own catalogue (standard buttons, file dialogs), switched with the
// language beside appTranslator.
extern QTranslator qtTranslator;

// Whether this start shows the English interface: while languageDetact in
// config.ini is on (the default), whenever the system's language is not
// Chinese; otherwise when the saved language is English (language 1).
bool StartsInEnglish();

// Loads the catalogue of the start's language (StartsInEnglish) into
// appTranslator and installs it, with Qt's Chinese catalogue beside it for
// Chinese, so that whatever shows before the main window (the box of a second
// start) speaks the user's language. A catalogue that cannot be loaded is not
// reported: the Chinese source texts show anyway, and Qt's texts in English.
void InstallAppTranslator(QApplication& app);

// Installs Qt's Chinese catalogue ("qtbase_zh_CN") for chinese, removes it
// otherwise. False when the Chinese one was asked for and not found.
bool LoadQtCatalogue(bool chinese);

// Tells the user that another instance is running: a modal information box
// in the language InstallAppTranslator loaded, and the same text on standard
// error for a start from a terminal.
// OVU_MESSAGE_BOX_TIMEOUT_MS=<ms> closes the box by itself after that time,
// so that automated runs of the program are not left waiting on it.
void ShowAlreadyRunningMessage();
