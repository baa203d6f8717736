// What an upload counts as taken by the peer, from the library's reports of
// what it handed over and the kernel's readings of the connection: carrier
// free, one step list per case.
#include "UploadMeasure.h"

#include <QtTest>

namespace {

// One step: a report of the library ("hand SENT TOTAL"), a reading of the
// connection ("see ACKED UNACKED", "unknown"), or a success answer ("answer").
struct Step
{
    enum Kind { Hand, See, Unknown, Answer } kind;
    qint64 a = 0;
    qint64 b = 0;
};

Step Hand(qint64 sent, qint64 total) { return {Step::Hand, sent, total}; }
Step See(qint64 acked, qint64 unacked) { return {Step::See, acked, unacked}; }
Step Unknown() { return {Step::Unknown}; }
Step Answer() { return {Step::Answer}; }

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TstUploadMeasure : public QObject
{
    Q_OBJECT

private slots:
    void measure_data()
    {
        QTest::addColumn<qint64>("bodySize"); // -1: told by the first report
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<qint64>("taken");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("allTaken");
        const qint64 mib = 1024 * 1024;
        // 300 bytes of headers before a body of 3 MiB.
        QTest::newRow("nothing reported yet") << 3 * mib << QList<Step>{} << qint64(0) << 0 << false;
        QTest::newRow("length unknown until the first report") << qint64(-1) << QList<Step>{See(1000, 5000)}
                                                               << qint64(0) << -1 << false;
        // Without a look at the connection, handed over counts (as the
        // library counts it).
        QTest::newRow("no reading: handed over")
            << 3 * mib << QList<Step>{Hand(mib, 3 * mib), Unknown()} << mib << 33 << false;
        QTest::newRow("no reading: all handed over")
            << 3 * mib << QList<Step>{Hand(3 * mib, 3 * mib)} << 3 * mib << 100 << true;
        // The kernel holds 2 MiB the device has not read: what counts is the
        // third it acknowledged.
        QTest::newRow("the kernel holds most of it")
            << 3 * mib << QList<Step>{Hand(3 * mib - 65536, 3 * mib), See(mib + 300, 2 * mib - 65536)}
            << mib + 300 << 33 << false;
        // Once the connection carried more than the body, the excess is
        // headers: taken is what was acknowledged beyond them.
        QTest::newRow("whole request in the kernel")
            << 3 * mib << QList<Step>{Hand(3 * mib, 3 * mib), See(mib + 300, 2 * mib)} << mib << 33 << false;
        QTest::newRow("all but the last byte acknowledged")
            << 3 * mib << QList<Step>{Hand(3 * mib, 3 * mib), See(3 * mib + 299, 1)} << 3 * mib - 1 << 99 << false;
        QTest::newRow("all acknowledged")
            << 3 * mib << QList<Step>{Hand(3 * mib, 3 * mib), See(3 * mib + 300, 0)} << 3 * mib << 100 << true;
        // The library's last bytes may wait in its own buffer, which the
        // kernel does not see: an empty kernel queue is not the end then.
        QTest::newRow("kernel empty, the library's last report not in")
            << 3 * mib << QList<Step>{Hand(3 * mib - 32768, 3 * mib), See(3 * mib - 32768 + 300, 0)}
            << 3 * mib - 32768 + 300 << 98 << false;
        QTest::newRow("kernel empty, the last bytes still in the library's buffer")
            << 3 * mib << QList<Step>{Hand(3 * mib, 3 * mib), See(3 * mib - 32768 + 300, 0)}
            << 3 * mib - 32768 + 300 << 98 << false;
        // Readings never take back what was acknowledged: a lost one keeps
        // the last, a later one adds.
        QTest::newRow("a reading that does not know keeps the last")
            << 3 * mib << QList<Step>{Hand(3 * mib, 3 * mib), See(mib + 300, 2 * mib), Unknown()} << mib << 33
            << false;
        QTest::newRow("a success answer: the peer read it all")
            << 3 * mib << QList<Step>{Hand(3 * mib, 3 * mib), See(mib + 300, 2 * mib), Answer()} << mib << 100 << true;
        QTest::newRow("a success answer before the body was handed over")
            << 3 * mib << QList<Step>{Hand(mib, 3 * mib), See(mib, 0), Answer()} << mib << 33 << false;
        // Reports about another body, and the 0 of 0 that ends a request
        // never reported on, change nothing.
        QTest::newRow("report of another total")
            << 3 * mib << QList<Step>{Hand(mib, 3 * mib), Hand(100, 100)} << mib << 33 << false;
        QTest::newRow("0 of 0 while the length is unknown")
            << qint64(-1) << QList<Step>{Hand(0, 0)} << qint64(0) << -1 << false;
        QTest::newRow("the first report tells the length")
            << qint64(-1) << QList<Step>{Hand(mib, 4 * mib), See(mib + 200, 0)} << mib + 200 << 25 << false;
        // An empty body says nothing until it is through.
        QTest::newRow("empty body, not through") << qint64(0) << QList<Step>{See(150, 0)} << qint64(0) << -1 << false;
        QTest::newRow("empty body through")
            << qint64(0) << QList<Step>{Hand(0, 0), See(150, 0)} << qint64(0) << 100 << true;
    }
    void measure()
    {
        QFETCH(qint64, bodySize);
        QFETCH(QList<Step>, steps);
        QFETCH(qint64, taken);
        QFETCH(int, percent);
        QFETCH(bool, allTaken);
        UploadMeasure m(bodySize);
        for (const Step& step : steps) {
            TcpSendMeter::Reading reading;
            switch (step.kind) {
            case Step::Hand: m.Handed(step.a, step.b); break;
            case Step::See:
                reading.known = true;
                reading.acked = quint64(step.a);
                reading.unacked = quint64(step.b);
                m.Saw(reading);
                break;
            case Step::Unknown: m.Saw(reading); break;
            case Step::Answer: m.Answered(); break;
            }
        }
        QCOMPARE(m.Taken(), taken);
        QCOMPARE(m.Percent(), percent);
        QCOMPARE(m.AllTaken(), allTaken);
    }

    // Saw() says whether the peer took more: what restarts the send limit.
    void sawTellsOfProgress()
    {
        UploadMeasure m(1000);
        TcpSendMeter::Reading r;
        QVERIFY(!m.Saw(r)); // not known
        r.known = true;
        r.acked = 100;
        r.unacked = 900;
        QVERIFY(m.Saw(r)); // the first known reading
        QVERIFY(!m.Saw(r)); // nothing more
        r.acked = 101;
        r.unacked = 899;
        QVERIFY(m.Saw(r));
    }
};

QTEST_APPLESS_MAIN(TstUploadMeasure)
#include "tst_uploadmeasure.moc"
