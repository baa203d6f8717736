// Command-line driver for the HTTP benchmark script (http_bench.sh):
//   http_tool serve FILE      serve FILE on 127.0.0.1 from a transfer thread, as
//                             a controller does; prints "PORT PATH", exits
//                             after one transfer (0 on Finish, 1 on Error)
//   http_tool get URL FOLDER  download URL into FOLDER (0 on Finish, 1 on Error)
// Debug lines are dropped so that both sides of a comparison run silent.

#include "EventDispatchers.h"
#include "HttpClient.h"
#include "HttpServer.h"
#include "WorkerThread.h"

#include <QCoreApplication>

#include <cstdio>

static void DropDebug(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

int main(int argc, char** argv)
{
    ChooseEventDispatchers();
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(DropDebug);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("serve")) {
        // As a controller keeps it: made in its own thread, then moved into
        // the transfer thread, whose loop serves.
        WorkerThread transferThread;
        auto* server = transferThread.adopt(new HttpServer(QHostAddress::LocalHost));
        if (server->port == 0)
            return 2;
        server->RegisterFile(args[2]);
        QObject::connect(server, &HttpServer::Finish, &app, [] { QCoreApplication::exit(0); });
        QObject::connect(server, &HttpServer::Error, &app, [] { QCoreApplication::exit(1); });
        transferThread.start();
        std::printf("%u %s\n", unsigned(server->port), qPrintable(server->RegisteredPath()));
        std::fflush(stdout);
        return app.exec();
    }
    if (args.size() == 4 && args[1] == QLatin1String("get")) {
        HttpClient client;
        int rc = 1;
        QObject::connect(&client, &HttpClient::Finish, [&rc] { rc = 0; });
        client.GetToFile(args[2], args[3]);
        return rc;
    }
    std::fprintf(stderr, "usage: http_tool serve FILE | get URL FOLDER\n");
    return 2;
}
