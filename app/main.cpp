#include "CommandLine.h"
#include "MetaTypes.h"
#include "SingleInstance.h"
#include "StartUp.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    if (!AcquireSingleInstance(QStringLiteral("OvuAssistant"))) {
        ShowAlreadyRunningMessage();
        return -1;
    }

    InstallAppTranslator(app);

    // On Linux the debug output of test mode already goes to standard error.
    ApplyCommandLine(ParseCommandLine(QCoreApplication::arguments()));

    RegisterMetaTypes();

    QMainWindow window;
    window.setWindowTitle(QObject::tr("欧武助手"));
    window.resize(800, 700);
    window.show();
    return app.exec();
}
