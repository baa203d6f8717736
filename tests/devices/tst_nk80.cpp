// The NK80 controller against the simulated payload (tests/sim/kolpsim, model
// nk80) at its real address 169.254.37.10:8320 inside a private network
// namespace: identification, the upgrade in both transport modes with the
// verdict after the device's restart, the reply time-out at its real length,
// refusals, the transport modes that move nothing, YModem blocks in frames
// reaching the engine without a queue the read gate does not count, and the
// online upgrade from the firmware server (tests/sim/httpsim.py on loopback
// port 4543).
//
// tests/devices/CMakeLists.txt runs the functions in parts: a new function
// goes into one of them.

#include "AppSettings.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "Kolp.h"
#include "NK80.h"
#include "Openssl.h"
#include "SimDeviceFixture.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kSn = QStringLiteral("8QWA20240001");
const QString kFirmwareName = QStringLiteral("NK80_V01.02.03.04.bin");
// How soon an identity answer the device has sent must be accepted: a few of
// the main window's 300 ms polls.
constexpr int kAnswerAcceptedMs = 1000;

using TestFiles::ReadFile;
using TestFiles::WriteFile;

// Repeatable content of the given size.
QByteArray RandomBytes(int size)
{
    return TestFiles::RandomBytes(size, quint32(size) * 2654435761u);
}

// A line of /proc/self/status in KiB (VmRSS, VmHWM); -1 when missing.
qint64 StatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// This process's TCP socket whose own port is local and whose peer's is
// remote; -1 when there is none.
int SocketConnectedTo(quint16 local, quint16 remote)
{
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in own{}, peer{};
        socklen_t ownSize = sizeof own, peerSize = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownSize) != 0 || own.sin_family != AF_INET)
            continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        if (ntohs(own.sin_port) == local && ntohs(peer.sin_port) == remote)
            return fd;
    }
    return -1;
}

// Bytes the kernel holds for the socket that nobody has read yet.
int UnreadBytes(int fd)
{
    int n = -1;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// Starts the peak resident size (VmHWM) anew from the current one.
bool ResetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// NK80, with what the test looks at inside: the link's decoder and the
// current YModem engine (read them in the controller's thread).
class WatchedNK80 : public NK80
{
public:
    Decode* LinkDecoder() const { return decoder(); }
    YModem* Engine() const { return ymodem(); }
};

} // namespace

class TestNK80 : public QObject, SimDeviceFixture<NK80>
{
    Q_OBJECT

    QString Pctmp() const { return PctmpPath(); }

    bool StartSim(const QStringList& opts = {})
    {
        return SimDeviceFixture::StartSim(QStringLiteral("169.254.37.10:8320"), QStringLiteral("nk80"), opts);
    }

    NK80* nk80() { return rig_->controller; }

    bool ConnectDevice(const QString& sn = kSn) { return SimDeviceFixture::ConnectDevice(sn); }

    // NK80 goes back to mode 1 at each connect, as the main window has it do.
    bool UseMode(int mode)
    {
        nk80()->SetTransportModeToOne();
        return SimDeviceFixture::UseMode(mode);
    }


    QString WriteFirmware(const QByteArray& content, const QString& name = kFirmwareName)
    {
        return WriteChosenFile(name, content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(SetUpSuite());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(), "openssl is needed");
    }

    void init()
    {
        QVERIFY(SetUpTest());
        rig_ = std::make_unique<ControllerRig<NK80>>();
    }

    void cleanup() { TearDownTest(); }

    // --- identification --------------------------------------------------

