// What the audio payloads (the RX40 family, RX55, TZ30, TZ210, TZ210V,
// TZ230Pro) do alike, each against its simulated payload (tests/sim/kolpsim,
// the model's own module) at the model's real address inside a private
// network namespace: identification, the log archive, the firmware against
// the free memory, the media list, deletion, songs that cannot go, the free
// memory's countdown, refusals, silence and late answers. A row names the
// model and the transport mode the files move in (TZ30 takes the one its
// device reports; the others have one carrier: RX55 YModem inside KOLP
// frames, the rest HTTP served by the device after a 0xF7 handshake), and
// carries what the model makes of the case. What only one model does is in
// its own test (tst_rx40family, tst_rx55, tst_tz30, tst_tzmodels).
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "AudioFamilyFixture.h"
#include "HttpPeers.h"
#include "RX40.h"
#include "RX55.h"
#include "TZ210.h"
#include "TZ210V.h"
#include "TZ230Pro.h"
#include "TZ30.h"
#include "TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

#include <functional>

namespace {

using TestFiles::ReadFile;

// What the test knows of each model, written down here rather than read from
// the class, so that the class is checked against it.
struct ModelInfo : AudioModelInfo
{
    int mode;              // the transport mode it always moves files in; 0: the one the device reports
    bool converts;         // songs go as the MP3 the program makes of them, else as chosen
    const char* archive;   // the name the device gives its log archive
    const char* listFrame; // the media list's request in frames ("FRAME cmd len")
    const char* deleteFrame; // a delete's request
    int deleteBase;          // the device counts the rows of a delete from this
};

const ModelInfo kModels[] = {
    {{"RX40", "rx40", "4QYE", "RX40_V", [] { return new RX40; }}, 3, false, "rx40log.tar", "", "FRAME 32 2", 0},
    {{"RX40-K30", "rx40k30", "4Q5E", "RX40-K30_V", [] { return new RX40K30; }}, 3, false, "rx40log.tar", "",
     "FRAME 32 2", 0},
    {{"RX40-K4", "rx40k4", "4Q6E", "RX40-K4_V", [] { return new RX40K4; }}, 3, false, "rx40log.tar", "",
     "FRAME 32 2", 0},
    {{"RX55", "rx55", "5QWE", "RX55_V", [] { return new RX55; }}, 1, true, "rx55log.tar", "FRAME f3 1", "FRAME 23 1",
     1},
    {{"TZ30", "tz30", "4QYH", "TZ30_V", [] { return new TZ30; }}, 0, true, "tz30log.tar", "FRAME 30 1", "FRAME 32 2",
     0},
    {{"TZ210", "tz210", "4KWG", "TZ210_V", [] { return new TZ210; }}, 3, true, "OVU_LOG_TZ210.tar", "",
     "FRAME 32 2", 0},
    {{"TZ210V", "tz210v", "4QWH", "TZ210V_V", [] { return new TZ210V; }}, 3, true, "OVU_LOG_TZ210V.tar", "",
     "FRAME 32 2", 0},
    {{"TZ230Pro", "tz230pro", "5KSJ", "TZ230Pro_V", [] { return new TZ230Pro; }}, 3, true, "tz230prolog.tar", "",
     "FRAME 32 2", 0},
};

// How much later than it is due an event the program times itself may come
// on a loaded machine, at time scale 1 (the waits scale it).
constexpr int kLateMarginMs = 3000;

// How the simulator names the carrier of a mode in its events.
QString Carried(int mode)
{
    return mode == 1 ? QStringLiteral("frames") : QStringLiteral("http");
}

} // namespace

class TestAudioModels : public QObject, AudioFamilyFixture<ModelInfo>
{
    Q_OBJECT

public:
    TestAudioModels() : AudioFamilyFixture(kModels) {}

private:
    // The columns every table begins with: the model and the transport mode.
    static void AddModelColumns()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
    }

    // A row for model in mode, named "<model> YModem|HTTP <what>"; for a
    // model with one carrier in that carrier, named "<model> <what>" (also
    // TZ30's rows where no file moves, with mode 0).
    static QTestData& AddRow(const char* model, int mode, const char* what = "")
    {
        return QTest::addRow("%s %s%s%s", model, mode == 1 ? "YModem" : "HTTP", *what ? " " : "", what)
            << QString::fromLatin1(model) << mode;
    }
    QTestData& AddRow(const char* model, const char* what = "") const
    {
        return QTest::addRow("%s%s%s", model, *what ? " " : "", what) << QString::fromLatin1(model)
                                                                      << InfoOf(QLatin1String(model)).mode;
    }

    // The device of the model started with opts, connected (with its free
    // memory known unless withMemory is false) and, for a model that takes
    // the mode its device reports, reporting mode.
    bool StartIn(const QString& model, int mode, const QStringList& opts = {}, bool withMemory = true)
    {
        if (!Start(model, opts) || !(withMemory ? ConnectWithMemory() : ConnectDevice()))
            return false;
        return info().mode != 0 || UseMode(mode);
    }

    // The first frame the PC sends for an operation in mode, as the
    // simulator logs it ("FRAME cmd len").
    QString RequestFrame(const QString& operation, int mode) const
    {
        if (mode != 1)
            return QStringLiteral("FRAME f7 2");
        if (operation == QLatin1String("log"))
            return QStringLiteral("FRAME f3 1");
        if (operation == QLatin1String("list"))
            return QString::fromLatin1(info().listFrame);
        return QStringLiteral("FRAME f1 1");
    }

    // Whether the simulator's next event that begins like frame ("FRAME cmd
    // len") has that length.
    bool Requested(const QString& frame)
    {
        const QStringList words = frame.split(QLatin1Char(' '));
        const QStringList seen = Sim(words.mid(0, 2).join(QLatin1Char(' ')));
        if (seen.value(2) == words.value(2))
            return true;
        qWarning().noquote() << "expected" << frame << "saw" << seen.join(QLatin1Char(' '));
        return false;
    }

    // The media list as the page shows it, from the controller's signals in
    // their order: StartGettingList empties it, AddMusic adds a row and
    // DelMusic takes one away.
    QStringList ShownList() const
    {
        QStringList rows;
        for (const Emitted& e : rig_->log.all()) {
            if (e.name == QLatin1String("StartGettingList"))
                rows.clear();
            else if (e.name == QLatin1String("AddMusic"))
                rows << e.args.value(0).toString();
            else if (e.name == QLatin1String("DelMusic") && e.args.value(0).toInt() < rows.size())
                rows.removeAt(e.args.value(0).toInt());
        }
        return rows;
    }

    // Any operation; a music batch of one short song.
    void StartOperation(const QString& operation)
    {
        SimDeviceFixture::StartOperation(operation, FirmwareName(), ChosenSong(QStringLiteral("a.wav"), 1));
    }

