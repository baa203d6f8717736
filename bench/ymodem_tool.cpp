// One YModem transfer per run, for bench/run-all.sh, which times each process
// and compares the file it leaves with the one sent:
//
//   ymodem_tool kolp-recv FOLDER       the device's side: listens on 127.0.0.1,
//                                      prints "PORT", takes one upload inside
//                                      KOLP frames into FOLDER, then exits
//   ymodem_tool kolp-send PORT FILE    the program's side: uploads FILE to
//                                      127.0.0.1:PORT inside KOLP frames;
//                                      prints "transfer-cpu SECONDS" when done
//   ymodem_tool pty-send TTY FILE      uploads FILE raw on the serial port TTY
//                                      (MySerial), e.g. into `rb --ymodem`
//
// The sender is wired as a controller wires it. Exit status 0 when the
// engine finished, 1 otherwise; a failed run says on stderr why it ended (the
// event that ended it, the engine's state and counters, and the engine's last
// log lines, which are kept quiet otherwise).
//
// The transfer's CPU that kolp-send prints is the process's (all threads,
// user + system) from just before the link and the engine are made (the
// engine reads the whole file then) to the end of the event loop: the
// process start and the loading of its libraries, which the program pays
// once and not per transfer, are left out.

#include "EventDispatchers.h"
#include "Kolp.h"
#include "MySerial.h"
#include "WorkerThread.h"
#include "TCPClient.h"
#include "YModem.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

constexpr int kUpload = 0xF1;      // the program asks the device to take a file
constexpr int kYModemBlock = 0xF2; // YModem bytes inside a frame, both ways
constexpr int kGiveUpMs = 600000;

// CPU seconds (user + system) of the whole process so far.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int Fail(const char* why)
{
    std::fprintf(stderr, "ymodem_tool: %s\n", why);
    return 1;
}

// The engine's log lines: not printed as they come (they would cost time on
// every block), but the last ones are kept for a failure's report.
constexpr std::size_t kKeptLogLines = 40;
std::mutex logMutex;
std::deque<QString> logLines;

void KeepLogLine(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const std::lock_guard<std::mutex> lock(logMutex);
    logLines.push_back(message);
    if (logLines.size() > kKeptLogLines)
        logLines.pop_front();
}

// What ended a run; the first event that ends it is the one reported.
class Outcome
{
public:
    void End(int code, const QString& why)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (ended_)
            return;
        ended_ = true;
        code_ = code;
        why_ = why;
        QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    }

    // 0 when the engine finished; otherwise prints why not and gives 1.
    int Report(const char* side, const YModem& ymodem, qint64 wireBytes)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const E_HandlerStatus state = ymodem.handlerStatus.load();
        if (ended_ && code_ == 0 && state == HS_FINISHED)
            return 0;
        std::fprintf(stderr, "ymodem_tool %s failed: %s\n", side,
                     qPrintable(ended_ ? why_ : QStringLiteral("the event loop ended by itself")));
        std::fprintf(stderr, "  engine state %d, file size %lld, received %lld, link bytes %lld\n", int(state),
                     static_cast<long long>(ymodem.FileSize()), static_cast<long long>(ymodem.ReceivedBytes()),
                     static_cast<long long>(wireBytes));
        const std::lock_guard<std::mutex> logLock(logMutex);
        std::fprintf(stderr, "  last engine log lines:\n");
        for (const QString& line : logLines)
            std::fprintf(stderr, "    %s\n", qPrintable(line));
        return 1;
    }

private:
    std::mutex mutex_;
    bool ended_ = false;
    int code_ = 1;
    QString why_;
};

// The engine shows a failure only by its state, which it sets in the link
// thread; a look now and then is enough to end the run with it.
void WatchForStop(const YModem& ymodem, Outcome& outcome)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [&ymodem, &outcome] {
        if (ymodem.handlerStatus == HS_STOPPED)
            outcome.End(1, QStringLiteral("the engine stopped the transfer"));
    });
    timer->start(200);
}

