// Our YModem engine, carried by MySerial on a socat pty, against lrzsz as the
// real peer: our sender to `rb --ymodem` (with and without skipFirstEot, as
// lrzsz ACKs the first EOT rather than NAKing it), and our receiver fed by
// `sb --ymodem`. The file must arrive byte for byte and the engine must end
// finished; a name that sb cuts to fit its block 0 must end the receive at
// once.

#include "MySerial.h"
#include "PtyPair.h"
#include "TestFiles.h"
#include "YModem.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Hands the receiver one block per call, as a frame of the device link does:
// the raw stream from the serial port is cut into whole blocks (SOH: 133
// bytes, STX: 1029) and single control bytes.
class BlockCutter : public QObject
{
public:
    explicit BlockCutter(YModem* receiver) : receiver_(receiver) {}

    void Feed(const QByteArray& bytes)
    {
        buffer_ += bytes;
        while (!buffer_.isEmpty()) {
            const char first = buffer_.at(0);
            const int size = first == char(YModem::SOH) ? 133 : first == char(YModem::STX) ? 1029 : 1;
            if (buffer_.size() < size)
                return;
            const QByteArray block = buffer_.left(size);
            buffer_.remove(0, size);
            receiver_->CommonHandler(block);
        }
    }

private:
    YModem* receiver_;
    QByteArray buffer_;
};

} // namespace

