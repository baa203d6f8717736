/*
 * Tests host utilities: file size formatting, placement, locking and clearing of the shared
 * "pctmp" scratch folders, TCP and HTTP reachability probes, and QR codes drawn into labels. The
 * scratch path is process-wide state set through SetPctmpPath and SetPctmpBasePath. Tests set it
 * before use, and cleanupTestCase resets it to the default. Probes run against local fixtures: a
 * listener whose accept queue is full, closed ports, QTcpServer instances and an HttpStatusServer
 * started once for all rows. A helper process stands in for another running instance holding its
 * own scratch folder. QR symbols are read back from a PNG of the label with QrDecode.
 */
#include "HostUtils.h"

#include "HttpPeers.h"
#include "QrDecode.h"
#include "TestFiles.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <limits>

using namespace TestFiles;

namespace {

// A loopback listener with a full accept queue: the kernel drops further
// connection attempts without an answer, like a host that never replies.
class SilentListener
{
public:
    // The zeroed address has port 0, so bind lets the kernel pick a port, which getsockname then
    // reads back. Any failing step returns early with port_ still 0, so ready() stays false.
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(addr);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) != 0 || ::listen(fd_, 0) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        // One connection fills a queue of length zero.
        filler_.connectToHost(QHostAddress::LocalHost, port_);
        // The filler connection must be queued before any probe, or the probe itself would be
        // accepted into the queue.
        filler_.waitForConnected(TestTime::scaled(5000));
    }
    ~SilentListener()
    {
        // The filler is dropped before the listening socket is closed.
        filler_.abort();
        if (fd_ >= 0)
            ::close(fd_);
    }
    quint16 port() const { return port_; }
    // Both conditions are needed: without a connected filler, the queue is not known to be full,
    // and a probe might connect.
    bool ready() const { return port_ != 0 && filler_.state() == QAbstractSocket::ConnectedState; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    QTcpSocket filler_;
};

// Another running instance's hold on a scratch folder in the shared folder:
// the helper program takes its folder, writes "tmpenc.bin" into it and keeps
// it until its input closes.
struct PctmpHolder
{
    QProcess process;
    QString folder;

    // Starts the helper on the base folder and waits until a whole line, the folder it took, can
    // be read. The loop copes with output that arrives in pieces, and any timeout gives false.
    bool start(const QString& base)
    {
        process.start(QStringLiteral(OVU_PCTMP_HOLDER), {base});
        if (!process.waitForStarted(TestTime::scaled(10000)))
            return false;
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(TestTime::scaled(20000)))
                return false;
        }
        // trimmed() removes the line end. An empty line counts as failure.
        folder = QString::fromLocal8Bit(process.readLine()).trimmed();
        return !folder.isEmpty();
    }
    // Ends it the ordinary way; true when it ended well.
    bool stop()
    {
        // Closing the helper's input is its signal to release its folder and exit. Only a normal
        // exit with code 0 counts as success.
        process.closeWriteChannel();
        return process.waitForFinished(TestTime::scaled(10000)) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }
    ~PctmpHolder()
    {
        // A helper that is still running is first stopped the ordinary way and killed only if that
        // fails. An already killed helper is NotRunning, so nothing happens.
        if (process.state() != QProcess::NotRunning && !stop()) {
            process.kill();
            process.waitForFinished(TestTime::scaled(30000));
        }
    }
};

} // namespace

class TstHostUtils : public QObject
{
    Q_OBJECT
private:
    // One temporary work folder serves the whole test case. Test paths are made inside it through
    // Path().
    QTemporaryDir work_;
    HttpStatusServer httpServer_;

    QString Path(const QString& name) const { return work_.filePath(name); }