// The device: one connection, frames decoded here, the receiver driven
// directly from them.
int KolpReceive(const QString& folder)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return Fail("cannot listen");
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);

    YModem ymodem(nullptr, folder, 1);
    if (ymodem.handlerStatus != HS_RECV_WAIT_HEADER)
        return Fail("receiver cannot start");
    Outcome outcome;
    qint64 wireBytes = 0;
    Decode decoder;
    QTcpSocket* socket = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        if (socket)
            return;
        socket = server.nextPendingConnection();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::readyRead, [&] {
            const QByteArray bytes = socket->readAll();
            wireBytes += bytes.size();
            decoder.KOLPDecode(bytes);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, qApp, [&] {
            // The sender leaves as soon as it has the end block's ACK, which
            // may be before this side's finish has been handled.
            if (ymodem.handlerStatus == HS_FINISHED)
                outcome.End(0, QStringLiteral("finished"));
            else
                outcome.End(1, QStringLiteral("the sender closed the connection before the end"));
        });
    });
    QObject::connect(&decoder, &Decode::toHandle, [&](T_kolpCmd frame) {
        decoder.FrameTaken();
        if (frame.cmd == kUpload)
            ymodem.recvStart();
        else if (frame.cmd == kYModemBlock)
            ymodem.CommonHandler(QByteArray(reinterpret_cast<const char*>(frame.data), frame.len));
        if (ymodem.handlerStatus == HS_STOPPED)
            outcome.End(1, QStringLiteral("the engine stopped the transfer"));
    });
    QObject::connect(&ymodem, &YModem::ymodemSend, [&](const QByteArray& bytes) {
        if (socket) {
            socket->write(BuildKolpFrame(bytes, kYModemBlock));
            socket->flush();
        }
    });
    QObject::connect(&ymodem, &YModem::ymodemRecvFinished, qApp, [&] {
        // The end block's ACK still has to reach the sender.
        socket->flush();
        if (socket->bytesToWrite() > 0 && !socket->waitForBytesWritten(5000))
            outcome.End(1, QStringLiteral("the end block's ACK could not be written: ") + socket->errorString());
        outcome.End(0, QStringLiteral("finished"));
    }, Qt::QueuedConnection);
    QTimer::singleShot(kGiveUpMs, qApp, [&] { outcome.End(1, QStringLiteral("gave up after %1 ms").arg(kGiveUpMs)); });
    QCoreApplication::exec();
    return outcome.Report("kolp-recv", ymodem, wireBytes);
}

