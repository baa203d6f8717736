// Feeds arbitrary bytes, cut into arbitrary chunks, to the own HTTP server's
// request reader the way a connection delivers them, and checks that the
// verdict never depends on the cuts, that an accepted request is well-formed,
// and that only the registered file's path is ever taken for it.
#include "FuzzChunks.h"
#include "HttpServer.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kMaxBytes = HttpServer::kMaxRequestBytes;
const QString kRegistered = QStringLiteral("/tmp/pctmp/HB70_V01.02.03.04.bin");

// Reads as the server does: piece by piece until a verdict.
HttpRequestHead Incremental(const QByteArray& stream, const std::vector<int>& cuts)
{
    QByteArray received;
    HttpRequestHead head;
    FuzzChunks::Feed(stream, cuts, [&](const QByteArray& chunk) {
        if (head.verdict != HttpRequestHead::NeedMore)
            return;
        received += chunk;
        head = ReadHttpRequestHead(received, kMaxBytes);
    });
    return head;
}

bool Same(const HttpRequestHead& a, const HttpRequestHead& b)
{
    return a.verdict == b.verdict && a.method == b.method && a.target == b.target && a.version == b.version;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    // The first byte seeds the chunk sizes; the rest is what the peer sends.
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const std::vector<int> cuts = FuzzChunks::Cuts(data[0], stream.size(), 600);

    const HttpRequestHead chunked = Incremental(stream, cuts);
    const HttpRequestHead whole = Incremental(stream, {});
    if (!Same(chunked, whole))
        std::abort();
    if (whole.verdict != HttpRequestHead::Request)
        return 0;
    if (whole.method != QLatin1String("GET") && whole.method != QLatin1String("POST"))
        std::abort();
    if (!whole.version.startsWith(QLatin1String("HTTP")) || whole.target.contains(QLatin1Char('\n'))
        || whole.version.contains(QLatin1Char('\n')))
        std::abort();
    // Whatever the target says, it names the registered file or nothing.
    const QString path = HttpTargetPath(whole.target);
    if (HttpPathIsRegistered(path, kRegistered)) {
        QString bare = path;
        while (bare.startsWith(QLatin1Char('/')))
            bare.remove(0, 1);
        if (bare != kRegistered.mid(1))
            std::abort();
    }
    if (HttpPathIsRegistered(path, QString()))
        std::abort();
    return 0;
}
