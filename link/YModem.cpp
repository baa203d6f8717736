#include "YModem.h"

#include "FileNames.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <array>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr int kSmallBlock = 128;
constexpr int kLargeBlock = 1024;
constexpr int kSmallFrame = kSmallBlock + 5;
constexpr int kLargeFrame = kLargeBlock + 5;

qint64 BlockCount(qint64 size)
{
    return (size + kLargeBlock - 1) / kLargeBlock;
}

// Table k gives the CRC of a byte followed by k zero bytes, so that eight
// bytes at a time are folded in with eight independent look-ups (slicing by
// eight); table 0 is the usual byte-at-a-time table.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

CrcTables MakeCrcTables()
{
    CrcTables tables{};
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
        tables[0][size_t(i)] = crc;
    }
    for (size_t k = 1; k < tables.size(); ++k) {
        for (size_t i = 0; i < 256; ++i) {
            const uint16_t prev = tables[k - 1][i];
            tables[k][i] = uint16_t((prev << 8) ^ tables[0][prev >> 8]);
        }
    }
    return tables;
}

const CrcTables kCrcTables = MakeCrcTables();

uint8_t At(const QByteArray& data, int i)
{
    return uint8_t(data[i]);
}

// The received CRC is always the last two bytes of the input, whatever its
// length; a block with trailing bytes therefore fails the check.
bool CrcMatches(const QByteArray& data, int dataSize, uint8_t* hi, uint8_t* lo)
{
    const uint16_t crc = YModem::Crc16(reinterpret_cast<const uint8_t*>(data.constData()) + 3, dataSize);
    *hi = At(data, data.size() - 2);
    *lo = At(data, data.size() - 1);
    return (crc >> 8) == *hi && (crc & 0xFF) == *lo;
}

// The size of the data of a block 0 of this input: 128 after SOH, 1024
// after STX (a sender whose name does not fit 128 bytes sends block 0 as a
// 1 KiB block, as any other); 0 for any other first byte.
int HeaderDataSize(const QByteArray& data)
{
    if (data.isEmpty())
        return 0;
    if (At(data, 0) == YModem::SOH)
        return kSmallBlock;
    if (At(data, 0) == YModem::STX)
        return kLargeBlock;
    return 0;
}

// The end of a batch: block 0 that names no file. Devices send it all zeros;
// lrzsz leaves bytes of its own behind the empty name, under a valid CRC.
bool IsEndBlock(const QByteArray& data)
{
    if (data.size() != kSmallFrame || At(data, 0) != YModem::SOH || At(data, 1) != 0x00 || At(data, 2) != 0xFF
        || At(data, 3) != 0x00)
        return false;
    uint8_t hi = 0, lo = 0;
    return CrcMatches(data, kSmallBlock, &hi, &lo);
}

// A name from block 0 is the peer's word: keep only its last path component
// and refuse what cannot name a plain file inside the receive folder.
bool SafeBaseName(const QString& name, QString* base)
{
    const int cut = name.lastIndexOf(QLatin1Char('/'));
    *base = name.mid(cut + 1);
    return FileNames::IsPlainFileName(*base);
}

// Size text of block 0: a decimal number; anything that is not a number reads
// as 0, as the devices expect. Returns false for a number we cannot take
// (negative, or too large to count in the devices' signed 32 bits).
bool ParseSize(const QByteArray& text, qint64* size)
{
    *size = 0;
    if (text.isEmpty())
        return true;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok) {
        const bool allDigits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        return !allDigits; // digits that overflow: a huge size, not "no size"
    }
    if (value < 0 || value > YModem::kMaxFileSize)
        return false;
    *size = value;
    return true;
}