// The program's side of an upload over TCP, wired as the controller carries
// YModem: the link, its decoder and the engine in the link thread, tunnel
// frames handed by the decoder straight to the engine and its blocks written
// where the link lives; only the start goes through the controller's thread.
int KolpSend(quint16 port, const QString& file)
{
    const double cpuAtStart = ProcessCpuSeconds();
    WorkerThread linkThread;
    auto* client = linkThread.adopt(new TCPClient(nullptr, QStringLiteral("127.0.0.1"), port, {}));
    client->SetUseProxy(false);
    auto* decoder = linkThread.adopt(new Decode);
    QObject::connect(client, &TCPClient::ToDecode, decoder, &Decode::KOLPDecode);
    auto* ymodem = linkThread.adopt(new YModem(nullptr, file, 0));
    if (ymodem->handlerStatus != HS_SEND_WAIT_START)
        return Fail("sender cannot start");
    decoder->SetTunnel(QByteArray(1, char(kYModemBlock)));
    QObject::connect(decoder, &Decode::toTunnel, ymodem, &YModem::CommonHandler, Qt::DirectConnection);
    QObject::connect(ymodem, &YModem::ymodemSend, client,
                     [client](const QByteArray& bytes) { client->Write(BuildKolpFrame(bytes, kYModemBlock)); },
                     Qt::DirectConnection);

    QObject controller;
    QObject::connect(decoder, &Decode::toHandle, &controller, [=](T_kolpCmd frame) {
        if (decoder->FrameTaken())
            QMetaObject::invokeMethod(client, "ResumeReading", Qt::QueuedConnection);
        if (frame.cmd == kUpload)
            QMetaObject::invokeMethod(ymodem, "CommonHandler", Qt::QueuedConnection,
                                      Q_ARG(QByteArray, QByteArray(reinterpret_cast<const char*>(frame.data), frame.len)));
    });
    Outcome outcome;
    std::atomic<qint64> wireBytes{0};
    QObject::connect(client, &TCPClient::ToDecode, decoder, [&wireBytes](const QByteArray& bytes) {
        wireBytes += bytes.size();
    }, Qt::DirectConnection);
    QObject::connect(ymodem, &YModem::ymodemSendFinished, qApp, [&] { outcome.End(0, QStringLiteral("finished")); });
    WatchForStop(*ymodem, outcome);
    bool connected = false;
    QObject::connect(client, &TCPClient::StatusChanged, &controller, [=, &outcome, &connected](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectedState) {
            connected = true;
            QMetaObject::invokeMethod(client, "Write", Qt::QueuedConnection,
                                      Q_ARG(QByteArray, BuildKolpFrame(QByteArray(1, '\x01'), kUpload)));
        } else if (state == QAbstractSocket::UnconnectedState && connected
                   && ymodem->handlerStatus != HS_FINISHED) {
            outcome.End(1, QStringLiteral("the link was lost"));
        }
    });
    QTimer::singleShot(kGiveUpMs, qApp, [&] { outcome.End(1, QStringLiteral("gave up after %1 ms").arg(kGiveUpMs)); });
    linkThread.start();
    QCoreApplication::exec();
    const double transferCpu = ProcessCpuSeconds() - cpuAtStart;
    const int rc = outcome.Report("kolp-send", *ymodem, wireBytes);
    if (rc == 0) {
        std::printf("transfer-cpu %.6f\n", transferCpu);
        std::fflush(stdout);
    }
    return rc;
}

// Raw YModem on a serial port, the port and the engine in one link thread as
// the serial controllers keep them.
int PtySend(const QString& tty, const QString& file)
{
    WorkerThread linkThread;
    auto* serial = linkThread.adopt(new MySerial);
    auto* ymodem = linkThread.adopt(new YModem(nullptr, file, 0));
    if (ymodem->handlerStatus != HS_SEND_WAIT_START)
        return Fail("sender cannot start");
    QObject::connect(serial, &MySerial::ToDecode, ymodem, &YModem::CommonHandler, Qt::DirectConnection);
    QObject::connect(ymodem, &YModem::ymodemSend, serial, &MySerial::Write, Qt::DirectConnection);
    Outcome outcome;
    std::atomic<qint64> wireBytes{0};
    QObject::connect(serial, &MySerial::ToDecode, serial, [&wireBytes](const QByteArray& bytes) {
        wireBytes += bytes.size();
    }, Qt::DirectConnection);
    QObject::connect(ymodem, &YModem::ymodemSendFinished, qApp, [&] { outcome.End(0, QStringLiteral("finished")); });
    WatchForStop(*ymodem, outcome);
    QTimer::singleShot(kGiveUpMs, qApp, [&] { outcome.End(1, QStringLiteral("gave up after %1 ms").arg(kGiveUpMs)); });
    linkThread.start();
    QMetaObject::invokeMethod(serial, "Open", Qt::QueuedConnection, Q_ARG(QString, tty), Q_ARG(int, 115200));
    QCoreApplication::exec();
    return outcome.Report("pty-send", *ymodem, wireBytes);
}

} // namespace

int main(int argc, char** argv)
{
    ChooseEventDispatchers();
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(KeepLogLine);
    // Only the record that crosses threads here: the rest of the program's
    // records would load the protobuf library, which no transfer uses.
    qRegisterMetaType<T_kolpCmd>("T_kolpCmd");
    RegisterLinkMetaTypes();
    RegisterYModemMetaTypes();
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("kolp-recv"))
        return KolpReceive(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("kolp-send"))
        return KolpSend(quint16(args[2].toUInt()), args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("pty-send"))
        return PtySend(args[2], args[3]);
    std::fprintf(stderr, "usage: ymodem_tool kolp-recv FOLDER | kolp-send PORT FILE | pty-send TTY FILE\n");
    return 2;
}
