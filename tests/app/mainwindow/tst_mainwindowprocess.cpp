// The real program: started in a temporary working folder, its window closed
// as a user would close it; it must end by itself, with exit code 0 and
// without thread warnings.
#include "ProgramProcess.h"
#include "TestFiles.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstMainWindowProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void closingEndsTheProgramCleanly_data();
    void closingEndsTheProgramCleanly();

private:
    QScopedPointer<QTemporaryDir> runtime_;
    QScopedPointer<QTemporaryDir> work_;
};

void TstMainWindowProcess::init()
{
    runtime_.reset(new QTemporaryDir);
    work_.reset(new QTemporaryDir);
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
    QTest::newRow("stored size, test mode, proxy")
        << QStringList{"tqx"} << QVariantMap{{"mainwindow_width", 1024}, {"mainwindow_height", 768}}
        << QStringLiteral("http://127.0.0.1:3128")
        << QStringList{"OpenSSL支持情况:", "System is using a proxy: 127.0.0.1:3128"} << true;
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
    QVERIFY(TestFiles::WriteSettings(configPath, config));
    QVERIFY(TestFiles::WriteFile(work_->filePath("firmware.txt"), QByteArray()));

    QProcessEnvironment env = ProgramProcess::Environment(runtime_->path());
    env.insert("LC_ALL", "C");
    env.insert("OVU_AUTO_CLOSE_MS", "1500");
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        env.remove(QString::fromLatin1(name));
    if (!proxy.isEmpty()) {
        env.insert("https_proxy", proxy);
        env.insert("http_proxy", proxy);
    }

    QProcess program;
    QVERIFY2(ProgramProcess::Start(program, env, work_->path(), arguments), qPrintable(program.errorString()));
    const bool ended = program.waitForFinished(TestTime::scaled(60000));
    if (!ended) {
        program.kill();
        program.waitForFinished(TestTime::scaled(10000));
    }
    const QString output = QString::fromUtf8(program.readAllStandardError() + program.readAllStandardOutput());
    QVERIFY2(ended, qPrintable(output));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    for (const char* warning : {"QThread", "Destroyed while", "Timers cannot", "QObject::", "QBasicTimer",
                                "QSocketNotifier", "Dead lock"})
        QVERIFY2(!output.contains(QLatin1String(warning)), qPrintable(output));
    for (const QString& line : expectedLines)
        QVERIFY2(output.contains(line), qPrintable(output));

    QSettings settings(configPath, QSettings::IniFormat);
    QCOMPARE(settings.contains("mainwindow_width"), sizeStored);
    QCOMPARE(settings.contains("mainwindow_height"), sizeStored);
}

QTEST_GUILESS_MAIN(TstMainWindowProcess)
#include "tst_mainwindowprocess.moc"
