// ShowInExplorer through the desktop file manager, with stand-ins for the
// desktop: a fake xdg-open first on PATH and, when ctest runs this under
// dbus-run-session (OVU_DBUS_SESSION=1), a fake org.freedesktop.FileManager1.
#include "FileManager.h"
#include "HostUtils.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

class FakeFileManager1 : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList uris;
public slots:
    void ShowItems(const QStringList& uriList, const QString& startupId)
    {
        Q_UNUSED(startupId);
        uris += uriList;
    }
};

} // namespace

class TstShowInExplorer : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir work_;
    QString record_;
    QString file_;

    QStringList Recorded() const
    {
        QFile f(record_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        // The fake xdg-open writes its argument count, arguments, working
        // folder and what its standard input is.
        const QString bin = work_.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QFile script(bin + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; readlink /proc/self/fd/0; }"
                     " > \"$OVU_FAKE_RECORD.part\"\n"
                     "mv \"$OVU_FAKE_RECORD.part\" \"$OVU_FAKE_RECORD\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        record_ = work_.filePath(QStringLiteral("record.txt"));
        qputenv("OVU_FAKE_RECORD", QFile::encodeName(record_));

        const QString folder = work_.filePath(QStringLiteral("saved logs/欧武 $(touch x)"));
        QVERIFY(QDir().mkpath(folder));
        file_ = folder + QStringLiteral("/nk80log.tar");
        QVERIFY(QFile(file_).open(QIODevice::WriteOnly));
    }

    void init() { QFile::remove(record_); }

    // Without a file manager on the bus (or without a bus), the folder is
    // opened with xdg-open: one argument, no shell, input closed.
    void opensFolderWithXdgOpen()
    {
        QDir::setCurrent(QFileInfo(file_).absolutePath());
        ShowInExplorer(QStringLiteral("nk80log.tar"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record_), 15000);
        const QString folder = QFileInfo(file_).absolutePath();
        QCOMPARE(Recorded(), (QStringList{QStringLiteral("1"), folder, folder, QStringLiteral("/dev/null")}));
        QVERIFY(!QFile::exists(QFileInfo(file_).absolutePath() + QStringLiteral("/x")));
    }

    // With a file manager on the session bus, it is asked to show the file
    // selected, and xdg-open is not run.
    void asksFileManagerOverDBus()
    {
        if (qEnvironmentVariableIsEmpty("OVU_DBUS_SESSION"))
            QSKIP("needs a private session bus (registered separately with ctest)");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        FakeFileManager1 fake;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        ShowInExplorer(file_);
        QTRY_COMPARE_WITH_TIMEOUT(fake.uris.size(), 1, 15000);
        QCOMPARE(QUrl(fake.uris.first()).toLocalFile(), file_);
        QVERIFY(!fake.uris.first().contains(QLatin1Char(' ')));
        // A negative check: a fallback run by mistake would have shown by now.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(record_));
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
};

QTEST_MAIN(TstShowInExplorer)
#include "tst_showinexplorer.moc"
