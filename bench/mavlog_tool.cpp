// One flight-log download per run, for bench/run-all.sh:
//
//   mavlog_tool TTY ID SIZE OUT     downloads log ID of SIZE bytes from the
//                                   flight controller on the serial port TTY
//                                   into OUT; prints the seconds from the
//                                   first request to the result
//
// Wired as the OV300 controller wires it: MySerial in a link thread, the
// MAVLink decoder in a decoder thread, the getter in the main thread. Exit
// status 0 when the getter reported success.

#include "EventDispatchers.h"
#include "Kolp.h"
#include "MavLogGetter.h"
#include "Mavlink.h"
#include "MySerial.h"
#include "WorkerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    ChooseEventDispatchers();
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    RegisterMavlinkMetaTypes();
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: mavlog_tool TTY ID SIZE OUT\n");
        return 2;
    }
    T_MavLogInfo info;
    info.id = uint16_t(args[2].toUInt());
    info.size = args[3].toUInt();
    const QString out = args[4];
    // The caller sets a limit that fits the size; a run past it counts as failed.
    bool limitSet = false;
    int giveUpMs = qEnvironmentVariableIntValue("OVU_BENCH_GIVE_UP_MS", &limitSet);
    if (!limitSet || giveUpMs <= 0)
        giveUpMs = 600000;

    WorkerThread linkThread;
    WorkerThread decoderThread;
    auto* serial = linkThread.adopt(new MySerial);
    auto* decoder = decoderThread.adopt(new Decode);
    QObject::connect(serial, &MySerial::ToDecode, decoder, &Decode::MavlinkDecode);

    MavLogGetter getter;
    QObject::connect(decoder, &Decode::toHandle_Mavlink, &getter, [&getter](mavlink_message_t m) {
        if (m.msgid == Mavlink::LogData::kId)
            getter.Handle(m);
    });
    QObject::connect(&getter, &MavLogGetter::Send, serial, &MySerial::Write);
    QElapsedTimer clock;
    bool ok = false;
    QObject::connect(&getter, &MavLogGetter::GetLogResult, &app, [&](bool status) {
        ok = status;
        std::printf("%.6f\n", double(clock.nsecsElapsed()) / 1e9);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QObject::connect(serial, &MySerial::SerialStatusChanged, &app, [&](bool open) {
        if (!open) {
            std::fprintf(stderr, "mavlog_tool: %s\n",
                         clock.isValid() ? "the serial port closed itself during the download (a port error)"
                                         : qPrintable(QStringLiteral("cannot open ") + args[1]));
            QCoreApplication::exit(1);
            return;
        }
        clock.start();
        getter.Start(info, out);
    });
    QTimer::singleShot(giveUpMs, &app, [&] {
        std::fprintf(stderr, "mavlog_tool: gave up after %d ms\n", giveUpMs);
        getter.stop();
        QCoreApplication::exit(1);
    });
    linkThread.start();
    decoderThread.start();
    QMetaObject::invokeMethod(serial, "Open", Qt::QueuedConnection, Q_ARG(QString, args[1]), Q_ARG(int, 921600));
    const int rc = QCoreApplication::exec();
    return rc == 0 && ok ? 0 : 1;
}
