#include "AppSettings.h"
#include "Globals.h"
#include "HttpClient.h"
#include "HttpPeers.h"

#include "TestFiles.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace TestFiles;

namespace {

// md5sum's answer for a file, the independent reference for "ovumd5".
QString Md5Sum(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("md5sum"), {path});
    p.closeWriteChannel();
    if (!p.waitForFinished(TestTime::scaled(10000)) || p.exitCode() != 0)
        return QString();
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

QStringList FilesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Everything a client emitted, in order, received in the test's thread.
struct Events
{
    QObject context;
    QStringList order;
    QList<int> progress;
    int starts = 0;
    int finishes = 0;
    int errors = 0;
    int waiting = 0;
    QString finishPath;

    explicit Events(HttpClient* c)
    {
        QObject::connect(c, &HttpClient::Start, &context, [this] { ++starts; order << "Start"; });
        QObject::connect(c, &HttpClient::Progress, &context, [this](int p) {
            progress << p;
            order << QStringLiteral("Progress %1").arg(p);
        });
        QObject::connect(c, &HttpClient::MightBeWaiting, &context, [this] {
            ++waiting;
            order << "MightBeWaiting";
        });
        QObject::connect(c, &HttpClient::Finish, &context, [this](const QString& path) {
            ++finishes;
            finishPath = path;
            order << "Finish";
        });
        QObject::connect(c, &HttpClient::Error, &context, [this] { ++errors; order << "Error"; });
    }

    int ends() const { return finishes + errors; }

    // Progress is whole percent, never negative, never past 100, never back.
    bool progressSane() const
    {
        int last = 0;
        for (int p : progress) {
            if (p < 0 || p > 100 || p < last)
                return false;
            last = p;
        }
        return true;
    }
};

// A raw HTTP peer on loopback that counts the requests it reads (each head
// with its announced body) and, per its mode, answers them or closes the
// connection without an answer: as a device that stores the file and then
// resets, or that drops a kept-alive connection when the next request comes.
class ClosingPeer : public QObject
{
public:
    enum Mode { CloseAfterHead, CloseAfterBody, AnswerFirstThenClose };

    explicit ClosingPeer(Mode mode) : mode_(mode)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            }
        });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/fw").arg(server_.serverPort()); }
    int requests() const { return requests_; }

private:
    void Read(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        for (;;) {
            const int headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qint64 length = 0;
            for (const QByteArray& line : buffer.left(headEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            const bool closeNow = mode_ == CloseAfterHead
                                  || (mode_ == AnswerFirstThenClose && requests_ > 0);
            if (!closeNow && buffer.size() < headEnd + 4 + length)
                return;
            ++requests_;
            if (closeNow || mode_ == CloseAfterBody) {
                buffers_.remove(socket);
                socket->disconnectFromHost();
                return;
            }
            buffer.remove(0, int(headEnd + 4 + length));
            socket->write("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok");
        }
    }

    const Mode mode_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    int requests_ = 0;
};

// How much later than it is due an event may come on a loaded machine: a
// peer's answer, the end of a request after its limit (the limit's own timer
// and the look at what the peer took). Scaled.
constexpr int kMarginMs = 5000;

// An upload far larger than the buffers between the PC and a slow device.
constexpr int kSlowUploadBytes = 3 * 1024 * 1024;

// Waits until done() holds: dueMs, when the event is due (an interval the
// client keeps, or a peer's own pace; not scaled), and the margin after it
// (scaled). A miss ends the wait at its deadline, so a missing event fails
// within the margin of when it was due (QTRY_* waits twice its time again
// before it fails, to tell whether a longer wait would have done).
template <typename Done>
bool WaitUntil(Done done, int dueMs = 0, int marginMs = kMarginMs)
{
    const bool held = QTest::qWaitFor(done, dueMs + TestTime::scaled(marginMs));
    // What a client emitted before the awaited event is in the queue by
    // now: delivered, it is there to check.
    QCoreApplication::processEvents();
    return held;
}

// A client in a worker thread of its own, as the controllers run it.
struct ThreadedClient
{
    QThread thread;
    HttpClient* client = new HttpClient;
    Events events{client};

    ThreadedClient()
    {
        client->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, client, &QObject::deleteLater);
        thread.start();
    }
    ~ThreadedClient() { finish(); }

    template <typename... Args>
    void invoke(const char* slot, Args... args)
    {
        QMetaObject::invokeMethod(client, slot, Qt::QueuedConnection, Q_ARG(QString, args)...);
    }

    // Waits for the request slot to return and delivers what it emitted.
    void finish()
    {
        if (!thread.isRunning())
            return;
        thread.quit();
        thread.wait();
        QCoreApplication::sendPostedEvents();
    }
};

} // namespace

class TstHttpClient : public QObject
{
    Q_OBJECT

    QTemporaryDir cwd;    // working directory: config.ini, and none of the files sent
    QTemporaryDir work;   // the files sent and received
    QTemporaryDir served; // what the peers serve
    HttpSim sim;
    PlainHttpServer plain;

    QString NewFolder()
    {
        static int n = 0;
        const QString path = work.filePath(QStringLiteral("out%1").arg(++n));
        QDir().mkpath(path);
        return path;
    }