private slots:
    void initTestCase() { QVERIFY(SetUpSuite()); }
    void init() { QVERIFY(SetUpTest()); }
    void cleanup() { TearDownTest(); }

    // --- identification and general information ---------------------------------

    void identity_data()
    {
        AddModelColumns();
        for (const ModelInfo& m : kModels)
            QTest::newRow(m.name) << QString::fromLatin1(m.name) << m.mode;
    }

    // The model's own code is accepted in upper case only, every other
    // audio model's refused; the serial number ends at a NUL; the general
    // information is the device's.
    void identity()
    {
        QFETCH(QString, model);
        QVERIFY(Start(model));
        QStringList foreign;
        for (const ModelInfo& other : kModels)
            if (other.name != info().name)
                foreign << QString::fromLatin1(other.sn) + QStringLiteral("20240001");
        foreign << sn_.toLower();
        for (const QString& sn : foreign) {
            QVERIFY(sim_->control(QStringLiteral("opt sn=") + sn));
            QVERIFY2(WaitForRefusal(model + QStringLiteral("  SN Start Error: ") + sn), qPrintable(sn));
        }
        for (const Emitted& e : log().named("ConnectStatus"))
            QVERIFY(!e.args.value(0).toBool());

        // "<code>001", NUL, "99": the serial number ends at the NUL.
        const QByteArray cut = QByteArray(info().sn) + "001";
        QVERIFY(sim_->control(QStringLiteral("opt sn=hex:") + QString::fromLatin1((cut + '\0' + "99").toHex())));
        QVERIFY(SimDeviceFixture::ConnectDevice(QString::fromLatin1(cut)));

        QVERIFY(sim_->control(QStringLiteral("opt sn=") + sn_));
        QVERIFY(ConnectDevice());
        QVERIFY(sim_->control(QStringLiteral("opt version=01.05.00.02")));
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().software_version, QStringLiteral("01.05.00.02"), 20000);
        QCOMPARE(controller()->GeneralInfo().sn, sn_);
        QCOMPARE(controller()->GeneralInfo().model, model);
    }

    // --- log archive ----------------------------------------------------------------

    void logFetch_data()
    {
        AddModelColumns();
        QTest::addColumn<int>("prepareMs");
        QTest::addColumn<QString>("receiving"); // the text while the archive comes
        const QString receiving = QStringLiteral("日志接收中...");
        AddRow("RX40") << 0 << receiving;
        AddRow("RX40", "prepares first") << 1500 << receiving;
        AddRow("RX40-K30") << 0 << receiving;
        AddRow("RX55") << 0 << receiving;
        AddRow("TZ30", 1) << 0 << "Waiting";
        AddRow("TZ30", 3) << 0 << receiving;
        AddRow("TZ30", 3, "prepares first") << 1500 << receiving;
        AddRow("TZ210") << 0 << receiving;
        AddRow("TZ210V") << 0 << receiving;
        AddRow("TZ230Pro") << 0 << receiving;
    }

    // The archive arrives byte for byte in the chosen folder under the
    // device's name for it, also after the device said it was still making
    // it (with no time limit then).
    void logFetch()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(int, prepareMs);
        QFETCH(QString, receiving);
        const QByteArray archive = RandomBytes(50000 + 7);
        const QString name = QString::fromLatin1(InfoOf(model).archive);
        const QString served = WriteDeviceLog(name, archive);
        QVERIFY(StartIn(model, mode, {QStringLiteral("serve=") + served, QStringLiteral("log_prepare=%1").arg(prepareMs)},
                        false));
        if (prepareMs > 0)
            ShortenHttpTimeouts(500);
        const QString folder = NewFolder(QStringLiteral("logs"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        QVERIFY(log().waitFor("LogRecvBar", {0}));
        if (prepareMs > 0)
            QVERIFY(WaitForAll({"StartProcessing=日志获取", "StateUpdatePrint=文件准备中,请耐心等待..."}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("日志获取")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {receiving}));
        QVariantList got;
        QVERIFY(log().waitFor("LogRecvFinished", {}, 60000, &got));
        QCOMPARE(got.value(0).toString(), folder + QLatin1Char('/') + name);
        QCOMPARE(ReadFile(got.value(0).toString()), archive);
        // A log by YModem has a bar of its own; by HTTP it shares the upload's.
        QVERIFY(log().saw(mode == 1 ? "LogRecvBar" : "FileSendBar", {100}));
        if (mode == 1)
            QCOMPARE(log().count("FileSendBar"), 0);
        QVERIFY(Requested(RequestFrame(QStringLiteral("log"), mode)));
        QCOMPARE(Sim(QStringLiteral("SERVED")).mid(1, 2), (QStringList{"log", Carried(mode)}));
        QCOMPARE(log().count("TimeoutError"), 0);
    }

    void logRegistration_data()
    {
        AddModelColumns();
        QTest::addColumn<QString>("logName");
        AddRow("TZ30") << "tz30log.tar";
        AddRow("TZ210") << "OVU_LOG_TZ210.tar";
        AddRow("TZ210V") << "OVU_LOG_TZ210V.tar";
        AddRow("TZ230Pro") << "tz230prolog.tar";
    }

    // An uploaded archive, with the upload's hint while it goes, is registered
    // under the model's name, the device's serial number and the model's own
    // log name, whatever the file is called.
    void logRegistration()
    {
        QFETCH(QString, model);
        QFETCH(QString, logName);
        QVERIFY(Start(model));
        QVERIFY(ConnectDevice());
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(controller()->GeneralInfo().sn, sn_, 20000);
        HttpSim service;
        QVERIFY(StartLogService(service));
        // The service takes its time, so the upload's hint falls due while it runs.
        service.setUploadDelay(500);
        const QString archive = Path(QStringLiteral("payload log.tar"));
        QVERIFY(TestFiles::WriteFile(archive, RandomBytes(20000)));

        rig_->invoke("OnlineLogUpload", Q_ARG(QString, archive));
        QVERIFY(WaitForAll({"StartProcessing=日志在线上传", "StateUpdatePrint=Waiting",
                            "StateUpdatePrint=日志在线上传中...", "StateUpdatePrint=日志信息保存中...",
                            "StateUpdatePrint=在线上传日志完成！"}));
        QVERIFY(log().waitFor("OnlineUploadFinished", {QStringLiteral("https://logs.example/stored/log.tar")}));
        const QList<HttpRecord> requests = service.records();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).path, QStringLiteral("/log/saveLogData"));
        const QJsonObject json = QJsonDocument::fromJson(requests.at(1).body).object();
        QCOMPARE(json.value(QLatin1String("modelName")).toString(), model);
        QCOMPARE(json.value(QLatin1String("username")).toString(), sn_);
        QCOMPARE(json.value(QLatin1String("logName")).toString(), logName);
    }

    // --- free memory --------------------------------------------------------------------

    void memoryText_data()
    {
        AddModelColumns();
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("bytes");
        for (const char* model : {"RX40", "TZ30"}) {
            AddRow(model, "just under a MiB") << "1048575" << "1024.00 KB" << qlonglong(1048575);
            AddRow(model, "bytes") << "1023" << "1023 byte" << qlonglong(1023);
            AddRow(model, "a GiB") << "1073741824" << "1.00 GB" << qlonglong(1073741824);
            AddRow(model, "NUL ends the number") << "hex:3135333600393939" << "1.50 KB" << qlonglong(1536);
            AddRow(model, "no number") << "abc" << "0 byte" << qlonglong(0);
        }
        AddRow("TZ30", "negative") << "-2048" << "-2.00 KB" << qlonglong(-2048);
    }

    // The device's free-memory answer as the page shows it and the window
    // reads it; it is forgotten when the link goes.
    void memoryText()
    {
        QFETCH(QString, model);
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(qlonglong, bytes);
        QVERIFY(Start(model, {QStringLiteral("memory=") + answer}));
        QVERIFY(MemoryShownThenForgotten(text, bytes));
    }

    // --- firmware against the free memory ---------------------------------------------

    void firmwareAgainstFreeMemory_data()
    {
        AddModelColumns();
        QTest::addColumn<QString>("memory"); // empty: never asked
        QTest::addColumn<bool>("sent");
        for (const char* model : {"RX40", "RX55"}) {
            AddRow(model, "free memory not asked yet") << "" << false;
            AddRow(model, "as large as the free memory") << "1000" << false;
            AddRow(model, "one byte smaller") << "1001" << true;
        }
        AddRow("TZ30", 1, "free memory not asked yet") << "" << false;
        for (int mode : {1, 3}) {
            AddRow("TZ30", mode, "as large as the free memory") << "1000" << false;
            AddRow("TZ30", mode, "one byte smaller") << "1001" << true;
        }
    }

    // A firmware must be smaller than the free memory the device reported;
    // a refused one is neither prepared nor asked for.
    void firmwareAgainstFreeMemory()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, memory);
        QFETCH(bool, sent);
        QVERIFY(Start(model, {QStringLiteral("restart=0"), QStringLiteral("memory=") + memory}));
        if (memory.isEmpty())
            QVERIFY(ConnectDevice());
        else
            QVERIFY(ConnectWithMemory(MemoryController::MemoryText(memory.toLongLong())));
        if (info().mode == 0)
            QVERIFY(UseMode(mode));
        const QString name = FirmwareName();
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(name, RandomBytes(1000))));
        if (sent) {
            QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
            QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"firmware", Carried(mode), name}));
            if (mode != 1)
                QCOMPARE(Sim(QStringLiteral("HTTPPOST")).mid(1), (QStringList{name, "md5ok"}));
            return;
        }
        QVERIFY(WaitForAll({"SnakeMessage=设备内存不足！", "StateUpdatePrint=设备内存不足!", "MemoryError"}));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
        QVERIFY(!QFile::exists(PctmpPath() + QStringLiteral("/tmpenc.bin")));
        QVERIFY(!QFile::exists(InPctmp(name)));
        QCOMPARE(log().count("FileSendBar"), 0);
        QCOMPARE(log().count("StartProcessing"), 0);
    }

    // --- media list and deletion ---------------------------------------------------------

    void mediaList_data()
    {
        AddModelColumns();
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QString>("debugLine"); // empty: none looked for
        for (const ModelInfo& m : kModels) {
            if (m.mode == 3)
                AddRow(m.name) << false << "";
        }
        AddRow("RX55", "LF") << false << "";
        AddRow("RX55", "CR LF") << true << "";
        AddRow("TZ30", 1, "LF") << false << "接收目录开始！";
        AddRow("TZ30", 1, "CR LF") << true << "接收目录开始！";
        AddRow("TZ30", 3) << false << "";
    }

    // The list comes as a file in the temporary folder: first its
    // announcement, then the names in order; the file is gone afterwards.
    void mediaList()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(bool, crlf);
        QFETCH(QString, debugLine);
        const QStringList songs{"a.mp3", "b song.mp3", "b song.wav", "c.flac", "c.mp3", "三.mp3"};
        QVERIFY(StartIn(model, mode,
                        {QStringLiteral("songs=") + songs.join(QLatin1Char(',')),
                         QStringLiteral("list_crlf=%1").arg(int(crlf))},
                        false));
        rig_->invoke("StartGetList");
        QVERIFY(WaitForAll({"StartGettingList", "LogRecvBar=0"}));
        QVariantList got;
        QVERIFY(log().waitFor("MediaListRecvFinished", {}, 20000, &got));
        QCOMPARE(got.value(0).toString(), InPctmp(QStringLiteral("medialist.txt")));
        for (const QString& song : songs)
            QVERIFY2(log().waitFor("AddMusic", {song}), qPrintable(song));
        QCOMPARE(log().count("AddMusic"), songs.size());
        QVERIFY(log().saw("MediaListBar", {100}));
        QTRY_VERIFY(!QFile::exists(got.value(0).toString()));
        QVERIFY(Requested(RequestFrame(QStringLiteral("list"), mode)));
        QCOMPARE(Sim(QStringLiteral("SERVED")).mid(1, 2), (QStringList{"list", Carried(mode)}));
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("StartProcessing"), 0);
        if (!debugLine.isEmpty())
            QVERIFY(DebugCapture::instance().contains(debugLine));
    }

    void deleteSong_data()
    {
        AddModelColumns();
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("option"); // how the device is told to answer, if not by its songs
        QTest::addColumn<int>("status");     // the device's answer: 0 deletes, 1 failed, 3 busy
        for (const char* model : {"RX40", "RX40-K30", "RX40-K4"})
            AddRow(model, "row 1") << 3 << 1 << "" << 0;
        AddRow("RX40", "failed") << 3 << 1 << "delete_status=1" << 1;
        AddRow("RX40", "busy device") << 3 << 1 << "delete_status=3" << 3;
        AddRow("RX55", "row 0") << 3 << 0 << "" << 0;
        AddRow("RX55", "row 1") << 3 << 1 << "" << 0;
        AddRow("RX55", "row 254, the last the device can number") << 255 << 254 << "" << 0;
        AddRow("RX55", "row without a song") << 3 << 3 << "" << 1;
        AddRow("RX55", "busy device") << 3 << 1 << "delete_status=3" << 3;
        AddRow("TZ30", 1, "row 0") << 3 << 0 << "" << 0;
        AddRow("TZ30", 1, "row 2") << 3 << 2 << "" << 0;
        AddRow("TZ30", 1, "row without a song") << 3 << 3 << "" << 1;
        AddRow("TZ30", 1, "busy device") << 3 << 1 << "delete_status=3" << 3;
        for (const char* model : {"TZ210", "TZ210V", "TZ230Pro"})
            AddRow(model, "row 2") << 3 << 2 << "" << 0;
    }

    // The row goes out as the device counts it; the device's answer brings
    // it back to the row of the list, and the list no longer holds the song.
    // A refusal or a busy device changes nothing.
    void deleteSong()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(int, songs);
        QFETCH(int, row);
        QFETCH(QString, option);
        QFETCH(int, status);
        QStringList names;
        for (int i = 0; i < songs; ++i)
            names << QStringLiteral("s%1.mp3").arg(i);
        QStringList opts{QStringLiteral("songs=") + names.join(QLatin1Char(','))};
        if (!option.isEmpty())
            opts << option;
        QVERIFY(StartIn(model, mode, opts, false));
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(row)));
        const int number = row + info().deleteBase;
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("删除下标歌曲： %1").arg(number)));
        QVERIFY(Requested(QString::fromLatin1(info().deleteFrame)));
        const char* const outcome[] = {"删除文件成功！index:", "删除文件失败！index:", "", "删除文件忙！index:"};
        QVERIFY(DebugCapture::instance().waitFor(QStringLiteral("%1 %2").arg(QString::fromUtf8(outcome[status])).arg(number)));
        if (status == 0) {
            QVERIFY(log().waitFor("DelMusic", {row}));
            QCOMPARE(Sim(QStringLiteral("DELETED")).mid(1), (QStringList{QString::number(row), names.at(row)}));
            names.removeAt(row);
        } else {
            QCOMPARE(Sim(QStringLiteral("REFUSED")).mid(1), (QStringList{"delete", QString::number(row)}));
            QVERIFY(DeviceCaughtUp());
        }

        rig_->invoke("StartGetList");
        QVERIFY(log().waitFor("MediaListRecvFinished"));
        QTRY_COMPARE(log().count("AddMusic"), names.size());
        QStringList listed;
        for (const Emitted& e : log().named("AddMusic"))
            listed << e.args.value(0).toString();
        QCOMPARE(listed, names);
        QCOMPARE(log().count("DelMusic"), int(status == 0));
    }

    void deleteAnswersOnlyForTheAskedRow_data()
    {
        AddModelColumns();
        QTest::addColumn<int>("asked"); // the row of the first delete
        // Answers the device sends, as payloads of the delete command: before
        // any delete is asked, and while that row is asked.
        QTest::addColumn<QList<QByteArray>>("before");
        QTest::addColumn<QList<QByteArray>>("during");
        const QList<QByteArray> none;
        auto bytes = [](std::initializer_list<int> values) {
            QByteArray out;
            for (int v : values)
                out += char(v);
            return out;
        };
        // [status, one byte, row]
        const QByteArray row2 = bytes({0, 0, 2});
        for (const char* model : {"RX40", "RX40-K30", "RX40-K4", "TZ210", "TZ210V", "TZ230Pro"})
            AddRow(model, "answer nobody asked for") << 1 << QList<QByteArray>{row2} << none;
        AddRow("TZ30", 1, "answer nobody asked for") << 1 << QList<QByteArray>{row2} << none;
        AddRow("RX40", "one byte") << 1 << none << QList<QByteArray>{bytes({0})};
        AddRow("RX40", "empty") << 1 << none << QList<QByteArray>{QByteArray()};
        AddRow("RX40", "one byte too many") << 1 << none << QList<QByteArray>{bytes({0, 0, 1, 0})};
        AddRow("RX40", "another row") << 1 << none << QList<QByteArray>{row2, bytes({1, 0, 2}), bytes({3, 0, 0})};
        // Read past their end, the missing bytes are zeros: they would name
        // row 0 with status 0, so only their length tells them apart.
        AddRow("RX40", "short answers while row 0 is asked")
            << 0 << none << QList<QByteArray>{bytes({0}), bytes({0, 0}), QByteArray()};
        AddRow("TZ30", 1, "one byte and another row") << 1 << none << QList<QByteArray>{bytes({0}), row2};
        AddRow("TZ210", "one byte") << 1 << none << QList<QByteArray>{bytes({0})};
        // [status, row + 1]
        AddRow("RX55", "answer nobody asked for") << 1 << QList<QByteArray>{bytes({0, 3})} << none;
        AddRow("RX55", "one byte") << 1 << none << QList<QByteArray>{bytes({0})};
        AddRow("RX55", "three bytes") << 1 << none << QList<QByteArray>{bytes({0, 2, 0})};
        AddRow("RX55", "another row") << 1 << none
                                      << QList<QByteArray>{bytes({0, 3}), bytes({0, 1}), bytes({0, 0})};
    }

    // A delete answer counts only while a delete waits for it, for the row
    // asked and with the answer's own length; anything else leaves the list
    // as it is (a debug line says why), so that the list keeps matching the
    // device and the next delete removes the song chosen. The answer to the
    // asked row, and a second delete after it, work as ever.
    void deleteAnswersOnlyForTheAskedRow()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(int, asked);
        QFETCH(QList<QByteArray>, before);
        QFETCH(QList<QByteArray>, during);
        QVERIFY(StartIn(model, mode, {QStringLiteral("songs=s0.mp3,s1.mp3,s2.mp3,s3.mp3"), QStringLiteral("silent=delete")},
                        false));
        const bool countsFromOne = info().deleteBase == 1;
        const int command = countsFromOne ? 0x23 : 0x32;
        auto answer = [&](const QByteArray& payload) {
            QByteArray frame("$");
            const int length = payload.size() + 6;
            frame += char(length >> 8);
            frame += char(length & 0xFF);
            frame += char(command);
            frame += payload;
            frame += '\0';
            frame += '#';
            return sim_->control(QStringLiteral("send ") + QString::fromLatin1(frame.toHex()));
        };
        auto success = [&](int row) {
            QByteArray payload(1, '\0');
            if (!countsFromOne)
                payload += char(0x5A); // the byte no one reads
            return payload + char(countsFromOne ? row + 1 : row);
        };

        for (const QByteArray& payload : before)
            QVERIFY(answer(payload));
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(asked)));
        QCOMPARE(Sim(QStringLiteral("IGNORED")).mid(1), (QStringList{"delete", QString::number(asked)}));
        for (const QByteArray& payload : during)
            QVERIFY(answer(payload));
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("DelMusic"), 0);
        QVERIFY(answer(success(asked)));
        QVERIFY(log().waitFor("DelMusic"));
        // The same answer again finds nothing asked.
        QVERIFY(answer(success(asked)));
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(0)));
        QCOMPARE(Sim(QStringLiteral("IGNORED")).mid(1), (QStringList{"delete", "0"}));
        QVERIFY(answer(success(0)));
        QVERIFY(log().waitFor("DelMusic"));
        QVERIFY(DeviceCaughtUp());
        QList<int> rows;
        for (const Emitted& e : log().named("DelMusic"))
            rows << e.args.value(0).toInt();
        QCOMPARE(rows, (QList<int>{asked, 0}));
        QCOMPARE(DebugCapture::instance().count(QStringLiteral("delete answer ignored")),
                 before.size() + during.size() + 1);
    }

    // A device that never answers a delete: after the answer's time a text
    // says so and asks for the list to be looked at again; a late answer
    // changes nothing, and the next delete goes out. While a delete waits,
    // another is refused with a text rather than sent: its row would name
    // another song once the first is gone.
    void deleteWithoutAnswer_data()
    {
        AddModelColumns();
        AddRow("RX40");
        AddRow("RX55");
        AddRow("TZ30", 1);
    }
    void deleteWithoutAnswer()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QVERIFY(StartIn(model, mode, {QStringLiteral("songs=s0.mp3,s1.mp3,s2.mp3"), QStringLiteral("silent=delete")},
                        false));
        const int answerMs = controller()->replyTimeouts().deleteAnswer;
        QCOMPARE(answerMs, 3000);
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(1)));
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(2)));
        QCOMPARE(Sim(QStringLiteral("IGNORED")).mid(1), (QStringList{"delete", "1"}));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(log().saw("SnakeMessage", {QStringLiteral("上一首歌曲的删除还在等待负载应答，请稍后再删除")}));
        QVERIFY(log().waitFor("SnakeMessage", {QStringLiteral("负载没有应答删除请求，请刷新媒体列表查看结果")},
                              answerMs + kLateMarginMs));
        QVERIFY2(sinceAsked.elapsed() >= answerMs, qPrintable(QString::number(sinceAsked.elapsed())));
        // The late answer, then the next delete and its answer.
        const QByteArray late = info().deleteBase == 1 ? QByteArray::fromHex("2400082300020023")
                                                       : QByteArray::fromHex("240009320000010023");
        QVERIFY(sim_->control(QStringLiteral("send ") + QString::fromLatin1(late.toHex())));
        QVERIFY(sim_->control(QStringLiteral("opt silent=")));
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(0)));
        QCOMPARE(Sim(QStringLiteral("DELETED")).mid(1), (QStringList{"0", "s0.mp3"}));
        QVERIFY(log().waitFor("DelMusic", {0}));
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("DelMusic"), 1);
        QCOMPARE(log().count("SnakeMessage"), 2);
        // Two deletes went out; the refused one did not.
        QCOMPARE(sim_->pending().count(QString::fromLatin1(info().deleteFrame)), 2);
    }

    void deleteAnswerAfterAFreshList_data()
    {
        AddModelColumns();
        AddRow("RX40");
        AddRow("RX55");
        AddRow("TZ30", 1);
    }

    // The list is fetched anew while a delete still waits for its answer, and
    // the device has already taken the song off it. The answer, coming after
    // the new list, would take the next song off the page: it is ignored, and
    // the page shows what the device holds. The next delete counts the new
    // list.
    void deleteAnswerAfterAFreshList()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QVERIFY(StartIn(model, mode, {QStringLiteral("songs=a.mp3,b.mp3,c.mp3,d.mp3"), QStringLiteral("delete_hold=1")},
                        false));
        // The delete waits for its answer as long as the test holds it back,
        // however slow the machine.
        ReplyTimeouts timeouts = controller()->replyTimeouts();
        timeouts.deleteAnswer = 600000;
        controller()->setReplyTimeouts(timeouts);
        rig_->invoke("StartGetList");
        QVERIFY(log().waitFor("AddMusic", {QStringLiteral("d.mp3")}));
        QCOMPARE(ShownList(), (QStringList{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));

        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(2)));
        QCOMPARE(Sim(QStringLiteral("DELETED")).mid(1), (QStringList{"2", "c.mp3"}));
        QVERIFY(!Sim(QStringLiteral("HELD")).isEmpty());
        rig_->invoke("StartGetList");
        QVERIFY(log().waitFor("AddMusic", {QStringLiteral("d.mp3")}));
        QCOMPARE(ShownList(), (QStringList{"a.mp3", "b.mp3", "d.mp3"}));

        QVERIFY(sim_->control(QStringLiteral("release")));
        QVERIFY(!Sim(QStringLiteral("RELEASED")).isEmpty());
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(ShownList(), (QStringList{"a.mp3", "b.mp3", "d.mp3"}));
        QCOMPARE(log().count("DelMusic"), 0);
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("delete answer ignored: no delete waits for it")));

        QVERIFY(sim_->control(QStringLiteral("opt delete_hold=")));
        rig_->invoke("DeleteFileByIndex", Q_ARG(uint8_t, uint8_t(2)));
        QCOMPARE(Sim(QStringLiteral("DELETED")).mid(1), (QStringList{"2", "d.mp3"}));
        QVERIFY(log().waitFor("DelMusic", {2}));
        QCOMPARE(ShownList(), (QStringList{"a.mp3", "b.mp3"}));
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("SnakeMessage"), 0);
    }

    // --- music ------------------------------------------------------------------------

    void musicFileProblems_data()
    {
        AddModelColumns();
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // null: the file does not exist
        QTest::addColumn<QStringList>("expected");
        const QStringList failed{"StateUpdatePrint=音乐文件处理失败!", "MusicProcessingError"};
        const QStringList corrupt = QStringList{"MusicProcessing=0"} + failed;
        const QByteArray noise = RandomBytes(4000);
        AddRow("RX40", "missing") << "gone.mp3" << QByteArray()
                                  << QStringList{"FileSendBar=0", "StopProcessing=音乐文件 gone.mp3 不存在！"};
        AddRow("RX40", "upper-case extension") << "SONG.MP3" << noise << failed;
        AddRow("RX40", "ogg") << "song.ogg" << noise << failed;
        AddRow("RX55", "missing") << "gone.wav" << QByteArray()
                                  << QStringList{"FileSendBar=0", "StopProcessing=音乐文件 gone.wav 不存在！"};
        AddRow("RX55", "corrupt WAV") << "noise.wav" << noise << corrupt;
        AddRow("RX55", "corrupt MP3") << "noise.mp3" << noise << corrupt;
        AddRow("RX55", "upper-case extension") << "SONG.MP3" << noise << failed;
        AddRow("RX55", "ogg") << "song.ogg" << noise << failed;
        AddRow("TZ30", 1, "missing") << "gone.wav" << QByteArray()
                                     << QStringList{"FileSendBar=0", "StopProcessing=音乐文件 gone.wav 不存在！"};
        AddRow("TZ30", 1, "corrupt WAV") << "noise.wav" << noise << corrupt;
        AddRow("TZ30", 1, "upper-case extension") << "SONG.MP3" << noise << failed;
    }

    // A song that cannot be made ready ends its batch with the failure text;
    // nothing is asked of the device, and the rest of the batch waits.
    void musicFileProblems()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QVERIFY(StartIn(model, mode));
        const QString path = content.isNull() ? Path(name) : WriteChosenFile(name, content);
        const QString next = WriteChosenFile(QStringLiteral("next.mp3"), RandomBytes(100));
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, (QStringList{path, next})));
        QVERIFY(WaitForAll(expected));
        QVERIFY(DeviceCaughtUp());
        QVERIFY(!SimSaw(QStringLiteral("FRAME f1")));
        QVERIFY(!SimSaw(QStringLiteral("FRAME f7")));
        QVERIFY(!log().saw("MusicProcessing", {23}));
        QCOMPARE(log().count("StartProcessing"), 1); // the batch stops at its first song
    }

    void memoryCountdown_data()
    {
        AddModelColumns();
        AddRow("RX40");
        AddRow("RX55");
        AddRow("TZ30", 1);
        AddRow("TZ30", 3);
    }

    // After an identity only the first two songs are compared with the free
    // memory (a converted song's MP3 is); the third goes whatever its size,
    // and a new identity starts the count again.
    void memoryCountdown()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QVERIFY(Start(model, {QStringLiteral("memory=1000")}));
        QVERIFY(ConnectWithMemory(QStringLiteral("1000 byte")));
        if (info().mode == 0)
            QVERIFY(UseMode(mode));
        const QString song = ChosenSong(info().converts ? QStringLiteral("big.wav") : QStringLiteral("big.mp3"), 1);
        QVERIFY(!song.isEmpty());
        QVERIFY(QFileInfo(song).size() > 1000);
        for (int i = 0; i < 2; ++i) {
            rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
            QVERIFY(WaitForAll({"MusicProcessing=100", "SnakeMessage=设备内存不足！", "StateUpdatePrint=设备内存不足!",
                                "MemoryError"}));
        }
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
        QVERIFY(log().waitFor("FileSendFinished", {info().converts ? InPctmp(QStringLiteral("big.mp3")) : song}, 60000));
        QCOMPARE(Sim(QStringLiteral("STORED")).mid(1), (QStringList{"music", Carried(mode), "big.mp3"}));
        if (mode != 1)
            QCOMPARE(Sim(QStringLiteral("HTTPPOST")).mid(1), (QStringList{"big.mp3", "md5ok"}));
        QCOMPARE(log().count("MemoryError"), 2);

        QVERIFY(ConnectDevice());
        rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
        QVERIFY(log().waitFor("MemoryError", {}, 60000));
    }

    // --- refusals, silence, late answers ----------------------------------------------

    void refusals_data()
    {
        AddModelColumns();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("debugLine"); // empty: none looked for
        // Texts marked with their translation context: every refusal comes
        // before the processing page, translated and in the snackbar.
        const QStringList firmware{"StopProcessing=DeviceController:升级固件失败:设备拒绝",
                                   "SnakeMessage=DeviceController:升级固件失败:设备拒绝"};
        const QString log = QStringLiteral("接收日志失败:设备拒绝");
        const QStringList music{"StopProcessing=DeviceController:传输音频失败:设备拒绝",
                                "SnakeMessage=DeviceController:传输音频失败:设备拒绝"};
        const QStringList markedLog{"StopProcessing=DeviceController:" + log, "SnakeMessage=DeviceController:" + log};
        const QStringList httpList{"SnakeMessage=DeviceController:获取媒体目录失败：负载拒绝"};
        AddRow("RX40", "firmware") << "firmware" << firmware << "";
        AddRow("RX40", "log") << "log" << markedLog << "";
        AddRow("RX40", "music") << "music" << music << "";
        AddRow("RX40", "list") << "list" << httpList << "";
        AddRow("RX55", "firmware") << "firmware" << firmware << "";
        AddRow("RX55", "log") << "log" << markedLog << "";
        AddRow("RX55", "music") << "music" << music << "";
        AddRow("RX55", "list") << "list" << QStringList{"SnakeMessage=DeviceController:接收媒体列表开始失败！"} << "";
        AddRow("TZ30", 1, "firmware") << "firmware" << firmware << "";
        AddRow("TZ30", 1, "log") << "log" << markedLog << "";
        AddRow("TZ30", 1, "music") << "music" << music << "";
        AddRow("TZ30", 1, "list") << "list" << QStringList{"SnakeMessage=DeviceController:接收目录失败！"}
                                  << "接收开始失败！";
        AddRow("TZ30", 3, "firmware") << "firmware" << firmware << "";
        AddRow("TZ30", 3, "log") << "log" << markedLog << "";
        AddRow("TZ30", 3, "music") << "music" << music << "";
        AddRow("TZ30", 3, "list") << "list" << httpList << "";
    }

    // Each operation refused alone, with the others still served: uploads in
    // frames by the receiver's CAN in its first answer, the rest by a status.
    void refusals()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        QFETCH(QString, debugLine);
        ContextMarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        QVERIFY(StartIn(model, mode, {QStringLiteral("refuse=") + operation}));
        StartOperation(operation);
        QVERIFY(WaitForAll(expected));
        QCOMPARE(Sim(QStringLiteral("REFUSED")).value(1), operation);
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("StopProcessing"), int(operation != QLatin1String("list")));
        QCOMPARE(log().count("SnakeMessage"), expected.filter(QStringLiteral("SnakeMessage")).size());
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("FirmwareTransmissionFinished") + log().count("FileSendFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
        QVERIFY(!SimSaw(QStringLiteral("SERVED")));
        if (!debugLine.isEmpty())
            QVERIFY(DebugCapture::instance().contains(debugLine));
    }

    // Without the device's first answer the reply timer ends the operation
    // with its type after the model's full time in that mode; a media list
    // says nothing more. In two functions, by carrier, so that their long
    // waits run in parallel.
    void silenceInFrames_data() { SilenceRows(1); }
    void silenceInFrames() { Silence(); }
    void silenceOverHttp_data() { SilenceRows(3); }
    void silenceOverHttp() { Silence(); }

    void lateAnswer_data()
    {
        AddModelColumns();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("debugLine");
        AddRow("RX55", "firmware") << "firmware" << 1 << "YModem 未初始化！";
        AddRow("RX55", "log") << "log" << 2 << "RX55 243 already timeout";
        AddRow("RX55", "list") << "list" << 4 << "RX55 243 already timeout";
        AddRow("TZ30", 1, "firmware") << "firmware" << 1 << "YModem 未初始化！";
        AddRow("TZ30", 1, "log") << "log" << 2 << "TZ30 243 already timeout";
        AddRow("TZ30", 1, "music") << "music" << 3 << "YModem 未初始化！";
        AddRow("TZ30", 1, "list") << "list" << 4 << "TZ30 48 already timeout";
        AddRow("TZ30", 3, "firmware") << "firmware" << 1 << "TZ30 247 already timeout";
        AddRow("TZ30", 3, "log") << "log" << 2 << "TZ30 247 already timeout";
        AddRow("TZ30", 3, "list") << "list" << 4 << "TZ30 247 already timeout";
    }

    // An answer after the time-out finds the engine gone (uploads in frames)
    // or nothing pending: only a debug line, nothing moves.
    void lateAnswer()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(int, type);
        QFETCH(QString, debugLine);
        QVERIFY(StartIn(model, mode, {QStringLiteral("hold=1"), QStringLiteral("serve=") + WriteDeviceLog("l.tar", "log")}));
        SetAllReplyTimeouts(300);
        StartOperation(operation);
        QVERIFY(!Sim(QStringLiteral("HELD")).isEmpty());
        QVERIFY(log().waitFor("TimeoutError", {type}));
        QVERIFY(sim_->control(QStringLiteral("release")));
        QVERIFY(DebugCapture::instance().waitFor(debugLine));
        QVERIFY(DeviceCaughtUp());
        QCOMPARE(log().count("StartProcessing"), int(operation == QLatin1String("music")));
        QCOMPARE(log().count("LogRecvFinished") + log().count("MediaListRecvFinished"), 0);
        QVERIFY(!SimSaw(QStringLiteral("STORED")));
        QVERIFY(!SimSaw(QStringLiteral("SERVED")));
    }

