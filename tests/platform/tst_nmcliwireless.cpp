/*
 * Tests NmcliWireless and SplitNmcliTerseLine by running them against the fake-nmcli program from
 * OVU_SIM_DIR, linked as nmcli at the head of PATH. That program is steered through FAKE_NMCLI_*
 * environment variables (device list, SSID file, per-step exit codes, stderr messages and delays).
 * It appends tab-separated lines to one log file: CALL lines with each call's arguments, and
 * tagged lines such as PWFILE, PWFILE_MODE and a step's PID. initTestCase sets PATH and the log
 * once; init clears the log, the SSID file and every step override before each test, so one row's
 * failures never reach the next. Each job is awaited through Wait, which turns its single Finished
 * report into a JobEnd.
 */
#include "Wireless.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

// Holds the three arguments of WirelessJob::Finished; the defaults (not ok, empty reason, no
// SSIDs) stand for a job that never reported or reported more than once.
struct JobEnd
{
    bool ok = false;
    QString reason;
    QStringList ssids;
};

// Waits for a job's one report.
JobEnd Wait(WirelessJob* job)
{
    JobEnd end;
    // The spy only sees reports emitted after this line, so Wait catches a job only if it reports
    // later, from the event loop.
    QSignalSpy finished(job, &WirelessJob::Finished);
    // A timeout and a second report both return the default JobEnd, so a caller checking ok sees
    // failure in either case.
    if (!finished.wait(TestTime::scaled(60000)) || finished.size() != 1)
        return end;
    end.ok = finished.at(0).at(0).toBool();
    end.reason = finished.at(0).at(1).toString();
    end.ssids = finished.at(0).at(2).toStringList();
    return end;
}

} // namespace

// NmcliWireless against a stand-in nmcli found on PATH, which logs every call.
class TestNmcliWireless : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void terseLineSplitting_data();
    void terseLineSplitting();
    void adapterFromDeviceTypes_data();
    void adapterFromDeviceTypes();
    void toolFoundOnPathOrGiven();
    void scanCollapsesAndNamesHidden();
    void keyTravelsInPrivateFileOnly();
    void failedActivationIsFailure_data();
    void failedActivationIsFailure();
    void cancelEndsSlowJoinAndRemovesProfile_data();
    void cancelEndsSlowJoinAndRemovesProfile();
    void refusesWithoutAdapterOrKey();

private:
    QStringList Calls() const;
    QStringList LogLines(const QString& tag) const;
    void SetSsids(const QByteArray& lines);

    QTemporaryDir dir_;
    QString log_;
};

void TestNmcliWireless::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString bin = dir_.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    // QFile::link makes a symbolic link, so the script runs under the name nmcli, and with bin put
    // first in PATH it is found before any other nmcli.
    QVERIFY(QFile::link(QStringLiteral(OVU_SIM_DIR "/fake-nmcli"), bin + "/nmcli"));
    qputenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
    log_ = dir_.filePath("calls.log");
    qputenv("FAKE_NMCLI_LOG", log_.toLocal8Bit());
    qputenv("FAKE_NMCLI_SSIDS", dir_.filePath("ssids").toLocal8Bit());
}

void TestNmcliWireless::init()
{
    QFile::remove(log_);
    // The default list has wlan0 before wlan1, which is why keyTravelsInPrivateFileOnly expects
    // the profile on wlan0.
    qputenv("FAKE_NMCLI_DEVICES", "eth0:ethernet\\nwlan0:wifi\\nwlan1:wifi\\nlo:loopback\\n");
    // Clears every per-step override so the exit codes, messages and delays set by one data row do
    // not reach the next test.
    for (const char* name : {"FAKE_NMCLI_UP_EXIT", "FAKE_NMCLI_ADD_EXIT", "FAKE_NMCLI_UP_ERROR",
                             "FAKE_NMCLI_ADD_ERROR", "FAKE_NMCLI_UP_DELAY", "FAKE_NMCLI_ADD_DELAY"})
        qunsetenv(name);
    SetSsids("");
}

// Returns the rest of each log line whose first tab-separated field is tag: under "CALL", the line
// "CALL\tdevice\twifi\trescan" gives "device\twifi\trescan". A log not yet written gives an empty
// list.
QStringList TestNmcliWireless::LogLines(const QString& tag) const
{
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (const QString& line : lines) {
        // A line that is the tag alone gives an empty string, since mid past the end returns
        // empty.
        if (line.startsWith(tag + '\t') || line == tag)
            out.append(line.mid(tag.size() + 1));
    }
    return out;
}

