// The RX40 family (RX40, RX40-K30, RX40-K4) against the simulated payload
// (tests/sim/kolpsim, the model's own module) at the model's real address
// inside a private network namespace: identification and general
// information, the firmware hand-over with its memory check and verdict, the
// log archive, a music batch, the media list and deletion, the free-memory
// text, refusals and silence of every operation, and the stop.
//
// Every file moves by HTTP served by the device after a 0xF7 handshake; the
// simulator reports what it stored (STORED op transport name, UPLOADED) and
// served (SERVED, DOWNLOADED), so each transfer is checked on both ends.
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "AppSettings.h"
#include "AudioFamilyFixture.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "RX40.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using TestFiles::ReadFile;

// What the test knows of each model, written down here rather than read from
// the class, so that the class is checked against it.
using ModelInfo = AudioModelInfo;

const ModelInfo kModels[] = {
    {"RX40", "rx40", "4QYE", "RX40_V", [] { return new RX40; }},
    {"RX40-K30", "rx40k30", "4Q5E", "RX40-K30_V", [] { return new RX40K30; }},
    {"RX40-K4", "rx40k4", "4Q6E", "RX40-K4_V", [] { return new RX40K4; }},
};

const QString kStopText = QStringLiteral("传输已停止");

} // namespace

class TestRX40Family : public QObject, AudioFamilyFixture<ModelInfo>
{
    Q_OBJECT

public:
    TestRX40Family() : AudioFamilyFixture(kModels) {}

private slots:
    void initTestCase() { QVERIFY(SetUpSuite()); }
    void init() { QVERIFY(SetUpTest()); }
    void cleanup() { TearDownTest(); }

    // --- identification and general information ---------------------------------

    void identity_data()
    {
        AddModelColumn();
        AddModelRows("");
    }

