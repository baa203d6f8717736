#include "CommandLine.h"
#include "DesktopOpener.h"
#include "EventDispatchers.h"
#include "MainWindow.h"
#include "MetaTypes.h"
#include "SingleInstance.h"
#include "StartUp.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    ChooseEventDispatchers();
    // The program draws nothing with OpenGL, yet on X11 Qt would load the
    // system's OpenGL driver with the first window: tens of MB and a good
    // part of the time to that window.
    const bool glChosen = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    if (!glChosen)
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    // Before anything is shown, the box of a second start included.
    InstallAppTranslator(app);

    if (!AcquireSingleInstance(QStringLiteral("OvuAssistant"))) {
        ShowAlreadyRunningMessage();
        return -1;
    }

    // Documents and web pages open through xdg-open, watched, so that the
    // window can say when nothing opened them.
    ProgramDesktopOpener()->InstallAsUrlHandler();

    // On Linux the debug output of test mode already goes to standard error.
    ApplyCommandLine(ParseCommandLine(QCoreApplication::arguments()));

    RegisterMetaTypes();

    MainWindow window;
    window.show();
    // Qt has made its choice with the first window; programs started from
    // here get the user's setting.
    if (!glChosen)
        qunsetenv("QT_XCB_GL_INTEGRATION");

    // OVU_AUTO_CLOSE_MS=<ms> closes the window that long after start, as the
    // user would, so that automated runs see the whole shutdown.
    bool ok = false;
    const int autoCloseMs = qEnvironmentVariableIntValue("OVU_AUTO_CLOSE_MS", &ok);
    if (ok && autoCloseMs >= 0)
        QTimer::singleShot(autoCloseMs, &window, &QWidget::close);

    return app.exec();
}