QStringList TestNmcliWireless::Calls() const
{
    return LogLines("CALL");
}

// QVERIFY inside this void helper returns from the helper only; the failure is recorded, but the
// calling test keeps running.
void TestNmcliWireless::SetSsids(const QByteArray& lines)
{
    QFile f(dir_.filePath("ssids"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines);
}

void TestNmcliWireless::terseLineSplitting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "wlan0:wifi" << QStringList{"wlan0", "wifi"};
    // In terse output a backslash before a colon keeps the colon inside the field, and a doubled
    // backslash stands for one backslash.
    QTest::newRow("escaped colon") << "Caf\\:e:wifi" << QStringList{"Caf:e", "wifi"};
    QTest::newRow("escaped backslash") << "a\\\\b" << QStringList{"a\\b"};
    // An empty line still yields one empty field, not an empty list.
    QTest::newRow("empty") << "" << QStringList{""};
    QTest::newRow("empty field") << ":wifi" << QStringList{"", "wifi"};
}

void TestNmcliWireless::terseLineSplitting()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitNmcliTerseLine(line), fields);
}

void TestNmcliWireless::adapterFromDeviceTypes_data()
{
    QTest::addColumn<QByteArray>("devices"); // nmcli's terse DEVICE:TYPE lines
    QTest::addColumn<bool>("adapter");
    QTest::newRow("wifi among others") << QByteArray("eth0:ethernet\\nwlan0:wifi\\nlo:loopback\\n") << true;
    // The wifi-p2p type is not wifi, so such a device does not count as an adapter.
    QTest::newRow("wifi-p2p only") << QByteArray("eth0:ethernet\\np2p-dev-wlan0:wifi-p2p\\n") << false;
    QTest::newRow("no devices") << QByteArray() << false;
}

// A scan tells a machine without a wireless adapter by its reason.
void TestNmcliWireless::adapterFromDeviceTypes()
{
    QFETCH(QByteArray, devices);
    QFETCH(bool, adapter);
    qputenv("FAKE_NMCLI_DEVICES", devices);
    // With no wifi entry the scan fails with NoAdapterReason and never asks nmcli for a rescan.
    const JobEnd end = Wait(NmcliWireless().StartScan());
    QCOMPARE(end.ok, adapter);
    QCOMPARE(end.reason, adapter ? QString() : WirelessJob::NoAdapterReason());
    QCOMPARE(Calls().contains("device\twifi\trescan"), adapter);
}

void TestNmcliWireless::toolFoundOnPathOrGiven()
{
    // Without an argument nmcli is looked up on PATH, which initTestCase pointed at the link; a
    // given path is checked as it stands.
    QVERIFY(NmcliWireless().HasTool());
    QVERIFY(NmcliWireless(QStringLiteral(OVU_SIM_DIR "/fake-nmcli")).HasTool());
    QVERIFY(!NmcliWireless(dir_.filePath("no-such-nmcli")).HasTool());
    // An nmcli that cannot be run is not taken for a missing adapter.
    QCOMPARE(Wait(NmcliWireless(dir_.filePath("no-such-nmcli")).StartScan()).reason, QString("无法启动nmcli"));

    // A system without NetworkManager: nothing on PATH answers to nmcli.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // PATH is emptied only around the lookup and the StartScan call, then restored before waiting,
    // so the missing-tool outcome is settled when the job starts; its reason differs from that of
    // a path that cannot be run.
    qputenv("PATH", empty.path().toLocal8Bit());
    const bool found = NmcliWireless().HasTool();
    WirelessJob* scan = NmcliWireless().StartScan();
    qputenv("PATH", path);
    QVERIFY(!found);
    QCOMPARE(Wait(scan).reason, QString("未找到nmcli"));
}

void TestNmcliWireless::scanCollapsesAndNamesHidden()
{
    // Input order is 4KWG-A1B2, Office, 4KWG-A1B2, empty, Caf\:e. The expected list drops the
    // duplicate, names the empty SSID <Hidden Network> and unescapes the colon, and its order
    // matches sorting by character code ('4' < '<' < 'C' < 'O').
    SetSsids("4KWG-A1B2\nOffice\n4KWG-A1B2\n\nCaf\\:e\n");
    NmcliWireless wireless;
    const JobEnd end = Wait(wireless.StartScan());
    QVERIFY(end.ok);
    QCOMPARE(end.ssids, (QStringList{"4KWG-A1B2", "<Hidden Network>", "Caf:e", "Office"}));
    // A scan was asked for before the list was read, and the list call itself
    // does not wait for another one.
    const QStringList calls = Calls();
    QVERIFY(calls.contains("device\twifi\trescan"));
    QVERIFY(calls.contains("-t\t-e\tyes\t-f\tSSID\tdevice\twifi\tlist\t--rescan\tno"));
    // The rescan must come before the list call, and the list call passes --rescan no so it does
    // not start a second scan.
    QVERIFY(calls.indexOf("device\twifi\trescan") < calls.indexOf("-t\t-e\tyes\t-f\tSSID\tdevice\twifi\tlist\t--rescan\tno"));
}

