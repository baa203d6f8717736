#include "CommandLine.h"
#include "DesktopOpener.h"
#include "MainWindow.h"
#include "MetaTypes.h"
#include "SingleInstance.h"
#include "StartUp.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    if (!AcquireSingleInstance(QStringLiteral("OvuAssistant"))) {
        ShowAlreadyRunningMessage();
        return -1;
    }

    InstallAppTranslator(app);
    // Documents and web pages open through xdg-open, watched, so that the
    // window can say when nothing opened them.
    ProgramDesktopOpener()->InstallAsUrlHandler();

    // On Linux the debug output of test mode already goes to standard error.
    ApplyCommandLine(ParseCommandLine(QCoreApplication::arguments()));

    RegisterMetaTypes();

    MainWindow window;
    window.show();

    // OVU_AUTO_CLOSE_MS=<ms> closes the window that long after start, as the
    // user would, so that automated runs see the whole shutdown.
    bool ok = false;
    const int autoCloseMs = qEnvironmentVariableIntValue("OVU_AUTO_CLOSE_MS", &ok);
    if (ok && autoCloseMs >= 0)
        QTimer::singleShot(autoCloseMs, &window, &QWidget::close);

    return app.exec();
}
