// MySerial over a socat pty pair: the port is a real tty, the peer is a
// QSerialPort on the other end.

#include "MySerial.h"
#include "PtyPair.h"
#include "WorkerThread.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <poll.h>

Q_DECLARE_METATYPE(QSerialPort::SerialPortError)

class TstMySerial : public QObject
{
    Q_OBJECT

    static QList<bool> States(const QSignalSpy& spy)
    {
        QList<bool> out;
        for (const QList<QVariant>& args : spy)
            out << args.at(0).toBool();
        return out;
    }

private slots:
    void initTestCase()
    {
        if (!PtyPair::available())
            QSKIP("socat is not installed");
        qRegisterMetaType<QSerialPort::SerialPortError>();
    }

    // Owned by a worker thread and driven by name, as the controllers do.
    void openWriteReadClose()
    {
        PtyPair pair;
        QVERIFY(pair.start());
        QByteArray received;
        WorkerThread thread;
        auto* serial = thread.adopt(new MySerial);
        thread.start();
        QSignalSpy status(serial, &MySerial::SerialStatusChanged);
        connect(serial, &MySerial::ToDecode, this, [&](QByteArray b) { received += b; });

        bool ok = false;
        QVERIFY(QMetaObject::invokeMethod(serial, "Open", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, ok),
                                          Q_ARG(QString, pair.a()), Q_ARG(int, 115200)));
        QVERIFY(ok);
        QVERIFY(serial->IsOpen());

        QSerialPort peer(pair.b());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        QByteArray out;
        for (int i = 0; i < 40; ++i)
            out += QByteArray(1 + i * 37, char('a' + i % 26));
        QVERIFY(QMetaObject::invokeMethod(serial, "Write", Qt::QueuedConnection, Q_ARG(QByteArray, out)));
        QByteArray atPeer;
        QTRY_VERIFY_WITH_TIMEOUT((atPeer += peer.readAll(), atPeer.size() >= out.size()), 10000);
        QCOMPARE(atPeer, out);