    // The PNG is named after the caller's name, so each data row and its logo variant write
    // separate files.
    QString DecodeLabel(const QLabel& label, const QString& name)
    {
        return QrDecode::Label(label, Path(name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        // Started once here, so every apiReachable row reuses the same server and port.
        QVERIFY(httpServer_.start());
        QVERIFY(httpServer_.port() != 0);
    }

    void cleanupTestCase()
    {
        httpServer_.stop();
        // An empty path puts the scratch folder back to its default for any later code in the
        // process.
        SetPctmpPath(QString());
    }

    void formatFileSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        // Traced: below 1024 the count prints as a whole number with " byte". From 1024 up it is
        // divided by 1024 per unit with two decimals: 1536 / 1024 = 1.50 KB. 1048575 rounds to
        // "1024.00 KB" because the unit changes only at 1048576. GB is the largest unit, so 5 TiB
        // prints 5120.00 GB.
        QTest::newRow("0") << qint64(0) << "0 byte";
        QTest::newRow("1") << qint64(1) << "1 byte";
        // " byte" for every count under 1 KiB, one or more.
        QTest::newRow("2") << qint64(2) << "2 byte";
        QTest::newRow("1023") << qint64(1023) << "1023 byte";
        QTest::newRow("1024") << qint64(1024) << "1.00 KB";
        QTest::newRow("1536") << qint64(1536) << "1.50 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024.00 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.00 MB";
        QTest::newRow("1073741823") << qint64(1073741823) << "1024.00 MB";
        QTest::newRow("1073741824") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("5 TiB") << (qint64(5) << 40) << "5120.00 GB";
        // The sign is kept and the unit is picked from the magnitude: -2048 gives -2.00 KB. The
        // minimum, -2^63, divided by 2^30 is -8589934592.
        QTest::newRow("-1023") << qint64(-1023) << "-1023 byte";
        QTest::newRow("-2048") << qint64(-2048) << "-2.00 KB";
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-8589934592.00 GB";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8589934592.00 GB";
    }
    void formatFileSize()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(FormatFileSize(size), text);
    }

    void defaultPctmpBesideExecutable()
    {
        // The scratch path is cleared first, so the default is worked out again from the
        // executable's folder.
        SetPctmpPath(QString());
        // The test's own folder is writable, so the shared folder goes beside
        // it, and this process's own folder, held by its lock, inside that.
        const QString base = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pctmp"));
        QCOMPARE(PctmpBasePath(), base);
        // The process's own folder lies directly inside the base, with a sibling file named after
        // it plus ".lock".
        QCOMPARE(QFileInfo(PctmpPath()).absolutePath(), base);
        QVERIFY(QFileInfo(PctmpPath() + QStringLiteral(".lock")).isFile());
    }

