// config.ini as the program keeps it: readable by its owner only, however it
// was found; a file that cannot be read is said to be so (not "not
// writable"), kept as it was under another name and written anew; a file
// that cannot be written still is said to be that.
#include "AppSettings.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The permission bits of path, as the system has them.
int Mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// What the handlers heard.
struct Heard
{
    QStringList writeFailures;
    QStringList readFailures; // "path|copy"

    Heard()
    {
        AppSettings::SetWriteFailureHandler([this](const QString& path) { writeFailures << path; });
        AppSettings::SetReadFailureHandler(
            [this](const QString& path, const QString& copy) { readFailures << path + QLatin1Char('|') + copy; });
    }
    ~Heard()
    {
        AppSettings::SetWriteFailureHandler(nullptr);
        AppSettings::SetReadFailureHandler(nullptr);
    }
};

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
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::remove(dir_.filePath(name)));
        QDir(dir_.filePath(QStringLiteral("config.ini"))).removeRecursively();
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
    // settings there; "not writable" is not said, as it is not so.
    void unreadable_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::newRow("found by a write") << false;
        QTest::newRow("found by a read") << true;
    }
    void unreadable()
    {
        QFETCH(bool, readFirst);
        const QByteArray junk = TestFiles::RandomBytes(3000, 7);
        QVERIFY(TestFiles::WriteFile(config_, junk));
        Heard heard;
        if (readFirst)
            QCOMPARE(AppSettings::Value(QStringLiteral("language"), 5).toInt(), 5);
        AppSettings::SetValue(QStringLiteral("language"), 1);
        AppSettings::SetValue(QStringLiteral("window_width"), 800);

        const QString copy = config_ + QStringLiteral(".unreadable");
        QCOMPARE(heard.readFailures, QStringList{config_ + QLatin1Char('|') + copy});
        QCOMPARE(heard.writeFailures, QStringList());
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
        QCOMPARE(QProcess::execute("mount", {"--bind", folder, folder}), 0);
        QCOMPARE(QProcess::execute("mount", {"-o", "remount,bind,ro", folder, folder}), 0);
        QVERIFY(QDir::setCurrent(folder));
        {
            Heard heard;
            AppSettings::SetValue(QStringLiteral("language"), 1);
            QCOMPARE(heard.readFailures, QStringList{config_ + QLatin1Char('|')});
            QCOMPARE(heard.writeFailures, QStringList{config_});
        }
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        QCOMPARE(QProcess::execute("umount", {folder}), 0);
        QVERIFY(TestFiles::ReadFile(config_) == junk);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
    }

    // Where nothing can be written the file is said to be not writable, as
    // before, and nothing is said about reading it.
    void notWritable()
    {
        QVERIFY(QDir().mkpath(config_));
        Heard heard;
        AppSettings::SetValue(QStringLiteral("language"), 1);
        AppSettings::SetValue(QStringLiteral("language"), 0);
        QCOMPARE(heard.writeFailures, QStringList{config_});
        QCOMPARE(heard.readFailures, QStringList());
    }
};

QTEST_GUILESS_MAIN(TstAppSettings)
#include "tst_appsettings.moc"
