// Draws one picture of the main window, for the README: the window starts as
// the program starts it (translator, command line, value types) in the
// language of the working folder's config.ini, steps to a page with the test
// mode's page arrows when asked, and is saved as PNG once its animations
// show. scripts/make-screenshots.sh runs it under Xvfb.
//
//   ovu_screenshot <picture.png> <page> [program arguments...]
//
// With OVU_SCREENSHOT_OPEN=<object name> it then triggers that action or
// clicks that button of the window (the About box, the Wi-Fi window, a
// page's music button...) and saves the whole screen instead, with whatever
// windows and boxes the click opened where they opened.
#include "CommandLine.h"
#include "MainWindow.h"
#include "MetaTypes.h"
#include "StartUp.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

int Fail(const char* message)
{
    std::fprintf(stderr, "ovu_screenshot: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool pageOk = false;
    const int page = args.size() >= 3 ? args.at(2).toInt(&pageOk) : 0;
    if (!pageOk || page < 0)
        return Fail("usage: ovu_screenshot <picture.png> <page> [program arguments...]");

    InstallAppTranslator(app);
    ApplyCommandLine(ParseCommandLine(QStringList{args.at(0)} + args.mid(3)));
    RegisterMetaTypes();

    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return Fail("the window was never shown");

    if (page > 0) {
        auto* next = window.findChild<QPushButton*>(QStringLiteral("pb_debug_r"));
        if (!next || next->isHidden())
            return Fail("only test mode (program argument tqx) has the page arrows");
        for (int i = 0; i < page; ++i)
            next->click();
    }

    // The animations need a few frames, the snackbar's entry its time.
    QTest::qWait(1500);
    const QString open = qEnvironmentVariable("OVU_SCREENSHOT_OPEN");
    if (!open.isEmpty()) {
        auto* action = window.findChild<QAction*>(open);
        auto* button = window.findChild<QAbstractButton*>(open);
        if (!action && !button)
            return Fail("no action or button of that name");
        const QString picture = args.at(1);
        // The click may run a modal box of its own: the picture is taken
        // from inside it, and the tool ends there.
        QTimer::singleShot(1500, [picture] {
            const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(picture);
            std::fflush(stdout);
            std::_Exit(saved ? 0 : 1);
        });
        if (action)
            action->trigger();
        else
            button->click();
        QTest::qWait(3000);
        return Fail("the picture was not taken");
    }
    if (!window.grab().toImage().save(args.at(1)))
        return Fail("the picture could not be written");
    return 0;
}
