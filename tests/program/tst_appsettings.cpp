// config.ini as the program keeps it: readable by its owner only, however it
// was found; a file that cannot be read is said to be so (not "not
// writable"), kept as it was under another name and written anew; one that
// is no regular file is left alone and said to be what it is; a file that
// cannot be written is said to be that, with the reason the system gives.
#include "AppSettings.h"

#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

// The permission bits of path, as the system has them.
int Mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

const char* Name(AppSettings::WriteProblem problem)
{
    switch (problem) {
    case AppSettings::WriteProblem::ReadOnly:
        return "read-only";
    case AppSettings::WriteProblem::LockInTheWay:
        return "lock in the way";
    case AppSettings::WriteProblem::Failed:
        break;
    }
    return "failed";
}

// What the handlers heard: "path|why" for a write, "path|copy" for a file
// that cannot be read, "path|folder" or "path|not a file" for one that is
// no regular file.
struct Heard
{
    QStringList writeFailures;
    QStringList readFailures;

    Heard()
    {
        AppSettings::SetWriteFailureHandler([this](const AppSettings::WriteFailure& failure) {
            writeFailures << failure.path + QLatin1Char('|') + QLatin1String(Name(failure.problem));
        });
        AppSettings::SetReadFailureHandler([this](const AppSettings::ReadFailure& failure) {
            QString what = failure.copy;
            if (failure.problem == AppSettings::ReadProblem::Folder)
                what = QStringLiteral("folder");
            else if (failure.problem == AppSettings::ReadProblem::NotRegularFile)
                what = QStringLiteral("not a file");
            readFailures << failure.path + QLatin1Char('|') + what;
        });
    }
    ~Heard()
    {
        AppSettings::SetWriteFailureHandler(nullptr);
        AppSettings::SetReadFailureHandler(nullptr);
    }
};

// Runs call in a thread of its own and waits for it as long as a call that
// opens nothing it could wait on takes, plus a margin. False when it had not
// ended by then; unblock is then called until it ends, so that the test can.
bool EndsAtOnce(const std::function<void()>& call, const std::function<void()>& unblock)
{
    QScopedPointer<QThread> thread(QThread::create(call));
    thread->start();
    if (thread->wait(TestTime::scaled(5000)))
        return true;
    QDeadlineTimer deadline(TestTime::scaled(10000));
    do
        unblock();
    while (!thread->wait(50) && !deadline.hasExpired());
    if (thread->isRunning())
        (void)thread.take(); // still stuck: left to the end of the process
    return false;
}

// Mounts path (a folder or a file) read-only over itself, in the test's
// private mount namespace.
bool MountReadOnly(const QString& path)
{
    return QProcess::execute("mount", {"--bind", path, path}) == 0
        && QProcess::execute("mount", {"-o", "remount,bind,ro", path, path}) == 0;
}

} // namespace

class TstAppSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString config_;

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir::setCurrent(dir_.path()));
        // Whatever a test left: files, links, fifos, folders.
        const QFileInfoList left = QDir(dir_.path()).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                                   | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : left) {
            if (entry.isDir() && !entry.isSymLink())
                QVERIFY(QDir(entry.filePath()).removeRecursively());
            else
                QVERIFY(QFile::remove(entry.filePath()));
        }
        config_ = dir_.filePath(QStringLiteral("config.ini"));
    }

    // It can hold the debug terminal's root passwords: only its owner may
    // read it, also when it was made, or left, readable by others.
    void ownerOnly_data()
    {
        QTest::addColumn<int>("before"); // the mode it had; -1: no file yet
        QTest::addColumn<bool>("remove"); // written by Remove, else by SetValue
        QTest::newRow("made by the program") << -1 << false;
        QTest::newRow("readable by all") << 0644 << false;
        QTest::newRow("writable by all") << 0666 << false;
        QTest::newRow("readable by the group, a key removed") << 0640 << true;
    }
    void ownerOnly()
    {
        QFETCH(int, before);
        QFETCH(bool, remove);
        if (before >= 0) {
            QVERIFY(TestFiles::WriteFile(config_, "[General]\nlanguage=0\n"));
            QVERIFY(::chmod(QFile::encodeName(config_).constData(), mode_t(before)) == 0);
            QCOMPARE(Mode(config_), before);
        }
        Heard heard;
        if (remove)
            AppSettings::Remove(QStringLiteral("language"));
        else
            AppSettings::SetValue(QStringLiteral("debug_password_RX40"), QStringLiteral("secret"));
        QCOMPARE(Mode(config_), 0600);
        QCOMPARE(AppSettings::Value(QStringLiteral("debug_password_RX40")).toString(),
                 remove ? QString() : QStringLiteral("secret"));
        QCOMPARE(heard.writeFailures, QStringList());
        QCOMPARE(heard.readFailures, QStringList());
    }

    // Bytes that are no settings file: the program says the file could not
    // be read (once), keeps it as it was beside it, and goes on writing its
    // settings there; "not writable" is not said, as it is not so. These
    // bytes also fail in a section that only a write reads: QSettings' status
    // after the write says FormatError, whatever the write did. Found before
    // any handler is set (the start reads the file before there is a
    // window), it is told to the first handler set.
    void unreadable_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::addColumn<bool>("handlerLater");
        QTest::newRow("found by a write") << false << false;
        QTest::newRow("found by a read") << true << false;
        QTest::newRow("found by a read before any handler") << true << true;
    }
    void unreadable()
    {
        QFETCH(bool, readFirst);
        QFETCH(bool, handlerLater);
        const QByteArray junk = TestFiles::RandomBytes(4000, 12);
        QVERIFY(TestFiles::WriteFile(config_, junk));
        QScopedPointer<Heard> heard(handlerLater ? nullptr : new Heard);
        if (readFirst)
            QCOMPARE(AppSettings::Value(QStringLiteral("language"), 5).toInt(), 5);
        if (handlerLater) {
            // Told as the handler is set, before anything else finds it.
            heard.reset(new Heard);
            QCOMPARE(heard->readFailures,
                     QStringList{config_ + QLatin1Char('|') + config_ + QStringLiteral(".unreadable")});
        }
        AppSettings::SetValue(QStringLiteral("language"), 1);
        AppSettings::SetValue(QStringLiteral("window_width"), 800);

        const QString copy = config_ + QStringLiteral(".unreadable");
        QCOMPARE(heard->readFailures, QStringList{config_ + QLatin1Char('|') + copy});
        QCOMPARE(heard->writeFailures, QStringList());
        QVERIFY(TestFiles::ReadFile(copy) == junk);
        QCOMPARE(Mode(copy), 0600);
        QSettings settings(config_, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("language")).toInt(), 1);
        QCOMPARE(settings.value(QStringLiteral("window_width")).toInt(), 800);
        QCOMPARE(settings.status(), QSettings::NoError);
        QCOMPARE(Mode(config_), 0600);

        // A copy kept earlier is never written over.
        const QByteArray other = TestFiles::RandomBytes(2000, 8);
        QVERIFY(TestFiles::WriteFile(config_, other));
        Heard again;
        AppSettings::SetValue(QStringLiteral("language"), 0);
        QVERIFY(TestFiles::ReadFile(copy) == junk);
        QCOMPARE(again.readFailures, QStringList{config_ + QLatin1Char('|') + copy + QStringLiteral(".2")});
        QVERIFY(TestFiles::ReadFile(copy + QStringLiteral(".2")) == other);
    }

    // An unreadable file where no copy of it can be kept (a read-only
    // mount): it is not written over, and both are said.
    void unreadableWithoutRoomForACopy()
    {
        if (qEnvironmentVariableIsEmpty("OVU_IN_MOUNTNS"))
            QSKIP("needs a private mount namespace (the _readonly run)");
        const QByteArray junk = TestFiles::RandomBytes(3000, 9);
        QVERIFY(TestFiles::WriteFile(config_, junk));
        const QString folder = dir_.path();
        QVERIFY(MountReadOnly(folder));
        QVERIFY(QDir::setCurrent(folder));
        {
            Heard heard;
            AppSettings::SetValue(QStringLiteral("language"), 1);
            QCOMPARE(heard.readFailures, QStringList{config_ + QLatin1Char('|')});
            QCOMPARE(heard.writeFailures, QStringList{config_ + QStringLiteral("|read-only")});
        }
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        QCOMPARE(QProcess::execute("umount", {folder}), 0);
        QVERIFY(TestFiles::ReadFile(config_) == junk);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
    }

    // A config.ini that is no regular file is neither read nor written (a
    // fifo's open would wait for a writer for ever, a folder can hold no
    // settings): every setting takes its default, nothing appears beside it,
    // and the one report says what it is rather than "not writable". A link
    // is followed: to a regular file it is written through, as people link
    // their settings on purpose.
    void notARegularFile_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("heard"); // what the read handler hears after "path|"; empty: nothing
        QTest::addColumn<int>("first");     // language read first (default 5)
        QTest::addColumn<int>("then");      // language read after setting it to 1 (default 7)
        QTest::newRow("folder") << "folder" << "folder" << 5 << 7;
        QTest::newRow("fifo") << "fifo" << "not a file" << 5 << 7;
        QTest::newRow("link to a folder") << "link to folder" << "folder" << 5 << 7;
        QTest::newRow("link to a fifo") << "link to fifo" << "not a file" << 5 << 7;
        QTest::newRow("link to a regular file") << "link to file" << "" << 3 << 1;
    }
    void notARegularFile()
    {
        QFETCH(QString, layout);
        QFETCH(QString, heard);
        QFETCH(int, first);
        QFETCH(int, then);
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const bool linked = layout.startsWith(QLatin1String("link to "));
        const QString target = linked ? elsewhere.filePath(QStringLiteral("settings")) : config_;
        const QString kind = linked ? layout.mid(8) : layout;
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else
            QVERIFY(TestFiles::WriteFile(target, "[General]\nlanguage=3\n"));
        if (linked)
            QVERIFY(QFile::link(target, config_));
        const QFileInfo before(target);

        Heard told;
        int read = -1, readAgain = -1;
        const bool ended = EndsAtOnce(
            [&] {
                read = AppSettings::Value(QStringLiteral("language"), 5).toInt();
                AppSettings::SetValue(QStringLiteral("language"), 1);
                readAgain = AppSettings::Value(QStringLiteral("language"), 7).toInt();
            },
            [&] {
                // A reader waiting in the fifo's open gets an empty read.
                const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            });
        QVERIFY2(ended, "a settings call waited on config.ini");
        QCOMPARE(read, first);
        QCOMPARE(readAgain, then);
        QCOMPARE(told.readFailures,
                 heard.isEmpty() ? QStringList() : QStringList{config_ + QLatin1Char('|') + heard});
        QCOMPARE(told.writeFailures, QStringList());

        // Left as it was, and nothing beside it.
        const QFileInfo after(target);
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.isFile(), before.isFile());
        if (linked)
            QVERIFY(QFileInfo(config_).isSymLink());
        QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"config.ini"});
        if (kind == QLatin1String("file"))
            QCOMPARE(QSettings(target, QSettings::IniFormat).value(QStringLiteral("language")).toInt(), 1);
    }

    // A write that fails is said with its reason, and "read-only" only where
    // the system says the file or its folder is so. Root may write where the
    // mode bits say no; a read-only mount stops everyone, and a full tmpfs
    // is a write that fails for another reason.
    void writeFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("heard"); // "<path>|why", path relative to the folder
        QTest::newRow("QSettings' lock is a folder") << "lock folder" << "config.ini.lock|lock in the way";
        if (qEnvironmentVariableIsEmpty("OVU_IN_MOUNTNS"))
            return;
        QTest::newRow("read-only folder") << "read-only folder" << "config.ini|read-only";
        QTest::newRow("read-only file in a writable folder") << "read-only file" << "config.ini|read-only";
        QTest::newRow("full disk") << "full" << "config.ini|failed";
    }
    void writeFailureSaysWhy()
    {
        QFETCH(QString, layout);
        QFETCH(QString, heard);
        const QString folder = dir_.path();
        const QString lock = config_ + QStringLiteral(".lock");
        QStringList mounts;
        if (layout == QLatin1String("lock folder")) {
            QVERIFY(QDir().mkpath(lock));
        } else if (layout == QLatin1String("full")) {
            QCOMPARE(QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}), 0);
            mounts << folder;
            QFile filler(dir_.filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        } else {
            QVERIFY(TestFiles::WriteFile(config_, "[General]\nlanguage=0\n"));
            const QString readOnly = layout == QLatin1String("read-only folder") ? folder : config_;
            QVERIFY(MountReadOnly(readOnly));
            mounts << readOnly;
        }
        QVERIFY(QDir::setCurrent(folder)); // the working directory names what lies on top

        Heard told;
        const bool ended = EndsAtOnce([] { AppSettings::SetValue(QStringLiteral("language"), 1); },
                                      [&] { QDir().rmdir(lock); });
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        for (const QString& mount : mounts)
            QCOMPARE(QProcess::execute("umount", {mount}), 0);
        QVERIFY2(ended, "the write waited on the lock");
        QCOMPARE(told.writeFailures, QStringList{dir_.filePath(heard)});
        QCOMPARE(told.readFailures, QStringList());
    }
};

QTEST_GUILESS_MAIN(TstAppSettings)
#include "tst_appsettings.moc"
