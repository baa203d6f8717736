// One YModem transfer per run, for bench/run-all.sh, which times each process
// and compares the file it leaves with the one sent:
//
//   ymodem_tool kolp-recv FOLDER       the device's side: listens on 127.0.0.1,
//                                      prints "PORT", takes one upload inside
//                                      KOLP frames into FOLDER, then exits
//   ymodem_tool kolp-send PORT FILE    the program's side: uploads FILE to
//                                      127.0.0.1:PORT inside KOLP frames
//   ymodem_tool pty-send TTY FILE      uploads FILE raw on the serial port TTY
//                                      (MySerial), e.g. into `rb --ymodem`
//
// The sender is wired as a controller wires it. Exit status 0 when the
// engine finished, 1 otherwise.

#include "Kolp.h"
#include "MySerial.h"
#include "WorkerThread.h"
#include "TCPClient.h"
#include "YModem.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kUpload = 0xF1;      // the program asks the device to take a file
constexpr int kYModemBlock = 0xF2; // YModem bytes inside a frame, both ways
constexpr int kGiveUpMs = 600000;

int Fail(const char* why)
{
    std::fprintf(stderr, "ymodem_tool: %s\n", why);
    return 1;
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
    Decode decoder;
    QTcpSocket* socket = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        if (socket)
            return;
        socket = server.nextPendingConnection();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::readyRead, [&] { decoder.KOLPDecode(socket->readAll()); });
        QObject::connect(socket, &QTcpSocket::disconnected, qApp, [] { QCoreApplication::exit(1); });
    });
    QObject::connect(&decoder, &Decode::toHandle, [&](T_kolpCmd frame) {
        decoder.FrameTaken();
        if (frame.cmd == kUpload)
            ymodem.recvStart();
        else if (frame.cmd == kYModemBlock)
            ymodem.CommonHandler(QByteArray(reinterpret_cast<const char*>(frame.data), frame.len));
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
        socket->waitForBytesWritten(5000);
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
    QTimer::singleShot(kGiveUpMs, qApp, [] { QCoreApplication::exit(1); });
    const int rc = QCoreApplication::exec();
    return rc == 0 && ymodem.handlerStatus == HS_FINISHED ? 0 : 1;
}

// The program's side of an upload over TCP, wired as the controller carries
// YModem: the link, its decoder and the engine in the link thread, tunnel
// frames handed by the decoder straight to the engine and its blocks written
// where the link lives; only the start goes through the controller's thread.
int KolpSend(quint16 port, const QString& file)
{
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
    QObject::connect(ymodem, &YModem::ymodemSendFinished, qApp, [] { QCoreApplication::exit(0); });
    QObject::connect(client, &TCPClient::StatusChanged, &controller, [=](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectedState)
            QMetaObject::invokeMethod(client, "Write", Qt::QueuedConnection,
                                      Q_ARG(QByteArray, BuildKolpFrame(QByteArray(1, '\x01'), kUpload)));
    });
    QTimer::singleShot(kGiveUpMs, qApp, [] { QCoreApplication::exit(1); });
    linkThread.start();
    const int rc = QCoreApplication::exec();
    return rc == 0 && ymodem->handlerStatus == HS_FINISHED ? 0 : 1;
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
    QObject::connect(ymodem, &YModem::ymodemSendFinished, qApp, [] { QCoreApplication::exit(0); });
    QTimer::singleShot(kGiveUpMs, qApp, [] { QCoreApplication::exit(1); });
    linkThread.start();
    QMetaObject::invokeMethod(serial, "Open", Qt::QueuedConnection, Q_ARG(QString, tty), Q_ARG(int, 115200));
    const int rc = QCoreApplication::exec();
    return rc == 0 && ymodem->handlerStatus == HS_FINISHED ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    RegisterDeviceRecordMetaTypes();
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