    void ConfigureLogService()
    {
        AppSettings::SetValue(QStringLiteral("log_service_url"), sim.markedUrl(QStringLiteral("/prod")).toString());
        AppSettings::SetValue(QStringLiteral("log_service_test_url"),
                              sim.markedUrl(QStringLiteral("/test/")).toString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(cwd.isValid() && work.isValid() && served.isValid());
        // Away from the files: a client that opens a bare file name fails.
        QVERIFY(QDir::setCurrent(cwd.path()));
        QVERIFY2(sim.start(served.path()), "python3 with tests/sim/httpsim.py did not start");
        QVERIFY2(plain.start(served.path()), "python3 -m http.server did not start");
        ConfigureLogService();
    }

    // Each test function's requests carry its name, so that a late request
    // of an earlier test never counts as one of its own (the rows of a
    // table share it; cleanup() empties the records between them).
    void init()
    {
        sim.setMark(QString::fromLatin1(QTest::currentTestFunction()));
        ConfigureLogService();
    }

    void cleanup()
    {
        debugMode = false;
        sim.setUploadReply(QByteArray());
        sim.setSaveReply(QByteArray());
        sim.clearRecords();
    }

    // --- GetToFile ---------------------------------------------------------

    void downloadFromPythonServer()
    {
        const QByteArray data = RandomBytes(3 * 1024 * 1024 + 123, 1);
        QVERIFY(WriteFile(served.filePath(QStringLiteral("fw 1.bin")), data));
        const QString folder = NewFolder();
        QVERIFY(WriteFile(folder + QStringLiteral("/fw 1.bin"), "an older file"));

        HttpClient client;
        Events ev(&client);
        client.GetToFile(plain.url(QStringLiteral("/fw%201.bin")).toString(), folder);

        QCOMPARE(ev.finishes, 1);
        QCOMPARE(ev.errors, 0);
        QCOMPARE(ev.order.first(), QStringLiteral("Start"));
        QCOMPARE(ev.order.last(), QStringLiteral("Finish"));
        QCOMPARE(ev.finishPath, folder + QStringLiteral("/fw 1.bin"));
        QVERIFY(ev.progressSane());
        QCOMPARE(ev.progress.last(), 100);
        QVERIFY(ReadFile(ev.finishPath) == data);
        QCOMPARE(FilesIn(folder), QStringList{QStringLiteral("fw 1.bin")});
    }

    void downloadEmptyFile()
    {
        QVERIFY(WriteFile(served.filePath(QStringLiteral("empty.bin")), QByteArray()));
        const QString folder = NewFolder();
        HttpClient client;
        Events ev(&client);
        client.GetToFile(plain.url(QStringLiteral("/empty.bin")).toString(), folder);
        QCOMPARE(ev.finishes, 1);
        QCOMPARE(ev.errors, 0);
        QCOMPARE(FilesIn(folder), QStringList{QStringLiteral("empty.bin")});
        QCOMPARE(QFileInfo(ev.finishPath).size(), qint64(0));
        QVERIFY(ev.progress.isEmpty() || ev.progress.last() == 100);
    }

    void downloadWithoutAnnouncedLength()
    {
        // Chunked coding: no total, so no progress can be computed; none of
        // what is reported may be negative.
        const int length = 123457;
        const QString folder = NewFolder();
        HttpClient client;
        Events ev(&client);
        client.GetToFile(sim.markedUrl(QStringLiteral("/chunked?length=%1").arg(length)).toString(), folder);
        QCOMPARE(ev.finishes, 1);
        QVERIFY2(ev.progressSane(), qPrintable(ev.order.join(',')));
        QByteArray expected(length, '\0');
        for (int i = 0; i < length; ++i)
            expected[i] = char(i & 0xFF);
        QVERIFY(ReadFile(folder + QStringLiteral("/chunked")) == expected);
    }

    void firmwareServerDownloadSavesAsDownload()
    {
        // Every character that means something in a query must survive.
        const QString name = QStringLiteral("NK80 V01&x=1+2%41#.bin");
        const QByteArray data = RandomBytes(70000, 2);
        QVERIFY(WriteFile(served.filePath(name), data));
        sim.setMark(QString()); // the firmware server's URL has no room for a mark
        const QUrl url = FirmwareDownloadUrl(QStringLiteral("127.0.0.1"), sim.port(), name);
        const QString folder = NewFolder();

        HttpClient client;
        Events ev(&client);
        client.GetToFile(url.toString(QUrl::FullyEncoded), folder + QLatin1Char('/'));

        QCOMPARE(ev.finishes, 1);
        QCOMPARE(ev.finishPath, folder + QStringLiteral("/download"));
        QVERIFY(ReadFile(ev.finishPath) == data);
        const QList<HttpRecord> recs = sim.records();
        QCOMPARE(recs.size(), 1);
        QCOMPARE(QUrlQuery(QUrl(recs[0].path)).queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded),
                 name);
    }

    void firmwareServerPort()
    {
        QCOMPARE(FirmwareServerPort(), quint16(4543));
        debugMode = true;
        QCOMPARE(FirmwareServerPort(), quint16(4201));
    }

