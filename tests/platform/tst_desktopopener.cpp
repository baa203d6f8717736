// The opener of documents and web pages against stand-in xdg-open scripts:
// what it hands over, when it reports that nothing opened the address, and
// that a handler still running is never ended.
#include "DesktopOpener.h"
#include "TestFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TstDesktopOpener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void handsOverAndReports_data();
    void handsOverAndReports();
    void openerThatCannotStart();
    void foregroundHandlerOutlivesTheOpener();
    void openUrlGoesThroughTheHandler();

private:
    // A stand-in xdg-open that logs its argument and ends with `exitCode`.
    QString Script(const QString& name, const QByteArray& body);
    QStringList Log() const;
    static int Processes(const DesktopOpener& opener) { return opener.findChildren<QProcess*>().size(); }

    QTemporaryDir dir_;
    QString log_;
};

void TstDesktopOpener::initTestCase()
{
    QVERIFY(dir_.isValid());
    log_ = dir_.filePath("calls.log");
}

void TstDesktopOpener::init()
{
    QFile::remove(log_);
    QFile::remove(dir_.filePath("release"));
}

QString TstDesktopOpener::Script(const QString& name, const QByteArray& body)
{
    const QString path = dir_.filePath(name);
    const QByteArray text = "#!/bin/sh\nlog='" + log_.toUtf8() + "'\n" + body;
    if (!TestFiles::WriteFile(path, text)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return path;
}

QStringList TstDesktopOpener::Log() const
{
    const QByteArray text = TestFiles::ReadFile(log_);
    return text == "<unreadable>" ? QStringList() : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

void TstDesktopOpener::handsOverAndReports_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("exitCode");

    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/opt/ovu/docs/usage/usage en.html"));
    const QUrl page(QStringLiteral("https://www.example.com/en/download-center?defaultActive=2-0"));
    QTest::newRow("document opened") << file << "/opt/ovu/docs/usage/usage en.html" << 0;
    QTest::newRow("web page opened") << page << page.toString() << 0;
    // What xdg-open answers when no program on the system handles the
    // address, and when that program fails.
    QTest::newRow("no handler for the document") << file << "/opt/ovu/docs/usage/usage en.html" << 3;
    QTest::newRow("handler failed on the page") << page << page.toString() << 4;
}

void TstDesktopOpener::handsOverAndReports()
{
    QFETCH(QUrl, url);
    QFETCH(QString, argument);
    QFETCH(int, exitCode);

    const QString program = Script("xdg-open", "printf '%s\\n' \"$#:$1\" >>\"$log\"\nexit " + QByteArray::number(exitCode) + "\n");
    QVERIFY(!program.isEmpty());
    DesktopOpener opener(program);
    QSignalSpy failed(&opener, &DesktopOpener::OpenFailed);

    opener.Open(url);
    // Never within the call: whoever hears it may open a box.
    QCOMPARE(failed.count(), 0);
    // A report is on its way before the process object goes; delivered
    // here, whatever the order in which the event loop took the two.
    QTRY_COMPARE(Processes(opener), 0);
    QCoreApplication::sendPostedEvents(&opener, QEvent::MetaCall);
    QCOMPARE(Log(), QStringList{"1:" + argument});
    QCOMPARE(failed.count(), exitCode == 0 ? 0 : 1);
    if (exitCode != 0)
        QCOMPARE(failed.first().first().toUrl(), url);
}

void TstDesktopOpener::openerThatCannotStart()
{
    const QUrl page(QStringLiteral("https://www.example.com/"));
    for (const QString& program : {dir_.filePath("no-such-xdg-open"), Script("not-executable", "exit 0\n")}) {
        if (program.endsWith("not-executable"))
            QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
        DesktopOpener opener(program);
        QSignalSpy failed(&opener, &DesktopOpener::OpenFailed);
        opener.Open(page);
        QCOMPARE(failed.count(), 0);
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toUrl(), page);
        QTRY_COMPARE(Processes(opener), 0);
    }
}

void TstDesktopOpener::foregroundHandlerOutlivesTheOpener()
{
    // Like a browser that xdg-open runs itself: it stays until the user
    // closes it (here: until the test leaves a file).
    const QString release = dir_.filePath("release");
    const QString program = Script("xdg-open", "echo start >>\"$log\"\nwhile [ ! -e '" + release.toUtf8()
                                                   + "' ]; do sleep 0.05; done\necho end >>\"$log\"\nexit 0\n");
    QVERIFY(!program.isEmpty());
    auto* opener = new DesktopOpener(program);
    QSignalSpy failed(opener, &DesktopOpener::OpenFailed);
    opener->Open(QUrl(QStringLiteral("https://www.example.com/")));
    QTRY_COMPARE(Log(), QStringList{"start"});
    QCOMPARE(failed.count(), 0);

    // The opener goes, the browser stays: it ends only when it is done.
    delete opener;
    QVERIFY(TestFiles::WriteFile(release, ""));
    QTRY_COMPARE(Log(), (QStringList{"start", "end"}));
}

void TstDesktopOpener::openUrlGoesThroughTheHandler()
{
    const QString program = Script("xdg-open", "printf '%s\\n' \"$1\" >>\"$log\"\nexit 3\n");
    DesktopOpener opener(program);
    QSignalSpy failed(&opener, &DesktopOpener::OpenFailed);
    opener.InstallAsUrlHandler();
    const QUrl document = QUrl::fromLocalFile(dir_.filePath("help.html"));
    QVERIFY(QDesktopServices::openUrl(document));
    QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("http://example.org/a b"))));
    opener.RemoveAsUrlHandler();

    QTRY_COMPARE(failed.count(), 2);
    // The two run side by side; either may write first.
    QStringList handedOver = Log();
    handedOver.sort();
    QCOMPARE(handedOver, (QStringList{dir_.filePath("help.html"), "http://example.org/a%20b"}));
}

QTEST_MAIN(TstDesktopOpener)
#include "tst_desktopopener.moc"
