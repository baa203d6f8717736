// The RX55 controller's music preparation end to end: ToWAV (ffmpeg), RX55Algo
// (our dynamics pass) and ToMP3 (ffmpeg) on a three-minute stereo MP3, as a
// real-time factor: seconds of audio per wall-clock second. ffmpeg runs as a
// child process, so wall time is what counts; the counters show ffmpeg's part
// and the pass's part apart.
//
// The input is OVU_BENCH_MP3 when set, otherwise three minutes of music-like
// stereo material (pink noise under tones and a sweep, 44.1 kHz) made at start
// by sox and encoded by ffmpeg at its default MP3 settings.
#include "AudioProcess.h"
#include "HostUtils.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kMadeSeconds = 180.0;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStandardPaths::findExecutable(program), args);
    if (!p.waitForFinished(10 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

struct Input
{
    QString path;
    double seconds = 0;
};

// Made once; the folder lives as long as the program.
const Input& TheInput()
{
    static QTemporaryDir dir;
    static const Input input = [] {
        Input in;
        if (const char* given = std::getenv("OVU_BENCH_MP3")) {
            in.path = QFile::decodeName(given);
        } else {
            const QString wav = dir.filePath(QStringLiteral("music.wav"));
            in.path = dir.filePath(QStringLiteral("music.mp3"));
            const QString length = QString::number(kMadeSeconds);
            if (!Run(QStringLiteral("sox"),
                     { QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                       QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), wav,
                       QStringLiteral("synth"), length, QStringLiteral("pinknoise"), QStringLiteral("synth"), length,
                       QStringLiteral("sine"), QStringLiteral("mix"), QStringLiteral("110"), QStringLiteral("synth"),
                       length, QStringLiteral("sine"), QStringLiteral("mix"), QStringLiteral("100:6000"),
                       QStringLiteral("gain"), QStringLiteral("-n"), QStringLiteral("-1") })
                || !Run(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                    QStringLiteral("-i"), wav, in.path })) {
                in.path.clear();
                return in;
            }
            QFile::remove(wav);
        }
        QByteArray duration;
        if (Run(QStringLiteral("ffprobe"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                             QStringLiteral("format=duration"), QStringLiteral("-of"),
                                             QStringLiteral("default=noprint_wrappers=1:nokey=1"), in.path },
                &duration))
            in.seconds = duration.trimmed().toDouble();
        return in;
    }();
    return input;
}

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Per iteration: ToWAV, RX55Algo, ToMP3, each timed on the wall clock. The
// reported time is the whole chain's.
void BM_Rx55Chain(benchmark::State& state)
{
    const Input& input = TheInput();
    if (input.path.isEmpty() || input.seconds <= 0) {
        state.SkipWithError("no input (sox, ffmpeg and ffprobe are needed)");
        return;
    }
    QTemporaryDir pctmp;
    SetPctmpPath(pctmp.path());
    qInstallMessageHandler(Quiet);

    double toWav = 0, pass = 0, toMp3 = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const QString wav = AudioProcess::ToWAV(input.path);
        const double a = Since(start);
        start = Clock::now();
        const QString drc = AudioProcess::RX55Algo(wav);
        const double b = Since(start);
        start = Clock::now();
        const QString mp3 = AudioProcess::ToMP3(drc);
        const double c = Since(start);
        if (wav.isEmpty() || drc.isEmpty() || mp3.isEmpty()) {
            state.SkipWithError("a step of the chain failed");
            break;
        }
        state.SetIterationTime(a + b + c);
        toWav += a;
        pass += b;
        toMp3 += c;
    }
    qInstallMessageHandler(nullptr);
    SetPctmpPath(QString());

    const double n = double(state.iterations());
    if (n == 0)
        return;
    const double total = toWav + pass + toMp3;
    state.counters["audio_s"] = input.seconds;
    state.counters["rtf"] = input.seconds * n / total;
    state.counters["rtf_ffmpeg"] = input.seconds * n / (toWav + toMp3);
    state.counters["rtf_drc"] = input.seconds * n / pass;
    state.counters["ffmpeg_share"] = (toWav + toMp3) / total;
    state.counters["ToWAV_s"] = toWav / n;
    state.counters["RX55Algo_s"] = pass / n;
    state.counters["ToMP3_s"] = toMp3 / n;
}

} // namespace

BENCHMARK(BM_Rx55Chain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

BENCHMARK_MAIN();
