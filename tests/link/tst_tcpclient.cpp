// TCPClient against a QTcpServer on loopback and against the device
// simulator on a payload's fixed address. Runs inside a private network
// namespace (tests/sim/netns-run.sh), where that address is on lo.

#include "SimProcess.h"
#include "TCPClient.h"
#include "WorkerThread.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>

namespace {

// The controllers' guard in spirit: may we reach 169.254.x.x from here?
bool HasLinkLocalAddress()
{
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress& a : all) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && a.toString().startsWith(QLatin1String("169.254")))
            return true;
    }
    return false;
}

const char* kDeviceAddress = "169.254.37.9";
const QByteArray kGreeting = QByteArray::fromHex("240006f80023");

} // namespace

class TstTcpClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RegisterLinkMetaTypes(); }

    void guardHoldsBackEveryAttempt()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        std::atomic<bool> allow{false};
        std::atomic<int> asked{0};
        TCPClient client(nullptr, "127.0.0.1", server.serverPort(), [&] {
            ++asked;
            return allow.load();
        });
        client.SetUseProxy(false);
        QSignalSpy states(&client, &TCPClient::StatusChanged);

        QTRY_VERIFY_WITH_TIMEOUT(asked.load() >= 5, 10000);
        QVERIFY(states.isEmpty()); // not even a host lookup
        QVERIFY(!server.hasPendingConnections());
        QCOMPARE(client.GetSocketState(), QAbstractSocket::UnconnectedState);

        allow = true;
        QTRY_COMPARE_WITH_TIMEOUT(client.GetSocketState(), QAbstractSocket::ConnectedState, 10000);
        QTRY_VERIFY(server.hasPendingConnections());

        // Connected: the guard is no longer asked and nothing else is tried.
        const int seen = asked.load();
        QTest::qWait(3 * TCPClient::kReconnectIntervalMs);
        QCOMPARE(asked.load(), seen);

        auto* socket = client.findChild<QTcpSocket*>();
        QVERIFY(socket);
        QCOMPARE(socket->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
        QCOMPARE(socket->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
    }

    // The client in a link thread of its own, Write invoked by name.
    void bytesInOrderBothWays()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QByteArray received;
        int chunks = 0;
        WorkerThread thread;
        auto* client = thread.adopt(new TCPClient(nullptr, "127.0.0.1", server.serverPort(), {}));
        connect(client, &TCPClient::ToDecode, this, [&](QByteArray b) {
            received += b;
            ++chunks;
        });
        // Dropped silently while unconnected.
        QVERIFY(QMetaObject::invokeMethod(client, "Write", Qt::QueuedConnection, Q_ARG(QByteArray, "lost")));
        thread.start();
        QVERIFY(server.waitForNewConnection(TestTime::scaled(10000)));
        QTcpSocket* peer = server.nextPendingConnection();
        QTRY_COMPARE(client->GetSocketState(), QAbstractSocket::ConnectedState);

        QByteArray sent;
        for (int i = 0; i < 300; ++i) {
            const QByteArray chunk = QByteArray::number(i) + QByteArray(i * 7 % 1500, char(i));
            sent += chunk;
            peer->write(chunk);
            peer->flush();
        }
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), sent.size(), 20000);
        QCOMPARE(received, sent);
        QVERIFY(chunks >= 1);

        QByteArray written;
        for (int i = 0; i < 200; ++i) {
            const QByteArray chunk = BuildChunk(i);
            written += chunk;
            QVERIFY(QMetaObject::invokeMethod(client, "Write", Qt::QueuedConnection, Q_ARG(QByteArray, chunk)));
        }
        QByteArray atPeer;
        QTRY_VERIFY_WITH_TIMEOUT((atPeer += peer->readAll(), atPeer.size() >= written.size()), 20000);
        QCOMPARE(atPeer, written);
    }

    // The simulator on a payload address goes away and comes back, three
    // times; the client reconnects by itself and each greeting arrives once.
    void reconnectsOnDeviceAddress()
    {
        if (!HasLinkLocalAddress())
            QSKIP("needs the private network namespace (tests/sim/netns-run.sh)");
        SimProcess sim;
        QVERIFY2(sim.start({"--tcp", QStringLiteral("%1:0").arg(kDeviceAddress), "--greet", kGreeting.toHex()}),
                 qPrintable(sim.error()));
        TCPClient client(nullptr, sim.host(), sim.port(), &HasLinkLocalAddress);
        client.SetUseProxy(false);
        QByteArray received;
        connect(&client, &TCPClient::ToDecode, this, [&](QByteArray b) { received += b; });
        QSignalSpy states(&client, &TCPClient::StatusChanged);

        QTRY_COMPARE_WITH_TIMEOUT(client.GetSocketState(), QAbstractSocket::ConnectedState, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(received, kGreeting, 10000);
        for (int round = 2; round <= 4; ++round) {
            QVERIFY(sim.control("down"));
            QTRY_COMPARE_WITH_TIMEOUT(client.GetSocketState(), QAbstractSocket::UnconnectedState, 10000);
            // It keeps knocking while the device is away: refused attempts.
            states.clear();
            QTRY_VERIFY_WITH_TIMEOUT(states.count(QList<QVariant>{QVariant::fromValue(QAbstractSocket::ConnectingState)}) >= 2, 10000);
            QVERIFY(sim.control("up"));
            QTRY_COMPARE_WITH_TIMEOUT(client.GetSocketState(), QAbstractSocket::ConnectedState, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(received, kGreeting.repeated(round), 10000);
        }
        QVERIFY(states.contains(QList<QVariant>{QVariant::fromValue(QAbstractSocket::ConnectedState)}));
    }

private:
    static QByteArray BuildChunk(int i) { return QByteArray(1 + i % 900, char('A' + i % 26)) + QByteArray::number(i); }
};

QTEST_GUILESS_MAIN(TstTcpClient)
#include "tst_tcpclient.moc"