        const QByteArray back = QByteArray("\x01\x02\x00\xFFhello", 9).repeated(300);
        peer.write(back);
        QVERIFY(peer.waitForBytesWritten(TestTime::scaled(5000)));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), back.size(), 10000);
        QCOMPARE(received, back);

        QVERIFY(QMetaObject::invokeMethod(serial, "ChangeBaud", Qt::BlockingQueuedConnection, Q_ARG(int, 9600)));
        QCOMPARE(serial->findChild<QSerialPort*>()->baudRate(), 9600);

        QVERIFY(QMetaObject::invokeMethod(serial, "Close", Qt::BlockingQueuedConnection));
        QVERIFY(!serial->IsOpen());
        QCOMPARE(States(status), (QList<bool>{true, false}));
    }

    // Qt reports NoError on open and TimeoutError when a write cannot drain;
    // neither is a broken port.
    void noFalseDisconnect()
    {
        PtyPair pair;
        QVERIFY(pair.start());
        MySerial serial;
        auto* port = serial.findChild<QSerialPort*>();
        QSignalSpy status(&serial, &MySerial::SerialStatusChanged);
        QSignalSpy errors(port, &QSerialPort::errorOccurred);
        QVERIFY(serial.Open(pair.a(), 115200));
        QVERIFY(errors.contains(QList<QVariant>{QVariant::fromValue(QSerialPort::NoError)}));

        // Nobody reads the other end: the pty and socat fill up and the
        // write's 500 ms wait runs out.
        const QList<QVariant> timeout{QVariant::fromValue(QSerialPort::TimeoutError)};
        for (int i = 0; i < 100 && !errors.contains(timeout); ++i)
            serial.Write(QByteArray(64 << 10, 'x'));
        QVERIFY(errors.contains(timeout));
        QCoreApplication::processEvents();
        QVERIFY(serial.IsOpen());
        QCOMPARE(States(status), QList<bool>{true});
    }

    // Write waits only once the line has fallen behind; what the peer says
    // meanwhile is taken in by that wait, and must reach the reader after the
    // write has returned (not inside it, where the writer would be re-entered),
    // whole and in order.
    void bytesDuringAWait()
    {
        PtyPair pair;
        QVERIFY(pair.start());
        MySerial serial;
        auto* port = serial.findChild<QSerialPort*>();
        QSignalSpy errors(port, &QSerialPort::errorOccurred);
        QByteArray received;
        bool insideWrite = false;
        bool reentered = false;
        connect(&serial, &MySerial::ToDecode, this, [&](QByteArray b) {
            received += b;
            reentered = reentered || insideWrite;
        });
        QVERIFY(serial.Open(pair.a(), 115200));
        QSerialPort peer(pair.b());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        const QByteArray said("\x06\x43 the peer's answer");
        peer.write(said);
        QVERIFY(peer.waitForBytesWritten(TestTime::scaled(5000)));
        // Waiting on our end, without running the event loop.
        pollfd p{};
        p.fd = int(port->handle());
        p.events = POLLIN;
        QVERIFY(::poll(&p, 1, 10000) == 1);

        // Nobody reads the other end: the backlog grows until Write waits.
        const QList<QVariant> timeout{QVariant::fromValue(QSerialPort::TimeoutError)};
        for (int i = 0; i < 100 && !errors.contains(timeout); ++i) {
            insideWrite = true;
            serial.Write(QByteArray(64 << 10, 'x'));
            insideWrite = false;
        }
        QVERIFY(errors.contains(timeout));
        QVERIFY(!reentered);
        QTRY_COMPARE_WITH_TIMEOUT(received, said, 10000);
        QVERIFY(serial.IsOpen());
    }

    // Writes go to the line directly while nothing waits in the port's
    // buffer, and queue there once the line is full: a write the line takes
    // only in part, and the writes after it, still arrive whole and in order.
    void writesPastAFullLine()
    {
        PtyPair pair;
        QVERIFY(pair.start());
        MySerial serial;
        auto* port = serial.findChild<QSerialPort*>();
        QVERIFY(serial.Open(pair.a(), 115200));
        QSerialPort peer(pair.b());
        QVERIFY(peer.open(QIODevice::ReadWrite));

        // Nobody reads the other end until the line is full.
        QByteArray sent;
        int afterFull = 0;
        for (int i = 0; i < 2000 && afterFull < 3; ++i) {
            QByteArray chunk = QByteArray::number(i).rightJustified(8, '0');
            chunk = chunk.repeated(125); // 1000 bytes
            serial.Write(chunk);
            sent += chunk;
            if (port->bytesToWrite() > 0)
                ++afterFull;
        }
        QCOMPARE(afterFull, 3);
        QVERIFY(port->bytesToWrite() <= MySerial::kWriteBacklogBytes);

        QByteArray atPeer;
        QTRY_VERIFY_WITH_TIMEOUT((atPeer += peer.readAll(), atPeer.size() >= sent.size()), 10000);
        QCOMPARE(atPeer.size(), sent.size());
        QVERIFY(atPeer == sent);
        QVERIFY(serial.IsOpen());
    }

    // socat ends: both ptys vanish, as when a USB adapter is pulled.
    void peerVanishes()
    {
        PtyPair pair;
        QVERIFY(pair.start());
        MySerial serial;
        QSignalSpy status(&serial, &MySerial::SerialStatusChanged);
        QVERIFY(serial.Open(pair.a(), 115200));
        pair.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!serial.IsOpen(), 10000);
        QCOMPARE(States(status), (QList<bool>{true, false}));
        // However many errors the dying port reports, it is announced once.
        QTest::qWait(300);
        QCOMPARE(States(status), (QList<bool>{true, false}));
    }

    // A read error while the line is still there (QSerialPort reports one
    // when its wait in Write has taken in the bytes its read notifier was
    // due for) or a resource error (a write into a full line: EAGAIN) keeps
    // the port and its bytes flowing; the same report once the line is gone
    // closes it.
    void errorOnLivePort_data()
    {
        QTest::addColumn<QSerialPort::SerialPortError>("error");
        QTest::newRow("read") << QSerialPort::ReadError;
        QTest::newRow("resource") << QSerialPort::ResourceError;
    }

    void errorOnLivePort()
    {
        QFETCH(QSerialPort::SerialPortError, error);
        PtyPair pair;
        QVERIFY(pair.start());
        MySerial serial;
        auto* port = serial.findChild<QSerialPort*>();
        QSignalSpy status(&serial, &MySerial::SerialStatusChanged);
        QByteArray received;
        connect(&serial, &MySerial::ToDecode, this, [&](QByteArray b) { received += b; });
        QVERIFY(serial.Open(pair.a(), 115200));
        emit port->errorOccurred(error);
        QVERIFY(serial.IsOpen());
        QCOMPARE(States(status), QList<bool>{true});

        QSerialPort peer(pair.b());
        QVERIFY(peer.open(QIODevice::ReadWrite));
        peer.write("still here");
        QVERIFY(peer.waitForBytesWritten(TestTime::scaled(5000)));
        QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("still here"), 10000);

        peer.close();
        pair.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!serial.IsOpen(), 10000);
        QCOMPARE(States(status), (QList<bool>{true, false}));
        // Once gone, the same report closes nothing twice.
        emit port->errorOccurred(error);
        QCOMPARE(States(status), (QList<bool>{true, false}));
    }

    void failedOpen()
    {
        MySerial serial;
        QSignalSpy status(&serial, &MySerial::SerialStatusChanged);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^串口 \".*no-such-tty\" 打开失败!$")));
        QVERIFY(!serial.Open(QStringLiteral("/nonexistent/no-such-tty"), 115200));
        QCOMPARE(States(status), QList<bool>{false});
        QVERIFY(!serial.IsOpen());
    }

    void writeWhenClosed()
    {
        MySerial serial;
        QTest::ignoreMessage(QtDebugMsg, "串口未打开");
        serial.Write("x");
    }
};

QTEST_GUILESS_MAIN(TstMySerial)
#include "tst_myserial.moc"