private:
    // The silences of every model that moves files in mode.
    void SilenceRows(int inMode)
    {
        AddModelColumns();
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("timeoutMs"); // the model's own time in that mode
        QTest::addColumn<bool>("shortened"); // the time set to timeoutMs by the test, and not measured
        QTest::addColumn<QString>("stopText"); // empty: none
        const QString firmware = QStringLiteral("发送固件失败:负载回复超时");
        const QString log = QStringLiteral("日志获取失败:负载回复超时");
        const QString music = QStringLiteral("发送音乐失败:负载回复超时");
        if (inMode == 3) {
            AddRow("RX40", "firmware") << "firmware" << 1 << 800 << true << firmware;
            AddRow("RX40", "log") << "log" << 2 << 800 << true << log;
            AddRow("RX40", "music") << "music" << 3 << 800 << true << music;
            AddRow("RX40", "list") << "list" << 4 << 800 << true << "";
        } else {
            AddRow("RX55", "firmware") << "firmware" << 1 << 3000 << false << firmware;
            AddRow("RX55", "log") << "log" << 2 << 10000 << false << log;
            AddRow("RX55", "music") << "music" << 3 << 3000 << false << music;
            AddRow("RX55", "list") << "list" << 4 << 3000 << false << "";
        }
        AddRow("TZ30", inMode, "firmware") << "firmware" << 1 << 3000 << false << firmware;
        AddRow("TZ30", inMode, "log") << "log" << 2 << (inMode == 1 ? 25000 : 10000) << false << log;
        AddRow("TZ30", inMode, "music") << "music" << 3 << 3000 << false << music;
        AddRow("TZ30", inMode, "list") << "list" << 4 << 3000 << false << "";
    }

    void Silence()
    {
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(int, type);
        QFETCH(int, timeoutMs);
        QFETCH(bool, shortened);
        QFETCH(QString, stopText);
        QVERIFY(StartIn(model, mode, {QStringLiteral("silent=") + operation}));
        if (shortened)
            ShortenHttpTimeouts(timeoutMs);
        // A song's conversion comes before its request and only adds to the
        // time measured.
        QElapsedTimer sinceStart;
        sinceStart.start();
        StartOperation(operation);
        QVERIFY(log().waitFor("TimeoutError", {type}, timeoutMs + 60000));
        if (!shortened)
            QVERIFY2(sinceStart.elapsed() >= timeoutMs, qPrintable(QString::number(sinceStart.elapsed())));
        if (!stopText.isEmpty())
            QVERIFY(log().waitFor("StopProcessing", {stopText}));
        QCOMPARE(Sim(QStringLiteral("IGNORED")).value(1), operation);
        QVERIFY(DeviceCaughtUp());
        if (stopText.isEmpty())
            QCOMPARE(log().count("StopProcessing"), 0);
        QCOMPARE(log().count("TimeoutError"), 1);
    }
};

QTEST_GUILESS_MAIN(TestAudioModels)
#include "tst_audiomodels.moc"