void TestNmcliWireless::keyTravelsInPrivateFileOnly()
{
    // The key holds spaces, a semicolon and a $( ) substitution. No call line may contain any part
    // of it, and no pwned file may appear afterwards.
    const QString key = "k3y with spaces;$(touch pwned)";
    NmcliWireless wireless;
    QVERIFY(Wait(wireless.StartConnect("4KWG-A1B2", key)).ok);

    const QStringList calls = Calls();
    QVERIFY(!calls.isEmpty());
    for (const QString& call : calls)
        QVERIFY2(!call.contains("k3y"), qPrintable(call));

    // The profile goes onto the first wireless interface, named after the SSID.
    const QString add = calls.filter(QRegularExpression("^connection\tadd\t")).value(0);
    QVERIFY(add.contains("\tcon-name\t4KWG-A1B2\t"));
    QVERIFY(add.contains("\tifname\twlan0\t"));
    QVERIFY(add.contains("\tssid\t4KWG-A1B2\t"));
    QVERIFY(add.contains("\twifi-sec.key-mgmt\twpa-psk"));

    // The key reaches nmcli only through the passwd-file argument of the single connection up
    // call. The script reports that file's mode (600) and its one line, the psk setting followed
    // by the key.
    const QStringList up = calls.filter(QRegularExpression("\tconnection\tup\t"));
    QCOMPARE(up.size(), 1);
    const QStringList upArgs = up.first().split('\t');
    const QString keyFile = upArgs.value(upArgs.indexOf("passwd-file") + 1);
    QVERIFY(!keyFile.isEmpty());
    QCOMPARE(LogLines("PWFILE_MODE"), QStringList{"600"});
    QCOMPARE(LogLines("PWFILE"), QStringList{"802-11-wireless-security.psk:" + key});
    // The key file must already be deleted when Finished has been reported.
    QVERIFY2(!QFile::exists(keyFile), "the key file outlives the join");
    QVERIFY(!QFile::exists("pwned"));
}

void TestNmcliWireless::failedActivationIsFailure_data()
{
    QTest::addColumn<QByteArray>("variable"); // the failing step's exit code
    QTest::addColumn<QByteArray>("message");  // what that step says on stderr
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("ups");

    const QByteArray secrets = "Error: Connection activation failed: Secrets were required, but not provided.";
    QTest::newRow("activation refused") << QByteArray("UP") << secrets << QString(secrets) << 1;
    // With nothing on stderr, the reason falls back to a fixed text that carries the exit code 4
    // set below.
    QTest::newRow("activation, no message") << QByteArray("UP") << QByteArray() << "nmcli退出码4" << 1;
    // When adding the profile fails, connection up is never run, hence ups 0.
    QTest::newRow("profile refused") << QByteArray("ADD") << QByteArray("Error: invalid property 'ssid'.")
                                     << "Error: invalid property 'ssid'." << 0;
}

// A failed join reports nmcli's reason and leaves no profile behind.
void TestNmcliWireless::failedActivationIsFailure()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, message);
    QFETCH(QString, reason);
    QFETCH(int, ups);

    // Builds FAKE_NMCLI_UP_EXIT or FAKE_NMCLI_ADD_EXIT from the row's variable.
    qputenv("FAKE_NMCLI_" + variable + "_EXIT", "4");
    if (!message.isEmpty())
        qputenv("FAKE_NMCLI_" + variable + "_ERROR", message);
    NmcliWireless wireless;
    const JobEnd end = Wait(wireless.StartConnect("4KWG-A1B2", "secret"));
    QVERIFY(!end.ok);
    QCOMPARE(end.reason, reason);

    const QStringList calls = Calls();
    QCOMPARE(calls.filter(QRegularExpression("\tconnection\tup\t")).size(), ups);
    // The old profile is replaced first; the one this join made goes last.
    const QString remove = "connection\tdelete\tid\t4KWG-A1B2";
    // There are exactly two deletes of the same id: one before the add clears an old profile, and
    // one as the last call removes what this join made, even when the add itself failed.
    QCOMPARE(calls.count(remove), 2);
    QCOMPARE(calls.last(), remove);
}

