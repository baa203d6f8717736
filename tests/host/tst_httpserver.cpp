/*
 * Exercises HttpServer end to end over loopback. Curl, raw QTcpSocket exchanges and a reader that
 * reads only on demand play the device that fetches the one registered file or pushes the one
 * armed upload. Events records the server's Start, Progress, Finish and Error signals in the
 * test's thread, so each test checks both the bytes on the wire and what an owner would hear. A
 * server is either built in the test's own thread, where Curl::wait and RawExchange drive it by
 * spinning the event loop, or moved to a worker thread by ThreadedServer so that blocking
 * SlowDevice calls can stall, stop or break a transfer mid-body.
 */
#include "HttpServer.h"

#include "TestFiles.h"
#include "TimerOrder.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace TestFiles;

namespace {




// Everything the server emitted, in order, received in the test's thread.
struct Events
{
    // Receiver object for every connection in attach(). It lives in the test's thread, so with a
    // server moved to a worker thread each signal is queued and handled only while the test spins
    // its event loop, which the QTRY macros and Curl::wait do. Destroying it drops the
    // connections.
    QObject context;
    // Only Start, Finish and Error are appended here, never Progress, so a whole transfer reads as
    // {"Start", "Finish"} however many percentages it reported.
    QStringList order;
    QList<int> progress;
    int starts = 0;
    int finishes = 0;
    int errors = 0;
    // Starts as a non-empty marker so a test can tell a Finish carrying an empty string, as
    // expected for a download, from no Finish at all.
    QString finishText = QStringLiteral("unset");
    // Restarted on every Progress, so elapsed() gives the time since the last percentage arrived.
    // It is read only after a non-empty transfer has reported at least once.
    QElapsedTimer sinceLastProgress;

    void attach(HttpServer* s)
    {
        QObject::connect(s, &HttpServer::Start, &context, [this] { ++starts; order << "Start"; });
        QObject::connect(s, &HttpServer::Progress, &context, [this](int p) {
            progress << p;
            sinceLastProgress.start();
        });
        QObject::connect(s, &HttpServer::Finish, &context, [this](const QString& text) {
            ++finishes;
            finishText = text;
            order << "Finish";
        });
        QObject::connect(s, &HttpServer::Error, &context, [this] { ++errors; order << "Error"; });
    }
};

// curl playing the device.
struct Curl
{
    // Exit code, and the status code curl prints on stdout, are read from here after wait().
    QProcess process;
    // Holds the body and header files curl writes. They are removed when the Curl goes out of
    // scope, so each test reads them before that.
    QTemporaryDir dir;

    QString bodyPath() const { return dir.filePath(QStringLiteral("body")); }
    QString headerPath() const { return dir.filePath(QStringLiteral("headers")); }

    void start(const QString& url, const QStringList& extra = {})
    {
        // --noproxy * keeps a proxy from the environment off the loopback request. --path-as-is
        // stops curl from folding "../" and "//" so the server sees the target exactly as given.
        // -o and -D split body and headers into files, and -w leaves only the status code on
        // stdout for httpCode().
        QStringList args{QStringLiteral("--noproxy"), QStringLiteral("*"), QStringLiteral("-sS"),
                         QStringLiteral("--path-as-is"), QStringLiteral("-o"), bodyPath(),
                         QStringLiteral("-D"), headerPath(), QStringLiteral("-w"),
                         QStringLiteral("%{http_code}")};
        // Extra options go before the URL, so a caller can add --limit-rate, -H or --data-binary.
        // With --data-binary curl sends a POST with a Content-Length.
        args << extra << url;
        process.start(QStringLiteral("curl"), args);
        // Curl gets no input on stdin; any body comes from a file named in the arguments.
        process.closeWriteChannel();
    }
    // Runs the caller's event loop (and so a server in this thread) meanwhile;
    // ms at time scale 1.
    bool wait(int ms = 30000)
    {
        // A finished process will not emit finished() again, so a spy made now would wait out the
        // whole timeout. This also returns true for a process that never started.
        if (process.state() == QProcess::NotRunning)
            return true;
        // The ExitStatus argument is why initTestCase registers that metatype; QSignalSpy needs it
        // to record the signal.
        QSignalSpy spy(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        return spy.wait(TestTime::scaled(ms));
    }
    // Consumes stdout, so a second call returns 0. Any output that is not a number also gives 0,
    // which no expected code equals.
    int httpCode() { return process.readAllStandardOutput().toInt(); }
};

// The path is appended as given, with no slash added. Rows pass "/x", "//x" or a bare absolute
// path to reach the server's parsing exactly.
QString UrlFor(const HttpServer& server, const QString& requestPath)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server.port).arg(requestPath);
}

// The URL an owner announces: address, port and the registered path.
QString AnnouncedUrl(const HttpServer& server)
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.port).arg(server.RegisteredPath());
}

// A raw connection that sends bytes and collects what comes back until the
// server closes.
QByteArray RawExchange(quint16 port, const QList<QByteArray>& pieces, bool* closed)
{
    // Local objects captured by reference in the lambdas below, so the connections must not
    // outlive this call; the socket is destroyed on return.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray answer;
    *closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { *closed = true; });
    // On failure the marker text is returned with *closed still false. Every caller checks closed
    // or a status prefix, so this fails the test rather than passing silently.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, TestTime::scaled(10000)))
        return "not connected";
    for (int i = 0; i < pieces.size(); ++i) {
        socket.write(pieces[i]);
        socket.flush();
        // Gives the server a chance to see the pieces apart; the outcome must
        // not depend on whether it does.
        if (i + 1 < pieces.size())
            QTest::qWait(100);
    }
    (void)QTest::qWaitFor([&] { return *closed; }, TestTime::scaled(20000)); // the caller checks *closed
    // Picks up anything that arrived after the last readyRead was handled, e.g. bytes delivered
    // together with the close.
    answer += socket.readAll();
    return answer;
}

