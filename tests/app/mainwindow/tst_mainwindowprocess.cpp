// The real program: started in a temporary working folder, its window closed
// as a user would close it; it must end by itself, with exit code 0 and
// without thread warnings. What it says of a config.ini it cannot use.
#include "ProgramProcess.h"
#include "TestFiles.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <sys/stat.h>

// Each test starts the program as a separate process in its own working folder and judges it only
// by exit status, exit code, its joined output and the files it leaves behind.
class TstMainWindowProcess : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row, so each row gets fresh runtime and work folders and never meets
    // the config.ini, links or mounts of an earlier row.
    void init();
    void closingEndsTheProgramCleanly_data();
    void closingEndsTheProgramCleanly();
    void settingsFileTold_data();
    void settingsFileTold();

private:
    // Passed to ProgramProcess::Environment as the runtime path of each start.
    QScopedPointer<QTemporaryDir> runtime_;
    // Working folder of the started program, where config.ini and firmware.txt are laid out.
    QScopedPointer<QTemporaryDir> work_;
};

void TstMainWindowProcess::init()
{
    runtime_.reset(new QTemporaryDir);
    work_.reset(new QTemporaryDir);
    // The runtime folder must be prepared by MakeRuntimeDir, not just created; if that fails the
    // row stops before any start.
    QVERIFY(ProgramProcess::MakeRuntimeDir(*runtime_));
    QVERIFY(work_->isValid());
}

void TstMainWindowProcess::closingEndsTheProgramCleanly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<bool>("sizeStored");

    QTest::newRow("plain start")
        << QStringList() << QVariantMap() << QString()
        << QStringList{"Language Auto Detect: C", "No proxy is being used."} << false;
    // The only row that seeds both size keys, so it is the only one expecting them still present
    // once the program has closed.
    QTest::newRow("stored size, test mode, proxy")
        << QStringList{"tqx"} << QVariantMap{{"mainwindow_width", 1024}, {"mainwindow_height", 768}}
        << QStringLiteral("http://127.0.0.1:3128")
        << QStringList{"OpenSSL支持情况:", "System is using a proxy: 127.0.0.1:3128"} << true;
    // firmware.txt is written empty in every row, so this argument names an existing, empty file.
    QTest::newRow("firmware file named")
        << QStringList{"firmware.txt"} << QVariantMap{{"languageDetact", 0}} << QString()
        << QStringList{"No proxy is being used."} << false;
}

void TstMainWindowProcess::closingEndsTheProgramCleanly()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariantMap, config);
    QFETCH(QString, proxy);
    QFETCH(QStringList, expectedLines);
    QFETCH(bool, sizeStored);

    const QString configPath = work_->filePath("config.ini");
    // config.ini is written from the row's map before each start; its size keys are read again
    // once the program has ended.
    QVERIFY(TestFiles::WriteSettings(configPath, config));
    QVERIFY(TestFiles::WriteFile(work_->filePath("firmware.txt"), QByteArray()));

    QProcessEnvironment env = ProgramProcess::Environment(runtime_->path());
    // LC_ALL=C fixes the locale, which the first row's "Language Auto Detect: C" line depends on.
    env.insert("LC_ALL", "C");
    env.insert("OVU_AUTO_CLOSE_MS", "1500");
    // Every proxy variable, in both cases, is removed from the inherited environment so that only
    // the row's proxy reaches the program; otherwise the proxy lines would depend on the machine
    // running the test.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        env.remove(QString::fromLatin1(name));
    if (!proxy.isEmpty()) {
        env.insert("https_proxy", proxy);
        env.insert("http_proxy", proxy);
    }

    QProcess program;
    QVERIFY2(ProgramProcess::Start(program, env, work_->path(), arguments), qPrintable(program.errorString()));
    // The 60000 ms bound is far above the 1500 put in OVU_AUTO_CLOSE_MS; the output is read
    // whatever the wait returns, so a hang still shows what was printed.
    const bool ended = ProgramProcess::EndsWithin(program, 60000);
    const QString output = QString::fromUtf8(program.readAllStandardError() + program.readAllStandardOutput());
    QVERIFY2(ended, qPrintable(output));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // Any of these fragments fails the row even with exit code 0; they catch thread and timer
    // warnings printed while the program shuts down.
    for (const char* warning : {"QThread", "Destroyed while", "Timers cannot", "QObject::", "QBasicTimer",
                                "QSocketNotifier", "Dead lock"})
        QVERIFY2(!output.contains(QLatin1String(warning)), qPrintable(output));
    for (const QString& line : expectedLines)
        QVERIFY2(output.contains(line), qPrintable(output));

    // Opened only after the program has ended, so it sees what was written while closing.
    QSettings settings(configPath, QSettings::IniFormat);
    QCOMPARE(settings.contains("mainwindow_width"), sizeStored);
    QCOMPARE(settings.contains("mainwindow_height"), sizeStored);
}