    void downloadRefused_data()
    {
        QTest::addColumn<QString>("url");
        // "new": a fresh, empty folder; "none": no folder given; "missing":
        // a folder that does not exist.
        QTest::addColumn<QString>("folder");
        sim.setMark(QString::fromLatin1(QTest::currentTestFunction())); // before init()
        const QString base = sim.markedUrl(QString()).toString();
        QTest::newRow("encoded slashes climb out") << base + "/files/..%2F..%2Fevil.bin" << "new";
        QTest::newRow("encoded dot-dot") << base + "/files/%2E%2E" << "new";
        QTest::newRow("encoded backslash") << base + "/files/a%5C..%5Cb.bin" << "new";
        QTest::newRow("NUL in name") << base + "/files/a.bin%00.txt" << "new";
        // Names that would read as two lines, or move a terminal's cursor.
        QTest::newRow("line feed in name") << base + "/files/a%0Ab.tar" << "new";
        QTest::newRow("carriage return in name") << base + "/files/a%0Db.tar" << "new";
        QTest::newRow("escape in name") << base + "/files/a%1B%5B2Jb.tar" << "new";
        QTest::newRow("DEL in name") << base + "/files/a%7Fb.tar" << "new";
        QTest::newRow("C1 control in name") << base + "/files/a%C2%85b.tar" << "new";
        QTest::newRow("line separator in name") << base + "/files/a%E2%80%A8b.tar" << "new";
        QTest::newRow("no file name") << base + "/files/" << "new";
        QTest::newRow("file scheme") << "file:///etc/hostname" << "new";
        QTest::newRow("ftp scheme") << "ftp://127.0.0.1/x.bin" << "new";
        QTest::newRow("empty url") << "" << "new";
        QTest::newRow("broken url") << "http://[::1/x.bin" << "new";
        QTest::newRow("empty folder argument") << base + "/files/x.bin" << "none";
        QTest::newRow("missing folder") << base + "/files/x.bin" << "missing";
    }
    void downloadRefused()
    {
        QFETCH(QString, url);
        QFETCH(QString, folder);
        const QString fresh = NewFolder();
        const QString missing = work.filePath(QStringLiteral("no/such/folder"));
        const QString target = folder == "new" ? fresh : folder == "missing" ? missing : QString();
        HttpClient client;
        Events ev(&client);
        client.GetToFile(url, target);

        QCOMPARE(ev.order, QStringList{QStringLiteral("Error")});
        QVERIFY(FilesIn(fresh).isEmpty());
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("evil.bin"))));
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("no"))));
        QVERIFY(sim.records().isEmpty()); // nothing was asked of the peer
    }

    void downloadFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("plainServer"); // python3 -m http.server; else httpsim.py
        QTest::newRow("404") << "/status/404" << false;
        QTest::newRow("404 of python3 -m http.server") << "/no-such-file.bin" << true;
        QTest::newRow("500") << "/status/500" << false;
        QTest::newRow("redirect is not the file") << "/status/302" << false;
        QTest::newRow("server closes mid-body") << "/truncate?length=1048576&send=100000" << false;
        QTest::newRow("2 GiB announced, 1 MiB sent")
            << "/truncate?length=2147483648&send=1048576" << false;
        QTest::newRow("empty body where bytes were announced") << "/truncate?length=10&send=0" << false;
    }
    void downloadFails()
    {
        QFETCH(QString, path);
        QFETCH(bool, plainServer);
        // Into an empty folder, and over a good copy from an earlier download,
        // which must survive the failed one.
        for (const bool older : {false, true}) {
            const QString folder = NewFolder();
            const QString name = QUrl(path).path().section(QLatin1Char('/'), -1);
            if (older)
                QVERIFY(TestFiles::WriteFile(folder + QLatin1Char('/') + name, "the good copy"));
            HttpClient client;
            Events ev(&client);
            client.GetToFile((plainServer ? plain.url(path) : sim.markedUrl(path)).toString(), folder);

            QCOMPARE(ev.errors, 1);
            QCOMPARE(ev.finishes, 0);
            QCOMPARE(ev.order.first(), QStringLiteral("Start"));
            QVERIFY2(ev.progressSane(), qPrintable(ev.order.join(',')));
            // No full bar over a failure: an error page's bytes are not the
            // file's, and a file cut short is not whole.
            QVERIFY2(ev.progress.isEmpty() || ev.progress.last() < 100, qPrintable(ev.order.join(',')));
            QCOMPARE(FilesIn(folder), older ? QStringList{name} : QStringList());
            if (older)
                QCOMPARE(TestFiles::ReadFile(folder + QLatin1Char('/') + name), QByteArray("the good copy"));
        }
    }

    // A peer that falls silent ends the download after the idle limit, with
    // no part file left and an older copy kept; a slow but steady one does
    // not, however long it takes in all.
    void idleLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<int>("dueMs"); // when the download ends
        const int limitMs = 2000;
        QTest::newRow("silent after a first chunk") << "/stall?length=10485760&send=65536" << false << limitMs;
        QTest::newRow("silent before the first byte") << "/stall?length=10485760&send=0" << false << limitMs;
        // 512 pieces 10 ms apart, and the peer's own work between them.
        QTest::newRow("steady, longer than the limit") << "/trickle?length=2097152" << true << 8000;
    }
    void idleLimit()
    {
        QFETCH(QString, path);
        QFETCH(bool, completes);
        QFETCH(int, dueMs);
        const QString folder = NewFolder();
        const QString name = QUrl(path).path().section(QLatin1Char('/'), -1);
        QVERIFY(TestFiles::WriteFile(folder + QLatin1Char('/') + name, "the good copy"));
        ThreadedClient tc;
        // Above the trickle's 10 ms gaps by far, below its 5 s in all.
        tc.client->downloadIdleLimitMs = 2000;
        tc.invoke("GetToFile", sim.markedUrl(path).toString(), folder);
        // The peers hold on for minutes: the limit ends a silent download.
        QVERIFY2(WaitUntil([&] { return tc.events.ends() == 1; }, dueMs), qPrintable(tc.events.order.join(',')));
        tc.finish();
        const Events& ev = tc.events;
        QCOMPARE(ev.ends(), 1);
        QCOMPARE(ev.finishes, completes ? 1 : 0);
        QCOMPARE(FilesIn(folder), QStringList{name});
        if (completes)
            QCOMPARE(QFileInfo(folder + QLatin1Char('/') + name).size(), qint64(2097152));
        else
            QCOMPARE(TestFiles::ReadFile(folder + QLatin1Char('/') + name), QByteArray("the good copy"));
    }

    void stopDuringDownload_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("bySlot");
        QTest::addColumn<bool>("flowing");
        QTest::newRow("peer silent after a first chunk") << "/stall?length=10485760&send=65536" << false << false;
        QTest::newRow("data still flowing") << "/trickle?length=104857600" << false << true;
        QTest::newRow("2 GiB announced, silent") << "/stall?length=2147483648&send=65536" << false << false;
        QTest::newRow("queued Stop()") << "/trickle?length=104857600" << true << true;
    }
    void stopDuringDownload()
    {
        QFETCH(QString, path);
        QFETCH(bool, bySlot);
        QFETCH(bool, flowing);
        const QString folder = NewFolder();
        ThreadedClient tc;
        tc.invoke("GetToFile", sim.markedUrl(path).toString(), folder);
        // The peer has the request (and, where it trickles, data arrives);
        // a silent peer gives no progress report to wait for.
        QVERIFY(WaitUntil([&] { return sim.records().size() == 1; }));
        if (flowing)
            QVERIFY(WaitUntil([&] { return !tc.events.progress.isEmpty(); }));
        QCOMPARE(tc.events.starts, 1);
        QCOMPARE(FilesIn(folder).size(), 1);
        QVERIFY(FilesIn(folder).first().endsWith(QStringLiteral(".part")));
        if (bySlot)
            QMetaObject::invokeMethod(tc.client, "Stop", Qt::QueuedConnection);
        else
            tc.client->stopFlag = true;
        QVERIFY(WaitUntil([&] { return tc.events.ends() == 1; }));
        tc.finish();

        QCOMPARE(tc.events.errors, 1);
        QCOMPARE(tc.events.finishes, 0);
        QVERIFY(tc.events.progressSane());
        QVERIFY2(FilesIn(folder).isEmpty(), qPrintable(FilesIn(folder).join(',')));
    }

    void threadQuitDuringDownload()
    {
        // Shut-down asks the worker thread to quit while a request runs; that
        // ends the local loop, and the request must end as failed.
        const QString folder = NewFolder();
        ThreadedClient tc;
        tc.invoke("GetToFile", sim.markedUrl(QStringLiteral("/stall?length=10485760&send=65536")).toString(), folder);
        QVERIFY(WaitUntil([&] { return sim.records().size() == 1; }));
        tc.finish();
        QCOMPARE(tc.events.errors, 1);
        QCOMPARE(tc.events.finishes, 0);
        QVERIFY(FilesIn(folder).isEmpty());
    }

    void stopBeforeTheRequestRuns()
    {
        // A stop that lands before the slot runs is not forgotten.
        const QString folder = NewFolder();
        HttpClient client;
        Events ev(&client);
        client.stopFlag = true;
        client.GetToFile(sim.markedUrl(QStringLiteral("/trickle?length=104857600")).toString(), folder);
        QCOMPARE(ev.errors, 1);
        QCOMPARE(ev.finishes, 0);
        QVERIFY(FilesIn(folder).isEmpty());
    }

    // --- Post ----------------------------------------------------------------

    void postSendsFileWithMd5()
    {
        const QString path = work.filePath(QStringLiteral("fw 1.bin"));
        const QByteArray data = RandomBytes(700 * 1024 + 7, 3);
        QVERIFY(WriteFile(path, data));

        HttpClient client;
        Events ev(&client);
        client.Post(sim.markedUrl(QStringLiteral("/upload")).toString(), path);

        QCOMPARE(ev.finishes, 1);
        QCOMPARE(ev.errors, 0);
        QCOMPARE(ev.finishPath, path);
        QCOMPARE(ev.order.first(), QStringLiteral("Start"));
        QCOMPARE(ev.order.last(), QStringLiteral("Finish"));
        QCOMPARE(ev.waiting, 1);
        QVERIFY(ev.order.indexOf(QStringLiteral("Progress 100")) < ev.order.indexOf(QStringLiteral("MightBeWaiting")));
        QVERIFY(ev.progressSane());

        const QList<HttpRecord> recs = sim.records();
        QCOMPARE(recs.size(), 1);
        QCOMPARE(recs[0].method, QStringLiteral("POST"));
        QCOMPARE(recs[0].path, QStringLiteral("/upload/fw%201.bin"));
        QCOMPARE(recs[0].header(QStringLiteral("Content-Type")), QStringLiteral("text/plain"));
        QCOMPARE(recs[0].header(QStringLiteral("ovumd5")), Md5Sum(path));
        QCOMPARE(recs[0].header(QStringLiteral("Content-Length")), QString::number(data.size()));
        QVERIFY(recs[0].body == data);
        QCOMPARE(GetFileMd5(path), Md5Sum(path));
    }

    void postIsNeverSentTwice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("size");
        QTest::newRow("closed once the whole file is in") << int(ClosingPeer::CloseAfterBody) << 300000;
        QTest::newRow("closed once the head is in") << int(ClosingPeer::CloseAfterHead) << 300000;
        QTest::newRow("small file, closed once it is in") << int(ClosingPeer::CloseAfterBody) << 100;
        QTest::newRow("kept-alive connection closed at the next request")
            << int(ClosingPeer::AnswerFirstThenClose) << 300000;
    }

    // The network layer sends a request again when its connection closes
    // before the answer, POST included: a device would store the file twice.
    // A connection lost that way ends the upload with an error, after one
    // request.
    void postIsNeverSentTwice()
    {
        QFETCH(int, mode);
        QFETCH(int, size);
        ClosingPeer peer{ClosingPeer::Mode(mode)};
        QVERIFY(peer.listen());
        const QString path = work.filePath(QStringLiteral("twice.bin"));
        QVERIFY(WriteFile(path, RandomBytes(size, 6)));
        int expectedRequests = 1;
        if (mode == ClosingPeer::AnswerFirstThenClose) {
            HttpClient first;
            Events ev(&first);
            first.Post(peer.url(), path);
            QCOMPARE(ev.order.last(), QStringLiteral("Finish"));
            expectedRequests = 2;
        }
        HttpClient client;
        Events ev(&client);
        client.Post(peer.url(), path);
        QCOMPARE(peer.requests(), expectedRequests);
        QCOMPARE(ev.errors, 1);
        QCOMPARE(ev.finishes, 0);
    }

    void postEmptyFile()
    {
        const QString path = work.filePath(QStringLiteral("empty.bin"));
        QVERIFY(WriteFile(path, QByteArray()));
        HttpClient client;
        Events ev(&client);
        client.Post(sim.markedUrl(QStringLiteral("/upload")).toString(), path);

        QCOMPARE(ev.order, (QStringList{"Start", "Progress 100", "MightBeWaiting", "Finish"}));
        const QList<HttpRecord> recs = sim.records();
        QCOMPARE(recs.size(), 1);
        QCOMPARE(recs[0].header(QStringLiteral("ovumd5")), Md5Sum(path));
        QCOMPARE(recs[0].header(QStringLiteral("Content-Length")), QStringLiteral("0"));
        QVERIFY(recs[0].body.isEmpty());
    }

    void postRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("file");
        sim.setMark(QString::fromLatin1(QTest::currentTestFunction())); // before init()
        const QString ok = sim.markedUrl(QStringLiteral("/upload")).toString();
        QTest::newRow("missing file") << ok << "no-such-file.bin";
        QTest::newRow("empty file argument") << ok << "";
        QTest::newRow("empty url") << "" << "payload.bin";
        QTest::newRow("file scheme from device") << "file:///tmp" << "payload.bin";
        QTest::newRow("ftp scheme from device") << "ftp://127.0.0.1/up" << "payload.bin";
    }
    void postRefused()
    {
        QFETCH(QString, url);
        QFETCH(QString, file);
        QVERIFY(WriteFile(work.filePath(QStringLiteral("payload.bin")), "payload"));
        HttpClient client;
        Events ev(&client);
        client.Post(url, file.isEmpty() ? QString() : work.filePath(file));
        QCOMPARE(ev.order, QStringList{QStringLiteral("Error")});
        QVERIFY(sim.records().isEmpty());
    }

    void postDeviceRefuses()
    {
        // The device's endpoint answers 503 (the file's name picks the status).
        const QString path = NewFolder() + QStringLiteral("/503");
        QVERIFY(WriteFile(path, RandomBytes(5000, 4)));
        HttpClient client;
        Events ev(&client);
        client.Post(sim.markedUrl(QStringLiteral("/status")).toString(), path);
        QCOMPARE(ev.errors, 1);
        QCOMPARE(ev.finishes, 0);
        QCOMPARE(ev.order.first(), QStringLiteral("Start"));
        QCOMPARE(sim.records().size(), 1);
    }

    void stopWhileDeviceIsBusy()
    {
        // The whole file is sent and the device never answers: a stop must
        // still end the request.
        const QString path = work.filePath(QStringLiteral("payload.bin"));
        QVERIFY(WriteFile(path, RandomBytes(200000, 5)));
        ThreadedClient tc;
        tc.invoke("Post", sim.markedUrl(QStringLiteral("/hang")).toString(), path);
        QVERIFY(WaitUntil([&] { return tc.events.waiting == 1; }));
        tc.client->stopFlag = true;
        QVERIFY(WaitUntil([&] { return tc.events.ends() == 1; }));
        tc.finish();
        QCOMPARE(tc.events.errors, 1);
        QCOMPARE(tc.events.finishes, 0);
    }

    // A device that stops taking the body ends the upload after the send
    // limit; one that has it all and never answers, after the answer limit,
    // each within the limit and a margin (the peers hold on for minutes).
    // A slow but steady reader and a device busy for longer than the send
    // limit are not cut short.
    void uploadIdleLimits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("sendLimitMs");
        QTest::addColumn<int>("answerLimitMs");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<bool>("allSent");
        QTest::addColumn<int>("dueMs"); // when the upload ends
        // Far more than the socket buffers hold.
        const int big = 24 * 1024 * 1024;
        QTest::newRow("device never reads the body")
            << "/noread" << big << 2000 << 600000 << false << false << 2000;
        QTest::newRow("device never answers") << "/hang" << 200000 << 600000 << 2000 << false << true << 2000;
        // The HTTP library reports upload progress in steps of some MiB:
        // the reader takes one step well within the limit, all of them not.
        // It takes 256 KiB every 20 ms, and has its own work between them.
        QTest::newRow("slow steady reader, longer than the send limit")
            << "/slowread" << 64 * 1024 * 1024 << 3000 << 600000 << true << true << 8000;
        QTest::newRow("device busy longer than the send limit")
            << "/delay/6000" << 200000 << 3000 << 600000 << true << true << 6000;
    }
    void uploadIdleLimits()
    {
        QFETCH(QString, path);
        QFETCH(int, size);
        QFETCH(int, sendLimitMs);
        QFETCH(int, answerLimitMs);
        QFETCH(bool, completes);
        QFETCH(bool, allSent);
        QFETCH(int, dueMs);
        const QString file = work.filePath(QStringLiteral("upload.bin"));
        QVERIFY(WriteFile(file, QByteArray(size, 'u')));
        ThreadedClient tc;
        tc.client->uploadIdleLimitMs = sendLimitMs;
        tc.client->answerWaitLimitMs = answerLimitMs;
        QElapsedTimer sinceStart;
        sinceStart.start();
        tc.invoke("Post", sim.markedUrl(path).toString(), file);
        QVERIFY2(WaitUntil([&] { return tc.events.ends() == 1; }, dueMs), qPrintable(tc.events.order.join(',')));
        tc.finish();
        QCOMPARE(tc.events.ends(), 1);
        QCOMPARE(tc.events.finishes, completes ? 1 : 0);
        QCOMPARE(tc.events.waiting, allSent ? 1 : 0);
        QVERIFY(tc.events.progressSane());
        QCOMPARE(sim.records().size(), 1);
        // Given up on no sooner than the limit that applies; the body
        // itself goes out at once.
        const int limitMs = allSent ? answerLimitMs : sendLimitMs;
        if (!completes)
            QVERIFY2(sinceStart.elapsed() >= limitMs, qPrintable(QString::number(sinceStart.elapsed())));
    }

    // A device on a slow link takes the body a little at a time, far more
    // slowly than the HTTP library reports progress once the socket buffers
    // are full: what counts is what the device takes, so a steady reader
    // finishes however long that takes, and one that stops taking the body
    // ends the upload within the send limit (and a margin) all the same.
    void uploadToSlowReader_data()
    {
        QTest::addColumn<int>("rate");      // bytes per second the device takes
        QTest::addColumn<int>("stopAfter"); // it stops taking the body after this many; -1: never
        QTest::newRow("steady reader, 10 KB/s") << 10 * 1024 << -1;
        QTest::newRow("reader that stops") << 1024 * 1024 << 48 * 1024;
    }
    void uploadToSlowReader()
    {
        QFETCH(int, rate);
        QFETCH(int, stopAfter);
        SlowReader peer;
        QVERIFY2(peer.start(rate, stopAfter), "python3 with tests/sim/slowreader.py did not start");
        const int size = 160 * 1024;
        const QString file = work.filePath(QStringLiteral("slow.bin"));
        QVERIFY(WriteFile(file, RandomBytes(size, 11)));
        // A pause of the reader's own on a loaded machine must not count.
        const int limitMs = TestTime::scaled(2000);
        ThreadedClient tc;
        tc.client->uploadIdleLimitMs = limitMs;
        tc.client->answerWaitLimitMs = limitMs;
        tc.invoke("Post", peer.url(QStringLiteral("/slow")).toString(), file);
        QCOMPARE(peer.waitFor({"HEAD"}).value(0), QStringLiteral("HEAD"));
        if (stopAfter < 0) {
            // Read to its end at the reader's pace, never given up on the way.
            QCOMPARE(peer.waitFor({"READ", "GONE"}, kMarginMs, 1000 * size / rate),
                     (QStringList{"READ", QString::number(size)}));
            QVERIFY(WaitUntil([&] { return tc.events.ends() == 1; }));
            tc.finish();
            QCOMPARE(tc.events.finishes, 1);
            QCOMPARE(tc.events.progress.last(), 100);
        } else {
            QCOMPARE(peer.waitFor({"STOPPED", "READ", "GONE"}).value(0), QStringLiteral("STOPPED"));
            QVERIFY(WaitUntil([&] { return tc.events.ends() == 1; }, limitMs));
            tc.finish();
            QCOMPARE(tc.events.errors, 1);
        }
        QVERIFY(tc.events.progressSane());
    }

    // The send limit at its real length, once: a device that stops taking
    // the body is given up on no sooner than that and not much later.
    void uploadIdleLimitAtItsRealLength()
    {
        SlowReader peer;
        QVERIFY2(peer.start(1024 * 1024, 48 * 1024), "python3 with tests/sim/slowreader.py did not start");
        const QString file = work.filePath(QStringLiteral("stopped.bin"));
        QVERIFY(WriteFile(file, RandomBytes(160 * 1024, 12)));
        ThreadedClient tc;
        QCOMPARE(tc.client->uploadIdleLimitMs, 30000);
        QCOMPARE(tc.client->answerWaitLimitMs, 120000);
        QElapsedTimer sinceStart;
        sinceStart.start();
        tc.invoke("Post", peer.url(QStringLiteral("/slow")).toString(), file);
        QCOMPARE(peer.waitFor({"STOPPED", "READ", "GONE"}).value(0), QStringLiteral("STOPPED"));
        // Due 30 s after the last piece the device took, just now.
        QVERIFY2(WaitUntil([&] { return tc.events.ends() == 1; }, 30000),
                 qPrintable(QString::number(sinceStart.elapsed())));
        QVERIFY2(sinceStart.elapsed() >= 30000, qPrintable(QString::number(sinceStart.elapsed())));
        tc.finish();
        QCOMPARE(tc.events.errors, 1);
    }

    // What an upload shows is what the device took. On a slow link the
    // kernel's buffers take megabytes of the body at once, which the device
    // then reads for minutes: while it has read a part, the percent says that
    // part (its receive window more: some KiB), for a raw upload and for the
    // log service's multipart one alike, and the wait hint and 100 % hold
    // back until it has the whole body.
    void uploadPercentFollowsTheDevice_data()
    {
        QTest::addColumn<bool>("log");    // the log service's upload; else a raw Post
        QTest::addColumn<int>("pauseAt"); // the device stops reading there until told
        QTest::newRow("firmware, a third read") << false << kSlowUploadBytes / 3;
        QTest::newRow("firmware, all but 256 KiB read") << false << kSlowUploadBytes - 256 * 1024;
        QTest::newRow("log, a third read") << true << kSlowUploadBytes / 3;
    }
    void uploadPercentFollowsTheDevice()
    {
        QFETCH(bool, log);
        QFETCH(int, pauseAt);
        const int rate = 1024 * 1024;
        SlowReader peer;
        const QByteArray stored = "{\"msg\":\"操作成功\",\"code\":200,\"data\":[{\"absPath\":\"https://logs.example/s.tar\"}]}";
        QVERIFY2(peer.start(rate, -1, pauseAt, log ? stored : QByteArray()),
                 "python3 with tests/sim/slowreader.py did not start");
        const QString file = work.filePath(log ? QStringLiteral("slow.tar") : QStringLiteral("slow.bin"));
        QVERIFY(WriteFile(file, RandomBytes(kSlowUploadBytes, 13)));
        ThreadedClient tc;
        if (log) {
            AppSettings::SetValue(QStringLiteral("log_service_url"), peer.url(QString()).toString());
            tc.invoke("PostEncryptLog", file);
        } else {
            tc.invoke("Post", peer.url(QStringLiteral("/slow")).toString(), file);
        }
        const QStringList paused = peer.waitFor({"PAUSED", "READ", "GONE", "RESET"}, kMarginMs, 1000 * pauseAt / rate);
        QCOMPARE(paused.value(0), QStringLiteral("PAUSED"));

        // The multipart frame adds some hundred bytes to the log's body: a
        // percent at most either way.
        const int share = int(paused.value(1).toLongLong() * 100 / kSlowUploadBytes);
        const Events& ev = tc.events;
        QVERIFY2(WaitUntil([&] { return !ev.progress.isEmpty() && ev.progress.last() >= share - 1; }),
                 qPrintable(ev.order.join(',')));
        QVERIFY2(ev.progress.last() <= share + 1, qPrintable(QStringLiteral("%1 % shown, the device read %2 %: %3")
                                                                  .arg(ev.progress.last())
                                                                  .arg(share)
                                                                  .arg(ev.order.join(','))));
        QCOMPARE(ev.waiting, 0);

        // The device reads the rest: only now the whole body is taken.
        QVERIFY(peer.resume(0));
        QCOMPARE(peer.waitFor({"READ", "GONE", "RESET"}).value(0), QStringLiteral("READ"));
        QVERIFY(WaitUntil([&] { return ev.ends() == 1; }));
        tc.finish();
        ConfigureLogService();
        QCOMPARE(ev.finishes, 1);
        QVERIFY(ev.progressSane());
        QCOMPARE(ev.progress.last(), 100);
        QCOMPARE(ev.waiting, log ? 0 : 1);
        if (!log)
            QVERIFY(ev.order.indexOf(QStringLiteral("Progress 100")) < ev.order.indexOf(QStringLiteral("MightBeWaiting")));
    }

    // An upload that ends before the device has its body (stopped, replaced,
    // given up on) ends its connection with a reset: the device learns at
    // once that this upload is over, and reads none of what the kernel's
    // buffers still held of it (seconds of it on a slow link) when another
    // upload may already follow.
    void endedUploadResetsItsConnection_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop flag") << "flag";
        QTest::newRow("queued Stop()") << "slot";
        QTest::newRow("send limit") << "limit";
        QTest::newRow("thread told to quit") << "quit";
    }
    void endedUploadResetsItsConnection()
    {
        QFETCH(QString, how);
        const int rate = 1024 * 1024;
        const int pauseAt = 1024 * 1024;
        SlowReader peer;
        QVERIFY2(peer.start(rate, -1, pauseAt), "python3 with tests/sim/slowreader.py did not start");
        const QString file = work.filePath(QStringLiteral("replaced.bin"));
        QVERIFY(WriteFile(file, RandomBytes(kSlowUploadBytes, 14)));
        ThreadedClient tc;
        const int limitMs = 1000;
        if (how == QLatin1String("limit"))
            tc.client->uploadIdleLimitMs = limitMs;
        tc.invoke("Post", peer.url(QStringLiteral("/slow")).toString(), file);
        QCOMPARE(peer.waitFor({"PAUSED", "READ", "GONE", "RESET"}, kMarginMs, 1000 * pauseAt / rate).value(0),
                 QStringLiteral("PAUSED"));
        if (how == QLatin1String("flag"))
            tc.client->stopFlag = true;
        else if (how == QLatin1String("slot"))
            QMetaObject::invokeMethod(tc.client, "Stop", Qt::QueuedConnection);
        else if (how == QLatin1String("quit"))
            tc.finish();
        // The send limit runs from the device's last piece, about now.
        QVERIFY(WaitUntil([&] { return tc.events.ends() == 1; }, how == QLatin1String("limit") ? limitMs : 0));
        QCOMPARE(tc.events.errors, 1);

        // The device reads on as fast as it can: the reset, once what its
        // own receive buffer held is read, and nothing of the kernel's.
        QVERIFY(peer.resume(0));
        const QStringList end = peer.waitFor({"RESET", "GONE", "READ"});
        QCOMPARE(end.value(0), QStringLiteral("RESET"));
        QVERIFY2(end.value(1).toLongLong() - pauseAt <= 64 * 1024, qPrintable(end.join(' ')));
        tc.finish();
    }

    // --- log service -----------------------------------------------------------

    void logUploadMultipart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<bool>("testMode");
        QTest::newRow("production")
            << "nk80log.tar" << QByteArray("form-data; name=\"file\"; filename=\"nk80log.tar\"") << false;
        QTest::newRow("test instance")
            << "nk80log.tar" << QByteArray("form-data; name=\"file\"; filename=\"nk80log.tar\"") << true;
        QTest::newRow("UTF-8 name")
            << "日志.tar" << QByteArray("form-data; name=\"file\"; filename=\"日志.tar\"") << false;
        QTest::newRow("quote and line break escaped")
            << "a\"b\r\nX-Injected: 1.tar"
            << QByteArray("form-data; name=\"file\"; filename=\"a%22b%0D%0AX-Injected: 1.tar\"") << false;
    }
    void logUploadMultipart()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, disposition);
        QFETCH(bool, testMode);
        debugMode = testMode;
        const QString dir = NewFolder();
        const QString path = dir + QLatin1Char('/') + name;
        const QByteArray data = RandomBytes(300000, 6);
        QVERIFY(WriteFile(path, data));

        HttpClient client;
        Events ev(&client);
        client.PostEncryptLog(path);

        QCOMPARE(ev.finishes, 1);
        QCOMPARE(ev.finishPath, QStringLiteral("https://logs.example/stored/log.tar"));
        // Start once the request is out, before any progress.
        QCOMPARE(ev.starts, 1);
        QCOMPARE(ev.order.first(), QStringLiteral("Start"));
        QCOMPARE(ev.order.last(), QStringLiteral("Finish"));
        QCOMPARE(ev.progress.last(), 100);
        QVERIFY(ev.progressSane());

        const QList<HttpRecord> recs = sim.records();
        QCOMPARE(recs.size(), 1);
        QCOMPARE(recs[0].method, QStringLiteral("POST"));
        QCOMPARE(recs[0].path, testMode ? QStringLiteral("/test/web/oss/uploadFileLogProduct")
                                        : QStringLiteral("/prod/web/oss/uploadFileLogProduct"));
        const QString type = recs[0].header(QStringLiteral("Content-Type"));
        QVERIFY2(type.startsWith(QStringLiteral("multipart/form-data; boundary=")), qPrintable(type));
        const QByteArray boundary = type.section(QStringLiteral("boundary="), 1).remove('"').toLatin1();

        // One part: its header lines in order, then the file, then the end.
        const QByteArray expected = "--" + boundary + "\r\n"
                                    "Content-Disposition: " + disposition + "\r\n"
                                    "Content-Type: text/plain\r\n"
                                    "\r\n" + data + "\r\n"
                                    "--" + boundary + "--\r\n";
        QCOMPARE(recs[0].body.size(), expected.size());
        QVERIFY(recs[0].body == expected);
    }

    void logServiceReplies_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("finish"); // empty: Error expected
        const QByteArray ok = "\"msg\":\"操作成功\",\"code\":200";
        QTest::newRow("upload ok") << true << "{" + ok + ",\"data\":[{\"absPath\":\"x\"}]}" << "x";
        QTest::newRow("upload data as object") << true << "{" + ok + ",\"data\":{\"absPath\":\"y\"}}" << "y";
        QTest::newRow("upload code as text")
            << true << QByteArray("{\"msg\":\"操作成功\",\"code\":\"200\",\"data\":[{\"absPath\":\"x\"}]}") << "";
        QTest::newRow("upload error code")
            << true << QByteArray("{\"msg\":\"操作成功\",\"code\":500,\"data\":[{\"absPath\":\"x\"}]}") << "";
        QTest::newRow("upload msg other")
            << true << QByteArray("{\"msg\":\"失败\",\"code\":200,\"data\":[{\"absPath\":\"x\"}]}") << "";
        QTest::newRow("upload data empty") << true << "{" + ok + ",\"data\":[]}" << "";
        QTest::newRow("upload absPath empty") << true << "{" + ok + ",\"data\":[{\"absPath\":\"\"}]}" << "";
        QTest::newRow("upload data missing") << true << "{" + ok + "}" << "";
        QTest::newRow("upload not JSON") << true << QByteArray("<html>oops</html>") << "";
        QTest::newRow("upload JSON array") << true << QByteArray("[1,2]") << "";
        QTest::newRow("save ok") << false << "{" + ok + "}" << "LOGURL";
        QTest::newRow("save code as text") << false << QByteArray("{\"msg\":\"操作成功\",\"code\":\"200\"}") << "";
        QTest::newRow("save error code") << false << QByteArray("{\"msg\":\"操作成功\",\"code\":401}") << "";
        QTest::newRow("save msg missing") << false << QByteArray("{\"code\":200}") << "";
        QTest::newRow("save not JSON") << false << QByteArray("{\"msg\":") << "";
    }
    void logServiceReplies()
    {
        QFETCH(bool, upload);
        QFETCH(QByteArray, reply);
        QFETCH(QString, finish);
        HttpClient client;
        Events ev(&client);
        if (upload) {
            sim.setUploadReply(reply);
            const QString path = work.filePath(QStringLiteral("nk80log.tar"));
            QVERIFY(WriteFile(path, "log bytes"));
            client.PostEncryptLog(path);
        } else {
            sim.setSaveReply(reply);
            client.SaveLogData(QStringLiteral("NK80"), QStringLiteral("SN1"), QStringLiteral("nk80log.tar"),
                               QStringLiteral("LOGURL"));
        }
        QCOMPARE(ev.ends(), 1);
        if (finish.isEmpty()) {
            QCOMPARE(ev.errors, 1);
        } else {
            QCOMPARE(ev.finishes, 1);
            QCOMPARE(ev.finishPath, finish);
        }
    }

    // A log service that takes the request and never answers: the upload
    // waits the answer limit once its body is out, the registration only the
    // send limit.
    void logServiceNeverAnswers_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("sendLimitMs");
        QTest::addColumn<int>("answerLimitMs");
        QTest::newRow("upload") << true << 600000 << 2000;
        QTest::newRow("registration") << false << 2000 << 600000;
    }
    void logServiceNeverAnswers()
    {
        QFETCH(bool, upload);
        QFETCH(int, sendLimitMs);
        QFETCH(int, answerLimitMs);
        AppSettings::SetValue(QStringLiteral("log_service_url"), sim.markedUrl(QStringLiteral("/hang")).toString());
        ThreadedClient tc;
        tc.client->uploadIdleLimitMs = sendLimitMs;
        tc.client->answerWaitLimitMs = answerLimitMs;
        if (upload) {
            const QString path = work.filePath(QStringLiteral("nk80log.tar"));
            QVERIFY(WriteFile(path, RandomBytes(300000, 9)));
            tc.invoke("PostEncryptLog", path);
        } else {
            tc.invoke("SaveLogData", QStringLiteral("NK80"), QStringLiteral("SN1"), QStringLiteral("nk80log.tar"),
                      QStringLiteral("LOGURL"));
        }
        // The service holds on for minutes: the limit that applies ends it.
        QVERIFY(WaitUntil([&] { return tc.events.ends() == 1; }, qMin(sendLimitMs, answerLimitMs)));
        tc.finish();
        ConfigureLogService();
        QCOMPARE(tc.events.ends(), 1);
        QCOMPARE(tc.events.errors, 1);
        QCOMPARE(sim.records().size(), 1);
    }

    void logRecordBody_data()
    {
        QTest::addColumn<bool>("testMode");
        QTest::newRow("production") << false;
        QTest::newRow("test instance") << true;
    }
    void logRecordBody()
    {
        QFETCH(bool, testMode);
        debugMode = testMode;
        HttpClient client;
        Events ev(&client);
        client.SaveLogData(QStringLiteral("NK80"), QStringLiteral("SN-0042"), QStringLiteral("nk80log.tar"),
                           QStringLiteral("https://logs.example/a b.tar"));
        QCOMPARE(ev.order, QStringList{QStringLiteral("Finish")});
        QCOMPARE(ev.finishPath, QStringLiteral("https://logs.example/a b.tar"));

        const QList<HttpRecord> recs = sim.records();
        QCOMPARE(recs.size(), 1);
        QCOMPARE(recs[0].path, testMode ? QStringLiteral("/test/log/saveLogData")
                                        : QStringLiteral("/prod/log/saveLogData"));
        QCOMPARE(recs[0].header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
        // Indented UTF-8 JSON, keys in alphabetical order.
        const QByteArray expected = "{\n"
                                    "    \"appVersion\": \"1.2.5\",\n"
                                    "    \"crashContent\": \"https://logs.example/a b.tar\",\n"
                                    "    \"logName\": \"nk80log.tar\",\n"
                                    "    \"modelName\": \"NK80\",\n"
                                    "    \"username\": \"SN-0042\"\n"
                                    "}\n";
        QCOMPARE(recs[0].body, expected);
    }

    void logRecordRefusesEmptyArgument_data()
    {
        QTest::addColumn<int>("emptyIndex");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QStringLiteral("argument %1").arg(i))) << i;
    }
    void logRecordRefusesEmptyArgument()
    {
        QFETCH(int, emptyIndex);
        QStringList args{"NK80", "SN1", "nk80log.tar", "url"};
        args[emptyIndex].clear();
        HttpClient client;
        Events ev(&client);
        client.SaveLogData(args[0], args[1], args[2], args[3]);
        QCOMPARE(ev.order, QStringList{QStringLiteral("Error")});
        QVERIFY(sim.records().isEmpty());
    }

    void logServiceNotConfigured()
    {
        AppSettings::SetValue(QStringLiteral("log_service_url"), QString());
        const QString path = work.filePath(QStringLiteral("nk80log.tar"));
        QVERIFY(WriteFile(path, "log"));
        HttpClient upload;
        Events ev(&upload);
        upload.PostEncryptLog(path);
        HttpClient record;
        Events ev2(&record);
        record.SaveLogData("NK80", "SN1", "nk80log.tar", "url");
        ConfigureLogService();

        QCOMPARE(ev.order, QStringList{QStringLiteral("Error")});
        QCOMPARE(ev2.order, QStringList{QStringLiteral("Error")});
        QVERIFY(sim.records().isEmpty());
    }

    void logServiceBaseWithoutSchemeIsHttps()
    {
        AppSettings::SetValue(QStringLiteral("log_service_url"), QStringLiteral("logs.example.com/api/"));
        const QUrl url = LogServiceUrl(QStringLiteral("/log/saveLogData"));
        ConfigureLogService();
        QCOMPARE(url.toString(), QStringLiteral("https://logs.example.com/api/log/saveLogData"));
    }

    void logUploadMissingFile()
    {
        HttpClient client;
        Events ev(&client);
        client.PostEncryptLog(work.filePath(QStringLiteral("missing.tar")));
        QCOMPARE(ev.order, QStringList{QStringLiteral("Error")});
        QVERIFY(sim.records().isEmpty());
    }

    void md5OfMissingFileIsEmpty()
    {
        QVERIFY(GetFileMd5(work.filePath(QStringLiteral("missing"))).isEmpty());
    }
};

QTEST_MAIN(TstHttpClient)
#include "tst_httpclient.moc"
