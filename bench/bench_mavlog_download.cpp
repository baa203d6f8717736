// Flight-log download of a 4 MiB log from the Node flight controller over a
// pty. A pty ignores the baud rate, so this measures our own cost: bytes/s,
// our process's CPU time per MiB, and the wire bytes per log byte, from which
// the time on a real 921600 baud link follows (10 bits per byte on the wire).
//
// Needs node and the pinned node-mavlink in the build tree (ctest's
// setup_node_mavlink fixture, or tests/sim/mavlink-fc/setup-node.sh).

#include "FcPeer.h"
#include "MavLogGetter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_MavLogDownload4MiB(benchmark::State& state)
{
    const QString why = NodePeer::Unavailable();
    if (!why.isEmpty() || !PtyPair::available()) {
        state.SkipWithError(why.isEmpty() ? "socat is not installed" : qPrintable(why));
        return;
    }
    const int size = 4 * 1024 * 1024;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    QByteArray log(size, '\0');
    QRandomGenerator rng(42);
    for (int i = 0; i < size; ++i)
        log[i] = char(rng.generate());
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        f.write(log);
    }

    double cpu = 0;
    qint64 wire = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FcPeer peer;
        const QString error = peer.start({"--log", QStringLiteral("1:%1").arg(source), "--no-heartbeat"});
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        MavLogGetter getter;
        QObject::connect(&peer.decoder(), &Decode::toHandle_Mavlink, &getter, [&](mavlink_message_t m) {
            if (m.msgid == Mavlink::LogData::kId)
                getter.Handle(m);
        });
        QObject::connect(&getter, &MavLogGetter::Send, &peer.port(), [&](const QByteArray& f) { peer.port().write(f); });
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&getter, &MavLogGetter::GetLogResult, &loop, [&](bool status) {
            ok = status;
            loop.quit();
        });
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        T_MavLogInfo info;
        info.id = 1;
        info.size = uint32_t(size);
        const QString saved = dir.filePath(QStringLiteral("1.ulg"));
        state.ResumeTiming();

        const double cpuBefore = CpuSeconds();
        getter.Start(info, saved);
        loop.exec();
        cpu += CpuSeconds() - cpuBefore;

        state.PauseTiming();
        wire += peer.wireBytes();
        ++runs;
        QFile f(saved);
        if (!ok || !f.open(QIODevice::ReadOnly) || f.readAll() != log) {
            state.SkipWithError("download failed or differs");
            break;
        }
        state.ResumeTiming();
    }
    if (runs == 0)
        return;
    state.SetBytesProcessed(int64_t(runs) * size);
    const double mib = double(size) / (1024 * 1024);
    state.counters["cpu_ms_per_MiB"] = cpu / runs / mib * 1000.0;
    const double perByte = double(wire) / runs / size;
    state.counters["wire_bytes_per_byte"] = perByte;
    state.counters["s_at_921600_baud"] = double(size) * perByte * 10.0 / 921600.0;
}

BENCHMARK(BM_MavLogDownload4MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