void TestNmcliWireless::cancelEndsSlowJoinAndRemovesProfile_data()
{
    QTest::addColumn<QByteArray>("step"); // the slow step: "ADD" or "UP"
    QTest::newRow("while the profile is being added") << QByteArray("ADD");
    QTest::newRow("while the connection comes up") << QByteArray("UP");
}

// A join cancelled in the middle of a slow step ends that nmcli, removes the
// profile the join may have made already and reports the cancel; nothing
// after the step runs.
void TestNmcliWireless::cancelEndsSlowJoinAndRemovesProfile()
{
    QFETCH(QByteArray, step);
    // Makes the chosen step slow, so Cancel lands while that nmcli is still running.
    qputenv("FAKE_NMCLI_" + step + "_DELAY", "600");
    NmcliWireless wireless;
    WirelessJob* job = wireless.StartConnect("4KWG-A1B2", "secret");
    QSignalSpy finished(job, &WirelessJob::Finished);
    // Nothing waits for nmcli: the join is under way, not over.
    QVERIFY(!job->IsFinished());
    const QString pidTag = QString::fromLatin1(step) + "_PID";
    // The script logs ADD_PID or UP_PID once that step's process runs; waiting for it makes sure
    // Cancel meets a live process.
    QTRY_COMPARE_WITH_TIMEOUT(LogLines(pidTag).size(), 1, 20000);
    const qint64 pid = LogLines(pidTag).first().toLongLong();
    QVERIFY(pid > 0);
    QCOMPARE(finished.size(), 0);
    const QStringList up = Calls().filter(QRegularExpression("\tconnection\tup\t"));
    QCOMPARE(up.size(), step == "UP" ? 1 : 0);
    QString keyFile;
    if (step == "UP") {
        const QStringList upArgs = up.first().split('\t');
        keyFile = upArgs.value(upArgs.indexOf("passwd-file") + 1);
        QVERIFY(!keyFile.isEmpty());
    }

    job->Cancel();
    QCOMPARE(finished.size(), 0); // reported from the event loop, after the clean-up
    QVERIFY(finished.wait(TestTime::scaled(20000)));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), WirelessJob::CancelledReason());
    // nmcli was ended, the half-made profile removed, the key file gone.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    const QStringList calls = Calls();
    QCOMPARE(calls.last(), QString("connection\tdelete\tid\t4KWG-A1B2"));
    // The old profile replaced first, the one this join made removed last.
    QCOMPARE(calls.count("connection\tdelete\tid\t4KWG-A1B2"), 2);
    QCOMPARE(calls.filter(QRegularExpression("\tconnection\tup\t")).size(), step == "UP" ? 1 : 0);
    // No _DONE line means the slow step was ended before it completed.
    QVERIFY(LogLines(QString::fromLatin1(step) + "_DONE").isEmpty());
    if (!keyFile.isEmpty())
        QVERIFY(!QFile::exists(keyFile));
}

void TestNmcliWireless::refusesWithoutAdapterOrKey()
{
    NmcliWireless wireless;
    // An empty key and a key with a line break are both refused before any nmcli runs, as the
    // empty call log below shows.
    QVERIFY(!Wait(wireless.StartConnect("4KWG-A1B2", "")).ok);
    QVERIFY(!Wait(wireless.StartConnect("4KWG-A1B2", "line\nbreak")).ok);
    QVERIFY(Calls().isEmpty());
    // With only a wired device, the join stops with the no-adapter reason before any connection
    // command, and a scan fails with no SSIDs.
    qputenv("FAKE_NMCLI_DEVICES", "eth0:ethernet\\n");
    const JobEnd end = Wait(wireless.StartConnect("4KWG-A1B2", "secret"));
    QVERIFY(!end.ok);
    QCOMPARE(end.reason, QString("没有无线网卡"));
    QVERIFY(Calls().filter(QRegularExpression("^connection")).isEmpty());
    const JobEnd scan = Wait(wireless.StartScan());
    QVERIFY(!scan.ok);
    QVERIFY(scan.ssids.isEmpty());
}

QTEST_GUILESS_MAIN(TestNmcliWireless)
#include "tst_nmcliwireless.moc"
