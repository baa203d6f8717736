#include "DebugCapture.h"
#include "Mavlink.h"
#include "PX4Bootloader.h"
#include "PlatformFakes.h"
#include "PeerLine.h"
#include "TestFiles.h"
#include "TimerOrder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

const QString kVid = QStringLiteral("3163");
const QString kPid = QStringLiteral("004C");

// The simulated bootloader on a pty pair, and a client that finds its end.
struct Rig
{
    QTemporaryDir dir;
    PeerLine line;
    std::shared_ptr<FakeSerialPortLister> lister = std::make_shared<FakeSerialPortLister>();
    ScopedSerialPortLister installed{lister};
    PX4Bootloader bl{kVid, kPid};
    QList<int> stages;
    QList<int> errors;
    QList<int> progress;
    QStringList finished;

    Rig()
    {
        QObject::connect(&bl, &PX4Bootloader::stageChange, [this](E_BL_STATE s) { stages.append(s); });
        QObject::connect(&bl, &PX4Bootloader::errorStage, [this](E_BL_STATE s) { errors.append(s); });
        QObject::connect(&bl, &PX4Bootloader::FileSendBar, [this](int p) { progress.append(p); });
        QObject::connect(&bl, &PX4Bootloader::Finish, [this](const QString& p) { finished.append(p); });
        // Short stage limits keep failing runs quick; the real lengths are
        // checked once each in the real-timings tests.
        bl.timings.stageLimitMs = 1200;
        bl.timings.replyWaitMs = 400;
        bl.timings.eraseStageLimitMs = 1500;
        bl.timings.eraseReplyWaitMs = 800;
    }

    ~Rig()
    {
        bl.stop();
        line.stop();
    }

    QString record() const { return dir.filePath(QStringLiteral("record.jsonl")); }
    QString flashOut() const { return dir.filePath(QStringLiteral("flash.bin")); }

    // Starts the pty pair and the simulator; lists our end of the pair as the
    // bootloader's USB port, behind a "COM1" and a port without USB ids.
    QString start(const QStringList& simArgs)
    {
        // Our side closes and reopens the port between runs; the line keeps
        // a handle of its own on our end, so socat does not take that for the
        // end of the line.
        const QString error = line.start([this, &simArgs](QProcess& sim, const QString& peerEnd) {
            sim.setProgram(QStringLiteral("python3"));
            sim.setArguments(QStringList{QStringLiteral(OVU_SIM_DIR "/px4bl_sim.py"), "--port", peerEnd, "--record",
                                         record(), "--flash-out", flashOut()}
                             + simArgs);
            sim.setStandardInputFile(QProcess::nullDevice());
        });
        if (!error.isEmpty())
            return QStringLiteral("px4bl_sim: ") + error;
        lister->Plug(QStringLiteral("COM1"), kVid, kPid);
        lister->Plug(QStringLiteral("ttyS0"), QString(), QString());
        lister->Plug(line.ours(), kVid, kPid);
        return QString();
    }

    // Writes the image and points the bootloader at it.
    bool setImage(const QByteArray& content)
    {
        bl.firmwarePath = dir.filePath(QStringLiteral("fw.bin"));
        return TestFiles::WriteFile(bl.firmwarePath, content);
    }

    // The requests the simulator saw, by name ("sync", "erase", "program:252" ...).
    QStringList commands() const
    {
        QStringList out;
        QFile f(record());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            QString c = o["cmd"].toString();
            if (o.contains("n"))
                c += QStringLiteral(":%1").arg(o["n"].toInt());
            out.append(c);
        }
        return out;
    }

    bool ended() const { return !errors.isEmpty() || !finished.isEmpty(); }

    // From a helper thread, while the bootloader blocks the test's thread:
    // waits until the simulator has recorded the request, or gives up after
    // a minute.
    bool waitForRequest(const QString& name, int count = 1) const
    {
        QElapsedTimer clock;
        clock.start();
        while (commands().count(name) < count) {
            if (clock.elapsed() > TestTime::scaled(60000))
                return false;
            QThread::msleep(10);
        }
        return true;
    }
};

// Content seeded by its size, so images of one size are alike.
QByteArray Image(int size)
{
    return TestFiles::RandomBytes(size, quint32(size));
}

// Joins a helper thread however the test leaves its scope: a failed check
// returns early, and a joinable std::thread destroyed there ends the program.
class JoinOnExit
{
public:
    explicit JoinOnExit(std::thread& thread) : thread_(thread) {}
    ~JoinOnExit()
    {
        if (thread_.joinable())
            thread_.join();
    }
    JoinOnExit(const JoinOnExit&) = delete;
    JoinOnExit& operator=(const JoinOnExit&) = delete;

private:
    std::thread& thread_;
};