void TstMainWindowProcess::settingsFileTold_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("locale");
    // The one settings notice the window gives (Chinese source; %1: the
    // file's path, %2: the copy's); empty: none.
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("about"); // the file %1 names

    const QString unreadable =
        QStringLiteral("设置文件 %1 无法读取（内容已损坏），读不出的设置按默认值使用；原文件已另存为 %2，设置会重新保存到 %1。");
    const QString folder = QStringLiteral("设置文件 %1 是一个文件夹，不能读写：设置按默认值使用，本次更改在重启后不会保留。");
    const QString notAFile = QStringLiteral(
        "设置文件 %1 不是普通文件（而是管道、设备或套接字），不能读写：设置按默认值使用，本次更改在重启后不会保留。");
    // The start reads config.ini for its language before there is a window;
    // in English it then stores the language.
    QTest::newRow("random bytes, English") << "random" << "C" << unreadable << "config.ini";
    QTest::newRow("random bytes, Chinese") << "random" << "zh_CN.UTF-8" << unreadable << "config.ini";
    QTest::newRow("folder") << "folder" << "C" << folder << "config.ini";
    QTest::newRow("fifo") << "fifo" << "C" << notAFile << "config.ini";
    QTest::newRow("fifo, Chinese") << "fifo" << "zh_CN.UTF-8" << notAFile << "config.ini";
    // For linked rows the odd entry sits at a target in another folder and config.ini is a
    // symbolic link to it; the notice still names the work folder's config.ini.
    QTest::newRow("link to a folder") << "link to folder" << "C" << folder << "config.ini";
    QTest::newRow("link to a fifo") << "link to fifo" << "C" << notAFile << "config.ini";
    // A link to an ordinary settings file must produce no notice at all.
    QTest::newRow("link to a regular file") << "link to file" << "C" << QString() << QString();
    // Here config.ini itself is absent; the obstacle is the folder config.ini.lock, and the notice
    // names that path.
    QTest::newRow("QSettings' lock is a folder")
        << "lock folder" << "C"
        << "设置无法保存：%1 不是普通文件，挡住了设置的写入，本次更改在重启后不会保留。" << "config.ini.lock";
    // The rows below call mount and umount on the work folder; they are added only when
    // OVU_IN_MOUNTNS is set.
    if (qEnvironmentVariableIsEmpty("OVU_IN_MOUNTNS"))
        return;
    // Root writes where the mode bits say no; a read-only mount stops
    // everyone, and a full tmpfs fails a write for another reason.
    QTest::newRow("read-only folder")
        << "read-only folder" << "C"
        << "设置无法保存：%1 不可写（文件或其所在文件夹只读），本次更改在重启后不会保留。" << "config.ini";
    QTest::newRow("full disk") << "full" << "C" << "设置无法保存：写入 %1 失败，本次更改在重启后不会保留。"
                               << "config.ini";
}