class TstYModemLrzsz : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!PtyPair::available() || QStandardPaths::findExecutable("rb").isEmpty()
            || QStandardPaths::findExecutable("sb").isEmpty())
            QSKIP("needs socat and lrzsz");
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    void senderToRb_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("skipFirstEot");
        for (bool skip : {false, true}) {
            const char* tag = skip ? ", skipFirstEot" : "";
            QTest::addRow("1 B%s", tag) << qint64(1) << skip;
            QTest::addRow("1 KiB%s", tag) << qint64(1024) << skip;
            QTest::addRow("1 MiB + 7 B%s", tag) << qint64((1 << 20) + 7) << skip;
        }
    }
    void senderToRb()
    {
        QFETCH(qint64, size);
        QFETCH(bool, skipFirstEot);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("out"));
        const QByteArray data = TestFiles::RandomBytes(int(size), 1);
        const QString src = dir.filePath("payload.bin");
        QVERIFY(TestFiles::WriteFile(src, data));

        PtyPair pair;
        QVERIFY(pair.startWithPeer("rb", {"--ymodem", "-q"}, dir.filePath("out")));
        MySerial serial;
        YModem ymodem(nullptr, src, 0);
        QCOMPARE(ymodem.handlerStatus.load(), HS_SEND_WAIT_START);
        ymodem.skipFirstEot = skipFirstEot;
        connect(&serial, &MySerial::ToDecode, &ymodem, &YModem::CommonHandler);
        connect(&ymodem, &YModem::ymodemSend, &serial, &MySerial::Write);
        QSignalSpy finished(&ymodem, &YModem::ymodemSendFinished);
        QVERIFY(serial.Open(pair.a(), 115200)); // rb starts now

        // A real event loop: QTRY_* polls with 10 ms naps, which would cost
        // every block a round of sleep.
        QVERIFY(finished.wait(TestTime::scaled(120000)));
        QCOMPARE(ymodem.handlerStatus.load(), HS_FINISHED);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), src);
        QTRY_VERIFY_WITH_TIMEOUT(pair.finished(), 30000);

        const QByteArray got = TestFiles::ReadFile(dir.filePath("out/payload.bin"));
        QCOMPARE(got.size(), data.size());
        QCOMPARE(QCryptographicHash::hash(got, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    }

    void receiverFromSb_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        // sb sends block 0 and then EOT at once, without a data block.
        QTest::newRow("empty") << qint64(0) << "log.tar" << true;
        QTest::newRow("1 B") << qint64(1) << "log.tar" << true;
        QTest::newRow("128 B") << qint64(128) << "log.tar" << true;
        QTest::newRow("1 KiB") << qint64(1024) << "log.tar" << true;
        QTest::newRow("1 KiB + 1 B") << qint64(1025) << "log.tar" << true;
        QTest::newRow("3 KiB - 1 B") << qint64(3 * 1024 - 1) << "log.tar" << true;
        QTest::newRow("1 MiB + 7 B") << qint64((1 << 20) + 7) << "log.tar" << true;
        // sb sends block 0 as a 128-byte block whatever the name, and cuts
        // name and size at its end: a name that fits with its size is taken,
        // any other ends the receive at once, as a failure, and leaves no
        // file (not one that is empty, or named by part of the name).
        QTest::newRow("100-character name") << qint64((1 << 20) + 7) << QString(96, 'n') + ".tar" << true;
        QTest::newRow("120-character name, its size cut")
            << qint64((1 << 20) + 7) << QString(116, 'n') + ".tar" << false;
        QTest::newRow("127-character name, no room for its size")
            << qint64((1 << 20) + 7) << QString(123, 'n') + ".tar" << false;
        QTest::newRow("200-character name, cut") << qint64((1 << 20) + 7) << QString(196, 'n') + ".tar" << false;
    }
    void receiverFromSb()
    {
        QFETCH(qint64, size);
        QFETCH(QString, name);
        QFETCH(bool, taken);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("in"));
        const QByteArray data = TestFiles::RandomBytes(int(size), 2);
        QVERIFY(TestFiles::WriteFile(dir.filePath(name), data));

        PtyPair pair;
        // 1 KiB blocks, as the devices send them.
        QVERIFY(pair.startWithPeer("sb", {"--ymodem", "-k", "-q", name}, dir.path()));
        MySerial serial;
        YModem ymodem(nullptr, dir.filePath("in"), 1);
        QCOMPARE(ymodem.handlerStatus.load(), HS_RECV_WAIT_HEADER);
        BlockCutter cutter(&ymodem);
        connect(&serial, &MySerial::ToDecode, &cutter, &BlockCutter::Feed);
        connect(&ymodem, &YModem::ymodemSend, &serial, &MySerial::Write);
        QSignalSpy finished(&ymodem, &YModem::ymodemRecvFinished);
        QSignalSpy failed(&ymodem, &YModem::ymodemFailed);
        QVERIFY(serial.Open(pair.a(), 115200)); // sb starts now
        ymodem.recvStart();

        // Until our receiver is done or has given up, or sb has given up on it.
        QElapsedTimer clock;
        clock.start();
        while (finished.isEmpty() && failed.isEmpty() && !pair.finished()
               && clock.elapsed() < TestTime::scaled(120000))
            finished.wait(200);
        if (!taken) {
            QVERIFY2(finished.isEmpty(), qPrintable(finished.value(0).value(0).toString()));
            QCOMPARE(failed.size(), 1);
            QCOMPARE(ymodem.handlerStatus.load(), HS_STOPPED);
            // Given up on block 0, before any data block came.
            QCOMPARE(ymodem.ReceivedBytes(), qint64(0));
            QCOMPARE(QDir(dir.filePath("in")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
            return;
        }
        QVERIFY2(!finished.isEmpty(), "our receiver did not finish: it gave up, sb gave up on it, or two minutes passed");
        QCOMPARE(ymodem.handlerStatus.load(), HS_FINISHED);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), dir.filePath("in/" + name));
        QTRY_VERIFY_WITH_TIMEOUT(pair.finished(), 30000);

        const QByteArray got = TestFiles::ReadFile(dir.filePath("in/" + name));
        QCOMPARE(got.size(), data.size());
        QCOMPARE(QCryptographicHash::hash(got, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    }
};

QTEST_GUILESS_MAIN(TstYModemLrzsz)
#include "tst_ymodem_lrzsz.moc"
