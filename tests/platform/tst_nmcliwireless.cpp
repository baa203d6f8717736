#include "Wireless.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// NmcliWireless against a stand-in nmcli found on PATH, which logs every call.
class TestNmcliWireless : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void terseLineSplitting_data();
    void terseLineSplitting();
    void adapterFromDeviceTypes();
    void toolFoundOnPathOrGiven();
    void scanCollapsesAndNamesHidden();
    void keyTravelsInPrivateFileOnly();
    void failedActivationIsFailure();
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
    QVERIFY(QFile::link(QStringLiteral(OVU_SIM_DIR "/fake-nmcli"), bin + "/nmcli"));
    qputenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
    log_ = dir_.filePath("calls.log");
    qputenv("FAKE_NMCLI_LOG", log_.toLocal8Bit());
    qputenv("FAKE_NMCLI_SSIDS", dir_.filePath("ssids").toLocal8Bit());
}

void TestNmcliWireless::init()
{
    QFile::remove(log_);
    qputenv("FAKE_NMCLI_DEVICES", "eth0:ethernet\\nwlan0:wifi\\nwlan1:wifi\\nlo:loopback\\n");
    qunsetenv("FAKE_NMCLI_UP_EXIT");
    qunsetenv("FAKE_NMCLI_ADD_EXIT");
    SetSsids("");
}

QStringList TestNmcliWireless::LogLines(const QString& tag) const
{
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (const QString& line : lines) {
        if (line.startsWith(tag + '\t') || line == tag)
            out.append(line.mid(tag.size() + 1));
    }
    return out;
}

QStringList TestNmcliWireless::Calls() const
{
    return LogLines("CALL");
}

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
    QTest::newRow("escaped colon") << "Caf\\:e:wifi" << QStringList{"Caf:e", "wifi"};
    QTest::newRow("escaped backslash") << "a\\\\b" << QStringList{"a\\b"};
    QTest::newRow("empty") << "" << QStringList{""};
    QTest::newRow("empty field") << ":wifi" << QStringList{"", "wifi"};
}

void TestNmcliWireless::terseLineSplitting()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitNmcliTerseLine(line), fields);
}

void TestNmcliWireless::adapterFromDeviceTypes()
{
    NmcliWireless wireless;
    QVERIFY(wireless.HasAdapter());
    qputenv("FAKE_NMCLI_DEVICES", "eth0:ethernet\\np2p-dev-wlan0:wifi-p2p\\n");
    QVERIFY(!wireless.HasAdapter());
    NmcliWireless missing(dir_.filePath("no-such-nmcli"));
    QVERIFY(!missing.HasAdapter());
}

void TestNmcliWireless::toolFoundOnPathOrGiven()
{
    QVERIFY(NmcliWireless().HasTool());
    QVERIFY(NmcliWireless(QStringLiteral(OVU_SIM_DIR "/fake-nmcli")).HasTool());
    QVERIFY(!NmcliWireless(dir_.filePath("no-such-nmcli")).HasTool());

    // A system without NetworkManager: nothing on PATH answers to nmcli.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toLocal8Bit());
    const bool found = NmcliWireless().HasTool();
    const bool adapter = NmcliWireless().HasAdapter();
    qputenv("PATH", path);
    QVERIFY(!found);
    QVERIFY(!adapter);
}

void TestNmcliWireless::scanCollapsesAndNamesHidden()
{
    SetSsids("4KWG-A1B2\nOffice\n4KWG-A1B2\n\nCaf\\:e\n");
    NmcliWireless wireless;
    QCOMPARE(wireless.ScanSsids(),
             (QStringList{"4KWG-A1B2", "<Hidden Network>", "Caf:e", "Office"}));
    // A scan was asked for before the list was read, and the list call itself
    // does not wait for another one.
    const QStringList calls = Calls();
    QVERIFY(calls.contains("device\twifi\trescan"));
    QVERIFY(calls.contains("-t\t-e\tyes\t-f\tSSID\tdevice\twifi\tlist\t--rescan\tno"));
    QVERIFY(calls.indexOf("device\twifi\trescan") < calls.indexOf("-t\t-e\tyes\t-f\tSSID\tdevice\twifi\tlist\t--rescan\tno"));
}

void TestNmcliWireless::keyTravelsInPrivateFileOnly()
{
    const QString key = "k3y with spaces;$(touch pwned)";
    NmcliWireless wireless;
    QVERIFY(wireless.Connect("4KWG-A1B2", key));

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

    const QStringList up = calls.filter(QRegularExpression("\tconnection\tup\t"));
    QCOMPARE(up.size(), 1);
    const QStringList upArgs = up.first().split('\t');
    const QString keyFile = upArgs.value(upArgs.indexOf("passwd-file") + 1);
    QVERIFY(!keyFile.isEmpty());
    QCOMPARE(LogLines("PWFILE_MODE"), QStringList{"600"});
    QCOMPARE(LogLines("PWFILE"), QStringList{"802-11-wireless-security.psk:" + key});
    QVERIFY2(!QFile::exists(keyFile), "the key file outlives the join");
    QVERIFY(!QFile::exists("pwned"));
}

void TestNmcliWireless::failedActivationIsFailure()
{
    NmcliWireless wireless;
    qputenv("FAKE_NMCLI_UP_EXIT", "4");
    QVERIFY(!wireless.Connect("4KWG-A1B2", "secret"));
    qunsetenv("FAKE_NMCLI_UP_EXIT");
    qputenv("FAKE_NMCLI_ADD_EXIT", "2");
    QVERIFY(!wireless.Connect("4KWG-A1B2", "secret"));
    QVERIFY(Calls().filter(QRegularExpression("\tconnection\tup\t")).size() == 1);
}

void TestNmcliWireless::refusesWithoutAdapterOrKey()
{
    NmcliWireless wireless;
    QVERIFY(!wireless.Connect("4KWG-A1B2", ""));
    QVERIFY(!wireless.Connect("4KWG-A1B2", "line\nbreak"));
    QVERIFY(Calls().isEmpty());
    qputenv("FAKE_NMCLI_DEVICES", "eth0:ethernet\\n");
    QVERIFY(!wireless.Connect("4KWG-A1B2", "secret"));
    QVERIFY(Calls().filter(QRegularExpression("^connection")).isEmpty());
}

QTEST_GUILESS_MAIN(TestNmcliWireless)
#include "tst_nmcliwireless.moc"