// The whole file, as QFile::readAll gives it. The buffer of a large file is
// asked to be backed by huge pages: each 4 KiB page touched for the first
// time costs a fault, and on a virtual machine each one several microseconds
// more, which for a file of a few MiB was a good part of a transfer's CPU.
// A huge page is used only for a whole 2 MiB range of the address space, so
// the bytes are read into store at its first 2 MiB boundary (store is made
// 2 MiB larger than the file; what lies before that boundary is never
// touched), and what is returned is a view of them, valid while store lives.
// Without that alignment the unaligned ends of a 16 MiB buffer took about
// 500 faults of 4 KiB, and the read 20-80 ms of CPU instead of 7-15 ms.
QByteArray ReadWholeFile(QFile& file, QByteArray& store)
{
    constexpr qint64 kHugePage = 2 * 1024 * 1024;
    store = QByteArray();
    const qint64 size = file.size();
    if (size < kHugePage || size > (Q_INT64_C(1) << 30))
        return file.readAll();
    store = QByteArray(int(size + kHugePage), Qt::Uninitialized);
    char* const bytes = reinterpret_cast<char*>(
        (quintptr(store.data()) + quintptr(kHugePage) - 1) & ~quintptr(kHugePage - 1));
#ifdef Q_OS_LINUX
    const quintptr pageSize = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr storeEnd = (quintptr(store.data()) + quintptr(store.size())) & ~(pageSize - 1);
    if (storeEnd > quintptr(bytes))
        madvise(bytes, storeEnd - quintptr(bytes), MADV_HUGEPAGE); // a hint; refused, nothing changes
#endif
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    // A file that grew since its size was taken is read to its end, as by
    // readAll (into a copy of its own: rare, and then no view is needed).
    const QByteArray more = got == size ? file.readAll() : QByteArray();
    if (!more.isEmpty()) {
        QByteArray data = QByteArray(bytes, int(got)) + more;
        store = QByteArray();
        return data;
    }
    return QByteArray::fromRawData(bytes, int(got));
}

} // namespace

// What the sender transmits on a step: on the way to a new state, or again
// while the peer stays silent.
enum class YModem::SendOutput : uint8_t {
    Nothing,
    Header,        // block 0 with the name and size
    DataBlock,     // the current data block
    NextDataBlock, // the block after the current one
    Eot,
    EndBlock,      // the empty block 0 that ends the batch
};

// When an awaited byte leads along a reply; an unused reply slot is Never.
enum class YModem::SendGuard : uint8_t { Never, Always, MoreBlocks, LastBlock, LastBlockSkipEot1 };

struct YModem::SendReply
{
    uint8_t byte = 0;
    SendGuard when = SendGuard::Never;
    E_HandlerStatus next = HS_STOPPED;
    SendOutput output = SendOutput::Nothing;
    const char* line = nullptr; // debug line, null: none
};

// One waiting state of the sender. The first byte of the input that the row
// awaits decides: CAN stops the transfer with cancelLine, any other byte
// takes the first of its replies whose guard holds. Input without any awaited
// byte is answered with resend.
struct YModem::SendRow
{
    E_HandlerStatus state;
    SendOutput resend;
    const char* silenceLine;
    const char* cancelLine; // null: CAN is not awaited
    std::array<SendReply, 3> replies;

    // Index of the first byte of data that the row awaits, -1 when none is.
    int FindAwaited(const QByteArray& data) const
    {
        for (int i = 0; i < data.size(); ++i) {
            const uint8_t b = uint8_t(data[i]);
            if (b == CAN && cancelLine)
                return i;
            for (const SendReply& reply : replies) {
                if (reply.when != SendGuard::Never && reply.byte == b)
                    return i;
            }
        }
        return -1;
    }

    const SendReply* ReplyTo(uint8_t byte, bool lastBlock, bool skipFirstEot) const
    {
        for (const SendReply& reply : replies) {
            if (reply.byte != byte)
                continue;
            switch (reply.when) {
            case SendGuard::Never: break;
            case SendGuard::Always: return &reply;
            case SendGuard::MoreBlocks:
                if (!lastBlock)
                    return &reply;
                break;
            case SendGuard::LastBlock:
                if (lastBlock && !skipFirstEot)
                    return &reply;
                break;
            case SendGuard::LastBlockSkipEot1:
                if (lastBlock && skipFirstEot)
                    return &reply;
                break;
            }
        }
        return nullptr;
    }
};

namespace {
const char* const kCanFlash = "传输失败，可能是超过FLASH";
const char* const kCanFile = "传输失败，可能是文件问题";
} // namespace