// The socat of our own pty pair (a child of this process), found by id so
// the test can take the line away as an unplugged adapter would.
pid_t SocatChild()
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (text.contains("(socat)") && fields.size() > 1 && fields[1].toInt() == int(getpid()))
            return pid_t(pid);
    }
    return -1;
}

#define START_RIG(rig, args)                                                                                           \
    do {                                                                                                               \
        if (!PtyPair::available())                                                                                     \
            QSKIP("socat is not installed");                                                                           \
        const QString why = (rig).start(args);                                                                         \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                                      \
    } while (0)

} // namespace

class TstPX4Bootloader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterMavlinkMetaTypes();
        DebugCapture::instance().install();
    }

    void init() { DebugCapture::instance().clear(); }

    void crc32()
    {
        const QByteArray digits("123456789");
        QCOMPARE(PX4Bootloader::Crc32Update(reinterpret_cast<const uint8_t*>(digits.constData()), 9, 0),
                 0x2DFD2D88u);
        // Running over pieces is the same as over the whole.
        const QByteArray data = Image(1000);
        const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
        QCOMPARE(PX4Bootloader::Crc32Update(p + 252, 748, PX4Bootloader::Crc32Update(p, 252, 0)),
                 PX4Bootloader::Crc32Update(p, 1000, 0));
    }

    // The whole road, with the progress each piece reports.
    void happyFlash_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QList<int>>("expectedProgress");
        QTest::addColumn<QStringList>("expectedPieces");
        QTest::newRow("600 bytes") << 600 << QStringList() << QList<int>{42, 84, 100, 100}
                                   << QStringList{"program:252", "program:252", "program:96"};
        QTest::newRow("empty image") << 0 << QStringList() << QList<int>{100} << QStringList();
        QTest::newRow("exactly the flash") << 1024 << QStringList{"--flash-size", "1024"}
                                           << QList<int>{24, 49, 73, 98, 100, 100}
                                           << QStringList{"program:252", "program:252", "program:252", "program:252",
                                                          "program:16"};
        QTest::newRow("acknowledgements in two reads")
            << 600 << QStringList{"--fail", "program:split"} << QList<int>{42, 84, 100, 100}
            << QStringList{"program:252", "program:252", "program:96"};
        QTest::newRow("erase answered wrongly once")
            << 300 << QStringList{"--fail", "erase:wrong-once"} << QList<int>{84, 100, 100}
            << QStringList{"program:252", "program:48"};
    }

    void happyFlash()
    {
        QFETCH(int, size);
        QFETCH(QStringList, simArgs);
        QFETCH(QList<int>, expectedProgress);
        QFETCH(QStringList, expectedPieces);
        Rig rig;
        START_RIG(rig, simArgs);
        const QByteArray content = Image(size);
        QVERIFY(rig.setImage(content));
        rig.bl.start(3000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 30000);
        QCOMPARE(rig.errors, QList<int>());
        QCOMPARE(rig.finished, QStringList{rig.bl.firmwarePath});
        QCOMPARE(rig.stages, (QList<int>{BL_FIND_PORT, BL_SYNC, BL_GET_BOARD_ID, BL_GET_FLASH_SIZE, BL_ERASE,
                                          BL_PROGRAM, BL_VERIFY, BL_REBOOT, BL_DONE}));
        QCOMPARE(rig.progress, expectedProgress);
        QVERIFY(rig.bl.stopped);

        QStringList commands = rig.commands();
        const int erases = int(commands.count(QStringLiteral("erase")));
        QCOMPARE(erases, simArgs.contains("erase:wrong-once") ? 2 : 1);
        QStringList pieces;
        for (const QString& c : commands) {
            if (c.startsWith(QLatin1String("program")))
                pieces.append(c);
        }
        QCOMPARE(pieces, expectedPieces);
        QCOMPARE(commands.last(), QStringLiteral("reboot"));

        const QByteArray written = TestFiles::ReadFile(rig.flashOut());
        QVERIFY(written.startsWith(content));
        QCOMPARE(written.mid(size), QByteArray(written.size() - size, char(0xFF)));
    }

    // An image that cannot be flashed is refused before the board is erased.
    void refusedBeforeErase_data()
    {
        QTest::addColumn<int>("size");   // -1: no file
        QTest::newRow("one byte too large") << 1025;
        QTest::newRow("missing image") << -1;
    }

    void refusedBeforeErase()
    {
        QFETCH(int, size);
        Rig rig;
        START_RIG(rig, (QStringList{"--flash-size", "1024"}));
        if (size < 0)
            rig.bl.firmwarePath = rig.dir.filePath(QStringLiteral("absent.bin"));
        else
            QVERIFY(rig.setImage(Image(size)));
        rig.bl.start(3000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 30000);
        QCOMPARE(rig.errors, QList<int>{BL_GET_FLASH_SIZE});
        QVERIFY(rig.finished.isEmpty());
        QVERIFY(!rig.commands().contains(QStringLiteral("erase")));
        QVERIFY(rig.progress.isEmpty());
    }

    // Each stage that goes wrong is the stage reported, once.
    void failingStage_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("stage");
        QTest::newRow("sync silent") << "sync:silent" << int(BL_SYNC);
        QTest::newRow("sync wrong") << "sync:wrong" << int(BL_SYNC);
        QTest::newRow("board id silent") << "board_id:silent" << int(BL_GET_BOARD_ID);
        QTest::newRow("flash size wrong") << "flash_size:wrong" << int(BL_GET_FLASH_SIZE);
        QTest::newRow("erase silent") << "erase:silent" << int(BL_ERASE);
        QTest::newRow("piece not acknowledged") << "program:silent:1" << int(BL_PROGRAM);
        QTest::newRow("piece answered wrongly") << "program:wrong:2" << int(BL_PROGRAM);
        QTest::newRow("CRC mismatch") << "crc:mismatch" << int(BL_VERIFY);
        QTest::newRow("CRC silent") << "crc:silent" << int(BL_VERIFY);
        QTest::newRow("reboot silent") << "reboot:silent" << int(BL_REBOOT);
        QTest::newRow("reboot wrong") << "reboot:wrong" << int(BL_REBOOT);
    }

    void failingStage()
    {
        QFETCH(QString, mode);
        QFETCH(int, stage);
        Rig rig;
        START_RIG(rig, (QStringList{"--fail", mode}));
        rig.bl.timings.pieceWaits = 3;
        QVERIFY(rig.setImage(Image(900)));
        rig.bl.start(3000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 30000);
        QCOMPARE(rig.errors, QList<int>{stage});
        QVERIFY(rig.finished.isEmpty());
        QCOMPARE(rig.stages.last(), stage);
        QVERIFY(rig.bl.stopped);
        // Nothing more happens after the report.
        QVERIFY(RunTimersDueWithin(&rig.bl, rig.bl.timings.stageLimitMs));
        QCOMPARE(rig.errors.size(), 1);
        QCOMPARE(rig.stages.last(), stage);
        if (stage > BL_ERASE)
            QCOMPARE(rig.commands().count(QStringLiteral("erase")), 1);
    }

    // The owner's stop flag, set from its own thread while the bootloader
    // waits for a piece's answer, ends the programming; the piece's own
    // limit (long here) never runs out.
    void stopDuringProgramming()
    {
        Rig rig;
        START_RIG(rig, (QStringList{"--fail", "program:silent:2"}));
        rig.bl.timings.pieceWaits = 60;
        QVERIFY(rig.setImage(Image(2000)));
        std::thread stopper([&rig] {
            // The third piece, which the board leaves unanswered, has reached it.
            rig.waitForRequest(QStringLiteral("program:252"), 3);
            rig.bl.stopped = true;
        });
        const JoinOnExit joinStopper(stopper);
        rig.bl.start(3000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
        QCOMPARE(rig.errors, QList<int>{BL_PROGRAM});
        QVERIFY(!DebugCapture::instance().contains(QStringLiteral("Read timeout")));
        QCOMPARE(rig.commands().count(QStringLiteral("program:252")), 3);
    }

    void stopSlotIsSilent()
    {
        Rig rig;
        START_RIG(rig, (QStringList{"--fail", "sync:silent"}));
        QVERIFY(rig.setImage(Image(10)));
        rig.bl.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.stages.contains(BL_SYNC), 10000);
        rig.bl.stop();
        QVERIFY(RunTimersDueWithin(&rig.bl, rig.bl.timings.stageLimitMs)); // past the stage's limit
        QVERIFY(rig.errors.isEmpty());
        QCOMPARE(rig.stages.last(), int(BL_SYNC));
    }

    // No matching port: the start limit ends the search.
    void noPortBeforeLimit()
    {
        Rig rig;
        rig.lister->Plug(QStringLiteral("ttyUSB7"), QStringLiteral("10C4"), QStringLiteral("EA60"));
        QVERIFY(rig.setImage(Image(10)));
        QElapsedTimer clock;
        clock.start();
        rig.bl.start(3000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 10000);
        QVERIFY(clock.elapsed() >= 2900);
        QCOMPARE(rig.errors, QList<int>{BL_FIND_PORT});
        QCOMPARE(rig.stages, QList<int>{BL_FIND_PORT});
    }

    // A port is examined once per start, whatever it later claims to be, and
    // "COM1" never.
    void portExaminedOncePerStart()
    {
        Rig rig;
        START_RIG(rig, QStringList());
        rig.lister->Unplug(QStringLiteral("ttyS0"));
        rig.lister->Plug(rig.line.ours(), "1111", "2222");
        QVERIFY(rig.setImage(Image(10)));
        rig.bl.start(0);
        QTRY_VERIFY(rig.lister->queries() > 0);
        rig.lister->Plug(rig.line.ours(), kVid, kPid);
        // Two more looks at the ports, each finding the port already examined.
        const int looked = rig.lister->queries();
        QTRY_VERIFY(rig.lister->queries() >= looked + 2);
        QCOMPARE(rig.stages, QList<int>{BL_FIND_PORT});
        QVERIFY(rig.errors.isEmpty());

        // A new start forgets what was examined and begins again.
        rig.bl.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 30000);
        QCOMPARE(rig.finished.size(), 1);
        QCOMPARE(rig.stages.mid(0, 3), (QList<int>{BL_FIND_PORT, BL_FIND_PORT, BL_SYNC}));
    }

    void openFailed()
    {
        Rig rig;
        rig.lister->Plug(rig.dir.filePath(QStringLiteral("gone/ttyACM0")), kVid, kPid);
        QVERIFY(rig.setImage(Image(10)));
        rig.bl.start(1500);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 10000);
        QCOMPARE(rig.stages, (QList<int>{BL_FIND_PORT, BL_OPEN_FAILED}));
        QCOMPARE(rig.errors, QList<int>{BL_OPEN_FAILED});
    }

    // The board goes away in the middle of the erase: the port's error fails
    // the stage, reported once, before the erase's own wait runs out.
    void boardUnplugged()
    {
        Rig rig;
        START_RIG(rig, (QStringList{"--fail", "erase:silent"}));
        rig.bl.timings.eraseReplyWaitMs = 20000;
        rig.bl.timings.eraseStageLimitMs = 25000;
        QVERIFY(rig.setImage(Image(10)));
        // The erase step blocks this thread; the plug is pulled from another
        // one once the erase request has reached the board.
        const pid_t socat = SocatChild();
        QVERIFY(socat > 0);
        std::thread unplug([&rig, socat] {
            rig.waitForRequest(QStringLiteral("erase"));
            ::kill(socat, SIGKILL);
        });
        const JoinOnExit joinUnplug(unplug);
        QTimer::singleShot(0, &rig.bl, [&] { rig.bl.start(3000); });
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
        QCOMPARE(rig.errors, QList<int>{BL_ERASE});
        QVERIFY(!DebugCapture::instance().contains(QStringLiteral("Timeout waiting for bytes to be available")));
    }

    // ---- The protocol's own intervals, at their real lengths (slow; run by
    // the "real timings" ctest entry).

    void realTimings_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::newRow("stage limit 10 s") << "sync:silent" << int(BL_SYNC) << 10000 << 20000;
        QTest::newRow("erase answer 25 s") << "erase:silent" << int(BL_ERASE) << 25000 << 40000;
        QTest::newRow("piece 11 x 500 ms") << "program:silent:0" << int(BL_PROGRAM) << 5500 << 15000;
    }

    void realTimings()
    {
        if (!qEnvironmentVariableIsSet("OVU_BL_REAL_TIMINGS"))
            QSKIP("real-length intervals run in the tst_px4bootloader_real_timings entry");
        QFETCH(QString, mode);
        QFETCH(int, stage);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        Rig rig;
        rig.bl.timings = PX4Bootloader::Timings();
        START_RIG(rig, (QStringList{"--fail", mode}));
        QVERIFY(rig.setImage(Image(600)));
        QElapsedTimer clock;
        QObject::connect(&rig.bl, &PX4Bootloader::stageChange, [&](E_BL_STATE s) {
            if (s == stage)
                clock.start();
        });
        rig.bl.start(3000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
        QCOMPARE(rig.errors, QList<int>{stage});
        QVERIFY2(clock.elapsed() >= minMs - 100 && clock.elapsed() <= maxMs, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TstPX4Bootloader)
#include "tst_px4bootloader.moc"
