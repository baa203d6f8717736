// Our YModem sender, carried raw by MySerial on a socat pty, against lrzsz's
// `rb --ymodem` as the real receiver: the file must arrive byte for byte and
// the sender must end finished, with and without skipFirstEot (lrzsz ACKs the
// first EOT rather than NAKing it).

#include "MySerial.h"
#include "PtyPair.h"
#include "YModem.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray Pattern(qint64 size)
{
    QByteArray d(int(size), '\0');
    for (int i = 0; i < d.size(); ++i)
        d[i] = char((i * 7 + (i >> 8) * 13 + (i >> 16)) & 0xFF);
    return d;
}

} // namespace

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
        const QByteArray data = Pattern(size);
        const QString src = dir.filePath("payload.bin");
        {
            QFile f(src);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(data), qint64(data.size()));
        }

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

        QFile out(dir.filePath("out/payload.bin"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.size(), size);
        QCOMPARE(QCryptographicHash::hash(out.readAll(), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    }
};

QTEST_GUILESS_MAIN(TstYModemLrzsz)
#include "tst_ymodem_lrzsz.moc"