// The sender, one row a waiting state (the diagram is in YModem.h).
const YModem::SendRow YModem::kSendTable[] = {
    // state, what goes again on silence, its line, the line of a CAN;
    //   replies: awaited byte, guard, next state, what goes out, line
    {HS_SEND_WAIT_START, SendOutput::Header, "YModem文件信息无回包 重发", kCanFlash, {{
        {CRC_C, SendGuard::Always, HS_SEND_WAIT_HEADER_ACK, SendOutput::Header, "YModem开始传输,发送"},
    }}},
    {HS_SEND_WAIT_HEADER_ACK, SendOutput::Header, "YModem文件信息第一包无回包 重发", kCanFlash, {{
        {ACK, SendGuard::Always, HS_SEND_WAIT_DATA_START, SendOutput::Nothing, "YModem文件信息第一次回包"},
    }}},
    {HS_SEND_WAIT_DATA_START, SendOutput::Header, "YModem文件信息第二包无回包 重发", kCanFlash, {{
        {CRC_C, SendGuard::Always, HS_SEND_DATA, SendOutput::DataBlock, "YModem文件信息第二次回包"},
    }}},
    {HS_SEND_DATA, SendOutput::DataBlock, "YModem文件数据无回复，包数：", "传输失败，可能是写入FLASH失败", {{
        {ACK, SendGuard::MoreBlocks, HS_SEND_DATA, SendOutput::NextDataBlock, nullptr},
        {ACK, SendGuard::LastBlock, HS_SEND_WAIT_EOT1_NAK, SendOutput::Eot, "YModem文件传输完成，发送EOT1"},
        {ACK, SendGuard::LastBlockSkipEot1, HS_SEND_WAIT_EOT2_ACK, SendOutput::Eot,
         "YModem文件传输完成，(忽略EOT1)发送EOT2"},
    }}},
    // Most receivers (lrzsz among them) ACK the first EOT instead of NAKing
    // it; that ACK ends the file just as the second one would.
    {HS_SEND_WAIT_EOT1_NAK, SendOutput::Eot, "YModem EOT1无回复", kCanFile, {{
        {NAK, SendGuard::Always, HS_SEND_WAIT_EOT2_ACK, SendOutput::Eot, "YModem EOT1收到回复，发送EOT2"},
        {ACK, SendGuard::Always, HS_SEND_WAIT_END_START, SendOutput::Nothing, "YModem EOT1收到ACK，等待回复结束"},
    }}},
    {HS_SEND_WAIT_EOT2_ACK, SendOutput::Eot, "YModem EOT2无回复A,重发EOT", kCanFile, {{
        {ACK, SendGuard::Always, HS_SEND_WAIT_END_START, SendOutput::Nothing, "YModem EOT2收到回复，等待回复结束"},
    }}},
    {HS_SEND_WAIT_END_START, SendOutput::Eot, "YModem没有回复C,重发EOT", kCanFile, {{
        {CRC_C, SendGuard::Always, HS_SEND_WAIT_END_ACK, SendOutput::EndBlock,
         "[Handler]YModem Send Success, sending last end"},
    }}},
    // The end block is not sent again, and a CAN no longer counts.
    {HS_SEND_WAIT_END_ACK, SendOutput::Nothing, "YModem没有回复尾包", nullptr, {{
        {ACK, SendGuard::Always, HS_FINISHED, SendOutput::Nothing, "[Handler]YModem 发送完成"},
    }}},
};

const YModem::SendRow* YModem::FindSendRow(E_HandlerStatus state)
{
    for (const SendRow& row : kSendTable) {
        if (row.state == state)
            return &row;
    }
    return nullptr;
}

