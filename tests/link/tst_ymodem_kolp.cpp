// YModem inside KOLP frames over TCPClient, against the Python device
// simulator (tests/sim/kolpsim) on a payload's fixed address: our sender
// uploads (0xF1/0xF2) into the simulator's receiver, the simulator's sender
// answers a log request (0xF3/0xF4) into our receiver. Wired as a controller
// wires it: link in a link thread, sender in a transfer thread, receiver in
// the test's (controller's) thread, all by queued calls by name.

#include "Kolp.h"
#include "SimProcess.h"
#include "TCPClient.h"
#include "TestFiles.h"
#include "WorkerThread.h"
#include "YModem.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestFiles::RandomBytes;

// Lowercase hex of the SHA-256 digest, the same form the simulator reports in its UPLOADED event,
// so the two compare as plain strings.
QString Sha256(const QByteArray& d)
{
    return QString::fromLatin1(QCryptographicHash::hash(d, QCryptographicHash::Sha256).toHex());
}

// A device address when the namespace gives us one, loopback otherwise.
QString DeviceHost()
{
    // Walks every local interface address and picks the fixed device address only on an exact
    // string match, so outside that network setup the simulator and link fall back to loopback.
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress& a : all) {
        if (a.toString() == QLatin1String("169.254.37.9"))
            return a.toString();
    }
    return QStringLiteral("127.0.0.1");
}

QStringList Entries(const QString& dir)
{
    // Sorted names of everything in the folder, hidden files included and . and .. left out, so a
    // stray or hidden file written by a transfer shows up in the comparisons.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The link side of a controller: TCPClient in its own thread, frames decoded
// here, frame payloads handed to whoever wants them.
class Link : public QObject
{
    Q_OBJECT
public:
    explicit Link(const SimProcess& sim)
    {
        // Every signal connection is made before thread_.start(), so the client's first received
        // bytes already have a decoder and the decoder's first frame already has a listener.
        client_ = thread_.adopt(new TCPClient(nullptr, sim.host(), sim.port(), {}));
        client_->SetUseProxy(false);
        connect(client_, &TCPClient::ToDecode, &decoder_, &Decode::KOLPDecode);
        // The payload is copied out of c.data into a new QByteArray of c.len bytes, so listeners
        // keep valid bytes after the decoder reuses its frame.
        connect(&decoder_, &Decode::toHandle, this, [this](T_kolpCmd c) {
            emit frame(c.cmd, QByteArray(reinterpret_cast<const char*>(c.data), c.len));
        });
        thread_.start();
    }
    // Polls every 20 ms through qWait, which keeps the event loop running while waiting, for up to
    // a scaled 10 s. It re-reads the state at the end, so a connection made right at the deadline
    // still counts.
    bool waitConnected()
    {
        QElapsedTimer t;
        t.start();
        while (client_->GetSocketState() != QAbstractSocket::ConnectedState && t.elapsed() < TestTime::scaled(10000))
            QTest::qWait(20);
        return client_->GetSocketState() == QAbstractSocket::ConnectedState;
    }
    void send(int cmd, const QByteArray& payload)
    {
        // The frame is built in the caller's thread; Write is queued by name so it runs in the
        // link thread where the client lives.
        QMetaObject::invokeMethod(client_, "Write", Qt::QueuedConnection, Q_ARG(QByteArray, BuildKolpFrame(payload, cmd)));
    }

signals:
    void frame(int cmd, QByteArray payload);

private:
    // The decoder outlives the thread that feeds it.
    Decode decoder_;
    WorkerThread thread_;
    // Pointer returned by thread_.adopt; this class touches it only through queued calls and state
    // queries.
    TCPClient* client_;
};

} // namespace

class TstYModemKolp : public QObject
{
    Q_OBJECT
private slots:
    // Registers the types carried by queued calls between the link, transfer and test threads
    // before any test builds those links; debug logging is muted to keep output short.
    void initTestCase()
    {
        RegisterDeviceRecordMetaTypes();
        RegisterLinkMetaTypes();
        RegisterYModemMetaTypes();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // Sizes straddle block boundaries, up to 1 MiB + 7 = 1048583 bytes so the last block is
    // partial; each option changes the simulator receiver's replies, and one row makes our sender
    // skip its first EOT.
    void upload_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<bool>("skipFirstEot");
        QTest::newRow("1 B") << qint64(1) << QStringList() << false;
        QTest::newRow("1 KiB, EOT acknowledged at once") << qint64(1024) << QStringList{"eot=ack-first"} << false;
        QTest::newRow("5000 B, ACK and C apart") << qint64(5000) << QStringList{"split_ack_c=1"} << false;
        QTest::newRow("70000 B, skipFirstEot") << qint64(70000) << QStringList() << true;
        QTest::newRow("1 MiB + 7 B") << qint64((1 << 20) + 7) << QStringList() << false;
    }
    void upload()
    {
        QFETCH(qint64, size);
        QFETCH(QStringList, simOptions);
        QFETCH(bool, skipFirstEot);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("device"));
        const QByteArray data = RandomBytes(int(size), 1);
        const QString src = dir.filePath("NK80_V01.02.03.04.bin");
        QVERIFY(TestFiles::WriteFile(src, data));
        // Port 0 lets the simulator choose its port; Link reads the chosen one back through
        // sim.port().
        QStringList args{"--tcp", DeviceHost() + ":0", "--folder", dir.filePath("device")};
        for (const QString& o : simOptions)
            args << "--opt" << o;
        SimProcess sim;
        QVERIFY2(sim.start(args), qPrintable(sim.error()));
        Link link(sim);
        QVERIFY(link.waitConnected());

