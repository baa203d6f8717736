// The firmware server client against tests/sim/httpsim.py playing the
// firmware server on loopback at its real ports 4543 and 4201, inside a
// private network namespace where nothing else holds them: the query it
// sends, the entries and the newest one it reports for the answers the server
// may give, and the time limit on a server that never answers.

#include "AppSettings.h"
#include "DeviceHttp.h"
#include "DeviceRegistry.h"
#include "HttpPeers.h"
#include "WorkerThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one client reported, collected in the test's thread in the order it
// arrived.
class Collector : public QObject
{
    Q_OBJECT
public:
    QList<T_FirmwareInfo> entries;
    QList<T_FirmwareInfo> highest;
    QStringList order; // "entry", "highest", "finished", "timeout"
    int finished = 0;
    int timeouts = 0;

    void watch(DeviceHttp* http)
    {
        connect(http, &DeviceHttp::FirmwareInfo, this, [this](T_FirmwareInfo info) {
            entries << info;
            order << QStringLiteral("entry");
        });
        connect(http, &DeviceHttp::FirmwareInfo_Highest, this, [this](T_FirmwareInfo info) {
            highest << info;
            order << QStringLiteral("highest");
        });
        connect(http, &DeviceHttp::FirmwareInfoFinished, this, [this] {
            ++finished;
            order << QStringLiteral("finished");
        });
        connect(http, &DeviceHttp::FirmwareInfoTimeout, this, [this] {
            ++timeouts;
            order << QStringLiteral("timeout");
        });
    }

    QStringList versions() const
    {
        QStringList out;
        for (const T_FirmwareInfo& info : entries)
            out << info.version;
        return out;
    }
};

// One client in a thread of its own, as the list dialog runs it.
struct ClientRig
{
    WorkerThread thread;
    DeviceHttp* http = nullptr;
    Collector seen;

    explicit ClientRig(bool testMode = false, int timeoutMs = DeviceHttp::kRequestTimeoutMs)
    {
        http = new DeviceHttp();
        http->testMode = testMode;
        http->requestTimeoutMs = timeoutMs;
        thread.adopt(http);
        seen.watch(http);
        thread.start();
    }

    void request(int index)
    {
        QMetaObject::invokeMethod(http, "GetFirmwareInfo", Qt::QueuedConnection, Q_ARG(int, index));
    }
};

QByteArray Entry(const QString& version, const QString& url, const QString& model = QStringLiteral("NK80"))
{
    return QStringLiteral(R"({"firmwareUrl":"%1","version":"%2","versionName":"V%2","model":"%3",)"
                          R"("updateInfo":"说明","force":"0","createTime":"2024-01-02 03:04:05",)"
                          R"("englishUpdateInfo":"notes"})")
        .arg(url, version, model)
        .toUtf8();
}

QByteArray ListAnswer(const QList<QByteArray>& entries)
{
    QByteArray list;
    for (const QByteArray& e : entries)
        list += (list.isEmpty() ? "" : ",") + e;
    return R"({"code":200,"msg":"ok","data":{"count":)" + QByteArray::number(entries.size()) + R"(,"list":[)" + list
        + "]}}";
}

} // namespace

class TstDeviceHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void parsedEntryMembers();
    void querySentToTheModePort_data();
    void querySentToTheModePort();
    void answers_data();
    void answers();
    void notADeviceSendsNothing();
    void newRequestDropsTheWaitingOne();
    void slowServerStillAnswers();
    void silentServerEndsAtTheTimeLimit();
    void overlongAnswerIsDropped();

private:
    QTemporaryDir work_;
    // The firmware server for the whole suite, at its port and at its test
    // port.
    FirmwareServerSim server_;
    FirmwareServerSim testServer_;
};

void TstDeviceHttp::initTestCase()
{
    RegisterFirmwareInfoMetaType();
    QVERIFY(work_.isValid());
    QVERIFY(QDir::setCurrent(work_.path()));
    AppSettings::SetValue(QStringLiteral("firmware_server_host"), QStringLiteral("127.0.0.1"));
    QVERIFY2(server_.serve(4543), "python3 and a free port 4543 are needed");
    QVERIFY2(testServer_.serve(4201), "python3 and a free port 4201 are needed");
}

void TstDeviceHttp::init()
{
    QVERIFY(server_.reset());
    QVERIFY(testServer_.reset());
}

