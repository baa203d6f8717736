// The test-mode tools: the debug terminal's ssh login and the configuration
// page. A fake terminal launcher records what would run; a stand-in sshpass
// on PATH decides whether the login is automatic.
#include "DebugCapture.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MetaTypes.h"
#include "PlatformFakes.h"
#include "TestFiles.h"
#include "UrlCatcher.h"

#include <QtTest>

using Access = MainWindowTestAccess;

class TstDebugTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        RegisterMetaTypes();
        DebugCapture::instance().install();
        QVERIFY(tools_.isValid());
        // A stand-in sshpass that only needs to be found.
        QVERIFY(TestFiles::WriteFile(tools_.filePath("sshpass"), "#!/bin/sh\nexit 0\n"));
        QVERIFY(QFile::setPermissions(tools_.filePath("sshpass"), QFile::ReadOwner | QFile::ExeOwner));
        path_ = qgetenv("PATH");
    }

    void init()
    {
        QVERIFY(folder_.Enter());
        folder_.Config().setValue("languageDetact", 0);
        WithSshpass(true);
    }

    void cleanup()
    {
        delete window_;
        window_ = nullptr;
        folder_.Leave();
        qputenv("PATH", path_);
    }

    // Which models open a terminal, at which address, with which of the
    // passwords the devices were shipped with.
    void terminal_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("address"); // empty: nothing opens
        QTest::addColumn<QString>("password");
        QTest::newRow("RX40") << 4 << "169.254.37.7" << "vandelor";
        QTest::newRow("HB70") << 5 << "169.254.37.3" << "vandelor";
        QTest::newRow("YQ6") << 7 << "169.254.37.8" << "pume";
        QTest::newRow("TZ210") << 11 << "192.168.88.1" << "vandelor";
        QTest::newRow("HB70V2") << 12 << "169.254.37.112" << "wqe#5719";
        QTest::newRow("RX40-K30") << 20 << "169.254.37.116" << "vandelor";
        QTest::newRow("RX55") << 2 << "" << "";
        QTest::newRow("TZ30") << 3 << "" << "";
        QTest::newRow("NK80") << 9 << "" << "";
        QTest::newRow("TZ210V") << 13 << "" << "";
        QTest::newRow("no device") << 0 << "" << "";
    }

    void terminal()
    {
        QFETCH(int, device);
        QFETCH(QString, address);
        QFETCH(QString, password);
        auto launcher = std::make_shared<FakeTerminalLauncher>();
        ScopedTerminalLauncher scoped(launcher);
        MainWindow& w = Make(true, device);
        DebugCapture::instance().clear();

        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        if (address.isEmpty()) {
            QVERIFY(launcher->calls.isEmpty());
            return;
        }
        QCOMPARE(launcher->calls.size(), 1);
        const FakeTerminalLauncher::Call call = launcher->calls.first();
        QCOMPARE(call.terminal, QStringLiteral("x-terminal-emulator"));
        const QString knownHosts = folder_.filePath("known_hosts");
        QCOMPARE(call.command, (QStringList{"sshpass", "-e", "ssh", "-o", "StrictHostKeyChecking=accept-new", "-o",
                                            "UserKnownHostsFile=" + knownHosts, "root@" + address}));
        QCOMPARE(call.environment.value("SSHPASS"), password);
        QCOMPARE(call.environment.keys(), QStringList{"SSHPASS"});
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("passwd: sshpass -e")));
        QVERIFY(!DebugCapture::instance().contains(password));

        // X is the other key of the terminal.
        QTest::keyClick(&w, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(launcher->calls.size(), 2);
        QCOMPARE(launcher->calls.last().command, call.command);
    }

    // A password set in config.ini replaces the shipped one; the terminal
    // program too. Without sshpass ssh asks for the password itself.
    void terminalSettingsAndNoSshpass()
    {
        auto launcher = std::make_shared<FakeTerminalLauncher>();
        ScopedTerminalLauncher scoped(launcher);
        QVERIFY(folder_.WriteConfig({{"debug_password_RX40", "s3cret pass"}, {"terminal_program", "xterm"}}));
        MainWindow& w = Make(true, 4);
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(launcher->calls.size(), 1);
        QCOMPARE(launcher->calls.at(0).terminal, QStringLiteral("xterm"));
        QCOMPARE(launcher->calls.at(0).environment.value("SSHPASS"), QStringLiteral("s3cret pass"));

        WithSshpass(false);
        DebugCapture::instance().clear();
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(launcher->calls.size(), 2);
        QCOMPARE(launcher->calls.at(1).command.first(), QStringLiteral("ssh"));
        QVERIFY(launcher->calls.at(1).environment.isEmpty());
        QVERIFY(!DebugCapture::instance().contains(QStringLiteral("s3cret")));
    }

    // ZOR300's password was never given: the window says how to set it, and
    // ssh asks for it in the terminal.
    void passwordNotSet()
    {
        auto launcher = std::make_shared<FakeTerminalLauncher>();
        ScopedTerminalLauncher scoped(launcher);
        MainWindow& w = Make(true, 19);
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(Access::SnackbarTexts(w).contains(
            QStringLiteral("ZOR300 的调试密码未设置（config.ini 中的 debug_password_ZOR300）")));
        QCOMPARE(launcher->calls.size(), 1);
        QCOMPARE(launcher->calls.at(0).command.first(), QStringLiteral("ssh"));
        QCOMPARE(launcher->calls.at(0).command.last(), QStringLiteral("root@192.168.16.160"));
    }

    void configPage_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("url"); // empty: nothing opens
        QTest::newRow("DW52") << 10 << "http://169.254.37.11";
        QTest::newRow("TZ210") << 11 << "http://192.168.88.1/mode.html";
        QTest::newRow("HB70V2") << 12 << "http://169.254.37.112";
        QTest::newRow("TZ230Pro") << 15 << "http://169.254.37.114/mode.html";
        QTest::newRow("RX40") << 4 << "";
        QTest::newRow("no device") << 0 << "";
    }

    void configPage()
    {
        QFETCH(int, device);
        QFETCH(QString, url);
        UrlCatcher catcher;
        MainWindow& w = Make(true, device);
        for (Qt::Key key : {Qt::Key_C, Qt::Key_W})
            QTest::keyClick(&w, key, Qt::ControlModifier | Qt::AltModifier);
        QList<QUrl> expected;
        if (!url.isEmpty())
            expected << QUrl(url) << QUrl(url);
        QCOMPARE(catcher.urls, expected);
    }

    // Outside test mode, or with any other modifiers, the keys do nothing.
    void keysThatDoNothing_data()
    {
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<int>("modifiers");
        const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QTest::newRow("not in test mode") << false << ctrlAlt;
        QTest::newRow("with Shift") << true << int(ctrlAlt | Qt::ShiftModifier);
        QTest::newRow("Ctrl alone") << true << int(Qt::ControlModifier);
        QTest::newRow("Alt alone") << true << int(Qt::AltModifier);
    }

    void keysThatDoNothing()
    {
        QFETCH(bool, testMode);
        QFETCH(int, modifiers);
        auto launcher = std::make_shared<FakeTerminalLauncher>();
        ScopedTerminalLauncher scoped(launcher);
        UrlCatcher catcher;
        MainWindow& w = Make(testMode, 11);
        for (Qt::Key key : {Qt::Key_T, Qt::Key_X, Qt::Key_C, Qt::Key_W})
            QTest::keyClick(&w, key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(launcher->calls.isEmpty());
        QVERIFY(catcher.urls.isEmpty());
    }

private:
    MainWindow& Make(bool testMode, int device)
    {
        debugMode = testMode;
        window_ = new MainWindow;
        window_->show();
        Access::StopPoll(*window_);
        Access::CurrentDevice(*window_) = device;
        return *window_;
    }

    void WithSshpass(bool found)
    {
        QByteArray path = path_;
        // Tests must not depend on whether this machine has sshpass: the
        // stand-in's folder leads, and without it sshpass is hidden by a
        // PATH of only the system's basic folders.
        if (found)
            path = QFile::encodeName(tools_.path()) + ':' + path;
        else
            path = "/nonexistent";
        qputenv("PATH", path);
    }

    QTemporaryDir tools_;
    QByteArray path_;
    ProgramFolder folder_;
    MainWindow* window_ = nullptr;
};

QTEST_MAIN(TstDebugTools)
#include "tst_debugtools.moc"