        WorkerThread transfer;
        // Mode 0 makes a sender of the file at src; it must start waiting for the device's start
        // request.
        auto* ymodem = transfer.adopt(new YModem(nullptr, src, 0));
        QCOMPARE(ymodem->handlerStatus.load(), HS_SEND_WAIT_START);
        // Set before transfer.start(), while nothing runs in the transfer thread yet.
        ymodem->skipFirstEot = skipFirstEot;
        // Outgoing YModem chunks go out as 0xF2 frames. Incoming 0xF1 and 0xF2 frames are queued
        // to CommonHandler by name so the sender handles them in its own thread.
        connect(ymodem, &YModem::ymodemSend, &link, [&link](QByteArray b) { link.send(0xF2, b); });
        connect(&link, &Link::frame, ymodem, [ymodem](int cmd, QByteArray payload) {
            if (cmd == 0xF1 || cmd == 0xF2)
                QMetaObject::invokeMethod(ymodem, "CommonHandler", Qt::QueuedConnection, Q_ARG(QByteArray, payload));
        });
        QSignalSpy finished(ymodem, &YModem::ymodemSendFinished);
        QSignalSpy percent(ymodem, &YModem::ymodemSendPercent);
        transfer.start();

        // Byte 1 in an 0xF1 frame asks the simulator to take an upload; its replies then drive the
        // sender.
        link.send(0xF1, QByteArray(1, '\x01'));
        QVERIFY(finished.wait(TestTime::scaled(120000)));
        QCOMPARE(ymodem->handlerStatus.load(), HS_FINISHED);
        QCOMPARE(percent.last().at(0).toInt(), 100);
        // Checks the simulator's own report of name, size and hash as well as the bytes it wrote
        // to disk.
        const QStringList ev = sim.waitFor("UPLOADED");
        QCOMPARE(ev, (QStringList{"UPLOADED", "NK80_V01.02.03.04.bin", QString::number(size), Sha256(data)}));
        QCOMPARE(TestFiles::ReadFile(dir.filePath("device/NK80_V01.02.03.04.bin")), data);
    }

    // Rows with a path in the served name expect only the last part, x, inside pc; rows with an
    // empty savedAs expect the receiver to stop and leave pc empty.
    void download_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("savedAs"); // empty: the download must fail
        QTest::newRow("1 B") << qint64(1) << QStringList() << "nk80log.tar";
        QTest::newRow("1 KiB, mtime and mode in block 0") << qint64(1024) << QStringList{"block0_extra=1"} << "nk80log.tar";
        QTest::newRow("70000 B, two blocks resent") << qint64(70000) << QStringList{"corrupt=2,40"} << "nk80log.tar";
        QTest::newRow("1 MiB + 7 B") << qint64((1 << 20) + 7) << QStringList() << "nk80log.tar";
        QTest::newRow("name ../x") << qint64(300) << QStringList{"serve_name=../x"} << "x";
        QTest::newRow("name /etc/x") << qint64(300) << QStringList{"serve_name=/etc/x"} << "x";
        QTest::newRow("name ..") << qint64(300) << QStringList{"serve_name=.."} << "";
        QTest::newRow("name with a line feed") << qint64(300) << QStringList{"serve_name=a\nb.tar"} << "";
    }
    void download()
    {
        QFETCH(qint64, size);
        QFETCH(QStringList, simOptions);
        QFETCH(QString, savedAs);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("pc"));
        const QByteArray data = RandomBytes(int(size), 5);
        const QString served = dir.filePath("nk80log.tar");
        QVERIFY(TestFiles::WriteFile(served, data));
        QStringList args{"--tcp", DeviceHost() + ":0", "--folder", dir.path(), "--opt", "serve=" + served};
        for (const QString& o : simOptions)
            args << "--opt" << o;
        SimProcess sim;
        QVERIFY2(sim.start(args), qPrintable(sim.error()));
        Link link(sim);
        QVERIFY(link.waitConnected());

        // Mode 1 makes a receiver that saves into pc; it lives in the test thread, as a
        // controller's would.
        YModem ymodem(nullptr, dir.filePath("pc"), 1);
        QCOMPARE(ymodem.handlerStatus.load(), HS_RECV_WAIT_HEADER);
        connect(&ymodem, &YModem::ymodemSend, &link, [&link](QByteArray b) { link.send(0xF4, b); });
        // -1 means no 0xF3 answer arrived and -2 an empty answer. Otherwise it holds the answer's
        // first byte, and 0 queues recvStart so the receiver starts only after the device accepts.
        int refused = -1;
        connect(&link, &Link::frame, &ymodem, [&](int cmd, QByteArray payload) {
            if (cmd == 0xF3) {
                refused = payload.isEmpty() ? -2 : int(payload.at(0));
                if (refused == 0)
                    QMetaObject::invokeMethod(&ymodem, "recvStart", Qt::QueuedConnection);
            } else if (cmd == 0xF4) {
                QMetaObject::invokeMethod(&ymodem, "CommonHandler", Qt::QueuedConnection, Q_ARG(QByteArray, payload));
            }
        });
        QSignalSpy finished(&ymodem, &YModem::ymodemRecvFinished);
        link.send(0xF3, QByteArray(1, '\0'));

        if (savedAs.isEmpty()) {
            // Failure rows wait for HS_STOPPED with an unscaled 30 s timeout and then require pc
            // to be empty.
            QTRY_COMPARE_WITH_TIMEOUT(ymodem.handlerStatus.load(), HS_STOPPED, 30000);
            QVERIFY(Entries(dir.filePath("pc")).isEmpty());
        } else {
            QVERIFY(finished.wait(TestTime::scaled(120000)));
            QCOMPARE(ymodem.handlerStatus.load(), HS_FINISHED);
            // The finished signal carries the full saved path, which must sit inside pc under the
            // expected name.
            QCOMPARE(finished.at(0).at(0).toString(), dir.filePath("pc/" + savedAs));
            QCOMPARE(Entries(dir.filePath("pc")), QStringList{savedAs});
            QCOMPARE(TestFiles::ReadFile(dir.filePath("pc/" + savedAs)), data);
            QVERIFY(!sim.waitFor("DOWNLOADED").isEmpty());
        }
        // Even the failing rows need the device to have accepted the request, so their failure
        // comes from the served name.
        QCOMPARE(refused, 0);
        // Nothing landed beside the folders we made.
        QCOMPARE(Entries(dir.path()), (QStringList{"nk80log.tar", "pc"}));
    }

    // Three phases against one simulator: in refuse mode the device answers a log request with 1
    // and answers an upload start with CAN CAN; after switching to silent mode a request gets no
    // answer.
    void refusedAndSilentDevice()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY2(sim.start({"--tcp", DeviceHost() + ":0", "--folder", dir.path(), "--failure", "refuse"}),
                 qPrintable(sim.error()));
        Link link(sim);
        QVERIFY(link.waitConnected());
        QSignalSpy frames(&link, &Link::frame);
        link.send(0xF3, QByteArray(1, '\0'));
        QVERIFY(frames.wait(TestTime::scaled(10000)));
        QCOMPARE(frames.at(0).at(0).toInt(), 0xF3);
        QCOMPARE(frames.at(0).at(1).toByteArray(), QByteArray(1, '\x01'));

        // A refused upload: the device answers the start with CAN CAN.
        const QString firmware = dir.filePath("fw.bin");
        QVERIFY(TestFiles::WriteFile(firmware, RandomBytes(100, 1)));
        YModem sender(nullptr, firmware, 0);
        // The sender lives in the test thread here, so CommonHandler is called directly instead of
        // queued.
        connect(&link, &Link::frame, &sender, [&](int cmd, QByteArray p) {
            if (cmd == 0xF1)
                sender.CommonHandler(p);
        });
        link.send(0xF1, QByteArray(1, '\x01'));
        QTRY_COMPARE_WITH_TIMEOUT(sender.handlerStatus.load(), HS_STOPPED, 10000);

        // Switches the running simulator's failure mode without restarting it, over the same
        // connection.
        QVERIFY(sim.control("failure silent"));
        frames.clear();
        link.send(0xF3, QByteArray(1, '\0'));
        // A negative wait only shows no frame came back within the scaled 500 ms.
        QVERIFY(!frames.wait(TestTime::scaled(500)));
    }
};

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT classes declared in this file.
QTEST_GUILESS_MAIN(TstYModemKolp)
#include "tst_ymodem_kolp.moc"
