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
// windows and boxes the click opened where they opened. Several names,
// separated by commas, are clicked one after the other, each looked for in
// every window that is open by then (pb_sendmusic_rx40,pb_addsong: the music
// window's file dialog). OVU_SCREENSHOT_DROP=<file>,<file>... then hands
// those files to the music window as a drop on a music page does.
// OVU_SCREENSHOT_WAIT=<ms> waits that much longer before the picture: for a
// simulated payload to be found and its page to fill (its media list).
// With the page "screen" no window is made: the picture is of the screen as
// other programs left it (the box of a second start of the program).
// With the page "wifi" the picture is of the Wi-Fi window instead, opened
// from its menu action, after a join of the first network it lists was
// started: the window while it connects, or the box that follows the join
// when there is one by then. Run it with a stand-in nmcli on PATH (the
// tests' tests/sim/fake-nmcli) to choose which.
// With the page "online" the picture is of the whole screen with the online
// firmware list open over the window, holding a few made-up releases of NK80
// (no firmware server is asked).
#include "CommandLine.h"
#include "DeviceHttp.h"
#include "DeviceRegistry.h"
#include "MainWindow.h"
#include "MetaTypes.h"
#include "StartUp.h"
#include "onlineDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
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

// The Wi-Fi window after a join began; the result box if one came.
int WifiShot(MainWindow& window, const QString& picture)
{
    auto* action = window.findChild<QAction*>(QStringLiteral("wifiAction"));
    if (!action)
        return Fail("no Wi-Fi action");
    action->trigger();
    QWidget* wifi = nullptr;
    QListWidget* list = nullptr;
    const bool listed = QTest::qWaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("wifiDeviceScan") && top->isVisible())
                wifi = top;
        }
        list = wifi ? wifi->findChild<QListWidget*>(QStringLiteral("lw_thelist")) : nullptr;
        return list && list->count() > 0;
    }, 10000);
    if (!listed)
        return Fail("the Wi-Fi window listed nothing");
    list->setCurrentRow(0);
    QTest::qWait(700);
    auto* connectButton = wifi->findChild<QPushButton*>(QStringLiteral("pb_connect"));
    if (!connectButton || !connectButton->isEnabled())
        return Fail("nothing to connect");
    // The result box runs its own loop: it is drawn from there, then closed.
    bool saved = false;
    bool written = false;
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box && box->isVisible() && !saved) {
                QTest::qWait(500);
                saved = true;
                written = box->grab().save(picture);
                box->close();
            }
        }
    });
    boxWatch.start(100);
    connectButton->click();
    QTest::qWait(3000);
    if (saved)
        return written ? 0 : Fail("the picture could not be written");
    return wifi->grab().save(picture) ? 0 : Fail("the picture could not be written");
}

// The online firmware list with releases whose notes need more than one line.
int OnlineShot(MainWindow& window, const QString& picture)
{
    auto* dialog = new onlineDialog(&window);
    dialog->GetFirmwareInfo(int(E_OVUDevice::NK80), QStringLiteral("01.02.00.00"));
    const struct
    {
        const char* version;
        const char* chinese;
        const char* english;
        const char* time;
    } releases[] = {
        {"01.02.00.00", "修复喊话器在低电量时偶尔重启的问题", "Fixes the occasional restart of the speaker when the battery is low",
         "2026-03-02 10:15:00"},
        {"01.03.00.00", "新增夜间模式；优化音量调节；提高固件升级的稳定性",
         "Adds a night mode, smoother volume control and a more reliable firmware upgrade", "2026-06-18 16:40:00"},
    };
    for (const auto& r : releases) {
        T_FirmwareInfo info;
        info.version = QString::fromUtf8(r.version);
        info.updateInfo = QString::fromUtf8(r.chinese);
        info.englishUpdateInfo = QString::fromUtf8(r.english);
        info.createTime = QString::fromUtf8(r.time);
        info.firmwareUrl = QStringLiteral("NK80_%1.bin").arg(info.version);
        dialog->TW_AddingFirmware(info);
    }
    dialog->show();
    QTest::qWait(1500);
    return QGuiApplication::primaryScreen()->grabWindow(0).save(picture) ? 0 : Fail("the picture could not be written");
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool pageOk = false;
    const bool wifi = args.size() >= 3 && args.at(2) == QLatin1String("wifi");
    const bool online = args.size() >= 3 && args.at(2) == QLatin1String("online");
    const bool screen = args.size() >= 3 && args.at(2) == QLatin1String("screen");
    const int page = args.size() >= 3 && !wifi && !online && !screen ? args.at(2).toInt(&pageOk) : 0;
    if ((!pageOk && !wifi && !online && !screen) || page < 0)
        return Fail("usage: ovu_screenshot <picture.png> <page> [program arguments...]");
    if (screen) {
        QTest::qWait(1000);
        return QGuiApplication::primaryScreen()->grabWindow(0).save(args.at(1)) ? 0
                                                                                : Fail("the picture could not be written");
    }

    InstallAppTranslator(app);
    ApplyCommandLine(ParseCommandLine(QStringList{args.at(0)} + args.mid(3)));
    RegisterMetaTypes();

    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return Fail("the window was never shown");

    if (wifi)
        return WifiShot(window, args.at(1));
    if (online)
        return OnlineShot(window, args.at(1));

    if (page > 0) {
        auto* next = window.findChild<QPushButton*>(QStringLiteral("pb_debug_r"));
        if (!next || next->isHidden())
            return Fail("only test mode (program argument tqx) has the page arrows");
        for (int i = 0; i < page; ++i)
            next->click();
    }

    // The animations need a few frames, the snackbar's entry its time.
    QTest::qWait(1500 + qEnvironmentVariableIntValue("OVU_SCREENSHOT_WAIT"));
    const QStringList opens = qEnvironmentVariable("OVU_SCREENSHOT_OPEN").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList drops = qEnvironmentVariable("OVU_SCREENSHOT_DROP").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!opens.isEmpty()) {
        QAction* action = nullptr;
        QAbstractButton* button = nullptr;
        for (int i = 0; i < opens.size(); ++i) {
            action = nullptr;
            button = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!action)
                    action = top->findChild<QAction*>(opens.at(i));
                if (!button)
                    button = top->findChild<QAbstractButton*>(opens.at(i));
            }
            if (!action && !button)
                return Fail("no action or button of that name");
            if (i + 1 == opens.size() && drops.isEmpty())
                break;
            if (action)
                action->trigger();
            else
                button->click();
            QTest::qWait(800);
        }
        const QString picture = args.at(1);
        // The click may run a modal box of its own: the picture is taken
        // from inside it, and the tool ends there.
        QTimer::singleShot(1500, [picture] {
            const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(picture);
            std::fflush(stdout);
            std::_Exit(saved ? 0 : 1);
        });
        if (!drops.isEmpty()) {
            QList<QUrl> urls;
            for (const QString& file : drops)
                urls << QUrl::fromLocalFile(file);
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QLatin1String("musicUploadWidget"))
                    QMetaObject::invokeMethod(top, "HandleMainwindowDrop", Q_ARG(QList<QUrl>, urls));
            }
        } else if (action) {
            action->trigger();
        } else {
            button->click();
        }
        QTest::qWait(3000);
        return Fail("the picture was not taken");
    }
    if (!window.grab().toImage().save(args.at(1)))
        return Fail("the picture could not be written");
    return 0;
}