// Every member from its key; a number where text is expected gives empty
// text (and, for the release notes, the number); a missing key gives empty
// text.
void TstDeviceHttp::parsedEntryMembers()
{
    const QByteArray body = R"({"data":{"count":2,"list":[
        {"firmwareUrl":"a.bin","version":"01.02.03.04","versionName":"V1","model":"NK80","updateInfo":"说明",
         "force":"1","createTime":"2024-01-02","englishUpdateInfo":"notes"},
        {"version":"02.00.00.00","updateInfo":42,"model":7}]}})";
    QList<T_FirmwareInfo> entries;
    QVERIFY(DeviceHttp::ParseFirmwareList(body, &entries));
    QCOMPARE(entries.size(), 2);
    const T_FirmwareInfo& full = entries.at(0);
    QCOMPARE(full.firmwareUrl, QStringLiteral("a.bin"));
    QCOMPARE(full.version, QStringLiteral("01.02.03.04"));
    QCOMPARE(full.versionName, QStringLiteral("V1"));
    QCOMPARE(full.model, QStringLiteral("NK80"));
    QCOMPARE(full.updateInfo, QStringLiteral("说明"));
    QCOMPARE(full.updateInfoNumber, 0);
    QCOMPARE(full.force, QStringLiteral("1"));
    QCOMPARE(full.createTime, QStringLiteral("2024-01-02"));
    QCOMPARE(full.englishUpdateInfo, QStringLiteral("notes"));
    const T_FirmwareInfo& sparse = entries.at(1);
    QCOMPARE(sparse.updateInfo, QString());
    QCOMPARE(sparse.updateInfoNumber, 42);
    QCOMPARE(sparse.model, QString());
    QCOMPARE(sparse.firmwareUrl, QString());
    QCOMPARE(sparse.englishUpdateInfo, QString());
}

void TstDeviceHttp::querySentToTheModePort_data()
{
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<int>("index");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QString>("path");
    QTest::newRow("NK80") << false << int(E_OVUDevice::NK80) << quint16(4543)
                          << "/firmwareVersionInfo/query/one?model=NK80";
    QTest::newRow("RX40-K4 by its display name") << false << int(E_OVUDevice::RX40K4) << quint16(4543)
                                                 << "/firmwareVersionInfo/query/one?model=RX40-K4";
    QTest::newRow("test mode") << true << int(E_OVUDevice::TZ230Pro) << quint16(4201)
                               << "/firmwareVersionInfo/query/one?model=TZ230Pro";
}

void TstDeviceHttp::querySentToTheModePort()
{
    QFETCH(bool, testMode);
    QFETCH(int, index);
    QFETCH(quint16, port);
    QFETCH(QString, path);
    ClientRig rig(testMode);
    rig.request(index);
    QTRY_COMPARE_WITH_TIMEOUT(rig.seen.finished, 1, 20000);

    const HttpSim& asked = port == 4543 ? server_ : testServer_;
    const HttpSim& other = port == 4543 ? testServer_ : server_;
    const QList<HttpRecord> records = asked.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).method, QStringLiteral("GET"));
    QCOMPARE(records.at(0).path, path);
    QCOMPARE(other.records().size(), 0);
}

void TstDeviceHttp::answers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("versions");  // of the entries, in order
    QTest::addColumn<QString>("newestUrl");     // empty: no newest entry

    QTest::newRow("server's order, newest in the middle")
        << ListAnswer({Entry("01.01.00.00", "a"), Entry("01.03.00.00", "b"), Entry("01.02.00.00", "c")})
        << QStringList{"01.01.00.00", "01.03.00.00", "01.02.00.00"} << "b";
    QTest::newRow("equal newest: the later wins")
        << ListAnswer({Entry("01.03.00.00", "first"), Entry("01.01.00.00", "x"), Entry("01.03.00.00", "second")})
        << QStringList{"01.03.00.00", "01.01.00.00", "01.03.00.00"} << "second";
    QTest::newRow("one entry") << ListAnswer({Entry("02.00.00.00", "only")}) << QStringList{"02.00.00.00"} << "only";
    QTest::newRow("entries whose model reads NULL")
        << ListAnswer({Entry("01.00.00.00", "a", "NULL"), Entry("01.00.00.01", "b", "NULL")})
        << QStringList{"01.00.00.00", "01.00.00.01"} << "b";
    QTest::newRow("unusable versions left out")
        << ListAnswer({Entry("01.02", "short"), Entry("1.2.3.4", "one digit"), Entry("../01.02.03.04", "path"),
                       Entry("01.02.03.04", "good"), Entry("", "empty")})
        << QStringList{"01.02.03.04"} << "good";
    QTest::newRow("empty list") << ListAnswer({}) << QStringList() << "";
    QTest::newRow("count without list") << QByteArray(R"({"data":{"count":0}})") << QStringList() << "";
    QTest::newRow("list that is no array")
        << QByteArray(R"({"data":{"count":1,"list":{"version":"01.00.00.00"}}})") << QStringList() << "";
    QTest::newRow("no count") << QByteArray(R"({"data":{"list":[)" + Entry("01.00.00.00", "a") + "]}}")
                              << QStringList() << "";
    QTest::newRow("no data") << QByteArray(R"({"count":1,"list":[)" + Entry("01.00.00.00", "a") + "]}")
                             << QStringList() << "";
    QTest::newRow("malformed") << QByteArray(R"({"data":{"count":1,"list":[)") << QStringList() << "";
    QTest::newRow("array at the top") << QByteArray("[" + Entry("01.00.00.00", "a") + "]") << QStringList() << "";
    QTest::newRow("HTML error page") << QByteArray("<html><body>502 Bad Gateway</body></html>") << QStringList()
                                     << "";
}

