// Our YModem sender, carried raw by MySerial on a socat pty, against lrzsz's
// `rb --ymodem` as the real receiver: the file must arrive byte for byte and
// the sender must end finished, with and without skipFirstEot (lrzsz ACKs the
// first EOT rather than NAKing it).

#include "MySerial.h"
#include "PtyPair.h"
#include "TestFiles.h"
#include "YModem.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TstYModemLrzsz : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!PtyPair::available() || QStandardPaths::findExecutable("rb").isEmpty())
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
        QVERIFY(finished.wait(120000));
        QCOMPARE(ymodem.handlerStatus.load(), HS_FINISHED);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), src);
        QTRY_VERIFY_WITH_TIMEOUT(pair.finished(), 30000);

        const QByteArray got = TestFiles::ReadFile(dir.filePath("out/payload.bin"));
        QCOMPARE(got.size(), data.size());
        QCOMPARE(QCryptographicHash::hash(got, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    }
};

QTEST_GUILESS_MAIN(TstYModemLrzsz)
#include "tst_ymodem_lrzsz.moc"
