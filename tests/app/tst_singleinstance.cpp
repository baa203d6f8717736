// Runs the real program: a second start is refused while the first lives,
// and a first instance killed outright does not lock the program out.
#include "ProgramProcess.h"
#include "SingleInstance.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <utime.h>

namespace {

const QString kRefusal = QStringLiteral("OvuAssistant程序已运行!");
const QString kEnglishRefusal = QStringLiteral("OvuAssistant is already running!");

} // namespace

class TstSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartRefusedWhileFirstLives_data();
    void secondStartRefusedWhileFirstLives();
    void killedInstanceDoesNotLockOut();
    void otherUsersFolderIsNotShared();
    void releasedGuardLetsANewInstanceStart();

private:
    void start(QProcess& process, const QString& runtimeDir = QString());
    qint64 lockOwner() const;
    QString lockPath() const { return m_runtime->filePath(QStringLiteral("OvuAssistant.lock")); }
    // Starts a second instance and sees it refused with this text.
    void runRefused(const QString& refusal = kRefusal);
    // The saved language of the program in the working folder.
    bool writeLanguage(bool english);

    QScopedPointer<QTemporaryDir> m_runtime;
    QScopedPointer<QTemporaryDir> m_work;
    QList<QProcess*> m_processes;
};

void TstSingleInstance::init()
{
    m_runtime.reset(new QTemporaryDir);
    m_work.reset(new QTemporaryDir);
    QVERIFY(ProgramProcess::MakeRuntimeDir(*m_runtime));
    QVERIFY(m_work->isValid());
    // Chinese, whatever the system's language.
    QVERIFY(writeLanguage(false));
}

bool TstSingleInstance::writeLanguage(bool english)
{
    QFile config(m_work->filePath(QStringLiteral("config.ini")));
    return config.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && config.write(QByteArray("[General]\nlanguageDetact=0\nlanguage=") + (english ? "1" : "0") + "\n") > 0;
}

void TstSingleInstance::cleanup()
{
    for (QProcess* p : qAsConst(m_processes)) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(TestTime::scaled(10000));
        }
        delete p;
    }
    m_processes.clear();
}

void TstSingleInstance::start(QProcess& process, const QString& runtimeDir)
{
    QProcessEnvironment env = ProgramProcess::Environment(runtimeDir.isEmpty() ? m_runtime->path() : runtimeDir);
    env.insert(QStringLiteral("OVU_MESSAGE_BOX_TIMEOUT_MS"), QStringLiteral("300"));
    QVERIFY2(ProgramProcess::Start(process, env, m_work->path()), qPrintable(process.errorString()));
}

qint64 TstSingleInstance::lockOwner() const
{
    QFile f(lockPath());
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 pid = f.readLine().trimmed().toLongLong(&ok);
    return ok ? pid : -1;
}

void TstSingleInstance::runRefused(const QString& refusal)
{
    QProcess second;
    start(second);
    QVERIFY(second.waitForFinished(TestTime::scaled(30000)));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 255); // main returned -1
    const QString output = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(output.contains(refusal), qPrintable(QStringLiteral("refusal message missing: ") + output));
}

void TstSingleInstance::secondStartRefusedWhileFirstLives_data()
{
    QTest::addColumn<int>("lockAgeHours");
    QTest::addColumn<bool>("english");
    QTest::newRow("fresh lock") << 0 << false;
    // A program that has run for hours has an old lock file; age alone must
    // never make it look abandoned.
    QTest::newRow("lock three hours old") << 3 << false;
    // The refusal comes in the language the user chose.
    QTest::newRow("English interface") << 0 << true;
}

void TstSingleInstance::secondStartRefusedWhileFirstLives()
{
    QFETCH(int, lockAgeHours);
    QFETCH(bool, english);
    QVERIFY(writeLanguage(english));
    auto* first = new QProcess;
    m_processes << first;
    start(*first);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), first->processId(), 20000);

    if (lockAgeHours > 0) {
        const QByteArray path = QFile::encodeName(lockPath());
        struct utimbuf times;
        times.actime = times.modtime = time(nullptr) - lockAgeHours * 3600;
        QCOMPARE(utime(path.constData(), &times), 0);
    }

    runRefused(english ? kEnglishRefusal : kRefusal);

    // The running instance is not disturbed and keeps its guard.
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(lockOwner(), first->processId());
}

void TstSingleInstance::killedInstanceDoesNotLockOut()
{
    auto* first = new QProcess;
    m_processes << first;
    start(*first);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), first->processId(), 20000);

    first->kill(); // SIGKILL: no clean-up runs in the program
    QVERIFY(first->waitForFinished(TestTime::scaled(10000)));
    QCOMPARE(first->exitStatus(), QProcess::CrashExit);
    QVERIFY2(QFile::exists(lockPath()), "a killed instance leaves its lock file behind");

    auto* next = new QProcess;
    m_processes << next;
    start(*next);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), next->processId(), 20000);
    QCOMPARE(next->state(), QProcess::Running);

    // And the new instance guards in its turn.
    runRefused();
    QCOMPARE(next->state(), QProcess::Running);
}

void TstSingleInstance::otherUsersFolderIsNotShared()
{
    // Another runtime folder stands for another user: both run side by side.
    auto* first = new QProcess;
    m_processes << first;
    start(*first);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), first->processId(), 20000);

    QTemporaryDir otherRuntime;
    QVERIFY(ProgramProcess::MakeRuntimeDir(otherRuntime));
    auto* other = new QProcess;
    m_processes << other;
    start(*other, otherRuntime.path());
    const QString otherLock = otherRuntime.filePath(QStringLiteral("OvuAssistant.lock"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(otherLock), 20000);
    QCOMPARE(other->state(), QProcess::Running);
    QCOMPARE(first->state(), QProcess::Running);
}

void TstSingleInstance::releasedGuardLetsANewInstanceStart()
{
    // This process takes the guard the way the program does, as a program
    // about to restart itself would hold it.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    const bool acquired = AcquireSingleInstance();
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    QVERIFY(acquired);
    QCOMPARE(SingleInstanceLockPath(QStringLiteral("OvuAssistant")).isEmpty(), false);
    QCOMPARE(lockOwner(), QCoreApplication::applicationPid());
    QVERIFY(AcquireSingleInstance()); // already held: nothing changes
    QCOMPARE(lockOwner(), QCoreApplication::applicationPid());

    runRefused();

    ReleaseSingleInstance();
    QVERIFY(!QFile::exists(lockPath()));
    auto* next = new QProcess;
    m_processes << next;
    start(*next);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), next->processId(), 20000);
    QCOMPARE(next->state(), QProcess::Running);
    ReleaseSingleInstance(); // not held any more: harmless
    QCOMPARE(lockOwner(), next->processId());
}

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