uint16_t YModem::Crc16(const uint8_t* data, int size)
{
    const auto& t = kCrcTables;
    uint16_t crc = 0;
    int i = 0;
    // The CRC so far enters the first two bytes of each group of eight.
    for (; i + 8 <= size; i += 8) {
        const uint8_t* p = data + i;
        crc = uint16_t(t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]]
                       ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; i < size; ++i)
        crc = uint16_t((crc << 8) ^ t[0][((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

QByteArray YModem::BuildBlock(uint8_t number, const QByteArray& data, char pad)
{
    const int size = data.size() <= kSmallBlock ? kSmallBlock : kLargeBlock;
    QByteArray block;
    block.reserve(size + 5);
    block.append(char(size == kSmallBlock ? SOH : STX));
    block.append(char(number));
    block.append(char(0xFF - number));
    block.append(data.left(size));
    if (block.size() < size + 3)
        block.append(size + 3 - block.size(), pad);
    const uint16_t crc = Crc16(reinterpret_cast<const uint8_t*>(block.constData()) + 3, size);
    block.append(char(crc >> 8));
    block.append(char(crc & 0xFF));
    return block;
}

QByteArray YModem::EndBlock()
{
    return BuildBlock(0, QByteArray(), '\0');
}

YModem::YModem(QObject* parent, QString path, int mode_, QString remoteName)
    : QObject(parent), mode(mode_)
{
    if (mode != 0) {
        folder = path;
        if (QFileInfo(folder).isDir())
            SetState(HS_RECV_WAIT_HEADER);
        return;
    }

    filePath = path;
    fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QFileInfo info(path);
    if (!info.exists()) {
        qDebug() << "文件不存在:" << path;
        return;
    }
    fileSize = info.size();
    qDebug() << "文件大小为： " << fileSize;
    if (!PrepareSender(path, remoteName)) {
        qDebug() << "YModem初始化文件信息失败";
        ReleaseFile();
        return;
    }
    if (!remoteName.isEmpty())
        fileName = remoteName;
    SetState(HS_SEND_WAIT_START);
}

bool YModem::PrepareSender(const QString& path, const QString& remoteName)
{
    // Checked before reading: the whole file is held in memory.
    if (fileSize > kMaxFileSize) {
        qDebug() << "文件过大，YModem最大支持" << kMaxFileSize << "字节";
        return false;
    }
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        qDebug() << "文件打开错误";
        return false;
    }
    fileData = ReadWholeFile(file, fileStore);
    file.close();
    // What we read is what we send; the announced size must match it even if
    // the file changed since it was looked at.
    fileSize = fileData.size();
    if (fileSize <= 0) {
        qDebug() << "文件长度错误";
        return false;
    }
    qDebug() << "文件大小：" << fileSize;
    sizeText = QByteArray::number(fileSize);
    const QString announced = remoteName.isEmpty() ? fileName : remoteName;
    const int headerText = announced.toUtf8().size() + sizeText.size();
    if (headerText > kMaxHeaderText) {
        qDebug() << "文件名过长，文件信息包放不下:" << announced;
        return false;
    }
    blockIndex = 0;
    totalBlocks = BlockCount(fileSize);
    qDebug() << "文件总包数：" << totalBlocks << "包";
    return true;
}

void YModem::ReleaseFile()
{
    fileData = QByteArray();
    fileStore = QByteArray();
}

QByteArray YModem::HeaderBlock() const
{
    QByteArray info = fileName.toUtf8();
    info.append('\0');
    info.append(sizeText);
    info.append('\0');
    return BuildBlock(0, info, '\0');
}

bool YModem::LastBlock() const
{
    return blockIndex + 1 >= totalBlocks;
}

void YModem::SendDataBlock()
{
    emit ymodemSendPercent(int(blockIndex * 102400 / fileSize));
    if (LastBlock())
        qDebug() << "[YModem]最后一包！";
    // The last block holds what is left and is padded like every other.
    const uint8_t number = uint8_t((blockIndex + 1) & 0xFF);
    // A view of the file's bytes, not a copy: BuildBlock copies them once.
    const qint64 offset = blockIndex * kLargeBlock;
    const int count = int(qBound<qint64>(0, fileData.size() - offset, kLargeBlock));
    emit ymodemSend(BuildBlock(number, QByteArray::fromRawData(fileData.constData() + offset, count), char(SUB)));
}

void YModem::stop()
{
    qDebug() << "Ymodem停止";
    Halt();
}

void YModem::Halt()
{
    SetState(HS_STOPPED);
    DiscardOutput();
    ReleaseFile();
}

void YModem::GiveUp(const char* why)
{
    qDebug() << why;
    Halt();
    emit ymodemFailed();
}

void YModem::recvStart()
{
    if (mode != 0 && State() == HS_RECV_WAIT_HEADER) {
        qDebug() << "[YModem]起始C发送";
        emit ymodemSend(QByteArray(1, char(CRC_C)));
        return;
    }
    qDebug() << "YModem不在起始状态！";
}

E_HandlerStatus YModem::CommonHandler(QByteArray data)
{
    inputCount.fetch_add(1, std::memory_order_relaxed);
    if (mode == 0)
        SendStep(data);
    else
        ReceiveStep(data);
    return State();
}

void YModem::SendStep(const QByteArray& input)
{
    if (State() == HS_FINISHED) {
        qDebug() << "YModem 发送已经完成";
        return;
    }
    QByteArray data = input;
    for (;;) {
        const SendRow* row = FindSendRow(State());
        if (!row)
            return;
        const int i = row->FindAwaited(data);
        if (i < 0) {
            // A data block that goes again names its number.
            if (row->resend == SendOutput::DataBlock)
                qDebug() << row->silenceLine << blockIndex;
            else
                qDebug() << row->silenceLine;
            Transmit(row->resend);
            return;
        }
        if (At(data, i) == CAN) {
            GiveUp(row->cancelLine);
            return;
        }
        const SendReply* reply = row->ReplyTo(At(data, i), LastBlock(), skipFirstEot);
        if (!reply)
            return;
        if (reply->line)
            qDebug() << reply->line;
        SetState(reply->next);
        Transmit(reply->output);
        if (reply->next == HS_FINISHED) {
            ReleaseFile();
            emit ymodemSendPercent(100);
            emit ymodemSendFinished(filePath);
            return;
        }
        // A reply that sent nothing leaves the peer's next byte possibly in
        // this same input: the rest goes to the new state.
        if (reply->output != SendOutput::Nothing)
            return;
        data = data.mid(i + 1);
        if (data.isEmpty())
            return;
    }
}

void YModem::Transmit(SendOutput output)
{
    switch (output) {
    case SendOutput::Nothing: return;
    case SendOutput::Header: emit ymodemSend(HeaderBlock()); return;
    case SendOutput::DataBlock: SendDataBlock(); return;
    case SendOutput::NextDataBlock:
        blockIndex += 1;
        SendDataBlock();
        return;
    case SendOutput::Eot: emit ymodemSend(QByteArray(1, char(EOT))); return;
    case SendOutput::EndBlock: emit ymodemSend(EndBlock()); return;
    }
}

YModem::BlockCheck YModem::CheckHeader(const QByteArray& data)
{
    const int blockSize = HeaderDataSize(data);
    if (blockSize == 0) {
        qDebug() << "字头有误";
        return BlockCheck::Rejected;
    }
    if (data.size() < blockSize + 5) {
        qDebug() << "字节长度有误:" << data.size();
        return BlockCheck::Rejected;
    }
    if (At(data, 1) != 0x00) {
        qDebug() << "0x00有误";
        return BlockCheck::Rejected;
    }
    if (At(data, 2) != 0xFF) {
        qDebug() << "0xff有误";
        return BlockCheck::Rejected;
    }
    uint8_t hi = 0, lo = 0;
    if (!CrcMatches(data, blockSize, &hi, &lo)) {
        const uint16_t crc = Crc16(reinterpret_cast<const uint8_t*>(data.constData()) + 3, blockSize);
        qDebug() << ((crc >> 8) != hi ? "high crc error" : "low crc error");
        qDebug() << "crc有误, high:" << hi << " low:" << lo;
        return BlockCheck::Rejected;
    }

    // A space ends a field too, so "size mtime mode" reads as the size alone.
    // Only the block's data: the CRC behind it is no part of a field.
    QByteArray rest = data.mid(3, blockSize);
    rest.replace(' ', '\0');
    QByteArray sizeBytes;
    // A sender that cannot fit name and size into the block cuts them at its
    // end (lrzsz does, in a 128-byte block): a size that runs up to the end,
    // or a name that leaves no room for one, may be cut short, and the file
    // would be taken short or empty.
    bool cut = false;
    const int nameEnd = rest.indexOf('\0');
    if (nameEnd >= 0) {
        fileName = QString::fromUtf8(rest.left(nameEnd));
        rest = rest.mid(nameEnd + 1);
        const int sizeEnd = rest.indexOf('\0');
        sizeBytes = sizeEnd >= 0 ? rest.left(sizeEnd) : QByteArray();
        cut = sizeEnd < 0;
    }
    qint64 size = 0;
    const bool sizeOk = ParseSize(sizeBytes, &size);
    if (nameEnd >= 0)
        fileSize = size;
    qDebug() << "文件名:" << fileName;
    qDebug() << "文件大小" << fileSize;

    QString base;
    if (!SafeBaseName(fileName, &base)) {
        qDebug() << "文件名不可用:" << fileName;
        return BlockCheck::Fatal;
    }
    if (cut) {
        qDebug() << "文件信息在块尾被截断:" << rest;
        return BlockCheck::Fatal;
    }
    if (!sizeOk) {
        qDebug() << "文件大小不可用:" << sizeBytes;
        return BlockCheck::Fatal;
    }
    fileName = base;

    filePath = folder;
    if (!filePath.endsWith(QLatin1Char('/')))
        filePath += QLatin1Char('/');
    filePath += fileName;
    DiscardOutput();
    outputFile = std::make_unique<QSaveFile>(filePath);
    if (!outputFile->open(QIODevice::WriteOnly)) {
        qDebug() << "Open File error!";
        DiscardOutput();
        return BlockCheck::Fatal;
    }
    blockIndex = 0;
    receivedBytes = 0;
    qDebug() << "文件总包数：" << std::max<qint64>(1, BlockCount(fileSize)) << "包";
    return BlockCheck::Accepted;
}

void YModem::DiscardOutput()
{
    // Without a commit the temporary file goes with its writer.
    if (outputFile)
        outputFile->cancelWriting();
    outputFile.reset();
}

bool YModem::WritePayload(const char* data, qint64 count)
{
    if (count <= 0)
        return true;
    if (!outputFile || outputFile->write(data, count) != count) {
        qDebug() << "文件写入失败:" << (outputFile ? outputFile->errorString() : QString());
        return false;
    }
    receivedBytes += count;
    return true;
}

YModem::BlockCheck YModem::CheckData(const QByteArray& data)
{
    const qint64 missing = fileSize - receivedBytes;
    const uint8_t expected = uint8_t((blockIndex + 1) & 0xFF);
    if (data.isEmpty())
        return BlockCheck::Rejected;
    uint8_t hi = 0, lo = 0;
    const char* payload = data.constData() + 3;

    if (At(data, 0) == SOH) {
        if (data.size() < kSmallFrame) {
            qDebug() << "文件长度有误";
            return BlockCheck::Rejected;
        }
        if (At(data, 1) != expected) {
            qDebug() << "文件包号有误" << At(data, 1);
            return BlockCheck::Rejected;
        }
        if (At(data, 2) != uint8_t(0xFF - At(data, 1))) {
            qDebug() << "文件包号取反有误";
            return BlockCheck::Rejected;
        }
        if (!CrcMatches(data, kSmallBlock, &hi, &lo)) {
            qDebug() << "文件crc有误";
            return BlockCheck::Rejected;
        }
        // A short block can only be the last one.
        if (missing > kSmallBlock) {
            qDebug() << "128字节包不是最后一包";
            return BlockCheck::Fatal;
        }
        return WritePayload(payload, missing) ? BlockCheck::Accepted : BlockCheck::Fatal;
    }

    if (At(data, 0) == STX) {
        if (data.size() < kLargeFrame) {
            qDebug() << "文件长度有误";
            return BlockCheck::Rejected;
        }
        if (At(data, 1) != expected) {
            qDebug() << "文件包号有误" << At(data, 1) << "期待" << expected;
            return BlockCheck::Rejected;
        }
        if (At(data, 2) != uint8_t(0xFF - expected)) {
            qDebug() << "文件包号取反有误";
            return BlockCheck::Rejected;
        }
        if (!CrcMatches(data, kLargeBlock, &hi, &lo)) {
            qDebug() << "文件crc有误" << hi << lo;
            return BlockCheck::Rejected;
        }
        return WritePayload(payload, std::min<qint64>(missing, kLargeBlock)) ? BlockCheck::Accepted : BlockCheck::Fatal;
    }
    return BlockCheck::Rejected;
}

void YModem::ReceiveStep(const QByteArray& data)
{
    static const QByteArray ackC("\x06\x43", 2);
    // Each input is one emission of the sender (one frame in a tunnel).
    const bool lone = data.size() == 1;
    switch (State()) {
    case HS_RECV_WAIT_HEADER: {
        if (lone && At(data, 0) == EOT) {
            // The sender has no file to give: nothing will come.
            GiveUp("YModem 发送方没有文件");
            return;
        }
        const BlockCheck result = CheckHeader(data);
        if (result == BlockCheck::Accepted) {
            errorBudget = kErrorBudget;
            SetState(HS_RECV_DATA);
            emit ymodemSend(ackC);
            return;
        }
        if (result == BlockCheck::Fatal) {
            emit ymodemSend(QByteArray(1, char(CRC_C)));
            GiveUp("YModem文件信息错误");
            return;
        }
        qDebug() << "YModem文件信息错误 重发C";
        emit ymodemSend(QByteArray(1, char(CRC_C)));
        return;
    }

    case HS_RECV_DATA: {
        if (lone && At(data, 0) == EOT && fileSize == 0 && receivedBytes == 0) {
            // An empty file may come without any data block.
            qDebug() << "空文件, 收到EOT1";
            emit ymodemRecvPercent(99);
            SetState(HS_RECV_WAIT_EOT2);
            emit ymodemSend(QByteArray(1, char(NAK)));
            return;
        }
        const BlockCheck result = CheckData(data);
        if (result == BlockCheck::Accepted) {
            emit ymodemRecvPercent(fileSize > 0 ? int(receivedBytes * 100 / fileSize) : 99);
            if (receivedBytes >= fileSize) {
                qDebug() << "文件接收完毕, 等待EOT1";
                emit ymodemRecvPercent(99);
                SetState(HS_RECV_WAIT_EOT1);
            } else {
                blockIndex += 1;
            }
            emit ymodemSend(QByteArray(1, char(ACK)));
            return;
        }
        qDebug() << "文件接收有误:第" << blockIndex << " 包";
        errorBudget -= 1;
        emit ymodemSend(QByteArray(1, char(NAK)));
        if (errorBudget <= 0 || result == BlockCheck::Fatal) {
            errorBudget = kErrorBudget;
            GiveUp("YModem 接收失败");
        }
        return;
    }

    case HS_RECV_WAIT_EOT1:
        if (data.contains(char(EOT))) {
            qDebug() << "YModem 收到EOT1，等待EOT2";
            SetState(HS_RECV_WAIT_EOT2);
            emit ymodemSend(QByteArray(1, char(NAK)));
        } else {
            qDebug() << "没有收到EOT1， 发C";
            emit ymodemSend(QByteArray(1, char(CRC_C)));
        }
        return;

    case HS_RECV_WAIT_EOT2:
        if (data.contains(char(EOT))) {
            qDebug() << "YModem 收到EOT2，回复AC";
            SetState(HS_RECV_WAIT_END);
            emit ymodemSend(ackC);
        } else {
            qDebug() << "没有收到EOT2， 发C";
            emit ymodemSend(QByteArray(1, char(CRC_C)));
        }
        return;

    case HS_RECV_WAIT_END:
        if (!IsEndBlock(data)) {
            qDebug() << "没有收到空包，重新发送C";
            emit ymodemSend(QByteArray(1, char(CRC_C)));
            return;
        }
        qDebug() << "YModem 最后空包，回复A";
        // The file takes its name now, complete; a disk that fails here
        // ends the receive as a failure, not a success.
        if (!outputFile || !outputFile->commit()) {
            qDebug() << "文件保存失败:" << filePath << (outputFile ? outputFile->errorString() : QString());
            outputFile.reset();
            emit ymodemSend(QByteArray(1, char(ACK)));
            GiveUp("YModem 文件未保存");
            return;
        }
        outputFile.reset();
        SetState(HS_FINISHED);
        emit ymodemSend(QByteArray(1, char(ACK)));
        emit ymodemRecvPercent(100);
        emit ymodemRecvFinished(filePath);
        return;

    case HS_FINISHED:
        qDebug() << "YModem接收已经完成";
        emit ymodemRecvPercent(100);
        return;

    default:
        return;
    }
}

void RegisterYModemMetaTypes()
{
    qRegisterMetaType<E_HandlerStatus>("E_HandlerStatus");
}