void TstMainWindowProcess::settingsFileTold()
{
    QFETCH(QString, layout);
    QFETCH(QString, locale);
    QFETCH(QString, notice);
    QFETCH(QString, about);

    const QString config = work_->filePath("config.ini");
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    // "link to " has 8 characters, so mid(8) turns "link to fifo" into "fifo" and the same setup
    // branches serve direct and linked rows.
    const bool linked = layout.startsWith(QLatin1String("link to "));
    const QString target = linked ? elsewhere.filePath("settings") : config;
    const QString kind = linked ? layout.mid(8) : layout;
    // Kept so the copy the program saves can be compared byte for byte.
    const QByteArray junk = TestFiles::RandomBytes(4000, 12);
    QStringList mounts;
    if (kind == QLatin1String("random")) {
        QVERIFY(TestFiles::WriteFile(target, junk));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (kind == QLatin1String("file")) {
        QVERIFY(TestFiles::WriteFile(target, "[General]\nlanguage=0\n"));
    } else if (kind == QLatin1String("lock folder")) {
        QVERIFY(QDir().mkpath(config + ".lock"));
    } else if (kind == QLatin1String("read-only folder")) {
        QVERIFY(TestFiles::WriteFile(config, "[General]\nlanguage=0\n"));
        // Binding the folder onto itself and then remounting that bind read-only makes writes fail
        // even for root.
        QCOMPARE(QProcess::execute("mount", {"--bind", work_->path(), work_->path()}), 0);
        QCOMPARE(QProcess::execute("mount", {"-o", "remount,bind,ro", work_->path(), work_->path()}), 0);
        mounts << work_->path();
    } else if (kind == QLatin1String("full")) {
        // A 64k tmpfs laid over the work folder hides its old contents; the program starts with no
        // config.ini at all.
        QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", work_->path()}), 0);
        mounts << work_->path();
        QFile filler(work_->filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Writes 4096-byte blocks until a write or flush falls short, leaving the tmpfs full
        // before the start.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    if (linked)
        QVERIFY(QFile::link(target, config));
    // Runs on every exit from the function, including a failed check, so no mount is left over the
    // work folder.
    const auto unmount = qScopeGuard([&mounts] {
        for (const QString& mount : mounts)
            QProcess::execute("umount", {mount});
    });

    QProcessEnvironment env = ProgramProcess::Environment(runtime_->path());
    env.insert("LC_ALL", locale);
    env.insert("OVU_AUTO_CLOSE_MS", "1500");
    QProcess program;
    QVERIFY2(ProgramProcess::Start(program, env, work_->path()), qPrintable(program.errorString()));
    // Nothing that could wait on config.ini stands between the start and
    // the close.
    const bool ended = ProgramProcess::EndsWithin(program, 60000);
    const QString output = QString::fromUtf8(program.readAllStandardError() + program.readAllStandardOutput());
    QVERIFY2(ended, qPrintable(output));
    QCOMPARE(program.exitCode(), 0);

    // For the C locale the Chinese text is looked up in English.qm under MainWindow, the context
    // whose text the test expects the program to print.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/English.qm")));
    if (!notice.isEmpty()) {
        if (locale == QLatin1String("C"))
            notice = english.translate("MainWindow", notice.toUtf8().constData());
        // Two-placeholder notices get the path named by about and the saved copy; for "random"
        // that is config.ini and config.ini.unreadable in the work folder.
        notice = notice.contains(QLatin1String("%2"))
                     ? notice.arg(work_->filePath(about), config + QStringLiteral(".unreadable"))
                     : notice.arg(work_->filePath(about));
    }
    QStringList told;
    // Lines opening with any of the four notice starts, in either language, are gathered; the row
    // passes only with exactly the expected line, so a repeated notice fails.
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        for (const char* start : {"设置无法保存", "设置文件 ", "Settings cannot be saved", "The settings file "}) {
            if (line.startsWith(QString::fromUtf8(start)))
                told << line;
        }
    }
    QCOMPARE(told, notice.isEmpty() ? QStringList() : QStringList{notice});

    // What was there is left as it was; what could not be read is kept.
    if (kind == QLatin1String("random")) {
        QVERIFY(TestFiles::ReadFile(config + ".unreadable") == junk);
        // English is stored at the start, into the file written anew; a
        // Chinese start changes nothing.
        if (locale == QLatin1String("C")) {
            QSettings settings(config, QSettings::IniFormat);
            QCOMPARE(settings.value("language").toInt(), 1);
            QCOMPARE(settings.status(), QSettings::NoError);
        } else {
            QVERIFY(TestFiles::ReadFile(config) == junk);
        }
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QFileInfo(target).isDir());
        // The folder must still exist and be empty: the program neither wrote into it nor replaced
        // it.
        QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
    } else if (kind == QLatin1String("fifo")) {
        struct stat info {};
        // stat follows links, so for "link to fifo" this checks the fifo at the target.
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    } else if (kind == QLatin1String("file")) {
        // Followed: the link stays, the file it names holds the language.
        QVERIFY(QFileInfo(config).isSymLink());
        // Read through target, showing the write went into the linked file rather than replacing
        // the link.
        QCOMPARE(QSettings(target, QSettings::IniFormat).value("language").toInt(), 1);
    }
    // Only a direct random-bytes config.ini may leave a .unreadable copy.
    if (linked || kind != QLatin1String("random"))
        QVERIFY(!QFileInfo::exists(config + ".unreadable"));
}

// The test itself runs without a GUI application object; only the started program has a window.
QTEST_GUILESS_MAIN(TstMainWindowProcess)
#include "tst_mainwindowprocess.moc"