    // The model's own code is accepted, each sibling's and the lower-case
    // form refused; the general information is the device's.
    void identity()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model));
        for (const ModelInfo& other : kModels) {
            if (other.name == info().name)
                continue;
            const QString foreign = QString::fromLatin1(other.sn) + QStringLiteral("0001");
            QVERIFY(sim_->control(QStringLiteral("opt sn=") + foreign));
            QVERIFY(WaitForRefusal(model + QStringLiteral("  SN Start Error: ") + foreign));
        }
        const QString lower = QString::fromLatin1(info().sn).toLower() + QStringLiteral("0001");
        QVERIFY(sim_->control(QStringLiteral("opt sn=") + lower));
        QVERIFY(WaitForRefusal(model + QStringLiteral("  SN Start Error: ") + lower));
        for (const Emitted& e : log().named("ConnectStatus"))
            QVERIFY(!e.args.value(0).toBool());

        QVERIFY(sim_->control(QStringLiteral("opt sn=") + sn_));
        QVERIFY(ConnectDevice());
        QVERIFY(sim_->control(QStringLiteral("opt version=01.05.00.02")));
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().software_version, QStringLiteral("01.05.00.02"), 20000);
        QCOMPARE(controller()->GeneralInfo().sn, sn_);
    }

    // --- free memory ---------------------------------------------------------------

    void memoryText_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("bytes");
        QTest::newRow("just under a MiB") << "1048575" << "1024.00 KB" << qlonglong(1048575);
        QTest::newRow("bytes") << "1023" << "1023 byte" << qlonglong(1023);
        QTest::newRow("a GiB") << "1073741824" << "1.00 GB" << qlonglong(1073741824);
        QTest::newRow("NUL ends the number") << "hex:3135333600393939" << "1.50 KB" << qlonglong(1536);
        QTest::newRow("no number") << "abc" << "0 byte" << qlonglong(0);
    }

    // The device's free-memory answer as the page shows it and the window
    // reads it; it is forgotten when the link goes.
    void memoryText()
    {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(qlonglong, bytes);
        QVERIFY(Start(QStringLiteral("RX40"), {QStringLiteral("memory=") + answer}));
        QVERIFY(MemoryShownThenForgotten(text, bytes));
    }

    // --- firmware -------------------------------------------------------------------

    void upgrade_data()
    {
        AddModelColumn();
        QTest::addColumn<QString>("comesBackWith");
        for (const ModelInfo& m : kModels)
            QTest::addRow("%s new version", m.name) << QString::fromLatin1(m.name) << QString();
        QTest::newRow("RX40 other version") << "RX40" << "01.02.03.05";
    }

    // The device stores our encrypted file under the chosen name, restarts,
    // and the verdict follows its next report.
    void upgrade()
    {
        QFETCH(QString, model);
        QFETCH(QString, comesBackWith);
        QStringList opts{QStringLiteral("restart_ms=300")};
        if (!comesBackWith.isEmpty())
            opts << QStringLiteral("next_version=") + comesBackWith;
        QVERIFY(Start(model, opts));
        QVERIFY(ConnectWithMemory());

        const QByteArray firmware = RandomBytes(70000 + 123);
        const QString name = FirmwareName();
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(name, firmware)));
        QVERIFY(log().waitFor("FileSendBar", {0}));
        QVERIFY(log().waitFor("PrintBar", {QStringLiteral("开始发送固件：") + name, 5000}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("传输准备中...")}));
        QVERIFY(log().waitFor("FileSendFinished", {QString()}, 60000));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("发送完成！")}));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished"));
        QVERIFY(log().saw("FileSendBar", {100}));
        QVERIFY(Upgrading());

        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", "http", name}));
        QCOMPARE(Sim(QStringLiteral("HTTPPOST")).value(2), QStringLiteral("md5ok"));
        const QString stored = simFolder_ + QLatin1Char('/') + name;
        QCOMPARE(OpensslDecrypt(stored), firmware);

        QVERIFY(!Sim(QStringLiteral("RESTARTED")).isEmpty());
        QVERIFY(ConnectDevice());
        QVERIFY(Verdict(QStringLiteral("01.02.03.04"), comesBackWith));
        QVERIFY(!Upgrading());
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    void firmwareAgainstFreeMemory_data()
    {
        QTest::addColumn<QString>("memory"); // empty: never asked
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("free memory not asked yet") << "" << 1000 << false;
        QTest::newRow("as large as the free memory") << "1000" << 1000 << false;
        QTest::newRow("one byte smaller") << "1001" << 1000 << true;
    }

    // A firmware must be smaller than the free memory the device reported;
    // a refused one is not even prepared.
    void firmwareAgainstFreeMemory()
    {
        QFETCH(QString, memory);
        QFETCH(int, size);
        QFETCH(bool, sent);
        QVERIFY(Start(QStringLiteral("RX40"), {QStringLiteral("restart=0"), QStringLiteral("memory=") + memory}));
        if (memory.isEmpty())
            QVERIFY(ConnectDevice());
        else
            QVERIFY(ConnectWithMemory(MemoryController::MemoryText(memory.toLongLong())));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), RandomBytes(size))));
        if (sent) {
            QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
            QCOMPARE(Sim(QStringLiteral("STORED")).value(3), FirmwareName());
            return;
        }
        QVERIFY(log().waitFor("SnakeMessage", {QStringLiteral("设备内存不足！")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("设备内存不足!")}));
        QVERIFY(log().waitFor("MemoryError"));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
        QVERIFY(!QFile::exists(PctmpPath() + QStringLiteral("/tmpenc.bin")));
        QCOMPARE(log().count("FileSendBar"), 0);
    }

    // --- log archive ----------------------------------------------------------------

    void logFetch_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("prepareMs");
        QTest::newRow("RX40") << "RX40" << 0;
        QTest::newRow("RX40 prepares first") << "RX40" << 1500;
        QTest::newRow("RX40-K30") << "RX40-K30" << 0;
    }

    // The archive arrives byte for byte in the chosen folder, also after the
    // device first said it was still making it (with no time limit then).
    void logFetch()
    {
        QFETCH(QString, model);
        QFETCH(int, prepareMs);
        const QByteArray archive = RandomBytes(50000 + 7);
        const QString served = WriteDeviceLog(QStringLiteral("rx40log.tar"), archive);
        QVERIFY(Start(model, {QStringLiteral("serve=") + served, QStringLiteral("log_prepare=%1").arg(prepareMs)}));
        QVERIFY(ConnectDevice());
        if (prepareMs > 0)
            ShortenHttpTimeouts(500); // the wait for the archive is not timed
        const QString folder = NewFolder(QStringLiteral("logs"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        QVERIFY(log().waitFor("LogRecvBar", {0}));
        if (prepareMs > 0) {
            QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("日志获取")}));
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("文件准备中,请耐心等待...")}));
        }
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("日志获取")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("日志接收中...")}));
        QVariantList got;
        QVERIFY(log().waitFor("LogRecvFinished", {}, 60000, &got));
        QCOMPARE(got.value(0).toString(), folder + QStringLiteral("/rx40log.tar"));
        QCOMPARE(ReadFile(got.value(0).toString()), archive);
        QVERIFY(log().saw("FileSendBar", {100}));
        QCOMPARE(Sim(QStringLiteral("SERVED")).mid(1, 2), (QStringList{"log", "http"}));
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    // --- music ------------------------------------------------------------------------

    void musicBatch_data()
    {
        AddModelColumn();
        AddModelRows("");
    }

    // Three files go one by one, unchanged, each announced with its place in
    // the batch; the batch ends 200 ms after the last with its path.
    void musicBatch()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model));
        QVERIFY(ConnectWithMemory());
        const QStringList names{QStringLiteral("one.mp3"), QStringLiteral("two song.wav"), QStringLiteral("三.flac")};
        QStringList paths;
        QList<QByteArray> contents;
        for (int i = 0; i < names.size(); ++i) {
            contents << RandomBytes(20000 + i * 1111, quint32(i));
            paths << WriteChosenFile(names[i], contents.last());
        }
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, paths));
        for (int i = 0; i < names.size(); ++i) {
            const QString title = QStringLiteral("音乐传输(%1/3)").arg(i + 1);
            QVERIFY(log().waitFor("StartProcessing", {title}));
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("音乐文件处理中...")}));
            QVERIFY(log().waitFor("MusicProcessing", {0}));
            QVERIFY(log().waitFor("MusicProcessing", {100}));
            QVERIFY(log().waitFor("FileSendBar", {0}));
            QVERIFY(log().waitFor("StartProcessing", {title})); // again when the device accepts
            QVERIFY(log().waitFor("Finished_DeleteMusicList", {paths[i]}, 60000));
            QVERIFY(log().waitFor("PrintBar", {QStringLiteral("\"%1\" 上传成功").arg(names[i]), 2000}));
            QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", "http"} + names[i].split(' ')));
            QCOMPARE(ReadFile(simFolder_ + QLatin1Char('/') + names[i]), contents[i]);
        }
        QVERIFY(log().waitFor("FileSendFinished", {paths.last()}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("发送完成！")}));
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("MemoryError"), 0);
    }

    // A batch of one has no count in its title.
    void singleSong()
    {
        QVERIFY(Start(QStringLiteral("RX40")));
        QVERIFY(ConnectWithMemory());
        const QString path = WriteChosenFile(QStringLiteral("solo.aac"), RandomBytes(3000));
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{path}));
        QVERIFY(log().waitFor("FileSendFinished", {path}, 60000));
        for (const Emitted& e : log().named("StartProcessing"))
            QCOMPARE(e.args.value(0).toString(), QStringLiteral("音乐传输"));
    }

    // After an identity only the first two songs are compared with the free
    // memory; the third goes whatever its size.
    void memoryCountdown()
    {
        QVERIFY(Start(QStringLiteral("RX40"), {QStringLiteral("memory=1000")}));
        QVERIFY(ConnectWithMemory(QStringLiteral("1000 byte")));
        const QString path = WriteChosenFile(QStringLiteral("big.mp3"), RandomBytes(5000));
        for (int i = 0; i < 2; ++i) {
            rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{path}));
            QVERIFY(log().waitFor("SnakeMessage", {QStringLiteral("设备内存不足！")}));
            QVERIFY(log().waitFor("MemoryError"));
        }
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{path}));
        QVERIFY(log().waitFor("FileSendFinished", {path}, 60000));
        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", "http", "big.mp3"}));
        QCOMPARE(log().count("MemoryError"), 2);

        // A new identity starts the count again.
        QVERIFY(ConnectDevice());
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{path}));
        QVERIFY(log().waitFor("MemoryError"));
    }

    void musicFileProblems_data()
    {
        QTest::addColumn<QString>("name"); // empty: a file that does not exist
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("missing") << "" << QStringList{"StopProcessing=音乐文件 gone.mp3 不存在！"};
        QTest::newRow("upper-case extension") << "SONG.MP3"
                                              << QStringList{"StateUpdatePrint=音乐文件处理失败!",
                                                             "MusicProcessingError"};
        QTest::newRow("ogg") << "song.ogg"
                             << QStringList{"StateUpdatePrint=音乐文件处理失败!", "MusicProcessingError"};
    }

    // A file that cannot go ends its batch with a text; nothing is asked of
    // the device.
    void musicFileProblems()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QVERIFY(Start(QStringLiteral("RX40")));
        QVERIFY(ConnectWithMemory());
        const QString path = name.isEmpty() ? Path(QStringLiteral("gone.mp3"))
                                            : WriteChosenFile(name, RandomBytes(1000));
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{path}));
        QVERIFY(WaitForAll(expected));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
    }

    // --- media list and deletion -------------------------------------------------------

    void mediaList_data()
    {
        AddModelColumn();
        AddModelRows("");
    }

    // The list comes as a file: first its announcement, then the names in
    // order; the file is gone afterwards.
    void mediaList()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model, {QStringLiteral("songs=a.mp3,b song.wav,c.flac")}));
        QVERIFY(ConnectDevice());
        rig_->invoke("StartGetList");
        QVERIFY(log().waitFor("StartGettingList"));
        QVERIFY(log().waitFor("LogRecvBar", {0}));
        QVariantList got;
        QVERIFY(log().waitFor("MediaListRecvFinished", {}, 20000, &got));
        QVERIFY(log().waitFor("AddMusic", {QStringLiteral("a.mp3")}));
        QVERIFY(log().waitFor("AddMusic", {QStringLiteral("b song.wav")}));
        QVERIFY(log().waitFor("AddMusic", {QStringLiteral("c.flac")}));
        QVERIFY(log().saw("MediaListBar", {100}));
        QTRY_VERIFY(!QFile::exists(got.value(0).toString()));
        QCOMPARE(QFileInfo(got.value(0).toString()).absolutePath(), QFileInfo(PctmpPath()).absoluteFilePath());
        QCOMPARE(Sim(QStringLiteral("SERVED")).mid(1, 2), (QStringList{"list", "http"}));
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    // A delete removes the song at that row on the device, and the list says
    // so; a refusal or a busy device changes nothing.
    void deleteSong_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("status"); // the device's answer: 0 deletes
        for (const ModelInfo& m : kModels)
            QTest::addRow("%s deleted", m.name) << QString::fromLatin1(m.name) << 0;
        QTest::newRow("RX40 failed") << "RX40" << 1;
        QTest::newRow("RX40 busy") << "RX40" << 3;
    }

    void deleteSong()
    {
        QFETCH(QString, model);
        QFETCH(int, status);
        QStringList opts{QStringLiteral("songs=a.mp3,b.mp3,c.mp3")};
        if (status != 0)
            opts << QStringLiteral("delete_status=%1").arg(status);
        QVERIFY(Start(model, opts));
        QVERIFY(ConnectDevice());
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(1)));
        if (status == 0) {
            QVERIFY(log().waitFor("DelMusic", {1}));
            QCOMPARE(Sim(QStringLiteral("DELETED")).mid(1), (QStringList{"1", "b.mp3"}));
        } else {
            QVERIFY(!Sim(QStringLiteral("FRAME 32")).isEmpty());
            QVERIFY(DeviceCaughtUp());
            QCOMPARE(log().count("DelMusic"), 0);
        }

        rig_->invoke("StartGetList");
        QVERIFY(log().waitFor("MediaListRecvFinished"));
        QStringList names;
        QTRY_VERIFY(log().count("AddMusic") >= (status == 0 ? 2 : 3));
        for (const Emitted& e : log().named("AddMusic"))
            names << e.args.value(0).toString();
        const QStringList left = status == 0 ? QStringList{"a.mp3", "c.mp3"} : QStringList{"a.mp3", "b.mp3", "c.mp3"};
        QCOMPARE(names, left);
    }

    // --- refusals, silence, stop ------------------------------------------------------

    void refusals_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("firmware") << "firmware" << QStringList{"StopProcessing=升级固件失败:设备拒绝"};
        QTest::newRow("log") << "log"
                             << QStringList{"StopProcessing=接收日志失败:设备拒绝", "SnakeMessage=接收日志失败:设备拒绝"};
        QTest::newRow("music") << "music"
                               << QStringList{"StopProcessing=传输音频失败:设备拒绝",
                                              "SnakeMessage=传输音频失败:设备拒绝"};
        QTest::newRow("list") << "list" << QStringList{"SnakeMessage=获取媒体目录失败：负载拒绝"};
    }

    // Each operation refused alone, with the others still served.
    void refusals()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        QVERIFY(Start(QStringLiteral("RX40"), {QStringLiteral("refuse=") + operation}));
        QVERIFY(ConnectWithMemory());
        StartOperation(operation);
        QVERIFY(WaitForAll(expected));
        QCOMPARE(Sim(QStringLiteral("REFUSED")).value(1), operation);
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("TimeoutError"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
        QVERIFY(!SimSaw(QStringLiteral("SERVED")));
    }

    void silence_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stopText"); // empty: none
        QTest::newRow("firmware") << "firmware" << 1 << "发送固件失败:负载回复超时";
        QTest::newRow("log") << "log" << 2 << "日志获取失败:负载回复超时";
        QTest::newRow("music") << "music" << 3 << "发送音乐失败:负载回复超时";
        QTest::newRow("list") << "list" << 4 << "";
    }

    // Without the device's answer the reply timer ends the operation with
    // its type; a media list says nothing more.
    void silence()
    {
        QFETCH(QString, operation);
        QFETCH(int, type);
        QFETCH(QString, stopText);
        QVERIFY(Start(QStringLiteral("RX40"), {QStringLiteral("silent=") + operation}));
        QVERIFY(ConnectWithMemory());
        ShortenHttpTimeouts(800);
        StartOperation(operation);
        QVERIFY(log().waitFor("TimeoutError", {type}));
        if (!stopText.isEmpty())
            QVERIFY(log().waitFor("StopProcessing", {stopText}));
        QCOMPARE(Sim(QStringLiteral("IGNORED")).value(1), operation);
        QVERIFY(DeviceCaughtUp());
        if (stopText.isEmpty())
            QCOMPARE(log().count("StopProcessing"), 0);
        QCOMPARE(log().count("TimeoutError"), 1);
    }

    // A stop ends the page 300 ms later with the caller's text; the request
    // stays pending, so the device's late answer still starts the transfer.
    void stopKeepsTheRequest()
    {
        QVERIFY(Start(QStringLiteral("RX40"), {QStringLiteral("delay_ms=1500"), QStringLiteral("restart=0")}));
        QVERIFY(ConnectWithMemory());
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(FirmwareName(), RandomBytes(4000))));
        QVERIFY(log().waitFor("FileSendBar", {0}));
        rig_->invoke("StopProcess", Q_ARG(QString, kStopText));
        QVERIFY(log().waitFor("StopProcessing", {kStopText}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QCOMPARE(log().count("TimeoutError"), 0);
    }

private:
    // Starts the operation named as the simulator names it.
    void StartOperation(const QString& operation)
    {
        SimDeviceFixture::StartOperation(operation, FirmwareName(),
                                         WriteChosenFile(QStringLiteral("a.mp3"), RandomBytes(2000)));
    }
};

QTEST_GUILESS_MAIN(TestRX40Family)
#include "tst_rx40family.moc"
