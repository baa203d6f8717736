// A 4 MiB YModem upload over a loopback pty pair into lrzsz `rb --ymodem`:
// our sender carried raw by MySerial, against lrzsz's own `sb -k --ymodem`
// on the same kind of pty. Both runs include rb's fixed pauses around the
// end of the file, so compare them with each other, not with a line rate.
// bench/ymodem-vs-lrzsz.sh prints the two side by side as a ratio.

#include "MySerial.h"
#include "PtyPair.h"
#include "YModem.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kSize = 4 << 20;

QString MakePayload(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("payload.bin"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray data(int(kSize), '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 2654435761u) >> 24);
    f.write(data);
    return path;
}

bool SameSize(const QString& path)
{
    return QFile(path).size() == kSize;
}

void BM_YModemUpload_Ours(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString src = MakePayload(dir);
    for (auto _ : state) {
        QTemporaryDir out;
        PtyPair pair;
        if (!pair.startWithPeer(QStringLiteral("rb"), {QStringLiteral("--ymodem"), QStringLiteral("-q")}, out.path())) {
            state.SkipWithError("socat or rb missing");
            return;
        }
        MySerial serial;
        YModem ymodem(nullptr, src, 0);
        QObject::connect(&serial, &MySerial::ToDecode, &ymodem, &YModem::CommonHandler);
        QObject::connect(&ymodem, &YModem::ymodemSend, &serial, &MySerial::Write);
        QEventLoop loop;
        QObject::connect(&ymodem, &YModem::ymodemSendFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        serial.Open(pair.a(), 115200);
        loop.exec();
        pair.waitForFinished(30000);
        if (ymodem.handlerStatus != HS_FINISHED || !SameSize(out.filePath(QStringLiteral("payload.bin")))) {
            state.SkipWithError("transfer failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_YModemUpload_Lrzsz(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString src = MakePayload(dir);
    const QString sb = QStandardPaths::findExecutable(QStringLiteral("sb"));
    const QString rb = QStandardPaths::findExecutable(QStringLiteral("rb"));
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (sb.isEmpty() || rb.isEmpty() || socat.isEmpty()) {
        state.SkipWithError("socat or lrzsz missing");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir out;
        QProcess proc;
        proc.setWorkingDirectory(out.path());
        proc.setStandardInputFile(QProcess::nullDevice());
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
        // sb on a pty, rb on socket pairs: the same carrier our run uses.
        proc.start(socat, {QStringLiteral("EXEC:%1 -k -q --ymodem %2,pty,raw,echo=0").arg(sb, src),
                           QStringLiteral("EXEC:%1 -q --ymodem").arg(rb)});
        if (!proc.waitForFinished(120000) || !SameSize(out.filePath(QStringLiteral("payload.bin")))) {
            state.SkipWithError("transfer failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

} // namespace

BENCHMARK(BM_YModemUpload_Ours)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_YModemUpload_Lrzsz)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
