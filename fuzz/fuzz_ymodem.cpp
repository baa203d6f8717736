// Feeds arbitrary inputs, cut into chunks, to a YModem receiver (starting
// with a valid block 0 half of the time, so the data states get reached) and
// to a sender, and checks that the receiver writes nothing but the one file
// named in an accepted block 0, inside its folder, never longer than the size
// it announced.
#include "YModem.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

struct Fixture
{
    Fixture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        QDir(root.path()).mkdir(QStringLiteral("in"));
        QFile f(root.filePath(QStringLiteral("src")));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(3000, 's'));
    }
    QTemporaryDir root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fx;
    const QString folder = fx.root.filePath(QStringLiteral("in"));
    QDir(folder).removeRecursively();
    QDir(fx.root.path()).mkdir(QStringLiteral("in"));

    QByteArray in(reinterpret_cast<const char*>(data), int(size));
    YModem receiver(nullptr, folder, 1);
    YModem sender(nullptr, fx.root.filePath(QStringLiteral("src")), 0);
    if (!in.isEmpty() && (uint8_t(in[0]) & 1))
        receiver.CommonHandler(YModem::BuildBlock(0, QByteArray("f\0" "2000\0", 7), '\0'));

    // Each chunk: a two-byte length (big-endian, below 1100), then that many
    // bytes (or what is left).
    int pos = in.isEmpty() ? 0 : 1;
    while (pos + 1 < in.size()) {
        const int len = ((uint8_t(in[pos]) << 8) | uint8_t(in[pos + 1])) % 1100;
        const QByteArray chunk = in.mid(pos + 2, len);
        pos += 2 + len;
        receiver.CommonHandler(chunk);
        sender.CommonHandler(chunk);
    }
    receiver.stop();

    const QStringList rootEntries = QDir(fx.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (rootEntries.size() != 2)
        std::abort();
    const QFileInfoList written = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (written.size() > 1)
        std::abort();
    for (const QFileInfo& fi : written) {
        if (!fi.isFile() || fi.size() > receiver.FileSize())
            std::abort();
    }
    return 0;
}
