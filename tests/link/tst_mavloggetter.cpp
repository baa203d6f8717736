#include "FcPeer.h"
#include "MavLogGetter.h"
#include "Mavlink.h"
#include "TestFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace TestFiles;

namespace {

mavlink_message_t LogDataMessage(uint16_t id, uint32_t ofs, uint8_t count, const QByteArray& bytes)
{
    Mavlink::LogData d;
    d.id = id;
    d.ofs = ofs;
    d.count = count;
    std::memcpy(d.data, bytes.constData(), size_t(qMin(bytes.size(), 90)));
    return Mavlink::Pack(d, 1, 1, 0);
}

// A downloader fed by hand: captures its requests, progress and result.
struct Rig
{
    QTemporaryDir dir;
    MavLogGetter getter;
    QList<Mavlink::LogRequestData> requests;
    QList<mavlink_message_t> frames;
    QList<double> progress;
    QSignalSpy result{&getter, &MavLogGetter::GetLogResult};

    Rig()
    {
        QObject::connect(&getter, &MavLogGetter::Send, [this](const QByteArray& frame) {
            MavlinkParser parser;
            bool ok = false;
            const mavlink_message_t m = MavlinkDecodeOnce(parser, frame, &ok);
            if (!ok || m.msgid != Mavlink::LogRequestData::kId)
                qFatal("downloader sent something that is not a LOG_REQUEST_DATA frame");
            frames.append(m);
            requests.append(Mavlink::LogRequestData::Read(m));
        });
        QObject::connect(&getter, &MavLogGetter::Progress, [this](double p) { progress.append(p); });
    }

    QString path() const { return dir.filePath(QStringLiteral("7_log.ulg")); }

    void start(uint32_t size, uint16_t id = 7)
    {
        T_MavLogInfo info;
        info.id = id;
        info.size = size;
        info.time_utc = 1700000000;
        getter.Start(info, path());
    }

    // Feeds the packets of [from, to) of `log`, in order.
    void feed(const QByteArray& log, uint32_t from, uint32_t to, uint16_t id = 7)
    {
        for (uint32_t ofs = from; ofs < to; ofs += 90) {
            const int n = int(qMin<uint32_t>(90, uint32_t(log.size()) - ofs));
            getter.Handle(LogDataMessage(id, ofs, uint8_t(n), log.mid(int(ofs), n)));
        }
    }

    QList<Mavlink::LogRequestData> lossRequests()
    {
        const int before = requests.size();
        QMetaObject::invokeMethod(&getter, "getLossPackage", Qt::DirectConnection);
        return requests.mid(before);
    }

    QByteArray saved() const
    {
        return ReadFile(path());
    }
};

// A flight controller played in this thread, on a slow line: it serves each
// LOG_REQUEST_DATA from `log`, a few packets every 10 ms, either one request
// after the other or, like PX4, letting a new request replace the one it is
// serving. Packets at the offsets in `lose` are lost the first time they are
// sent. Its timer is far shorter than the loss timer, so the line is never
// silent while it has something to send, however late the timers fire.
struct SlowDevice
{
    struct Range
    {
        uint32_t next;
        uint32_t end;
    };
    MavLogGetter& getter;
    QByteArray log;
    bool replacing = false;
    int perTick = 8;
    QSet<int> lose;
    QList<Range> pending;
    QTimer tick;

    SlowDevice(MavLogGetter& g, const QByteArray& bytes) : getter(g), log(bytes)
    {
        QObject::connect(&getter, &MavLogGetter::Send, &tick, [this](const QByteArray& frame) {
            MavlinkParser parser;
            bool ok = false;
            const Mavlink::LogRequestData r = Mavlink::LogRequestData::Read(MavlinkDecodeOnce(parser, frame, &ok));
            if (replacing)
                pending.clear();
            pending.append({r.ofs, qMin<uint32_t>(uint32_t(log.size()), r.ofs + r.count)});
        });
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [this] { step(); });
        tick.start();
    }

    void step()
    {
        for (int n = 0; n < perTick && !pending.isEmpty(); ++n) {
            const Range r = pending.first();
            if (r.next + 90 >= r.end)
                pending.removeFirst();
            else
                pending.first().next += 90;
            if (lose.remove(int(r.next)))
                continue;
            const int length = int(qMin<uint32_t>(90, r.end - r.next));
            // May send requests, which change `pending`.
            getter.Handle(LogDataMessage(7, r.next, uint8_t(length), log.mid(int(r.next), length)));
        }
    }
};

} // namespace