// A file of the given size whose blocks need not be written (sparse): large
// enough that socket buffers cannot swallow it whole.
bool MakeLargeFile(const QString& path, qint64 size)
{
    // resize() on a fresh file extends it with zero bytes, so the content the device receives is
    // all zeros, and the file costs little disk on file systems that leave such blocks
    // unallocated.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

// A device that asks for a file and then reads only when told to, so that a
// transfer stays in progress as long as the test wants.
struct SlowDevice
{
    // Used only with a ThreadedServer. Its waitFor* calls block without running the test thread's
    // event loop, so a server in that thread could not answer.
    QTcpSocket socket;

    bool request(quint16 port, const QString& path)
    {
        // The target is "/" plus an absolute path, the same double-slash form AnnouncedUrl
        // produces.
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(TestTime::scaled(10000)))
            return false;
        socket.write("GET /" + path.toUtf8() + " HTTP/1.1\r\nHost: device\r\n\r\n");
        return socket.waitForBytesWritten(TestTime::scaled(10000));
    }
    // Reads until the server closes; returns the body bytes received and
    // stores the announced length.
    qint64 drain(qint64* announced)
    {
        // Only the first few kilobytes are kept for parsing the header; all later bytes are just
        // counted, so a 256 MiB body is never held in memory.
        QByteArray head;
        qint64 total = 0;
        // Keeps reading after the server closes while bytes remain buffered. It stops when
        // waitForReadyRead fails, either on the 20 s timeout or on the disconnect.
        while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(TestTime::scaled(20000)))
                break;
            const QByteArray chunk = socket.readAll();
            if (head.size() < 4096)
                head += chunk.left(4096);
            // total counts header bytes too; they are subtracted once the header's end is known.
            total += chunk.size();
        }
        // Worked example: for "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", total is 43 and
        // end is 34, so the body is 43 - 38 = 5. "Content-Length: " is 16 characters, so at=17 and
        // the value runs from 33 up to the '\r' at 34, i.e. "5". With no header end the body
        // counts as 0; with no length, announced is -1.
        const int end = head.indexOf("\r\n\r\n");
        const int at = head.indexOf("Content-Length: ");
        *announced = at < 0 ? -1 : head.mid(at + 16, head.indexOf('\r', at) - at - 16).toLongLong();
        return end < 0 ? 0 : total - (end + 4);
    }
};

// A server living in a worker thread of its own, as its owner runs it.
struct ThreadedServer
{
    // Declared first, so it is destroyed last; the destructor body has already quit and joined it
    // by then.
    QThread thread;
    // Created without a parent and deleted in its own thread by the deleteLater connection once
    // the thread finishes. The test still reads port and writes stopFlag and RegisterFile through
    // this pointer from its own thread.
    HttpServer* server;
    Events events;

    explicit ThreadedServer(const QString& file, int idleLimitMs = HttpServer::kIdleLimitMs)
        : server(new HttpServer(QHostAddress::LocalHost))
    {
        // Settings, the registered file and the signal connections are all made before
        // moveToThread, while the server still belongs to the test's thread.
        server->idleLimitMs = idleLimitMs;
        server->RegisterFile(file);
        events.attach(server);
        server->moveToThread(&thread);
        // deleteLater queued from QThread::finished runs while the thread winds down, so the
        // server is destroyed in the thread that owned it. Deleting it from the test thread would
        // cross threads.
        QObject::connect(&thread, &QThread::finished, server, &QObject::deleteLater);
        thread.start();
    }
    ~ThreadedServer()
    {
        // Quitting and waiting here, before members are destroyed, means the server is gone before
        // Events and its receiver go.
        thread.quit();
        thread.wait();
    }
};

} // namespace

// Each slot builds its own HttpServer. work lives for the whole run and holds pctmp plus the
// per-test upload folders; pctmp is shared by all download tests, which overwrite the files they
// need.
class TstHttpServer : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString pctmp;