    // Another instance (another user or session starting the same
    // executable) keeps its scratch files while this one starts and empties
    // its own; what no running instance holds goes at start-up, and an
    // instance that ends takes its folder with it.
    void instancesKeepTheirScratchFolders()
    {
        const QString base = Path(QStringLiteral("shared/pctmp"));
        QVERIFY(QDir().mkpath(base));
        PctmpHolder running;
        PctmpHolder crashed;
        // Both helpers take folders in the same base before this process picks its own.
        QVERIFY(running.start(base));
        QVERIFY(crashed.start(base));
        // Killed outright, it leaves its folder and its lock file behind.
        crashed.process.kill();
        QVERIFY(crashed.process.waitForFinished(TestTime::scaled(10000)));
        QVERIFY(QFileInfo(crashed.folder + QStringLiteral(".lock")).isFile());
        // Stale entries that no instance holds: a file, a nested folder and a hidden file.
        QVERIFY(WriteFile(base + QStringLiteral("/old.wav"), "an older run"));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/media/nested")));
        QVERIFY(WriteFile(base + QStringLiteral("/.hidden"), "x"));

        // The path is cleared and the base set, so PctmpPath picks a fresh folder in base,
        // different from both helpers' folders.
        SetPctmpPath(QString());
        SetPctmpBasePath(base);
        const QString own = PctmpPath();
        QVERIFY(own != running.folder && own != crashed.folder);
        EnsurePctmpFolder();
        QVERIFY(WriteFile(own + QStringLiteral("/tmp.wav"), "mine"));

        ClearStalePctmpFolders(); // start-up
        ClearPctmpFolder();       // a music batch

        // The running helper's file keeps its content through both clean-ups.
        QCOMPARE(ReadFile(running.folder + QStringLiteral("/tmpenc.bin")), QByteArray("prepared firmware"));
        QVERIFY(QDir(own).exists());
        QVERIFY(QDir(own).isEmpty());
        // The expected listing: ".hidden" stays, as do the running helper's folder and this
        // process's folder, each with its lock. The crashed folder, its lock, "old.wav" and
        // "media" are gone.
        QStringList expected{QStringLiteral(".hidden")};
        for (const QString& held : {running.folder, own})
            expected << QFileInfo(held).fileName() << QFileInfo(held).fileName() + QStringLiteral(".lock");
        expected.sort();
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name),
                 expected);

        // Once the helper ends normally, its folder and lock file are gone.
        QVERIFY(running.stop());
        QVERIFY(!QFileInfo::exists(running.folder));
        QVERIFY(!QFileInfo::exists(running.folder + QStringLiteral(".lock")));
        // The base is reset, so later tests see the default again.
        SetPctmpBasePath(QString());
    }

    void ensureCreatesOnce()
    {
        // Neither "deep" nor "er" exists yet, so the first call must create the parent folders
        // too.
        const QString pctmp = Path(QStringLiteral("deep/er/pctmp"));
        SetPctmpPath(pctmp);
        // Each ignoreMessage also fails the test if that debug line is missing, which checks the
        // first call creates and the second only finds.
        QTest::ignoreMessage(QtDebugMsg, "Folder created successfully.");
        EnsurePctmpFolder();
        QVERIFY(QFileInfo(pctmp).isDir());
        QTest::ignoreMessage(QtDebugMsg, "Folder already exists.");
        EnsurePctmpFolder();
    }

    void clearMissingFolder()
    {
        // Clearing a missing folder logs the fact and does not create it.
        const QString pctmp = Path(QStringLiteral("never-made/pctmp"));
        SetPctmpPath(pctmp);
        QTest::ignoreMessage(QtDebugMsg, "The folder does not exist.");
        ClearPctmpFolder();
        QVERIFY(!QFileInfo::exists(pctmp));
    }

    void clearRemovesPlainEntriesOnly()
    {
        const QString pctmp = Path(QStringLiteral("clear/pctmp"));
        const QString outside = Path(QStringLiteral("clear/outside"));
        QVERIFY(QDir().mkpath(pctmp + QStringLiteral("/media/nested")));
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/keep")));
        QVERIFY(WriteFile(outside + QStringLiteral("/keep/precious.txt"), "mine"));
        QVERIFY(WriteFile(outside + QStringLiteral("/precious.bin"), "mine too"));
        QVERIFY(WriteFile(pctmp + QStringLiteral("/tmpenc.bin"), "x"));
        QVERIFY(WriteFile(pctmp + QStringLiteral("/tmp.wav"), "x"));
        QVERIFY(WriteFile(pctmp + QStringLiteral("/media/nested/list.txt"), "x"));
        QVERIFY(WriteFile(pctmp + QStringLiteral("/.hidden"), "x"));
        // Three links: to a folder outside, to a file outside, and to a target that does not
        // exist.
        QVERIFY(QFile::link(outside + QStringLiteral("/keep"), pctmp + QStringLiteral("/folder-link")));
        QVERIFY(QFile::link(outside + QStringLiteral("/precious.bin"), pctmp + QStringLiteral("/file-link")));
        QVERIFY(QFile::link(outside + QStringLiteral("/gone"), pctmp + QStringLiteral("/dangling-link")));
        SetPctmpPath(pctmp);

        // Afterwards only ".hidden" is left. The nested "media" tree and all three links are
        // removed.
        ClearPctmpFolder();

        QDir dir(pctmp);
        QVERIFY(dir.exists());
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral(".hidden")});
        // What links pointed to is left alone.
        QCOMPARE(QFileInfo(outside + QStringLiteral("/keep/precious.txt")).size(), 4);
        QCOMPARE(QFileInfo(outside + QStringLiteral("/precious.bin")).size(), 8);
    }

    // Run by ctest a second time in a private mount namespace
    // (OVU_IN_MOUNTNS=1): a file that is a mount point cannot be removed,
    // which is logged, and the rest is still cleared.
    void clearGoesOnAfterFailure()
    {
        if (qEnvironmentVariableIsEmpty("OVU_IN_MOUNTNS"))
            QSKIP("needs a private mount namespace (registered separately with ctest)");
        const QString pctmp = Path(QStringLiteral("busy/pctmp"));
        QVERIFY(QDir().mkpath(pctmp + QStringLiteral("/sub")));
        for (const char* name : {"a.bin", "busy.bin", "z.bin", "sub/x"})
            QVERIFY(WriteFile(pctmp + QLatin1Char('/') + QLatin1String(name), "x"));
        // The cover file is bind-mounted over busy.bin, which makes busy.bin a mount point that
        // cannot be removed.
        QVERIFY(WriteFile(Path(QStringLiteral("busy/cover")), "cover"));
        const QString busy = pctmp + QStringLiteral("/busy.bin");
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), Path(QStringLiteral("busy/cover")), busy}), 0);
        SetPctmpPath(pctmp);

        // The logged line quotes the full path of the file that could not be deleted.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Failed to delete file: \"%1\"").arg(busy)));
        ClearPctmpFolder();
        // The listing is taken before the unmount. a.bin and z.bin sort on either side of
        // busy.bin, and sub/x is removed too, so the failure stops neither the earlier nor the
        // later entries.
        const QStringList left = QDir(pctmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // The unmount comes before the comparison, so a failing compare does not leave the mount
        // behind.
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {busy}), 0);
        QCOMPARE(left, QStringList{QStringLiteral("busy.bin")});
    }

    void tcpReachableListener()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // The probe is given 5000 ms.
        QVERIFY(IsTcpReachable(QStringLiteral("127.0.0.1"), server.serverPort(), 5000));
        // The probe connected, sent nothing and hung up.
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QTcpSocket* peer = server.nextPendingConnection();
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(peer->readAll(), QByteArray());
    }

    void tcpRefusedBeforeTimeout()
    {
        quint16 port = 0;
        {
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            // The server closes at the end of this block, so nothing listens on the port and a
            // connection is refused at once.
            port = server.serverPort();
        }
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!IsTcpReachable(QStringLiteral("127.0.0.1"), port, 60000));
        QVERIFY2(timer.elapsed() < 60000, "a refused connection must not wait out the timeout");
    }

    void tcpSilentPeerTimesOut()
    {
        SilentListener listener;
        QVERIFY(listener.ready());
        QElapsedTimer timer;
        timer.start();
        // With a 300 ms timeout, at least 250 ms must pass, which leaves room for timer
        // granularity.
        QVERIFY(!IsTcpReachable(QStringLiteral("127.0.0.1"), listener.port(), 300));
        QVERIFY(timer.elapsed() >= 250);
    }

    void apiReachable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("reachable");
        // The rows accept 200, 204 and an unfollowed redirect, and reject 404, 405 and 500.
        QTest::newRow("200") << "/status/200" << true;
        QTest::newRow("204") << "/status/204" << true;
        QTest::newRow("404") << "/status/404" << false;
        QTest::newRow("405") << "/status/405" << false;
        QTest::newRow("500") << "/status/500" << false;
        // Following this redirect would end at a 404.
        QTest::newRow("redirect not followed") << "/redirect" << true;
    }
    void apiReachable()
    {
        QFETCH(QString, path);
        QFETCH(bool, reachable);
        const QString url = QStringLiteral("http://127.0.0.1:%1%2").arg(httpServer_.port()).arg(path);
        // Each row gets a 10 s timeout against the shared status server.
        QCOMPARE(IsApiReachable(url, 10000), reachable);
    }

    void apiClosedPortAndSilentServer()
    {
        quint16 closedPort = 0;
        {
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            closedPort = server.serverPort();
        }
        // A closed port fails without the timeout message, since the connection is refused.
        QVERIFY(!IsApiReachable(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), 10000));

        // Accepts and never answers: the probe gives up after its timeout.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // The timeout is 300 ms, and its debug line must appear.
        QTest::ignoreMessage(QtDebugMsg, "API request timed out.");
        QVERIFY(!IsApiReachable(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()), 300));
    }

    void qrCodeDecodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checkLogo");
        QTest::newRow("log url") << "https://log.example.invalid/web/oss/nk80log_20240101.tar?id=8QWA0001&k=v" << true;
        QTest::newRow("short") << "NK80" << true;
        QTest::newRow("utf-8") << QStringLiteral("欧武助手 日志 NK80") << true;
        // leftJustified pads the URL with 'z' to exactly 140 characters.
        QTest::newRow("140 bytes") << QStringLiteral("https://log.example.invalid/").leftJustified(140, QLatin1Char('z')) << true;
        // Needs a version well above 2: modules cover fractional pixels. With
        // the logo over its central alignment pattern zbar gives up on such a
        // dense symbol, so only the plain one is read back.
        QTest::newRow("224 bytes") << QString(QStringLiteral("0123456789abcdef")).repeated(14) << false;
    }
    void qrCodeDecodes()
    {
        QFETCH(QString, text);
        QFETCH(bool, checkLogo);
        // Reading symbols back needs the zbarimg program on the PATH.
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty());
        QLabel label;
        label.setFixedSize(200, 200);
        ShowQrCode(text, &label);
        // The pixmap fills the label's fixed 200 x 200 size.
        QCOMPARE(label.pixmap(Qt::ReturnByValue).size(), QSize(200, 200));
        QCOMPARE(DecodeLabel(label, QString::fromLatin1(QTest::currentDataTag())), text);

        QVERIFY(QFile::exists(QStringLiteral(":/pic_src/ovu.png")));
        // With a fraction of 0.13 on a 200-pixel label, the logo is 0.13 x 200 = 26 pixels wide,
        // centred at (200 - 26) / 2 = 87.
        ShowQrCodeWithLogo(text, &label, QStringLiteral(":/pic_src/ovu.png"), 0.13f);
        const QImage withLogo = label.pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(withLogo.size(), QSize(200, 200));
        // The logo covers 26 x 26 pixels at (87, 87): the blue above its ring
        // shows at (100, 89), where the symbol is only black or white.
        const QColor logoBlue = withLogo.pixelColor(100, 89);
        // Blue must exceed red by more than 50, which black or white pixels never do. The colour
        // name is shown on failure.
        QVERIFY2(logoBlue.blue() > logoBlue.red() + 50, qPrintable(logoBlue.name()));
        // The logo variant is decoded only for rows that allow it.
        if (checkLogo)
            QCOMPARE(DecodeLabel(label, QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-logo")), text);
    }

    void qrCodeTooLongClearsLabel()
    {
        QLabel label;
        label.setFixedSize(200, 200);
        ShowQrCode(QStringLiteral("first"), &label);
        QVERIFY(!label.pixmap(Qt::ReturnByValue).isNull());
        // More than a version 40 symbol holds at level Q.
        const QString tooLong(2000, QLatin1Char('a'));
        ShowQrCode(tooLong, &label);
        // A text that does not fit clears the pixmap instead of keeping the previous symbol.
        QVERIFY(label.pixmap(Qt::ReturnByValue).isNull());
        // The label is filled again, so the logo variant is also shown to clear a label that had a
        // pixmap.
        ShowQrCode(QStringLiteral("first"), &label);
        ShowQrCodeWithLogo(tooLong, &label, QStringLiteral(":/pic_src/ovu.png"), 0.13f);
        QVERIFY(label.pixmap(Qt::ReturnByValue).isNull());
    }
};

QTEST_MAIN(TstHostUtils)
#include "tst_hostutils.moc"