    void identity_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("accepted"); // empty: refused
        QTest::newRow("code and digits") << "8QWA123456" << "8QWA123456";
        QTest::newRow("cut at the first NUL") << "hex:38515741313233003939" << "8QWA123";
        QTest::newRow("code alone") << "8QWA" << "8QWA";
        QTest::newRow("lower-case code") << "8qwa123456" << "";
        QTest::newRow("another model's code") << "3QKB123456" << "";
        QTest::newRow("code after a blank") << " 8QWA123456" << "";
        QTest::newRow("empty") << "" << "";
    }

    void identity()
    {
        QFETCH(QString, answer);
        QFETCH(QString, accepted);
        QVERIFY(StartSim({QStringLiteral("sn=") + answer}));
        if (!accepted.isEmpty()) {
            QVERIFY(ConnectDevice(accepted));
            return;
        }
        QVERIFY(WaitForRefusal(QStringLiteral("NK80  SN Start Error:")));
        // The same link then carries an accepted answer: nothing came of the
        // refused one in between.
        QVERIFY(sim_->control(QStringLiteral("opt sn=8QWA999")));
        QVERIFY(ConnectDevice(QStringLiteral("8QWA999")));
        for (const Emitted& e : log().named("ConnectStatus"))
            QVERIFY2(!e.args.at(0).toBool() || e.args.at(1) == QStringLiteral("8QWA999"), qPrintable(log().dump()));
    }

    void linkLossReportsDisconnect_data()
    {
        QTest::addColumn<QString>("lastWords"); // hex the device sends before it goes
        QTest::newRow("clean drop") << QString();
        // A device restarting mid-frame (an upgrade does): the stale start
        // announces the longest frame, which would swallow the identity
        // answers of the next connection.
        QTest::newRow("frame cut short") << QStringLiteral("240800f0");
    }

    void linkLossReportsDisconnect()
    {
        QFETCH(QString, lastWords);
        QVERIFY(StartSim());
        QVERIFY(ConnectDevice());
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(nk80()->GeneralInfo().sn, kSn, 10000);
        while (!sim_->waitFor(QStringLiteral("FRAME f0"), 0).isEmpty()) {
        } // the identity requests of the first link
        if (!lastWords.isEmpty())
            QVERIFY(sim_->control(QStringLiteral("send ") + lastWords));
        QVERIFY(sim_->control(QStringLiteral("drop")));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        // The general information stays until the main window clears it.
        QCOMPARE(nk80()->GeneralInfo().model, QStringLiteral("NK80"));
        rig_->invoke("ClearGeneral");
        QTRY_VERIFY(nk80()->GeneralInfo().sn.isEmpty());
        // The link comes back by itself. The first identity request that
        // reaches the device on it is answered at once, and that answer is
        // accepted within a few of the window's polls: a decoder still inside
        // the cut frame would swallow it.
        bool asked = false;
        for (int i = 0; i < 100 && !asked; ++i) {
            rig_->invoke("Detacting");
            asked = !sim_->waitFor(QStringLiteral("FRAME f0"), 300).isEmpty();
        }
        QVERIFY(asked);
        QVERIFY(log().waitFor("ConnectStatus", {true, kSn, QString()}, kAnswerAcceptedMs));
    }

    // A hostile peer floods short frames (refused identities) while the
    // controller is busy: the link stops taking bytes once enough frames wait,
    // so the program grows by a bounded amount for a fixed amount of input,
    // however fast the peer is. The refusals are logged sparingly, and the
    // frame after the flood is still handled. (bench/kolp-flood.sh runs it
    // longer.)
    void floodOfShortFrames()
    {
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress(QStringLiteral("169.254.37.10")), 8320));
        QVERIFY(peer.waitForNewConnection(TestTime::scaled(30000))); // the controller comes by itself
        QTcpSocket* link = peer.nextPendingConnection();

        // 250 000 refused identity frames of 7 bytes (bench/kolp-flood.sh
        // sends more), then an accepted one.
        const int frames = qEnvironmentVariableIsSet("OVU_FLOOD_FRAMES")
                               ? qEnvironmentVariableIntValue("OVU_FLOOD_FRAMES")
                               : 250000;
        const QByteArray refused = QByteArray::fromHex("240007f05800") + '#';
        QByteArray flood;
        flood.reserve(frames * refused.size() + 64);
        for (int i = 0; i < frames; ++i)
            flood += refused;
        const QByteArray sn = QByteArray(kSn.toLatin1());
        flood += '$';
        flood += char(0);
        flood += char(sn.size() + 6);
        flood += char(0xF0);
        flood += sn;
        flood += QByteArray(1, '\0') + '#';

        QVERIFY(ResetPeakRss());
        const qint64 before = StatusKb("VmRSS");
        // The controller's thread is held while the flood arrives.
        QSemaphore hold;
        QMetaObject::invokeMethod(nk80(), [&hold] { hold.acquire(); }, Qt::QueuedConnection);
        const int fd = ::dup(int(link->socketDescriptor()));
        QVERIFY(fd >= 0);
        std::atomic<bool> written{false};
        std::thread writer([&] {
            // The descriptor is Qt's, non-blocking: wait for room when full.
            for (qint64 at = 0; at < flood.size();) {
                const ssize_t n = ::send(fd, flood.constData() + at, size_t(flood.size() - at), MSG_NOSIGNAL);
                if (n > 0) {
                    at += n;
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                    pollfd room{fd, POLLOUT, 0};
                    ::poll(&room, 1, -1);
                    continue;
                }
                break;
            }
            written = true;
        });
        // Until the link holds back, or, without that, has taken it all from
        // the kernel (its socket, in this process, has nothing left to read).
        const int controllerFd = SocketConnectedTo(link->peerPort(), link->localPort());
        QVERIFY(controllerFd >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(DebugCapture::instance().contains(QStringLiteral("reading held back"))
                                     || (written && UnreadBytes(controllerFd) == 0),
                                 60000);
        hold.release();
        QVERIFY(log().waitFor("ConnectStatus", {true, kSn, QString()}, 60000));
        writer.join();
        ::close(fd);

        const qint64 grownKb = StatusKb("VmHWM") - before;
        QVERIFY2(grownKb < 64 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grownKb)));
        const int lines = DebugCapture::instance().count(QStringLiteral("SN Start Error:"));
        QVERIFY2(lines >= 1 && lines <= 20, qPrintable(QString::number(lines)));
        if (frames >= 100000)
            QVERIFY(DebugCapture::instance().contains(QStringLiteral("(100000 times in a row)")));
    }

    // --- upgrade -----------------------------------------------------------

    void upgrade_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("comesBackWith");
        QTest::newRow("YModem in frames, new version") << 1 << "";
        QTest::newRow("YModem in frames, other version") << 1 << "01.02.03.05";
        QTest::newRow("device HTTP, new version") << 3 << "";
        QTest::newRow("device HTTP, other version") << 3 << "01.02.03.05";
        // Only the very version counts, not one that extends it or that it extends.
        QTest::newRow("YModem in frames, version extending the target") << 1 << "01.02.03.041";
        QTest::newRow("device HTTP, version the target extends") << 3 << "01.02.03";
    }

    void upgrade()
    {
        QFETCH(int, mode);
        QFETCH(QString, comesBackWith);
        QStringList opts{QStringLiteral("restart_ms=300")};
        if (!comesBackWith.isEmpty())
            opts << QStringLiteral("next_version=") + comesBackWith;
        QVERIFY(StartSim(opts));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));

        // Several YModem blocks and a short last one.
        const QByteArray firmware = RandomBytes(70000 + 123);
        const QString chosen = WriteFirmware(firmware);
        rig_->invoke("StartSendFirmware", Q_ARG(QString, chosen));

        QVERIFY(log().waitFor("FileSendBar", {0}));
        QVERIFY(log().waitFor("PrintBar", {QStringLiteral("开始发送固件：") + kFirmwareName, 5000}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("传输准备中...")}));
        QVariantList sent;
        QVERIFY(log().waitFor("FileSendFinished", {}, 60000, &sent));
        const QString prepared = Pctmp() + QLatin1Char('/') + kFirmwareName;
        QCOMPARE(sent.value(0).toString(), mode == 1 ? prepared : QString());
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("发送完成！")}));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished"));
        QVERIFY(log().saw("FileSendBar", {100}));
        QVERIFY(Upgrading());
        QCOMPARE(log().count("TimeoutError"), 0);

        // The device holds the encrypted file; openssl reads it back.
        const QStringList uploaded = sim_->waitFor(QStringLiteral("UPLOADED"));
        QCOMPARE(uploaded.value(1), kFirmwareName);
        if (mode == 3)
            QCOMPARE(sim_->waitFor(QStringLiteral("HTTPPOST")).value(2), QStringLiteral("md5ok"));
        const QString stored = simFolder_ + QLatin1Char('/') + kFirmwareName;
        QCOMPARE(ReadFile(stored), ReadFile(prepared));
        QVERIFY(ReadFile(stored) != firmware);
        QCOMPARE(OpensslDecrypt(stored), firmware);

        // The device restarts; the main window finds it again and asks.
        QVERIFY(!sim_->waitFor(QStringLiteral("RESTARTED")).isEmpty());
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QVERIFY(ConnectDevice());
        if (mode == 1 && comesBackWith.isEmpty()) {
            // A report that does not parse decides nothing; the next good one does.
            QVERIFY(sim_->control(QStringLiteral("opt general=hex:0aff")));
            rig_->invoke("GetGeneral");
            rig_->invoke("Detacting");
            QVERIFY(log().waitFor("ConnectStatus", {true, kSn, QString()}));
            QCOMPARE(log().count("FirmwareUpgradeFinished") + log().count("FirmwareUpgradeFailed"), 0);
            QVERIFY(Upgrading());
            QVERIFY(sim_->control(QStringLiteral("opt general=")));
        }
        rig_->invoke("GetGeneral");
        if (comesBackWith.isEmpty()) {
            QVERIFY(log().waitFor("FirmwareUpgradeFinished", {QStringLiteral("01.02.03.04")}));
        } else {
            QVERIFY(log().waitFor("FirmwareUpgradeFailed", {QStringLiteral("01.02.03.04"), comesBackWith}));
        }
        QVERIFY(!Upgrading());
        // A second report gives no second verdict.
        rig_->invoke("GetGeneral");
        rig_->invoke("Detacting");
        QVERIFY(log().waitFor("ConnectStatus", {true, kSn, QString()}));
        QCOMPARE(log().count("FirmwareUpgradeFinished") + log().count("FirmwareUpgradeFailed"), 1);
        QCOMPARE(nk80()->GeneralInfo().software_version, comesBackWith.isEmpty() ? "01.02.03.04" : comesBackWith);
    }

    // --- reply time-out ------------------------------------------------------

    // Once at the real interval: nothing before 3000 ms, then the time-out.
    void firmwareReplyTimeoutAtRealLength()
    {
        QVERIFY(StartSim());
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(1));
        QVERIFY(sim_->control(QStringLiteral("failure silent")));
        const QString chosen = WriteFirmware(RandomBytes(3000));
        QElapsedTimer clock;
        clock.start();
        rig_->invoke("StartSendFirmware", Q_ARG(QString, chosen));
        QVERIFY(log().waitFor("TimeoutError", {1}, 20000));
        QVERIFY2(clock.elapsed() >= 2990, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("发送固件失败:负载回复超时")}));
        QCOMPARE(log().count("StartProcessing"), 0);
        QVERIFY(!Upgrading());
    }

    // The device's refusals, with a translator that marks translated texts:
    // each comes before the processing page shows, so it is translated and
    // shown in the snackbar too.
    void deviceRefusals_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("stopText");
        QTest::addColumn<bool>("snack");
        QTest::newRow("firmware by HTTP") << "StartSendFirmware" << 3 << "DeviceController:升级固件失败:设备拒绝" << true;
        QTest::newRow("log by YModem") << "StartGetLog" << 1 << "DeviceController:接收日志失败:设备拒绝" << true;
        QTest::newRow("log by HTTP") << "StartGetLog" << 3 << "DeviceController:接收日志失败:设备拒绝" << true;
    }

    void deviceRefusals()
    {
        QFETCH(QString, slot);
        QFETCH(int, mode);
        QFETCH(QString, stopText);
        QFETCH(bool, snack);
        ContextMarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        auto cleanup = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        QVERIFY(StartSim());
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        QVERIFY(sim_->control(QStringLiteral("failure refuse")));
        const QString logs = NewFolder(QStringLiteral("logs"));
        QVERIFY(!logs.isEmpty());
        const QString arg = slot == QLatin1String("StartSendFirmware") ? WriteFirmware(RandomBytes(2000)) : logs;
        rig_->invoke(qPrintable(slot), Q_ARG(QString, arg));
        QVERIFY(log().waitFor("StopProcessing", {stopText}));
        QCOMPARE(log().named("SnakeMessage").size(), snack ? 1 : 0);
        if (snack)
            QCOMPARE(log().named("SnakeMessage").at(0).args.value(0).toString(), stopText);
        QCOMPARE(log().count("StartProcessing"), 0);
        QCOMPARE(log().count("FirmwareTransmissionFinished"), 0);
        QVERIFY(!Upgrading());
    }

    // Early failures end the process with the operation's text instead of
    // leaving the processing page waiting.
    void earlyFailuresEndTheProcess_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("deviceUrl");
        QTest::addColumn<QString>("stopText");
        QTest::newRow("device names an ftp URL") << "StartSendFirmware" << 3 << "ftp://169.254.37.10/up"
                                                 << "固件发送失败！";
        QTest::newRow("device names no URL") << "StartSendFirmware" << 3 << "hex:" << "固件发送失败！";
        QTest::newRow("log into a missing folder by YModem") << "StartGetLog" << 1 << "" << "日志获取失败！";
        QTest::newRow("log into a missing folder by HTTP") << "StartGetLog" << 3 << "" << "日志获取失败！";
    }

    void earlyFailuresEndTheProcess()
    {
        QFETCH(QString, slot);
        QFETCH(int, mode);
        QFETCH(QString, deviceUrl);
        QFETCH(QString, stopText);
        const QString deviceLog = WriteDeviceLog(QStringLiteral("nk80log.tar"), RandomBytes(3000));
        QVERIFY(!deviceLog.isEmpty());
        QStringList opts{QStringLiteral("serve=") + deviceLog};
        if (!deviceUrl.isEmpty())
            opts << QStringLiteral("url=") + deviceUrl;
        QVERIFY(StartSim(opts));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        const QString arg = slot == QLatin1String("StartSendFirmware") ? WriteFirmware(RandomBytes(2000))
                                                                      : Path(QStringLiteral("no/such/folder"));
        rig_->invoke(qPrintable(slot), Q_ARG(QString, arg));
        QVERIFY(log().waitFor("StopProcessing", {stopText}));
        QCOMPARE(log().count("FirmwareTransmissionFinished") + log().count("LogRecvFinished"), 0);
        QVERIFY(!QDir(Path(QStringLiteral("no"))).exists());
    }

    // --- log fetch ---------------------------------------------------------

    void logFetch_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("preparing");
        QTest::newRow("YModem in frames") << 1 << false;
        QTest::newRow("device HTTP") << 3 << false;
        QTest::newRow("device HTTP, archive being prepared") << 3 << true;
    }

    void logFetch()
    {
        QFETCH(int, mode);
        QFETCH(bool, preparing);
        const QByteArray archive = RandomBytes(50000 + 7);
        const QString deviceLog = WriteDeviceLog(QStringLiteral("nk80log.tar"), archive);
        QVERIFY(!deviceLog.isEmpty());
        QStringList opts{QStringLiteral("serve=") + deviceLog};
        if (preparing)
            opts << QStringLiteral("log_prepare=1200");
        QVERIFY(StartSim(opts));
        // Preparing outlasts the (shortened) reply time-out: the preparing
        // answer stops the timer.
        ReplyTimeouts shortened = nk80()->replyTimeouts();
        shortened.logHttp = 400;
        nk80()->setReplyTimeouts(shortened);
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        const QString folder = NewFolder(QStringLiteral("fetched-%1-%2").arg(mode).arg(preparing));
        QVERIFY(!folder.isEmpty());
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        QVERIFY(log().waitFor("LogRecvBar", {0}));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("日志获取")}));
        if (preparing) {
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("文件准备中,请耐心等待...")}));
            QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("日志获取")}));
        }
        QVERIFY(log().waitFor("StateUpdatePrint", {mode == 1 ? QStringLiteral("Waiting") : QStringLiteral("日志接收中...")}));
        const QString saved = folder + QStringLiteral("/nk80log.tar");
        QVERIFY(log().waitFor("LogRecvFinished", {saved}, 60000));
        QCOMPARE(ReadFile(saved), archive);
        QVERIFY(log().saw(mode == 1 ? "LogRecvBar" : "FileSendBar", {100}));
        QCOMPARE(log().count("TimeoutError"), 0);
        QCOMPARE(log().count("StopProcessing"), 0);
    }

    // YModem blocks carried in frames reach the engine as the decoder takes
    // them off the link, in the link's own thread, before the link reads on:
    // they never wait in a queue that the link's read gate does not count
    // (it counts only the frames waiting to be handled), so a device that
    // sends faster than the engine takes its blocks is held back by TCP.
    // Each block, as it leaves the decoder, is in the engine already.
    void yModemBlocksReachTheEngineAtOnce()
    {
        const QByteArray archive = RandomBytes(200 * 1024 + 7);
        const QString deviceLog = WriteDeviceLog(QStringLiteral("nk80log.tar"), archive);
        QVERIFY(StartSim({QStringLiteral("serve=") + deviceLog, QStringLiteral("hold=1")}));
        auto* watched = new WatchedNK80;
        rig_ = std::make_unique<ControllerRig<NK80>>(watched);
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(1));
        const QString folder = NewFolder(QStringLiteral("watched"));
        rig_->invoke("StartGetLog", Q_ARG(QString, folder));
        // The engine is there and the device holds its answer back.
        QCOMPARE(sim_->waitFor(QStringLiteral("HELD")).value(1), QStringLiteral("f3"));
        Decode* decoder = nullptr;
        YModem* engine = nullptr;
        QMetaObject::invokeMethod(
            watched, [&] { decoder = watched->LinkDecoder(); engine = watched->Engine(); },
            Qt::BlockingQueuedConnection);
        QVERIFY(decoder && engine);
        std::atomic<int> blocks{0};
        std::atomic<int> late{0};
        QObject::connect(
            decoder, &Decode::toTunnel, decoder,
            [&blocks, &late, engine](const QByteArray& payload) {
                const auto byte = [&payload](int i) { return uint8_t(payload.at(i)); };
                if (payload.size() < 3 || (byte(0) != YModem::STX && byte(0) != YModem::SOH)
                    || byte(2) != uint8_t(~byte(1)) || byte(1) == 0)
                    return; // not a data block of the file
                ++blocks;
                const bool inEngine = QThread::currentThread() == engine->thread()
                                      && engine->ReceivedBytes() >= qMin<qint64>(byte(1) * qint64(1024), engine->FileSize());
                if (!inEngine)
                    ++late;
            },
            Qt::DirectConnection);
        QVERIFY(sim_->control(QStringLiteral("release")));
        const QString saved = folder + QStringLiteral("/nk80log.tar");
        QVERIFY(log().waitFor("LogRecvFinished", {saved}, 60000));
        QCOMPARE(ReadFile(saved), archive);
        QVERIFY2(blocks.load() >= 200, qPrintable(QString::number(blocks.load())));
        QCOMPARE(late.load(), 0);
    }

    void logUploadAndRegistration()
    {
        QVERIFY(StartSim());
        QVERIFY(ConnectDevice());
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(nk80()->GeneralInfo().sn, kSn, 10000);
        HttpSim service;
        QVERIFY(StartLogService(service));
        const QString archive = Path(QStringLiteral("some-name.tar"));
        QVERIFY(WriteFile(archive, RandomBytes(20000)));

        rig_->invoke("OnlineLogUpload", Q_ARG(QString, Path(QStringLiteral("absent.tar"))));
        QVERIFY(log().waitFor("StateUpdatePrint",
                              {QStringLiteral("文件 %1 不存在!").arg(Path(QStringLiteral("absent.tar")))}));
        QCOMPARE(log().count("StartProcessing"), 0);

        rig_->invoke("OnlineLogUpload", Q_ARG(QString, archive));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("日志在线上传")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("Waiting")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("日志信息保存中...")}));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("在线上传日志完成！")}));
        QVERIFY(log().waitFor("OnlineUploadFinished", {QStringLiteral("https://logs.example/stored/log.tar")}));
        const QList<HttpRecord> requests = service.records();
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(0).path.endsWith(QLatin1String("/web/oss/uploadFileLogProduct")));
        const QJsonObject registration = QJsonDocument::fromJson(requests.at(1).body).object();
        QCOMPARE(registration.value(QLatin1String("modelName")).toString(), QStringLiteral("NK80"));
        QCOMPARE(registration.value(QLatin1String("logName")).toString(), QStringLiteral("nk80log.tar"));
        QCOMPARE(registration.value(QLatin1String("username")).toString(), kSn);
        QCOMPARE(registration.value(QLatin1String("crashContent")).toString(),
                 QStringLiteral("https://logs.example/stored/log.tar"));
    }

    // --- transport mode ------------------------------------------------------

    void transportModeReplies_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("mode");
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("4 is ignored") << "4" << 1;
        QTest::newRow("255 is ignored") << "255" << 1;
        QTest::newRow("no payload reads as 0") << "" << 0;
    }

    void transportModeReplies()
    {
        QFETCH(QString, answer);
        QFETCH(int, mode);
        QVERIFY(StartSim({QStringLiteral("transport=") + answer}));
        QVERIFY(ConnectDevice());
        QCOMPARE(nk80()->TransportMode(), 1);
        rig_->invoke("GetTransportMode");
        // Replies are handled in order: once the next identity reply is in,
        // the mode reply has been handled.
        rig_->invoke("Detacting");
        QVERIFY(log().waitFor("ConnectStatus", {true, kSn, QString()}));
        QCOMPARE(nk80()->TransportMode(), mode);
        nk80()->SetTransportModeToOne();
        QCOMPARE(nk80()->TransportMode(), 1);
    }

    // --- stop, replacement and shut-down while an upload hangs ------------------

    void hangingHttpUpload_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("stop") << "stop";
        QTest::newRow("new upload") << "new upload";
        QTest::newRow("shut-down") << "shut-down";
    }

    void hangingHttpUpload()
    {
        QFETCH(QString, then);
        HttpSim hangs;
        QVERIFY(hangs.start(Path(QString())));
        QVERIFY(StartSim({QStringLiteral("url=") + hangs.url(QStringLiteral("/hang")).toString()}));
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(3));
        const QString chosen = WriteFirmware(RandomBytes(20000));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, chosen));
        QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("固件传输")}));
        QTRY_COMPARE_WITH_TIMEOUT(hangs.records().size(), 1, 20000);

        if (then == QLatin1String("stop")) {
            rig_->invoke("StopProcess", Q_ARG(QString, QStringLiteral("传输已停止")));
            QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("传输已停止")}));
            // The client gives up and says so.
            QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("固件发送失败！")}));
            QVERIFY(!Upgrading());
        } else if (then == QLatin1String("new upload")) {
            // The same file again is the upload under way. Another file
            // takes its place: the hanging client is told to stop and
            // released, the replaced upload says it failed, and the new
            // one does the work.
            QVERIFY(sim_->control(QStringLiteral("opt url=")));
            rig_->invoke("StartSendFirmware", Q_ARG(QString, chosen));
            QVERIFY(DeviceCaughtUp(kSn));
            QCOMPARE(log().count("StopProcessing"), 0);
            QCOMPARE(hangs.records().size(), 1);
            const QString other = WriteFirmware(RandomBytes(20000), QStringLiteral("NK80_V01.02.03.05.bin"));
            rig_->invoke("StartSendFirmware", Q_ARG(QString, other));
            QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("固件发送失败！")}));
            QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
            QCOMPARE(log().count("StopProcessing"), 1);
            QVERIFY(Upgrading());
        } else {
            // The controller ends with its threads while the request runs.
            QElapsedTimer clock;
            clock.start();
            rig_.reset();
            QVERIFY(clock.elapsed() < 20000);
        }
    }

    // A peer that stops taking the upload, or never answers it, ends the
    // processing page with the operation's failure text by itself.
    void stalledHttpUploadEndsThePage_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("stopText");
        QTest::newRow("device never reads the firmware")
            << "firmware" << "/noread" << 24 * 1024 * 1024 << "固件发送失败！";
        QTest::newRow("device never answers the firmware") << "firmware" << "/hang" << 20000 << "固件发送失败！";
        QTest::newRow("log service never answers") << "log" << "/hang" << 20000 << "在线上传日志失败！";
    }

    void stalledHttpUploadEndsThePage()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(int, size);
        QFETCH(QString, stopText);
        HttpSim peer;
        QVERIFY(peer.start(Path(QString())));
        const QString url = peer.url(path).toString();
        QVERIFY(StartSim({QStringLiteral("url=") + url}));
        ReplyTimeouts shortened = nk80()->replyTimeouts();
        QCOMPARE(shortened.httpUploadIdle, 30000);
        QCOMPARE(shortened.httpAnswerWait, 120000);
        shortened.httpUploadIdle = 1500;
        shortened.httpAnswerWait = 1500;
        nk80()->setReplyTimeouts(shortened);
        QVERIFY(ConnectDevice());
        if (operation == QLatin1String("firmware")) {
            QVERIFY(UseMode(3));
            rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteFirmware(QByteArray(size, 'f'))));
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("文件传输中...")}));
        } else {
            AppSettings::SetValue(QStringLiteral("log_service_url"), url);
            rig_->invoke("GetGeneral");
            QTRY_COMPARE_WITH_TIMEOUT(nk80()->GeneralInfo().sn, kSn, 10000);
            const QString archive = Path(QStringLiteral("stalled.tar"));
            QVERIFY(WriteFile(archive, RandomBytes(size)));
            rig_->invoke("OnlineLogUpload", Q_ARG(QString, archive));
            QVERIFY(log().waitFor("StartProcessing", {QStringLiteral("日志在线上传")}));
        }
        // Within the shortened limit and a margin: the peer holds on for minutes.
        QVERIFY(log().waitFor("StopProcessing", {stopText}, 1500 + 10000));
        QCOMPARE(log().count("StopProcessing"), 1);
        QCOMPARE(log().count("FirmwareTransmissionFinished") + log().count("OnlineUploadFinished"), 0);
        QCOMPARE(peer.records().size(), 1);
    }

    // --- preparation failures -------------------------------------------------------

    void preparationFailures_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("debugLine");
        QTest::addColumn<bool>("processingError");
        QTest::newRow("scratch file cannot be written") << "tmpenc.bin" << "设备加密失败！" << true;
        QTest::newRow("prepared name is taken") << "NK80_V01.02.03.04.bin" << "Http move to" << false;
    }

    void preparationFailures()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, debugLine);
        QFETCH(bool, processingError);
        QVERIFY(StartSim());
        QVERIFY(ConnectDevice());
        // A folder with content where the file should go: neither removable nor replaceable.
        QVERIFY(QDir().mkpath(Pctmp() + QLatin1Char('/') + blocked + QStringLiteral("/inside")));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteFirmware(RandomBytes(1000))));
        QVERIFY(log().waitFor("SnakeMessage", {QStringLiteral("固件处理失败！")}));
        QVERIFY(DebugCapture::instance().waitFor(debugLine));
        if (processingError) {
            QCOMPARE(log().count("FirmwareProcessingError"), 1);
            QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("固件处理失败！")}));
        } else {
            QVERIFY(DebugCapture::instance().contains(QStringLiteral("[Http]发送固件初始化错误！")));
            QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("固件处理失败！")}));
        }
        QCOMPARE(log().count("FileSendBar"), 0);
    }

    // Modes 0 and 2 move nothing: the file is prepared, nothing is sent, and
    // the process ends with a text instead of waiting for ever.
    void modesThatMoveNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 0") << 0;
        QTest::newRow("mode 2") << 2;
    }

    void modesThatMoveNothing()
    {
        QFETCH(int, mode);
        QVERIFY(StartSim());
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(mode));
        const QByteArray firmware = RandomBytes(4000);
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteFirmware(firmware)));
        QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("固件发送失败！")}));
        QCOMPARE(log().named("SnakeMessage").value(0).args, QVariantList{QStringLiteral("固件发送失败！")});
        QCOMPARE(OpensslDecrypt(Pctmp() + QLatin1Char('/') + kFirmwareName), firmware);
        rig_->invoke("Detacting");
        QVERIFY(log().waitFor("ConnectStatus", {true, kSn, QString()}));
        for (const QString& line : sim_->pending())
            QVERIFY2(!line.startsWith(QLatin1String("FRAME f1")) && !line.startsWith(QLatin1String("FRAME f7")),
                     qPrintable(line));
    }

    void missingFileAndNoLink()
    {
        QVERIFY(StartSim());
        // Without a link nothing at all happens.
        QVERIFY(sim_->control(QStringLiteral("down")));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        const QString chosen = WriteFirmware(RandomBytes(100));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, chosen));
        QVERIFY(sim_->control(QStringLiteral("up")));
        QVERIFY(ConnectDevice());
        QVERIFY(!QFile::exists(Pctmp() + QLatin1Char('/') + kFirmwareName));
        rig_->invoke("StartSendFirmware", Q_ARG(QString, Path(QStringLiteral("nowhere/NK80_V01.02.03.04.bin"))));
        QVERIFY(log().waitFor("SnakeMessage", {QStringLiteral("文件不存在！")}));
        QCOMPARE(log().count("FileSendBar"), 0);
    }

    // --- online upgrade ---------------------------------------------------------

    void onlineUpdate()
    {
        QVERIFY(StartSim());
        QVERIFY(ConnectDevice());
        QVERIFY(UseMode(1));
        const QByteArray firmware = RandomBytes(30000);
        const QString root = WriteServedFirmware(QStringLiteral("remote fw&1.bin"), firmware);
        QVERIFY(!root.isEmpty());
        HttpSim server;
        QVERIFY(server.start(root, 4543));

        QVERIFY(OnlineUpgradeHandedOver(QStringLiteral("01.02.03.04"), QStringLiteral("remote fw&1.bin")));

        // Fetched under the model's name, prepared in place, then sent.
        const QList<HttpRecord> requests = server.records();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).method, QStringLiteral("GET"));
        QCOMPARE(requests.at(0).path, QStringLiteral("/file/download?fileName=remote%20fw%261.bin"));
        QCOMPARE(sim_->waitFor(QStringLiteral("UPLOADED")).value(1), kFirmwareName);
        const QString inPctmp = Pctmp() + QLatin1Char('/') + kFirmwareName;
        QCOMPARE(OpensslDecrypt(inPctmp), firmware);
        QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + kFirmwareName), firmware);
        QVERIFY(Upgrading());
    }

    // The device goes away while the firmware is downloaded: the hand-over
    // cannot start, and the processing page is told so.
    void onlineUpdateDeviceGoneAfterDownload()
    {
        QVERIFY(StartSim());
        QVERIFY(ConnectDevice());
        const QString root = WriteServedFirmware(QStringLiteral("fw.bin"), RandomBytes(5000));
        QVERIFY(!root.isEmpty());
        HttpSim server;
        QVERIFY(server.start(root, 4543, 1500));
        rig_->invoke("OnlineUpdate", Q_ARG(QString, QStringLiteral("01.02.03.04")), Q_ARG(QString, QStringLiteral("fw.bin")));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("固件在线下载中...")}));
        QVERIFY(sim_->control(QStringLiteral("down")));
        QVERIFY(log().waitFor("ConnectStatus", {false, QString(), QString()}));
        QVERIFY(log().waitFor("StopProcessing", {QStringLiteral("固件发送失败！")}));
        QCOMPARE(log().count("FileSendBar"), 0);
        // The download itself is kept under the model's name.
        QVERIFY(QFile::exists(Pctmp() + QLatin1Char('/') + kFirmwareName));
    }

    void onlineUpdateFailures_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("remoteName");
        QTest::addColumn<QString>("stopText");
        QTest::addColumn<int>("downloadStatus"); // the server's answer to every download; 0: the file
        QTest::newRow("server unreachable") << false << "01.02.03.04" << "fw.bin" << "请检查网络连接！" << 0;
        QTest::newRow("short version") << true << "1.2.3.4" << "fw.bin" << "在线下载固件失败！" << 0;
        QTest::newRow("version with a path") << true << "../01.02.03.04" << "fw.bin" << "在线下载固件失败！" << 0;
        QTest::newRow("empty remote name") << true << "01.02.03.04" << "" << "在线下载固件失败！" << 0;
        QTest::newRow("file not on the server") << true << "01.02.03.04" << "missing.bin" << "在线下载固件失败！" << 0;
        QTest::newRow("server error with a page") << true << "01.02.03.04" << "fw.bin" << "在线下载固件失败！" << 500;
    }

    void onlineUpdateFailures()
    {
        QFETCH(bool, serverUp);
        QFETCH(QString, version);
        QFETCH(QString, remoteName);
        QFETCH(QString, stopText);
        QFETCH(int, downloadStatus);
        QVERIFY(StartSim());
        QVERIFY(ConnectDevice());
        const QString root = WriteServedFirmware(QStringLiteral("fw.bin"), RandomBytes(1000));
        QVERIFY(!root.isEmpty());
        HttpSim server;
        if (serverUp)
            QVERIFY(server.start(root, 4543));
        server.setDownloadStatus(downloadStatus);
        rig_->invoke("OnlineUpdate", Q_ARG(QString, version), Q_ARG(QString, remoteName));
        QVERIFY(log().waitFor("StopProcessing", {stopText}));
        QCOMPARE(log().count("FileSendBar"), 0);
        QVERIFY(!QDir(Pctmp()).exists(QStringLiteral("NK80_V%1.bin").arg(version)));
        const bool asked = remoteName == QLatin1String("missing.bin") || downloadStatus != 0;
        if (serverUp && !asked)
            QCOMPARE(server.records().size(), 0);
        // No full bar over the failure: the bar starts empty (an earlier
        // transfer may have filled it), and an error answer's page is not
        // the file.
        QStringList bar;
        for (const Emitted& e : log().all()) {
            if (e.name == QLatin1String("OnlineDownloadBar"))
                bar << e.args.value(0).toString();
        }
        QVERIFY2(!bar.isEmpty() && bar.first() == QLatin1String("0") && bar.last().toInt() < 100,
                 qPrintable(bar.join(',')));
    }
};

QTEST_GUILESS_MAIN(TestNK80)
#include "tst_nk80.moc"
