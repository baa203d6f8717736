// Throughput of the KOLP stream decoder on 1 KiB frames, fed in chunks of
// the sizes a TCP or serial read typically hands over.
#include "Kolp.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray MakeStream(int frames)
{
    const int frameLength = 1024;
    // The payload is sized so that each built frame is exactly 1024 bytes, given kMinFrameLength
    // bytes of framing; the stream is then frames × 1024 bytes long.
    QByteArray payload(frameLength - Kolp::kMinFrameLength, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 7) & 0xFF); // holds '$' and '#' bytes too
    QByteArray stream;
    stream.reserve(frames * frameLength);
    for (int i = 0; i < frames; ++i)
        stream += BuildKolpFrame(payload, 0xF2);
    return stream;
}

void BM_KolpDecode(benchmark::State& state)
{
    const int chunkSize = int(state.range(0));
    const QByteArray stream = MakeStream(1024); // 1 MiB
    QList<QByteArray> chunks;
    // The stream is split once before timing. Each tested size is a power of two that divides
    // 1,048,576, so no chunk is short: 64-byte chunks give 16,384 pieces and 65,536-byte chunks
    // give 16.
    for (int pos = 0; pos < stream.size(); pos += chunkSize)
        chunks << stream.mid(pos, chunkSize);

    // One decoder serves all iterations, so frames cut across chunk boundaries must be joined
    // across calls.
    Decode decoder;
    int64_t frames = 0;
    QObject::connect(&decoder, &Decode::toHandle, [&frames](T_kolpCmd cmd) {
        benchmark::DoNotOptimize(cmd.data[0]);
        ++frames;
    });
    for (auto _ : state) {
        for (const QByteArray& chunk : chunks)
            decoder.KOLPDecode(chunk);
    }
    // Each iteration must yield all 1024 frames; a lower count means the decoder dropped frames
    // split between chunks.
    if (frames != int64_t(state.iterations()) * 1024)
        state.SkipWithError("frames lost");
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KolpDecode)->Arg(64)->Arg(1024)->Arg(4096)->Arg(65536);

void BM_KolpDecodeOnce(benchmark::State& state)
{
    // A single 1024-byte frame is decoded whole on each iteration, with no stream state carried
    // between calls.
    const QByteArray stream = MakeStream(1);
    for (auto _ : state) {
        bool ok = false;
        const T_kolpCmd cmd = KOLPDecodeOnce(stream, &ok);
        benchmark::DoNotOptimize(cmd.len);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_KolpDecodeOnce);

} // namespace

BENCHMARK_MAIN();