void TstDeviceHttp::answers()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, versions);
    QFETCH(QString, newestUrl);
    server_.setFirmwareList(body);

    ClientRig rig;
    rig.request(int(E_OVUDevice::NK80));
    QTRY_COMPARE_WITH_TIMEOUT(rig.seen.finished, 1, 20000);

    QCOMPARE(rig.seen.versions(), versions);
    if (newestUrl.isEmpty()) {
        QCOMPARE(rig.seen.highest.size(), 0);
    } else {
        QCOMPARE(rig.seen.highest.size(), 1);
        QCOMPARE(rig.seen.highest.first().firmwareUrl, newestUrl);
        // The newest comes after every entry of its request.
        QCOMPARE(rig.seen.order.indexOf(QStringLiteral("highest")), versions.size());
    }
    QCOMPARE(rig.seen.timeouts, 0);
}

// No request for an index that names no model; the next request is the
// first the server sees.
void TstDeviceHttp::notADeviceSendsNothing()
{
    ClientRig rig;
    for (int index : {0, 1, 21, -3})
        rig.request(index);
    rig.request(int(E_OVUDevice::DW51));
    QTRY_COMPARE_WITH_TIMEOUT(rig.seen.finished, 1, 20000);
    const QList<HttpRecord> records = server_.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).path, QStringLiteral("/firmwareVersionInfo/query/one?model=DW51"));
}

// A request made while another waits for its answer replaces it: only the
// newer one's entries come.
void TstDeviceHttp::newRequestDropsTheWaitingOne()
{
    for (const char* name : {"NK80_V01.00.00.00.bin", "DW51_V02.00.00.00.bin"})
        QVERIFY(server_.addFile(QLatin1String(name)));
    server_.setFirmwareListMode("slow 1500");

    ClientRig rig;
    rig.request(int(E_OVUDevice::NK80));
    QTRY_COMPARE_WITH_TIMEOUT(server_.records().size(), 1, 20000);
    rig.request(int(E_OVUDevice::DW51));
    QTRY_COMPARE_WITH_TIMEOUT(rig.seen.finished, 1, 20000);
    QCOMPARE(server_.records().size(), 2);
    QCOMPARE(rig.seen.versions(), QStringList{"02.00.00.00"});
    QCOMPARE(rig.seen.highest.size(), 1);
    QCOMPARE(rig.seen.highest.first().model, QStringLiteral("DW51"));
    // And the dropped one sends nothing later either: a third request's
    // answer is the next thing that comes.
    server_.setFirmwareListMode("");
    rig.request(int(E_OVUDevice::NK80));
    QTRY_COMPARE_WITH_TIMEOUT(rig.seen.finished, 2, 20000);
    QCOMPARE(rig.seen.versions(), (QStringList{"02.00.00.00", "01.00.00.00"}));
    QCOMPARE(rig.seen.timeouts, 0);
}

void TstDeviceHttp::slowServerStillAnswers()
{
    QVERIFY(server_.addFile(QStringLiteral("NK80_V01.05.00.00.bin")));
    server_.setFirmwareListMode("slow 2000");
    ClientRig rig;
    rig.request(int(E_OVUDevice::NK80));
    QTRY_COMPARE_WITH_TIMEOUT(rig.seen.finished, 1, 20000);
    QCOMPARE(rig.seen.versions(), QStringList{"01.05.00.00"});
    QCOMPARE(rig.seen.highest.first().firmwareUrl, QStringLiteral("NK80_V01.05.00.00.bin"));
    QCOMPARE(rig.seen.timeouts, 0);
}

// A server that takes the request and never answers: the request ends at
// the client's time limit, at its real length, with nothing reported but
// the time-out.
void TstDeviceHttp::silentServerEndsAtTheTimeLimit()
{
    server_.setFirmwareListMode("silent");
    ClientRig rig;
    QElapsedTimer clock;
    clock.start();
    rig.request(int(E_OVUDevice::NK80));
    QTRY_COMPARE_WITH_TIMEOUT(rig.seen.timeouts, 1, DeviceHttp::kRequestTimeoutMs + 20000);
    // Not cut short: a coarse timer may fire up to 5 % early, never sooner.
    QVERIFY2(clock.elapsed() >= DeviceHttp::kRequestTimeoutMs * 94 / 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server_.records().size(), 1);
    QCOMPARE(rig.seen.order, QStringList{"timeout"});
}

void TstDeviceHttp::overlongAnswerIsDropped()
{
    // A valid start, then far more than any list.
    QByteArray body = R"({"data":{"count":1,"list":[)" + Entry("01.00.00.00", "a") + R"(],"pad":")";
    body += QByteArray(int(DeviceHttp::kMaxAnswerBytes) + 1024, 'x');
    body += "\"}}";
    server_.setFirmwareList(body);
    ClientRig rig;
    rig.request(int(E_OVUDevice::NK80));
    QTRY_COMPARE_WITH_TIMEOUT(rig.seen.finished, 1, 30000);
    QCOMPARE(rig.seen.entries.size(), 0);
    QCOMPARE(rig.seen.highest.size(), 0);
}

QTEST_GUILESS_MAIN(TstDeviceHttp)
#include "tst_devicehttp.moc"
