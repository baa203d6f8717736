// The RX40 family (RX40, RX40-K30, RX40-K4) against the simulated payload
// (tests/sim/kolpsim, the model's own module) at the model's real address
// inside a private network namespace: the firmware hand-over with its
// verdict, a music batch, and the stop. What the family does like the other
// audio payloads (identity, the free-memory text, the log archive, the media
// list, deletion, refusals, silence...) is in tst_audiomodels.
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
            QVERIFY(NextTitle(title));
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("音乐文件处理中...")}));
            QVERIFY(log().waitFor("MusicProcessing", {0}));
            QVERIFY(log().waitFor("MusicProcessing", {100}));
            QVERIFY(log().waitFor("FileSendBar", {0}));
            QVERIFY(NextTitle(title)); // again when the device accepts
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

    // --- stop ------------------------------------------------------------------------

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
};

QTEST_GUILESS_MAIN(TestRX40Family)
#include "tst_rx40family.moc"
