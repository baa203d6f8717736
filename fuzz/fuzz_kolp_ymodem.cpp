// Feeds an arbitrary byte stream, cut into arbitrary chunks, through the KOLP
// decoder, and hands the payloads of the YModem-carrying frames (0xF4 down,
// 0xF2 up) to a receiver and a sender, as a controller does while a file
// moves in frames. Checks that the receiver writes nothing but the one file
// named in an accepted block 0, inside its folder, that the file carries its
// name only once the batch ended and then has the announced size, and that a
// stopped receive leaves no file.
#include "FuzzChunks.h"
#include "Kolp.h"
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
        QFile f(root.filePath(QStringLiteral("src")));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(3000, 's'));
    }
    QTemporaryDir root;
};

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fx;
    if (size < 1)
        return 0;
    const QString folder = fx.root.filePath(QStringLiteral("in"));
    QDir(folder).removeRecursively();
    QDir(fx.root.path()).mkdir(QStringLiteral("in"));

    const QByteArray stream(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const std::vector<int> cuts = FuzzChunks::Cuts(data[0], stream.size(), 3000);

    YModem receiver(nullptr, folder, 1);
    YModem sender(nullptr, fx.root.filePath(QStringLiteral("src")), 0);
    Decode decoder;
    QObject::connect(&decoder, &Decode::toHandle, [&](T_kolpCmd frame) {
        decoder.FrameTaken();
        const QByteArray payload(reinterpret_cast<const char*>(frame.data), frame.len);
        if (frame.cmd == 0xF4)
            receiver.CommonHandler(payload);
        else if (frame.cmd == 0xF2)
            sender.CommonHandler(payload);
    });
    FuzzChunks::Feed(stream, cuts, [&](const QByteArray& chunk) { decoder.KOLPDecode(chunk); });

    if (Entries(fx.root.path()).size() != 2)
        std::abort(); // nothing beside the folder and the sender's file
    const bool finished = receiver.handlerStatus.load() == HS_FINISHED;
    const QStringList written = Entries(folder);
    if (!finished) {
        if (!receiver.ReceivedName().isEmpty() && written.contains(receiver.ReceivedName()))
            std::abort(); // a partial file under the final name
    } else {
        if (written != QStringList{receiver.ReceivedName()})
            std::abort();
        if (QFileInfo(folder + QLatin1Char('/') + written.first()).size() != receiver.FileSize())
            std::abort();
    }
    if (!finished) {
        receiver.stop();
        if (!Entries(folder).isEmpty())
            std::abort(); // a stopped receive leaves nothing behind
    }
    return 0;
}