private slots:
    void initTestCase()
    {
        // Needed by the QSignalSpy in Curl::wait, which records QProcess::finished(int,
        // ExitStatus).
        qRegisterMetaType<QProcess::ExitStatus>();
        // The whole suite relies on curl. Failing here in initTestCase skips every test with one
        // clear message instead of a run of obscure failures.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty(), "curl not available");
        QVERIFY(work.isValid());
        pctmp = work.filePath(QStringLiteral("pctmp"));
        QVERIFY(QDir().mkpath(pctmp));
    }

    // Expected percentages come from integer truncation of 4096-byte steps. For 10000 bytes,
    // 4096*100/10000 = 40.96 gives 40, 8192 gives 81.92 and so 81, and the last piece gives 100.
    void servesRegisteredFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("progress"); // empty: only checked for sanity
        // The percentages of 4096-byte pieces, whatever is written at once:
        // a file of 100 such pieces (or more) steps through every one.
        QList<int> everyPercent;
        for (int p = 1; p <= 100; ++p)
            everyPercent << p;
        QTest::newRow("10 000 bytes") << 10000 << QList<int>{40, 81, 100};
        QTest::newRow("one 4 KiB piece") << 4096 << QList<int>{100};
        QTest::newRow("100 pieces of 4 KiB") << 409600 << everyPercent;
        QTest::newRow("2.5 of the written pieces") << int(HttpServer::kPieceSize) * 5 / 2 << everyPercent;
        // An empty expected list is compared only for the empty file. That row requires no
        // Progress at all, as well as a Start and a Finish.
        QTest::newRow("empty") << 0 << QList<int>{};
        QTest::newRow("5 MiB + 1") << 5 * 1024 * 1024 + 1 << everyPercent;
    }
    void servesRegisteredFile()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, progress);
        // The same file name is reused for every row; WriteFile rewrites it with this row's
        // content.
        const QString path = pctmp + QStringLiteral("/HB70_V01.02.03.04.bin");
        // The size doubles as the seed, so each row gets its own content and a failing row can be
        // reproduced.
        const QByteArray data = RandomBytes(size, quint32(size));
        QVERIFY(WriteFile(path, data));

        HttpServer server(QHostAddress::LocalHost);
        // Port 0 is what a failed listen leaves; the published port must equal the one actually
        // bound.
        QVERIFY(server.port != 0);
        QCOMPARE(server.port, server.serverPort());
        server.RegisterFile(path);
        QCOMPARE(server.RegisteredPath(), path);
        Events ev;
        ev.attach(&server);

        Curl curl;
        curl.start(AnnouncedUrl(server));
        QVERIFY(curl.wait());
        QCOMPARE(curl.process.exitCode(), 0);
        QCOMPARE(curl.httpCode(), 200);
        // Compared byte for byte: the server sends exactly these two header lines, with no Date,
        // Connection or other field.
        QCOMPARE(ReadFile(curl.headerPath()),
                 QByteArray("HTTP/1.1 200 OK\r\n"
                            "Content-Type: application/octet-stream\r\n"
                            "Content-Length: ")
                     + QByteArray::number(size) + "\r\n\r\n");
        QVERIFY(ReadFile(curl.bodyPath()) == data);

        // Finish may arrive after curl has already exited, so it is polled instead of checked
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(ev.finishes, 1, 5000);
        QCOMPARE(ev.order, (QStringList{"Start", "Finish"}));
        QCOMPARE(ev.finishText, QString());
        if (size > 0)
            QVERIFY2(ev.sinceLastProgress.elapsed() >= 490, "Finish came before its delay");
        if (!progress.isEmpty() || size == 0)
            QCOMPARE(ev.progress, progress);
        // For rows without an exact list, percentages must rise strictly, never repeat, and end at
        // 100.
        int last = 0;
        for (int p : ev.progress) {
            QVERIFY(p > last && p <= 100);
            last = p;
        }
        if (size > 0)
            QCOMPARE(ev.progress.last(), 100);
        QCOMPARE(ev.errors, 0);
    }

    // A reader slower than the server: the socket's buffer fills, pieces are
    // taken only in part, and the rest of each goes out when the reader has
    // made room; no byte is lost or sent twice, and progress still steps
    // through every percent.
    void slowReaderGetsEveryByte()
    {
        // With --limit-rate 8M the 12 MiB body takes well over a second, long enough for the
        // server's socket buffer to fill. The extra byte leaves a final piece shorter than the
        // others.
        const int size = 12 * 1024 * 1024 + 1;
        const QString path = pctmp + QStringLiteral("/slow.bin");
        const QByteArray data = RandomBytes(size, 7);
        QVERIFY(WriteFile(path, data));
        HttpServer server(QHostAddress::LocalHost);
        server.RegisterFile(path);
        Events ev;
        ev.attach(&server);

        Curl curl;
        curl.start(AnnouncedUrl(server), {QStringLiteral("--limit-rate"), QStringLiteral("8M")});
        QVERIFY(curl.wait(60000));
        QCOMPARE(curl.process.exitCode(), 0);
        QCOMPARE(curl.httpCode(), 200);
        QVERIFY(ReadFile(curl.bodyPath()) == data);
        QTRY_COMPARE_WITH_TIMEOUT(ev.finishes, 1, 5000);
        QCOMPARE(ev.errors, 0);
        // Exactly 100 entries means every percent once: a piece written only in part must not
        // report its percentage twice.
        QCOMPARE(ev.progress.size(), 100);
        QCOMPARE(ev.progress.last(), 100);
    }

    void requestForms_data()
    {
        // Request targets, with the file registered as pctmp/reg file.bin.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("code");
        // The registered name has a real space; the targets spell it %20, so the server must
        // percent-decode before comparing.
        const QString reg = pctmp + QStringLiteral("/reg%20file.bin");
        QTest::newRow("announced path") << "/" + reg << 200;
        QTest::newRow("single slash") << reg << 200;
        QTest::newRow("query ignored") << "/" + reg + "?x=1&y=2" << 200;
        // This resolves on disk to the registered file, yet it must be refused: the target is
        // expected to match the registered path literally, not after folding "..".
        QTest::newRow("parent climb to registered file")
            << "/" + pctmp + "/../pctmp/reg%20file.bin" << 404;
        QTest::newRow("../ out of the root") << "/../../../../etc/passwd" << 404;
        QTest::newRow("encoded ../") << "/%2E%2E/%2E%2E/etc/passwd" << 404;
        // With the leading slash of the target stripped this is "/etc/passwd", an absolute path
        // that was never registered.
        QTest::newRow("absolute path") << "//etc/passwd" << 404;
        QTest::newRow("unregistered file beside it") << "/" + pctmp + "/other.bin" << 404;
        QTest::newRow("relative name") << "/reg%20file.bin" << 404;
        // File names are told apart by case, as the file system does.
        QTest::newRow("registered path in upper case") << "/" + reg.toUpper() << 404;
        QTest::newRow("file name in another case") << "/" + pctmp + "/Reg%20File.bin" << 404;
        QTest::newRow("root") << "/" << 404;
        QTest::newRow("folder") << "/" + pctmp << 404;
    }
    void requestForms()
    {
        QFETCH(QString, target);
        QFETCH(int, code);
        // Both files are rewritten for every row, since pctmp is shared with other tests.
        const QByteArray data = RandomBytes(9000, 7);
        QVERIFY(WriteFile(pctmp + QStringLiteral("/reg file.bin"), data));
        QVERIFY(WriteFile(pctmp + QStringLiteral("/other.bin"), "other"));

        HttpServer server(QHostAddress::LocalHost);
        server.RegisterFile(pctmp + QStringLiteral("/reg file.bin"));
        Events ev;
        ev.attach(&server);
        Curl curl;
        curl.start(UrlFor(server, target));
        QVERIFY(curl.wait());
        QCOMPARE(curl.httpCode(), code);
        if (code == 200) {
            QVERIFY(ReadFile(curl.bodyPath()) == data);
            QTRY_COMPARE_WITH_TIMEOUT(ev.finishes, 1, 5000);
            QCOMPARE(ev.errors, 0);
        } else {
            // A refused request gets no body, and the owner hears exactly one Error with no Start
            // before it.
            QVERIFY(ReadFile(curl.bodyPath()).isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(ev.errors, 1, 5000);
            QCOMPARE(ev.order, QStringList{QStringLiteral("Error")});
        }
    }

    void nothingRegisteredServesNothing()
    {
        // The file exists on disk but was never registered, so its existence alone must not make
        // it servable.
        const QString path = pctmp + QStringLiteral("/x.bin");
        QVERIFY(WriteFile(path, "x"));
        HttpServer server(QHostAddress::LocalHost);
        Curl curl;
        curl.start(UrlFor(server, "/" + path));
        QVERIFY(curl.wait());
        QCOMPARE(curl.httpCode(), 404);
    }

    void registeredFileMissing()
    {
        HttpServer server(QHostAddress::LocalHost);
        server.RegisterFile(pctmp + QStringLiteral("/gone.bin"));
        Events ev;
        ev.attach(&server);
        Curl curl;
        curl.start(AnnouncedUrl(server));
        QVERIFY(curl.wait());
        QCOMPARE(curl.httpCode(), 404);
        QTRY_COMPARE_WITH_TIMEOUT(ev.errors, 1, 5000);
        // The file is checked before any transfer begins, so no Start precedes the Error.
        QCOMPARE(ev.starts, 0);
    }

    // Split in two, with a space in the path, and with the line ends devices
    // send: CRLF, a bare LF (some firmware), or a mix.
    void pathWithSpaceAndSplitRequest_data()
    {
        // eol ends the request line and the Host line; lastEol is the blank line that ends the
        // header.
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<QByteArray>("lastEol");
        QTest::newRow("CRLF") << QByteArray("\r\n") << QByteArray("\r\n");
        QTest::newRow("bare LF") << QByteArray("\n") << QByteArray("\n");
        QTest::newRow("CRLF lines, bare LF end") << QByteArray("\r\n") << QByteArray("\n");
        QTest::newRow("bare LF lines, CRLF end") << QByteArray("\n") << QByteArray("\r\n");
    }
    void pathWithSpaceAndSplitRequest()
    {
        QFETCH(QByteArray, eol);
        QFETCH(QByteArray, lastEol);
        const QString path = pctmp + QStringLiteral("/a b.bin");
        const QByteArray data = RandomBytes(5000, 8);
        QVERIFY(WriteFile(path, data));
        HttpServer server(QHostAddress::LocalHost);
        server.RegisterFile(path);
        Events ev;
        ev.attach(&server);
        // The path is sent raw, with its literal space, so the request line holds three spaces and
        // the path must end at the last one, before the version.
        const QByteArray line = "GET /" + path.toUtf8() + " HTTP/1.1" + eol + "Host: x" + eol + lastEol;
        bool closed = false;
        // Splits after nine bytes, inside the path, so the server must buffer a partial request
        // line and finish parsing it on the next read.
        const QByteArray answer = RawExchange(server.port, {line.left(9), line.mid(9)}, &closed);
        QVERIFY(closed);
        QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.left(80).constData());
        // The body is at the very end of the answer: nothing follows it before the server closes.
        QVERIFY(answer.endsWith(data));
        QTRY_COMPARE_WITH_TIMEOUT(ev.finishes, 1, 5000);
    }

    void malformedRequestsClosedSilently_data()
    {
        QTest::addColumn<QByteArray>("request");
        // Each row must end with a close, no answer bytes and no signal: an unknown method, HEAD,
        // a lower-case method, a missing version, NUL bytes or a header with no end.
        QTest::newRow("garbage") << QByteArray("GARBAGE\r\n\r\n");
        QTest::newRow("no version") << QByteArray("GET /x\r\n\r\n");
        QTest::newRow("PUT") << QByteArray("PUT /x HTTP/1.1\r\n\r\n");
        QTest::newRow("HEAD") << QByteArray("HEAD /x HTTP/1.1\r\n\r\n");
        QTest::newRow("lower-case get") << QByteArray("get /x HTTP/1.1\r\n\r\n");
        QTest::newRow("empty request") << QByteArray("\r\n\r\n");
        // The explicit length keeps the NULs; built from the literal alone the array would stop at
        // the first one.
        QTest::newRow("NUL bytes") << QByteArray("\0\0\0\r\n\r\n", 7);
        QTest::newRow("endless header") << QByteArray(20000, 'A');
    }
    void malformedRequestsClosedSilently()
    {
        QFETCH(QByteArray, request);
        // A file is registered and saveDir set, so silence here comes from the malformed request,
        // not from there being nothing to serve or store.
        HttpServer server(QHostAddress::LocalHost);
        server.RegisterFile(pctmp + QStringLiteral("/HB70_V01.02.03.04.bin"));
        server.saveDir = pctmp + QStringLiteral("/uploads");
        Events ev;
        ev.attach(&server);
        bool closed = false;
        const QByteArray answer = RawExchange(server.port, {request}, &closed);
        QVERIFY(closed);
        QCOMPARE(answer, QByteArray());
        QCOMPARE(ev.order, QStringList());
        // Even a malformed request must not create the upload folder or drop a file in the working
        // directory.
        QVERIFY(!QFileInfo::exists(server.saveDir));
        QVERIFY(!QFileInfo::exists(QStringLiteral("up.bin")));
    }

    void listensOnlyOnGivenAddress()
    {
        // Port non-zero shows the listen succeeded; the checks below show it bound this one
        // address, not every interface.
        HttpServer server(QHostAddress(QStringLiteral("127.0.0.1")));
        QVERIFY(server.port != 0);
        // Another loopback address of this host is not served.
        QTcpSocket other;
        other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server.port);
        QVERIFY(!other.waitForConnected(TestTime::scaled(5000)));
        // An address the host does not have cannot be listened on.
        HttpServer foreign(QHostAddress(QStringLiteral("192.0.2.1")));
        // A failed listen leaves port at 0, which owners can test.
        QCOMPARE(foreign.port, quint16(0));
    }

    void stopDuringTransfer_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("slot");
        // The owner's two ways to stop: a flag written from another thread, or Stop() queued so it
        // runs in the server's thread; the last row uses both at once.
        QTest::newRow("stop flag") << true << false;
        QTest::newRow("Stop() queued") << false << true;
        QTest::newRow("both, as the owner does") << true << true;
    }
    void stopDuringTransfer()
    {
        QFETCH(bool, flag);
        QFETCH(bool, slot);
        const QString path = pctmp + QStringLiteral("/big.bin");
        // 256 MiB cannot drain through socket buffers before the stop, so the transfer is surely
        // still running when stopped.
        QVERIFY(MakeLargeFile(path, qint64(256) * 1024 * 1024));
        ThreadedServer ts(path);
        SlowDevice device;
        QVERIFY(device.request(ts.server->port, path));
        // Waiting for a first Progress makes sure the transfer has started before it is stopped.
        QTRY_VERIFY_WITH_TIMEOUT(!ts.events.progress.isEmpty(), 20000);
        if (flag)
            ts.server->stopFlag = true;
        if (slot)
            QMetaObject::invokeMethod(ts.server, "Stop", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(ts.events.errors, 1, 20000);
        qint64 announced = 0;
        // The status and Content-Length were already sent for the full size, so the only way the
        // device learns of the stop is a body shorter than announced.
        const qint64 body = device.drain(&announced);
        QCOMPARE(announced, qint64(256) * 1024 * 1024);
        QVERIFY(body < announced); // the device can tell the file is short
        QVERIFY(RunTimersDueWithin(ts.server, HttpServer::kFinishDelayMs)); // past any Finish
        QCOMPARE(ts.events.errors, 1);
        // A stopped transfer ends in Error only; no Finish may come later.
        QCOMPARE(ts.events.finishes, 0);
    }

    void peerClosesMidBody()
    {
        const QString path = pctmp + QStringLiteral("/big.bin");
        QVERIFY(MakeLargeFile(path, qint64(256) * 1024 * 1024));
        ThreadedServer ts(path);
        SlowDevice device;
        QVERIFY(device.request(ts.server->port, path));
        QTRY_VERIFY_WITH_TIMEOUT(!ts.events.progress.isEmpty(), 20000);
        // The device has taken some body bytes before it aborts, so the break falls mid-body and
        // not before the response.
        QVERIFY(device.socket.waitForReadyRead(TestTime::scaled(10000)));
        // abort() drops the connection at once, without a graceful close.
        device.socket.abort();
        QTRY_COMPARE_WITH_TIMEOUT(ts.events.errors, 1, 20000);
        QVERIFY(RunTimersDueWithin(ts.server, HttpServer::kFinishDelayMs)); // past any Finish
        QCOMPARE(ts.events.errors, 1);
        QCOMPARE(ts.events.finishes, 0);
    }

    void fileShrinksWhileServed()
    {
        const QString path = pctmp + QStringLiteral("/shrinking.bin");
        QVERIFY(MakeLargeFile(path, qint64(256) * 1024 * 1024));
        ThreadedServer ts(path);
        SlowDevice device;
        QVERIFY(device.request(ts.server->port, path));
        QTRY_VERIFY_WITH_TIMEOUT(!ts.events.progress.isEmpty(), 20000);
        // The length already announced no longer matches the file; the server is expected to end
        // the body short and report Error.
        QVERIFY(QFile::resize(path, 1024));
        qint64 announced = 0;
        // Drained before the Error is polled, so the device reads the rest of what was sent and
        // sees the close.
        QVERIFY(device.drain(&announced) < announced);
        QTRY_COMPARE_WITH_TIMEOUT(ts.events.errors, 1, 20000);
        QCOMPARE(ts.events.finishes, 0);
    }

    // Someone else connects while a device is being served: the transfer
    // runs to its end, and the newcomer gets a clear "busy" or just a close.
    void secondConnectionLeavesTransferAlone_data()
    {
        QTest::addColumn<QByteArray>("request"); // empty: connects and leaves
        QTest::newRow("the same GET") << QByteArray("GET /x HTTP/1.1\r\nHost: y\r\n\r\n");
        QTest::newRow("bare-LF GET") << QByteArray("GET /x HTTP/1.1\n\n");
        QTest::newRow("garbage") << QByteArray("GARBAGE\r\n\r\n");
        QTest::newRow("endless header") << QByteArray(20000, 'A');
        QTest::newRow("connects and leaves") << QByteArray();
    }
    // The newcomer sends its request or leaves while the first transfer is mid-body. The first
    // must still deliver all 64 MiB, and Start must have fired once only.
    void secondConnectionLeavesTransferAlone()
    {
        QFETCH(QByteArray, request);
        const qint64 size = qint64(64) * 1024 * 1024;
        const QString path = pctmp + QStringLiteral("/shared.bin");
        QVERIFY(MakeLargeFile(path, size));
        ThreadedServer ts(path);
        SlowDevice device;
        QVERIFY(device.request(ts.server->port, path));
        QTRY_VERIFY_WITH_TIMEOUT(!ts.events.progress.isEmpty(), 20000);

        if (request.isEmpty()) {
            // This path only connects and aborts; it is not checked for any answer.
            QTcpSocket other;
            other.connectToHost(QHostAddress::LocalHost, ts.server->port);
            QVERIFY(other.waitForConnected(TestTime::scaled(10000)));
            other.abort();
        } else {
            bool closed = false;
            const QByteArray answer = RawExchange(ts.server->port, {request}, &closed);
            QVERIFY(closed);
            // A request sent during a transfer gets a 503 status line, even garbage or an endless
            // header, which alone would be closed silently.
            QVERIFY2(answer.startsWith("HTTP/1.1 503 "), answer.left(80).constData());
        }
        qint64 announced = 0;
        // Exactly the file size, so not one byte of the ongoing transfer was lost to the newcomer.
        QCOMPARE(device.drain(&announced), size);
        QCOMPARE(announced, size);
        QTRY_COMPARE_WITH_TIMEOUT(ts.events.finishes, 1, 10000);
        QCOMPARE(ts.events.errors, 0);
        QCOMPARE(ts.events.starts, 1);
    }

    // A device that stops taking bytes ends the transfer with Error() once
    // the idle limit passed; a connection that never asks is closed, and
    // reports nothing, since no transfer began.
    void idleLimit_data()
    {
        QTest::addColumn<bool>("asks");
        QTest::newRow("stalls mid-body") << true;
        QTest::newRow("never asks") << false;
    }
    void idleLimit()
    {
        QFETCH(bool, asks);
        const QString path = pctmp + QStringLiteral("/stalled.bin");
        QVERIFY(MakeLargeFile(path, qint64(256) * 1024 * 1024));
        // A 1000 ms idle limit keeps the stall test short.
        ThreadedServer ts(path, 1000);
        SlowDevice device;
        // It really stops taking bytes: what its socket may buffer is bounded.
        device.socket.setReadBufferSize(64 * 1024);
        if (asks) {
            QVERIFY(device.request(ts.server->port, path));
            QTRY_COMPARE_WITH_TIMEOUT(ts.events.errors, 1, 30000);
            // The stalled transfer is an owner-visible failure: Start then Error, nothing else.
            QCOMPARE(ts.events.order, (QStringList{"Start", "Error"}));
            qint64 announced = 0;
            QVERIFY(device.drain(&announced) < announced); // and the device can tell
        } else {
            device.socket.connectToHost(QHostAddress::LocalHost, ts.server->port);
            QVERIFY(device.socket.waitForConnected(TestTime::scaled(10000)));
            // The server is expected to drop the silent connection itself; the device never writes
            // a byte.
            QTRY_COMPARE_WITH_TIMEOUT(device.socket.state(), QAbstractSocket::UnconnectedState, 30000);
            // No transfer began, so nothing is reported for a connection that never asked.
            QCOMPARE(ts.events.order, QStringList());
        }
        // The server serves the next request as before.
        const QString small = pctmp + QStringLiteral("/small.bin");
        QVERIFY(WriteFile(small, "next"));
        // A new file is registered on the same server, to show it accepts and serves after either
        // kind of idle close.
        ts.server->RegisterFile(small);
        Curl curl;
        curl.start(AnnouncedUrl(*ts.server));
        QVERIFY(curl.wait());
        QCOMPARE(curl.httpCode(), 200);
        QCOMPARE(ReadFile(curl.bodyPath()), QByteArray("next"));
    }

    void laterConnectionServesAgain()
    {
        const QString path = pctmp + QStringLiteral("/again.bin");
        const QByteArray data = RandomBytes(20000, 9);
        QVERIFY(WriteFile(path, data));
        HttpServer server(QHostAddress::LocalHost);
        server.RegisterFile(path);
        Events ev;
        ev.attach(&server);
        // Two fetches in a row on one server: after a transfer ends, the next connection is served
        // as the first.
        for (int i = 0; i < 2; ++i) {
            Curl curl;
            curl.start(AnnouncedUrl(server));
            QVERIFY(curl.wait());
            QVERIFY(ReadFile(curl.bodyPath()) == data);
        }
        QTRY_COMPARE_WITH_TIMEOUT(ev.finishes, 2, 5000);
        QCOMPARE(ev.errors, 0);
    }

    // --- the one upload an owner may arm ------------------------------------------

    void uploadStored_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("stored"); // the name in the folder
        QTest::addColumn<int>("size");
        // "stored" is the name expected in the folder: the target's base name after
        // percent-decoding and dropping the query, or the default passed to AcceptOneUpload when
        // the target names nothing.
        QTest::newRow("named") << "/hb70-20240101.tar" << "hb70-20240101.tar" << 70000;
        QTest::newRow("under a path") << "/var/log/dev.tar" << "dev.tar" << 5000;
        QTest::newRow("percent escapes, query") << "/a%20b.tar?x=1" << "a b.tar" << 100;
        QTest::newRow("no name") << "/" << "hb70log.tar" << 3000;
        QTest::newRow("empty body") << "/empty.tar" << "empty.tar" << 0;
        QTest::newRow("climbing names only the base") << "/../../etc/log.tar" << "log.tar" << 10;
    }
    // curl plays the device pushing its log: the body arrives byte for byte
    // under the request's base name, nothing else is left in the folder, and
    // Finish names the file.
    void uploadStored()
    {
        // Each row gets its own folder, named by its data tag, so that the single-file listing
        // below sees only this row's upload.
        QFETCH(QString, target);
        QFETCH(QString, stored);
        QFETCH(int, size);
        const QString folder = work.filePath(QStringLiteral("uploads-") + QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // A file of the target name already exists; the upload must replace it, leaving the new
        // bytes and no second file.
        QVERIFY(WriteFile(folder + QLatin1Char('/') + stored, "an older archive of that name"));
        const QByteArray data = RandomBytes(size, quint32(size) + 3);
        const QString source = work.filePath(QStringLiteral("source.tar"));
        QVERIFY(WriteFile(source, data));

        HttpServer server(QHostAddress::LocalHost);
        // The second argument is the default name, used when the target has no base name, as in
        // the "no name" row.
        server.AcceptOneUpload(folder, QStringLiteral("hb70log.tar"));
        Events ev;
        ev.attach(&server);
        Curl curl;
        curl.start(UrlFor(server, target),
                   {QStringLiteral("-H"), QStringLiteral("Content-Type: application/octet-stream"),
                    QStringLiteral("--data-binary"), QLatin1Char('@') + source});
        QVERIFY(curl.wait());
        QCOMPARE(curl.httpCode(), 200);
        // The success answer carries this fixed body text.
        QCOMPARE(ReadFile(curl.bodyPath()), QByteArray("Upload OK!"));
        QTRY_COMPARE_WITH_TIMEOUT(ev.finishes, 1, 5000);
        // Finish names the full stored path, which the test then reads back.
        QCOMPARE(ev.finishText, folder + QLatin1Char('/') + stored);
        QVERIFY(ReadFile(ev.finishText) == data);
        // Only the stored file is left: no leftover temporary or partial file.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{stored});
        QCOMPARE(ev.order, (QStringList{"Start", "Finish"}));
        if (size > 0)
            QCOMPARE(ev.progress.last(), 100);
        QCOMPARE(ev.errors, 0);
    }

    void uploadRefused_data()
    {
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer"); // its status line; empty: closed without one
        // A shared header start, without the blank line; each row adds its length header, blank
        // line and body.
        const QByteArray body = "POST /x.tar HTTP/1.1\r\nHost: d\r\n";
        const QByteArray forbidden("HTTP/1.1 403 Forbidden");
        // Unarmed rows expect 403 whatever the length; armed rows expect 411 without a
        // Content-Length (chunked included) and 400 for a bad length or a bad name.
        QTest::newRow("not armed") << false << body + "Content-Length: 3\r\n\r\nabc" << forbidden;
        QTest::newRow("not armed, no Content-Length") << false << body + "\r\nabc" << forbidden;
        // More than the socket buffers hold, sent at once: the answer must
        // not be lost to a reset.
        QTest::newRow("not armed, large body")
            << false << body + "Content-Length: 4000000\r\n\r\n" + QByteArray(4000000, 'x') << forbidden;
        QTest::newRow("no Content-Length") << true << body + "\r\nabc" << QByteArray("HTTP/1.1 411 Length Required");
        QTest::newRow("chunked") << true << body + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
                                 << QByteArray("HTTP/1.1 411 Length Required");
        QTest::newRow("negative length") << true << body + "Content-Length: -3\r\n\r\nabc"
                                         << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("two lengths") << true << body + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabc"
                                     << QByteArray("HTTP/1.1 400 Bad Request");
        // The base name ".." would leave the folder; it is refused, not replaced with the default.
        QTest::newRow("name ..") << true << QByteArray("POST /x/.. HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc")
                                 << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("backslash in the name")
            << true << QByteArray("POST /..\\..\\x.tar HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc")
            << QByteArray("HTTP/1.1 400 Bad Request");
        // A name that would read as two lines in a listing.
        QTest::newRow("line feed in the name")
            << true << QByteArray("POST /a%0Ab.tar HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc")
            << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("escape character in the name")
            << true << QByteArray("POST /a%1B%5B2Jb.tar HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc")
            << QByteArray("HTTP/1.1 400 Bad Request");
    }
    // What is not the one armed upload stores nothing; a refused armed
    // upload is an Error its owner hears of, an upload never armed is not.
    void uploadRefused()
    {
        // Compared with no more than the status line and its CRLF, so the reason phrase is part of
        // what is checked.
        QFETCH(bool, armed);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        const QString folder = work.filePath(QStringLiteral("refused"));
        // The folder name is shared by every row, so it is emptied first; any file found later
        // came from this row.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        HttpServer server(QHostAddress::LocalHost);
        if (armed)
            server.AcceptOneUpload(folder, QStringLiteral("hb70log.tar"));
        Events ev;
        ev.attach(&server);
        bool closed = false;
        const QByteArray got = RawExchange(server.port, {request}, &closed);
        QVERIFY(closed);
        if (answer.isEmpty())
            QCOMPARE(got, QByteArray());
        else
            QVERIFY2(got.startsWith(answer + "\r\n"), got.constData());
        // Only an armed server reports the refusal: an armed upload turned down is an Error, while
        // a push nobody asked for raises no signal.
        QCOMPARE(ev.order, armed ? QStringList{"Error"} : QStringList());
        // Hidden files count too, so a partial file left behind would fail the row.
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // curl posting a file, as a device would, when no upload is armed: it
    // hears 403 whether it waits for "100 Continue" or sends the body at
    // once, and nothing is stored.
    void unsolicitedUploadByCurl_data()
    {
        // By default curl sends "Expect: 100-continue" with a large body and waits before sending
        // it; an empty "Expect:" header turns that off.
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("waits for 100 Continue") << QStringList();
        QTest::newRow("body at once") << QStringList{QStringLiteral("-H"), QStringLiteral("Expect:")};
    }
    void unsolicitedUploadByCurl()
    {
        QFETCH(QStringList, extra);
        const QString file = work.filePath(QStringLiteral("pushed.tar"));
        // 3,000,000 bytes is large enough that curl asks for 100 Continue in the default row.
        QVERIFY(WriteFile(file, RandomBytes(3000000, 11)));
        const QString folder = work.filePath(QStringLiteral("unsolicited"));
        QVERIFY(QDir().mkpath(folder));
        HttpServer server(QHostAddress::LocalHost);
        // saveDir alone does not arm an upload; only AcceptOneUpload does.
        server.saveDir = folder;
        Events ev;
        ev.attach(&server);
        Curl curl;
        curl.start(UrlFor(server, QStringLiteral("/pushed.tar")),
                   extra + QStringList{QStringLiteral("--data-binary"), QLatin1Char('@') + file});
        QVERIFY(curl.wait());
        QCOMPARE(curl.httpCode(), 403);
        QCOMPARE(ev.order, QStringList());
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // Armed once, taken once: a second push, or one after the owner took
    // the arming back, is refused.
    void uploadOnlyOnce()
    {
        // One folder for both servers: the final listing shows what both together stored.
        const QString folder = work.filePath(QStringLiteral("once"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray request = "POST /a.tar HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
        HttpServer server(QHostAddress::LocalHost);
        // An empty default name; the target here always names a.tar or b.tar.
        server.AcceptOneUpload(folder, QString());
        Events ev;
        ev.attach(&server);
        bool closed = false;
        // The closed flag is reused across exchanges; only the last one's is checked.
        QVERIFY(RawExchange(server.port, {request}, &closed).startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(RawExchange(server.port, {request}, &closed).startsWith("HTTP/1.1 403 Forbidden\r\n"));
        QVERIFY(closed);
        // Checked without polling: both exchanges ran this thread's event loop, where the server
        // lives, and Finish is expected by then.
        QCOMPARE(ev.finishes, 1);

        HttpServer other(QHostAddress::LocalHost);
        other.AcceptOneUpload(folder, QString());
        // RefuseUploads withdraws the arming made just before, so this server answers 403 as if
        // none was made.
        other.RefuseUploads();
        QVERIFY(RawExchange(other.port, {"POST /b.tar HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"}, &closed)
                    .startsWith("HTTP/1.1 403 Forbidden\r\n"));
        // Only the first push was stored; the refused and withdrawn ones left nothing.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"a.tar"});
    }

    void uploadBrokenOff_data()
    {
        QTest::addColumn<bool>("ownerStops"); // false: the device goes away
        QTest::newRow("device goes away") << false;
        QTest::newRow("owner stops") << true;
    }
    // A push that does not arrive whole leaves no file, not even its .part,
    // and ends in Error.
    void uploadBrokenOff()
    {
        // The two ways a push breaks: the device goes away, or the owner stops with both the flag
        // and the queued Stop() as it does for downloads.
        QFETCH(bool, ownerStops);
        const QString folder = work.filePath(QStringLiteral("broken"));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        // An empty path registers no download; this server only takes the upload.
        ThreadedServer ts{QString()};
        ts.server->AcceptOneUpload(folder, QString());
        QTcpSocket device;
        device.connectToHost(QHostAddress::LocalHost, ts.server->port);
        QVERIFY(device.waitForConnected(TestTime::scaled(10000)));
        // Announces 100000 bytes but sends 30000, so the upload is surely mid-body when broken
        // off.
        device.write("POST /big.tar HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + QByteArray(30000, 'x'));
        QVERIFY(device.waitForBytesWritten(TestTime::scaled(10000)));
        QTRY_VERIFY_WITH_TIMEOUT(!ts.events.progress.isEmpty(), 20000);
        // While bytes arrive they are written to the target name plus ".part"; the check below
        // shows this file too is removed once the push fails.
        QVERIFY(QFile::exists(folder + QStringLiteral("/big.tar.part")));
        if (ownerStops) {
            ts.server->stopFlag = true;
            QMetaObject::invokeMethod(ts.server, "Stop", Qt::QueuedConnection);
        } else {
            device.abort();
        }
        // A push that never completed reports Error and never Finish.
        QTRY_COMPARE_WITH_TIMEOUT(ts.events.errors, 1, 20000);
        QCOMPARE(ts.events.finishes, 0);
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

// Q_OBJECT on a class in a .cpp file needs the moc output included below; QTEST_MAIN creates the
// application object that the sockets and processes need.
QTEST_MAIN(TstHttpServer)
#include "tst_httpserver.moc"
