// Throughput of whole-file encryption and decryption on a 64 MiB file (read,
// transform, write), and of the in-memory transform alone. OVU_BENCH_FILE
// names the plain file to use (bench/compare-encryption.sh passes the file it
// also gives to openssl); without it a random 64 MiB file is made.
#include "FileEncryption.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char kPassPhrase[] = "480713";

// The file functions log a few lines per call; keep them out of the report.
void DropDebugLines(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(text));
}

struct Files
{
    QTemporaryDir dir;
    QString plain;
    QString cipher;
    QString back;
    qint64 size = 0;

    Files()
    {
        qInstallMessageHandler(DropDebugLines);
        const QByteArray given = qgetenv("OVU_BENCH_FILE");
        if (!given.isEmpty()) {
            plain = QFile::decodeName(given);
        } else {
            plain = dir.filePath(QStringLiteral("plain.bin"));
            QByteArray bytes(64 << 20, '\0');
            QRandomGenerator generator(1);
            generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            QFile f(plain);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                plain.clear();
        }
        cipher = dir.filePath(QStringLiteral("cipher.bin"));
        back = dir.filePath(QStringLiteral("back.bin"));
        size = QFile(plain).size();
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void BM_EncryptFile(benchmark::State& state)
{
    Files& f = TheFiles();
    for (auto _ : state) {
        if (EncryptFile(f.plain, f.cipher, kPassPhrase) < 0)
            state.SkipWithError("EncryptFile failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.size);
}
BENCHMARK(BM_EncryptFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecryptFile(benchmark::State& state)
{
    Files& f = TheFiles();
    if (EncryptFile(f.plain, f.cipher, kPassPhrase) < 0) {
        state.SkipWithError("EncryptFile failed");
        return;
    }
    for (auto _ : state) {
        if (DecryptFile(f.cipher, f.back, kPassPhrase) < 0)
            state.SkipWithError("DecryptFile failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.size);
}
BENCHMARK(BM_DecryptFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cipher alone, without the file system.
void BM_EncryptBuffer(benchmark::State& state)
{
    const QByteArray plain(int(state.range(0)), 'p');
    for (auto _ : state) {
        char* out = nullptr;
        unsigned outLength = 0;
        if (!EncryptBuffer(plain.constData(), plain.size(), &out, &outLength, kPassPhrase))
            state.SkipWithError("EncryptBuffer failed");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * plain.size());
}
BENCHMARK(BM_EncryptBuffer)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
