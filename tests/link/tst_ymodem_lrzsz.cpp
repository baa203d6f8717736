// Our YModem engine, carried by MySerial on a socat pty, against lrzsz as the
// real peer: our sender to `rb --ymodem` (with and without skipFirstEot, as
// lrzsz ACKs the first EOT rather than NAKing it), and our receiver fed by
// `sb --ymodem`. The file must arrive byte for byte and the engine must end
// finished.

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
        // sb sends block 0 and then EOT at once, without a data block.
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("1 B") << qint64(1);
        QTest::newRow("128 B") << qint64(128);
        QTest::newRow("1 KiB") << qint64(1024);
        QTest::newRow("1 KiB + 1 B") << qint64(1025);
        QTest::newRow("3 KiB - 1 B") << qint64(3 * 1024 - 1);
        QTest::newRow("1 MiB + 7 B") << qint64((1 << 20) + 7);
    }
    void receiverFromSb()
    {
        QFETCH(qint64, size);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("in"));
        const QByteArray data = TestFiles::RandomBytes(int(size), 2);
        QVERIFY(TestFiles::WriteFile(dir.filePath("log.tar"), data));

        PtyPair pair;
        // 1 KiB blocks, as the devices send them.
        QVERIFY(pair.startWithPeer("sb", {"--ymodem", "-k", "-q", "log.tar"}, dir.path()));
        MySerial serial;
        YModem ymodem(nullptr, dir.filePath("in"), 1);
        QCOMPARE(ymodem.handlerStatus.load(), HS_RECV_WAIT_HEADER);
        BlockCutter cutter(&ymodem);
        connect(&serial, &MySerial::ToDecode, &cutter, &BlockCutter::Feed);
        connect(&ymodem, &YModem::ymodemSend, &serial, &MySerial::Write);
        QSignalSpy finished(&ymodem, &YModem::ymodemRecvFinished);
        QVERIFY(serial.Open(pair.a(), 115200)); // sb starts now
        ymodem.recvStart();

        // Until our receiver is done, or sb has given up on it.
        QElapsedTimer clock;
        clock.start();
        while (finished.isEmpty() && !pair.finished() && clock.elapsed() < TestTime::scaled(120000))
            finished.wait(200);
        QVERIFY2(!finished.isEmpty(), "our receiver did not finish: sb gave up on it, or two minutes passed");
        QCOMPARE(ymodem.handlerStatus.load(), HS_FINISHED);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), dir.filePath("in/log.tar"));
        QTRY_VERIFY_WITH_TIMEOUT(pair.finished(), 30000);

        const QByteArray got = TestFiles::ReadFile(dir.filePath("in/log.tar"));
        QCOMPARE(got.size(), data.size());
        QCOMPARE(QCryptographicHash::hash(got, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    }
};

QTEST_GUILESS_MAIN(TstYModemLrzsz)
#include "tst_ymodem_lrzsz.moc"