class TstMavLogGetter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterMavlinkMetaTypes();
    }

    void emptyLog()
    {
        Rig rig;
        rig.start(0);
        QVERIFY(rig.requests.isEmpty());
        QCOMPARE(rig.progress, QList<double>{100.0});
        QCOMPARE(rig.result.count(), 1);
        QCOMPARE(rig.result[0][0].toBool(), true);
        QVERIFY(QFile::exists(rig.path()));
        QCOMPARE(QFileInfo(rig.path()).size(), 0);
        QVERIFY(!QFile::exists(MavLogGetter::PartPath(rig.path())));
    }

    // Requests go out as the device expects them, one per chunk, and the
    // pieces land at their offsets.
    void chunks_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("100") << 100;
        QTest::newRow("46080") << 46080;
        QTest::newRow("46081") << 46081;
        QTest::newRow("100000") << 100000;
    }

    void chunks()
    {
        QFETCH(int, size);
        const QByteArray log = RandomBytes(size, 11);
        Rig rig;
        rig.start(uint32_t(size));
        for (uint32_t start = 0; start < uint32_t(size); start += 46080) {
            const uint32_t length = qMin<uint32_t>(46080, uint32_t(size) - start);
            QVERIFY(!rig.requests.isEmpty());
            const Mavlink::LogRequestData r = rig.requests.last();
            QCOMPARE(r.ofs, start);
            QCOMPARE(r.count, length);
            QCOMPARE(r.id, uint16_t(7));
            QCOMPARE(r.target_system, uint8_t(0));
            QCOMPARE(r.target_component, uint8_t(255));
            QCOMPARE(rig.progress.last(), start * 100.0 / size);
            QCOMPARE(rig.result.count(), 0);
            // Packets out of order: odd ones first.
            for (uint32_t ofs = start + 90; ofs < start + length; ofs += 180)
                rig.feed(log, ofs, ofs + 1);
            for (uint32_t ofs = start; ofs < start + length; ofs += 180)
                rig.feed(log, ofs, ofs + 1);
        }
        QCOMPARE(rig.requests.size(), (size + 46079) / 46080);
        for (const mavlink_message_t& m : rig.frames) {
            QCOMPARE(int(m.sysid), 4);
            QCOMPARE(int(m.compid), 11);
            QCOMPARE(m.magic, Mavlink::kMagicV2);
            QCOMPARE(int(m.incompat_flags), 0);
        }
        QCOMPARE(rig.result.count(), 1);
        QCOMPARE(rig.result[0][0].toBool(), true);
        QCOMPARE(rig.result[0][1].value<uint16_t>(), uint16_t(7));
        QCOMPARE(rig.result[0][2].value<uint32_t>(), uint32_t(size));
        QCOMPARE(rig.result[0][3].toString(), rig.path());
        QCOMPARE(rig.progress.last(), 100.0);
        QVERIFY(rig.saved() == log);
        // A late packet of the finished log changes nothing.
        rig.feed(log, 0, 1);
        QCOMPARE(rig.result.count(), 1);
    }

    // Missing packets are asked for again, each run of consecutive ones as one
    // request, with the bytes still missing, at their offsets in the log,
    // whichever chunk is open.
    void lossRequests_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("fedTo");          // packets of [0, fedTo) arrive...
        QTest::addColumn<QList<int>>("skipped");  // ...except those at these offsets
        QTest::addColumn<QList<int>>("asked");    // offset, count of each re-request
        QTest::newRow("short log, its tail") << 100 << 90 << QList<int>{} << QList<int>{90, 10};
        QTest::newRow("end of the first chunk")
            << 46080 * 2 << 46080 - 180 << QList<int>{} << QList<int>{46080 - 180, 180};
        QTest::newRow("inside the second chunk, and its short end")
            << 46080 + 1000 << 46080 + 1000 << QList<int>{46080 + 180, 46080 + 990}
            << QList<int>{46080 + 180, 90, 46080 + 990, 10};
        QTest::newRow("runs at the start, inside and at the end")
            << 46080 * 2 << 46080 - 90 << QList<int>{0, 900, 990, 1080, 2700}
            << QList<int>{0, 90, 900, 270, 2700, 90, 46080 - 90, 90};
    }

    void lossRequests()
    {
        QFETCH(int, size);
        QFETCH(int, fedTo);
        QFETCH(QList<int>, skipped);
        QFETCH(QList<int>, asked);
        const QByteArray log = RandomBytes(size, 3);
        Rig rig;
        rig.start(uint32_t(size));
        for (int ofs = 0; ofs < fedTo; ofs += 90) {
            if (!skipped.contains(ofs))
                rig.feed(log, uint32_t(ofs), uint32_t(ofs + 1));
        }
        QList<int> got;
        for (const Mavlink::LogRequestData& r : rig.lossRequests())
            got << int(r.ofs) << int(r.count);
        QCOMPARE(got, asked);
        QCOMPARE(rig.result.count(), 0);
    }

    // Packets the open chunk has no place for never touch the file or the map.
    void ignoredPackets_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("ofs");
        QTest::newRow("another log") << 8 << 0;
        QTest::newRow("unaligned") << 7 << 45;
        QTest::newRow("at chunk end") << 7 << 46080;
        QTest::newRow("far beyond") << 7 << 46080 * 4;
    }

    void ignoredPackets()
    {
        QFETCH(int, id);
        QFETCH(int, ofs);
        Rig rig;
        rig.start(46080 + 90);
        rig.getter.Handle(LogDataMessage(uint16_t(id), uint32_t(ofs), 90, QByteArray(90, char(0xEE))));
        const QList<Mavlink::LogRequestData> asked = rig.lossRequests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].ofs, 0u);
        QCOMPARE(asked[0].count, 46080u);
        rig.getter.stop();
        QCOMPARE(ReadFile(MavLogGetter::PartPath(rig.path())), QByteArray());
    }

    void idleIgnoresEverything()
    {
        Rig rig;
        rig.getter.Handle(LogDataMessage(7, 0, 90, QByteArray(90, 'x')));
        rig.start(180);
        rig.getter.stop();
        rig.getter.Handle(LogDataMessage(7, 0, 90, QByteArray(90, 'x')));
        rig.getter.Handle(LogDataMessage(7, 90, 90, QByteArray(90, 'x')));
        QCOMPARE(rig.result.count(), 0);
        QVERIFY(rig.lossRequests().isEmpty());
        QVERIFY(!QFile::exists(rig.path()));
    }

    // A packet's count is believed only up to 90 bytes and up to the end of
    // the log.
    void countClamped()
    {
        const QByteArray log = RandomBytes(100, 5);
        Rig rig;
        rig.start(100);
        rig.getter.Handle(LogDataMessage(7, 0, 255, log.left(90)));
        QByteArray tail = log.mid(90);
        tail.append(QByteArray(80, char(0xEE)));
        rig.getter.Handle(LogDataMessage(7, 90, 90, tail));
        QCOMPARE(rig.result.count(), 1);
        QVERIFY(rig.result[0][0].toBool());
        QVERIFY(rig.saved() == log);
    }

    void repeatedPacketCountsOnce()
    {
        const QByteArray log = RandomBytes(270, 6);
        Rig rig;
        rig.start(270);
        rig.feed(log, 0, 90);
        rig.feed(log, 0, 90);
        rig.feed(log, 90, 180);
        QCOMPARE(rig.result.count(), 0);
        QCOMPARE(rig.lossRequests().size(), 1);
        rig.feed(log, 180, 270);
        QCOMPARE(rig.result.count(), 1);
        QVERIFY(rig.saved() == log);
    }

    void unopenableFile()
    {
        Rig rig;
        T_MavLogInfo info;
        info.id = 3;
        info.size = 1000;
        const QString path = rig.dir.filePath(QStringLiteral("no/such/folder/3.ulg"));
        rig.getter.Start(info, path);
        QCOMPARE(rig.result.count(), 1);
        QCOMPARE(rig.result[0][0].toBool(), false);
        QCOMPARE(rig.result[0][3].toString(), path);
        QVERIFY(rig.requests.isEmpty());
        rig.getter.Handle(LogDataMessage(3, 0, 90, QByteArray(90, 'x')));
        QCOMPARE(rig.result.count(), 1);
    }

    // A write the file system refuses ends the download with a failure, once.
    void failedWriteFails()
    {
        const QByteArray log = RandomBytes(46080, 7);
        Rig rig;
        rig.start(46080);
        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        rig.feed(log, 0, 46080);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(rig.result.count(), 1);
        QCOMPARE(rig.result[0][0].toBool(), false);
        QVERIFY(!QFile::exists(rig.path()));
        QVERIFY(!QFile::exists(MavLogGetter::PartPath(rig.path())));
        QVERIFY(!rig.getter.Stalled());
        QVERIFY(rig.lossRequests().isEmpty());
    }

    // The wait for data that does not come ends: only a packet not received
    // before gives the device more time, however often it is asked again or
    // repeats itself. The download then fails and leaves no file at all.
    // (Shortened here; nodePeerStops runs the real limit.)
    void stallLimit_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("sends nothing") << "silent";
        QTest::newRow("repeats its first packet") << "repeats";
        QTest::newRow("slow, never silent for the limit") << "slow";
    }

    void stallLimit()
    {
        QFETCH(QString, device);
        constexpr int kLimitMs = 1000;
        const QByteArray log = RandomBytes(900, 13);
        Rig rig;
        rig.getter.SetStallLimitMs(kLimitMs);
        rig.start(900);
        rig.feed(log, 0, 90);
        if (device == "slow") {
            // A new packet every 300 ms, 1.5 limits in all; an overdue limit
            // would fire in the events processed before each packet.
            for (uint32_t ofs = 90; ofs < 900; ofs += 90) {
                QTest::qSleep(kLimitMs * 3 / 10);
                QCoreApplication::processEvents();
                QCOMPARE(rig.result.count(), 0);
                rig.feed(log, ofs, ofs + 90);
            }
            QCOMPARE(rig.result.count(), 1);
            QVERIFY(rig.result[0][0].toBool());
            QVERIFY(rig.saved() == log);
            return;
        }
        QElapsedTimer sinceNewData;
        sinceNewData.start();
        QTimer repeat;
        if (device == "repeats") {
            QObject::connect(&repeat, &QTimer::timeout, [&] { rig.feed(log, 0, 90); });
            repeat.start(100);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.result.count(), 1, 30000);
        QVERIFY(sinceNewData.elapsed() >= kLimitMs);
        QCOMPARE(rig.result[0][0].toBool(), false);
        QCOMPARE(rig.result[0][3].toString(), rig.path());
        QVERIFY(rig.getter.Stalled());
        QVERIFY(!QFile::exists(rig.path()));
        QVERIFY(!QFile::exists(MavLogGetter::PartPath(rig.path())));
        if (device == "silent") {
            // It asked again for what was missing meanwhile.
            QVERIFY(rig.requests.size() >= 2);
            QCOMPARE(rig.requests.last().ofs, 90u);
        }
        // It asks no more.
        QVERIFY(rig.lossRequests().isEmpty());
        rig.feed(log, 90, 900);
        QCOMPARE(rig.result.count(), 1);
    }

    // The stop leaves the partial data beside the final name, never under it.
    void stopKeepsOnlyPart()
    {
        const QByteArray log = RandomBytes(1000, 8);
        Rig rig;
        rig.start(1000);
        rig.feed(log, 0, 450);
        rig.getter.stop();
        QCOMPARE(rig.result.count(), 0);
        QVERIFY(!QFile::exists(rig.path()));
        QCOMPARE(ReadFile(MavLogGetter::PartPath(rig.path())), log.left(450));
    }

    // Sequence numbers run on across downloaders.
    void sharedSequence()
    {
        Rig a, b;
        a.start(100);
        b.start(100);
        QCOMPARE(int(b.frames.last().seq), (a.frames.last().seq + 1) % 256);
    }

    // The loss timer at its real length: the first re-request comes 500 ms
    // after the chunk request, and again every 500 ms.
    void lossTimerInterval()
    {
        Rig rig;
        QElapsedTimer clock;
        clock.start();
        rig.start(180);
        rig.feed(RandomBytes(180, 9), 0, 90);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests.size(), 2, 5000);
        QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests.size(), 3, 5000);
        QVERIFY(clock.elapsed() >= 900);
        QCOMPARE(rig.requests[1].ofs, 90u);
        rig.getter.stop();
    }

    // A slow line: a chunk takes longer than the loss timer's 500 ms but the
    // data never pauses that long, so each chunk is asked for once. Lost
    // packets are asked for again as runs once the device has sent what it
    // was asked for; a device that lets each request replace the last one
    // gets the runs it dropped asked for again.
    void slowLine_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<QList<int>>("lost");   // offsets lost the first time
        QTest::addColumn<QList<int>>("asked");  // offset, count of every request
        const QList<int> clean{0, 46080, 46080, 46080, 92160, 7840};
        QTest::newRow("clean, device serves requests in turn") << 100000 << false << QList<int>{} << clean;
        QTest::newRow("clean, each request replaces the last") << 100000 << true << QList<int>{} << clean;
        QTest::newRow("a lost run") << 46980 << false << QList<int>{900, 990, 1080}
                                    << QList<int>{0, 46080, 900, 270, 46080, 900};
        QTest::newRow("two lost runs, served in turn")
            << 46980 << false << QList<int>{900, 990, 1080, 27000}
            << QList<int>{0, 46080, 900, 270, 27000, 90, 46080, 900};
        QTest::newRow("two lost runs, each request replaces the last")
            << 46980 << true << QList<int>{900, 990, 1080, 27000}
            << QList<int>{0, 46080, 900, 270, 27000, 90, 900, 270, 46080, 900};
        QTest::newRow("the chunk's last packet lost")
            << 46980 << false << QList<int>{45990} << QList<int>{0, 46080, 45990, 90, 46080, 900};
        QTest::newRow("lost in the short last chunk, and its end")
            << 46980 << true << QList<int>{46170, 46890}
            << QList<int>{0, 46080, 46080, 900, 46170, 90, 46890, 90, 46170, 90};
    }

    void slowLine()
    {
        QFETCH(int, size);
        QFETCH(bool, replacing);
        QFETCH(QList<int>, lost);
        QFETCH(QList<int>, asked);
        const QByteArray log = RandomBytes(size, 12);
        Rig rig;
        SlowDevice device(rig.getter, log);
        device.replacing = replacing;
        device.lose = QSet<int>(lost.begin(), lost.end());
        rig.start(uint32_t(size));
        QTRY_COMPARE_WITH_TIMEOUT(rig.result.count(), 1, 60000);
        QVERIFY(rig.result[0][0].toBool());
        QVERIFY(rig.saved() == log);
        QList<int> got;
        for (const Mavlink::LogRequestData& r : rig.requests)
            got << int(r.ofs) << int(r.count);
        QCOMPARE(got, asked);
        QVERIFY(device.pending.isEmpty());
    }

    // ---- Against the Node flight controller over a pty.

    // The device sends part of the log and then nothing, however often it
    // is asked: the download keeps asking every 500 ms for 10 s after the
    // last new packet, then fails and removes what it had.
    void nodePeerStops()
    {
        SKIP_WITHOUT_NODE_PEER();
        if (!PtyPair::available())
            QSKIP("socat is not installed");
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("received.jsonl"));
        // The first chunk and 11 packets of the second.
        constexpr int kServed = 46080 + 990;
        FcPeer peer;
        const QString error = peer.start(QStringList{"--log", "42:100000", "--stall-log",
                                                     QStringLiteral("42:%1").arg(kServed), "--record", record});
        QVERIFY2(error.isEmpty(), qPrintable(error));

        MavLogGetter getter;
        QElapsedTimer sinceNewData;
        QObject::connect(&peer.decoder(), &Decode::toHandle_Mavlink, &getter, [&](mavlink_message_t m) {
            if (m.msgid != Mavlink::LogData::kId)
                return;
            if (Mavlink::LogData::Read(m).ofs + 90 == kServed)
                sinceNewData.start();
            getter.Handle(m);
        });
        QObject::connect(&getter, &MavLogGetter::Send, &peer.port(), [&](const QByteArray& frame) {
            peer.port().write(frame);
        });
        QSignalSpy result(&getter, &MavLogGetter::GetLogResult);
        T_MavLogInfo info;
        info.id = 42;
        info.size = 100000;
        const QString saved = dir.filePath(QStringLiteral("42.ulg"));
        getter.Start(info, saved);
        QTRY_VERIFY_WITH_TIMEOUT(result.count() == 1, 120000);
        QVERIFY(sinceNewData.isValid());
        QVERIFY2(sinceNewData.elapsed() >= MavLogGetter::kStallLimitMs, qPrintable(QString::number(sinceNewData.elapsed())));
        QCOMPARE(result[0][0].toBool(), false);
        QVERIFY(getter.Stalled());
        QVERIFY(!QFile::exists(saved));
        QVERIFY(!QFile::exists(MavLogGetter::PartPath(saved)));

        // What was missing was asked for again and again.
        peer.stop();
        int asked = 0;
        for (const QByteArray& line : ReadFile(record).split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject fields = QJsonDocument::fromJson(line).object()["fields"].toObject();
            if (fields["ofs"].toInt() == kServed)
                ++asked;
        }
        QVERIFY2(asked >= 3, qPrintable(QString::number(asked)));
    }

    void nodePeerDownload_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("simArgs");
        QTest::newRow("0 bytes") << 0 << QStringList();
        QTest::newRow("100 bytes") << 100 << QStringList();
        QTest::newRow("46080 bytes") << 46080 << QStringList();
        QTest::newRow("46081 bytes") << 46081 << QStringList();
        QTest::newRow("2 MiB, 5% dropped") << 2 * 1024 * 1024 << QStringList{"--drop", "0.05", "--seed", "7"};
        QTest::newRow("300 kB, hostile") << 300000 << QStringList{"--hostile", "--drop", "0.02"};
    }

    void nodePeerDownload()
    {
        SKIP_WITHOUT_NODE_PEER();
        if (!PtyPair::available())
            QSKIP("socat is not installed");
        QFETCH(int, size);
        QFETCH(QStringList, simArgs);

        QTemporaryDir dir;
        const QByteArray log = RandomBytes(size, quint32(size) + 1);
        const QString source = dir.filePath(QStringLiteral("source.bin"));
        QVERIFY(WriteFile(source, log));
        const QString record = dir.filePath(QStringLiteral("received.jsonl"));
        FcPeer peer;
        const QString error = peer.start(QStringList{"--log", QStringLiteral("42:%1").arg(source), "--record", record}
                                         + simArgs);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        MavLogGetter getter;
        QObject::connect(&peer.decoder(), &Decode::toHandle_Mavlink, &getter, [&](mavlink_message_t m) {
            if (m.msgid == Mavlink::LogData::kId)
                getter.Handle(m);
        });
        QObject::connect(&getter, &MavLogGetter::Send, &peer.port(), [&](const QByteArray& frame) {
            peer.port().write(frame);
        });
        QSignalSpy result(&getter, &MavLogGetter::GetLogResult);
        T_MavLogInfo info;
        info.id = 42;
        info.size = uint32_t(size);
        const QString saved = dir.filePath(QStringLiteral("42_2023-11-14_22-13-20.ulg"));
        getter.Start(info, saved);
        QTRY_VERIFY_WITH_TIMEOUT(result.count() == 1, 240000);
        QVERIFY2(result[0][0].toBool(), peer.nodeErrors().constData());
        const QByteArray got = ReadFile(saved);
        QCOMPARE(got.size(), log.size());
        QVERIFY2(got == log, "downloaded log differs from the source");

        // Every request reached the peer as an unsigned MAVLink 2 frame from
        // 4/11 addressed to 0/255, numbered without gaps.
        peer.stop();
        int requests = 0;
        int lastSeq = -1;
        for (const QByteArray& line : ReadFile(record).split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            QCOMPARE(o["name"].toString(), QStringLiteral("LOG_REQUEST_DATA"));
            QCOMPARE(o["sysid"].toInt(), 4);
            QCOMPARE(o["compid"].toInt(), 11);
            QCOMPARE(o["magic"].toInt(), 0xFD);
            QCOMPARE(o["incompat"].toInt(), 0);
            const QJsonObject fields = o["fields"].toObject();
            QCOMPARE(fields["id"].toInt(), 42);
            QCOMPARE(fields["targetSystem"].toInt(), 0);
            QCOMPARE(fields["targetComponent"].toInt(), 255);
            if (lastSeq >= 0)
                QCOMPARE(o["seq"].toInt(), (lastSeq + 1) % 256);
            lastSeq = o["seq"].toInt();
            ++requests;
        }
        if (size == 0)
            QCOMPARE(requests, 0);
        else
            QVERIFY(requests >= (size + 46079) / 46080);
    }
};

QTEST_GUILESS_MAIN(TstMavLogGetter)
#include "tst_mavloggetter.moc"
