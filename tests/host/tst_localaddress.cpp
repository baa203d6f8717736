// The connect guard, run inside a private network namespace
// (tests/sim/netns-run.sh) where only the interfaces this test makes exist.
#include "HostUtils.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class TstLocalAddress : public QObject
{
    Q_OBJECT
private:
    QString ip_;

    bool Ip(const QStringList& arguments)
    {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(ip_, arguments);
        return process.waitForFinished(TestTime::scaled(10000)) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("OVU_IN_NETNS"), "run through tests/sim/netns-run.sh");
        ip_ = QStandardPaths::findExecutable(QStringLiteral("ip"));
        if (ip_.isEmpty())
            ip_ = QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin"});
        QVERIFY(!ip_.isEmpty());
    }

    void prefixes_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("found");
        // netns-run.sh put 169.254.37.1/16 on the loopback interface.
        QTest::newRow("link-local") << "169.254" << true;
        QTest::newRow("longer prefix") << "169.254.37.1" << true;
        QTest::newRow("loopback") << "127." << true;
        QTest::newRow("prefix nobody has") << "192.168.88" << false;
        QTest::newRow("not a prefix but inside") << "254.37" << false;
    }
    void prefixes()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, found);
        QCOMPARE(HasLocalAddressWithPrefix(prefix), found);
    }

    // An interface that is down does not count, even with a matching address;
    // once up it counts, whether or not it has a carrier.
    void downInterfaceIgnored()
    {
        if (!Ip({"link", "add", "ovutest0", "type", "bridge"}))
            QSKIP("this kernel lets us create no extra interface here");
        QVERIFY(Ip({"addr", "add", "10.77.0.1/24", "dev", "ovutest0"}));
        QVERIFY(!HasLocalAddressWithPrefix(QStringLiteral("10.77.")));
        QVERIFY(Ip({"link", "set", "ovutest0", "up"}));
        QVERIFY(HasLocalAddressWithPrefix(QStringLiteral("10.77.")));
        QVERIFY(Ip({"link", "set", "ovutest0", "down"}));
        QVERIFY(!HasLocalAddressWithPrefix(QStringLiteral("10.77.")));
    }
};

QTEST_GUILESS_MAIN(TstLocalAddress)
#include "tst_localaddress.moc"
