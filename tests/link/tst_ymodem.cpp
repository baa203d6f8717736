// The YModem engine on its own: the blocks a sender emits, every step of the
// sender's and the receiver's state tables, and bad input. Blocks fed to the
// receiver and CRCs are built here independently of the engine's helpers.

#include "TestFiles.h"
#include "WorkerThread.h"
#include "YModem.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using TestFiles::RandomBytes;

// Bit-by-bit reference CRC, written independently of the engine: each byte is XORed into the high
// byte, then shifted out eight times, XORing 0x1021 whenever the top bit falls out. It starts at 0
// and has no final XOR. It serves as the oracle for YModem::Crc16 and builds every block fed to
// the receiver.
uint16_t RefCrc(const QByteArray& d)
{
    uint16_t crc = 0;
    for (char ch : d) {
        crc ^= uint16_t(uint8_t(ch) << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

// Builds a block the way a sender frames one. The data is padded to size with pad, then framed
// with a marker (0x01 for 128, 0x02 for any other size), the block number's low byte, that byte's
// complement, the body, and the CRC high byte first. The result is always size + 5 bytes, 133 or
// 1029. Example: number 256 gives number byte 0x00 and complement 0xFF.
QByteArray RefBlock(int number, QByteArray data, int size, char pad)
{
    data.append(size - data.size(), pad);
    QByteArray b;
    b.append(char(size == 128 ? 0x01 : 0x02));
    b.append(char(number & 0xFF));
    b.append(char(0xFF - (number & 0xFF)));
    b.append(data);
    // The CRC covers the padded body only, never the three header bytes.
    const uint16_t crc = RefCrc(data);
    b.append(char(crc >> 8));
    b.append(char(crc & 0xFF));
    return b;
}

// Block 0 is always a 128-byte block padded with NULs. The tests pass name NUL size NUL as info,
// or deliberately broken variants of it.
QByteArray Header(const QByteArray& info)
{
    return RefBlock(0, info, 128, '\0');
}

// Built from a C string, so the result stops at the first NUL. Rows that need embedded NULs use an
// explicit length instead.
QByteArray B(const char* s)
{
    return QByteArray(s);
}

// Explicit lengths keep each control byte intact. kAckC is the two-byte reply that acknowledges a
// block and asks for the next phase in one go.
const QByteArray kEot("\x04", 1);
const QByteArray kAck("\x06", 1);
const QByteArray kNak("\x15", 1);
const QByteArray kCan("\x18", 1);
const QByteArray kAckC("\x06\x43", 2);
const QByteArray kC("C", 1);

// What one emission of ymodemSend is, in words.
QString Symbol(const QByteArray& b)
{
    if (b == kEot)
        return "EOT";
    if (b == kAck)
        return "ACK";
    if (b == kNak)
        return "NAK";
    if (b == kC)
        return "C";
    if (b == kAckC)
        return "ACK C";
    // 133 and 1029 are the 128- and 1024-byte bodies plus five framing bytes, and index 1 is the
    // block number. A block 0 whose first 128 data bytes are all NUL reads as the batch end, any
    // other block 0 as a header. Numbered blocks show their wrapped number byte, so block 256
    // prints as D0.
    if (b.size() == 133 || b.size() == 1029) {
        if (uint8_t(b[1]) == 0)
            return b.mid(3, 128).count('\0') == 128 ? "END" : "H";
        return QStringLiteral("D%1").arg(uint8_t(b[1]));
    }
    // Any other emission shows as hex, so a failed comparison still tells what went out.
    return QString::fromLatin1(b.toHex());
}

// Records every emission and progress or finish signal of one engine, from the moment it is
// constructed. Signals emitted earlier are not seen, which is why tests create it after driving
// the engine through a prefix.
struct Probe
{
    QList<QByteArray> sent;
    QList<int> sendPct, recvPct;
    QStringList sendDone, recvDone;

    explicit Probe(YModem& y)
    {
        QObject::connect(&y, &YModem::ymodemSend, [this](QByteArray b) { sent << b; });
        QObject::connect(&y, &YModem::ymodemSendPercent, [this](int p) { sendPct << p; });
        QObject::connect(&y, &YModem::ymodemRecvPercent, [this](int p) { recvPct << p; });
        QObject::connect(&y, &YModem::ymodemSendFinished, [this](QString s) { sendDone << s; });
        QObject::connect(&y, &YModem::ymodemRecvFinished, [this](QString s) { recvDone << s; });
    }
    // Converts the recorded emissions to symbols and clears them, so each comparison covers only
    // the replies since the previous Take. Progress and finish lists are kept.
    QStringList Take()
    {
        QStringList out;
        for (const QByteArray& b : sent)
            out << Symbol(b);
        sent.clear();
        return out;
    }
};

// The path, for use inside a constructor call; a file that cannot be
// written leaves nothing sensible to test.
QString Written(const QString& path, const QByteArray& data)
{
    // qFatal ends the whole test process, since no later check could mean anything without the
    // file.
    if (!TestFiles::WriteFile(path, data))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList Entries(const QString& dir)
{
    // Hidden entries are listed too, so dot-named temporary files count as leftovers. Sorting by
    // name makes list comparisons deterministic.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// Drives YModem synchronously by calling CommonHandler with each piece of peer input. Each test
// checks the returned state, handlerStatus and what Probe recorded. Mode 0 constructs a sender of
// the given file and mode 1 a receiver into the given folder.
class TstYModem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The engine's debug lines would drown the output.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    void crcAndEndBlock()
    {
        // "123456789" and 0x31C3 are the usual check string and check value for this CRC variant.
        QCOMPARE(YModem::Crc16(reinterpret_cast<const uint8_t*>("123456789"), 9), uint16_t(0x31C3));
        // Every length around the engine's groups of eight bytes, from any
        // start in memory, against the bit-by-bit reference.
        const QByteArray bytes = RandomBytes(1100, 7);
        // Starts 0 to 7 cover every alignment modulo eight. Each size is hashed twice: once from
        // the piece's own buffer, once at that offset inside the larger one.
        for (int start = 0; start < 8; ++start) {
            for (int size : {0, 1, 7, 8, 9, 15, 16, 17, 127, 128, 129, 1023, 1024, 1025}) {
                const QByteArray piece = bytes.mid(start, size);
                QCOMPARE(YModem::Crc16(reinterpret_cast<const uint8_t*>(piece.constData()), size), RefCrc(piece));
                QCOMPARE(YModem::Crc16(reinterpret_cast<const uint8_t*>(bytes.constData()) + start, size),
                         RefCrc(piece));
            }
        }
        // The end block is SOH, number 0 and complement 0xFF, then 128 NULs. The CRC of all-zero
        // data from a zero start is 0, so everything after the header is 130 zero bytes.
        const QByteArray end = YModem::EndBlock();
        QCOMPARE(end.size(), 133);
        QCOMPARE(end.left(3), QByteArray("\x01\x00\xFF", 3));
        QCOMPARE(end.mid(3), QByteArray(130, '\0'));
    }

    // The whole upload, block by block, as a receiver that answers by the book.
    void senderTransfer_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("skipFirstEot");
        QTest::addColumn<int>("fullBlocks");
        // fullBlocks counts 1024-byte blocks; tailSize is the block size used for the bytes left
        // over.
        QTest::addColumn<int>("tailSize"); // 0: none, 128: SOH, 1024: STX

        QTest::newRow("1 byte") << qint64(1) << false << 0 << 128;
        QTest::newRow("100") << qint64(100) << false << 0 << 128;
        QTest::newRow("1024") << qint64(1024) << false << 1 << 0;
        // 1025 leaves 1 byte, which fits a 128-byte block. 1153 leaves 129, too many for 128, so
        // the tail goes in a 1024-byte block padded out.
        QTest::newRow("1025") << qint64(1025) << false << 1 << 128;
        QTest::newRow("1153") << qint64(1153) << false << 1 << 1024;
        QTest::newRow("3072") << qint64(3072) << false << 3 << 0;
        // With skipFirstEot the sender does not wait for a NAK to its first EOT; after the last
        // data ACK it goes straight to HS_SEND_WAIT_EOT2_ACK.
        QTest::newRow("3072, skipFirstEot") << qint64(3072) << true << 3 << 0;
        // More than 256 blocks, so the block number wraps past 0xFF.
        QTest::newRow("300 blocks and 5") << qint64(300 * 1024 + 5) << false << 300 << 128;
        QTest::newRow("257 blocks, skipFirstEot") << qint64(257 * 1024) << true << 257 << 0;
        // Large enough for the file's buffer to be asked for huge pages.
        QTest::newRow("2050 blocks and 952") << qint64(2050 * 1024 + 952) << false << 2050 << 1024;
    }
    void senderTransfer()
    {
        QFETCH(qint64, size);
        QFETCH(bool, skipFirstEot);
        QFETCH(int, fullBlocks);
        QFETCH(int, tailSize);

        QTemporaryDir dir;
        const QByteArray data = RandomBytes(int(size), 3);
        const QString path = Written(dir.filePath("fw.bin"), data);
        YModem y(nullptr, path, 0);
        // A sender starts waiting for the receiver's first 'C'.
        QCOMPARE(y.handlerStatus.load(), HS_SEND_WAIT_START);
        // Set before the first step, because the EOT handling reads it when the last block is
        // acknowledged.
        y.skipFirstEot = skipFirstEot;
        Probe p(y);

        // The header carries only the file name, not its directory, then NUL, the decimal size and
        // NUL.
        QCOMPARE(y.CommonHandler(kC), HS_SEND_WAIT_HEADER_ACK);
        QCOMPARE(p.sent.size(), 1);
        QCOMPARE(p.sent[0], Header("fw.bin" + QByteArray(1, '\0') + QByteArray::number(size) + QByteArray(1, '\0')));
        p.sent.clear();

        QList<QByteArray> blocks;
        // ACK C accepts the header and asks for data. Each ACK then sends the next block and
        // returns HS_SEND_DATA until the last block is acknowledged, which returns an EOT state
        // instead.
        E_HandlerStatus s = y.CommonHandler(kAckC);
        while (s == HS_SEND_DATA) {
            QCOMPARE(p.sent.size(), 1);
            blocks << p.sent.takeFirst();
            s = y.CommonHandler(kAck);
        }
        const int total = fullBlocks + (tailSize ? 1 : 0);
        QCOMPARE(blocks.size(), total);
        QByteArray joined;
        for (int i = 0; i < blocks.size(); ++i) {
            const QByteArray& b = blocks[i];
            // Full blocks come first and the tail block last.
            const int blockSize = (i < fullBlocks) ? 1024 : tailSize;
            QCOMPARE(b.size(), blockSize + 5);
            QCOMPARE(uint8_t(b[0]), uint8_t(blockSize == 1024 ? 0x02 : 0x01));
            // Data blocks are numbered from 1 and wrap modulo 256.
            QCOMPARE(uint8_t(b[1]), uint8_t((i + 1) & 0xFF));
            QCOMPARE(uint8_t(b[2]), uint8_t(0xFF - ((i + 1) & 0xFF)));
            const QByteArray body = b.mid(3, blockSize);
            const uint16_t crc = RefCrc(body);
            QCOMPARE(uint8_t(b[blockSize + 3]), uint8_t(crc >> 8));
            QCOMPARE(uint8_t(b[blockSize + 4]), uint8_t(crc & 0xFF));
            joined += body;
        }
        // Past the file's length every body byte is 0x1A padding. A size that is a multiple of
        // 1024 has none.
        QCOMPARE(joined.left(int(size)), data);
        QCOMPARE(joined.mid(int(size)), QByteArray(joined.size() - int(size), '\x1A'));
        // Index 254 is block 255 (0xFF), index 255 is block 256 (0x00 with complement 0xFF), and
        // index 256 is block 257 (0x01).
        if (total > 256) {
            QCOMPARE(uint8_t(blocks[254][1]), uint8_t(0xFF));
            QCOMPARE(uint8_t(blocks[255][1]), uint8_t(0x00));
            QCOMPARE(uint8_t(blocks[255][2]), uint8_t(0xFF));
            QCOMPARE(uint8_t(blocks[256][1]), uint8_t(0x01));
        }
        QList<int> expectedPct;
        // Each block's progress is the share already sent before it: i × 1024 × 100 / size. For
        // 1025 bytes that is 0, then 102400 / 1025 = 99. The 100 comes only when the end block is
        // acknowledged.
        for (int i = 0; i < total; ++i)
            expectedPct << int(qint64(i) * 102400 / size);
        QCOMPARE(p.sendPct, expectedPct);

        // After the loop, s is the state returned by the last block's ACK, and the reply to it was
        // the first EOT.
        QCOMPARE(p.Take(), QStringList{"EOT"});
        if (!skipFirstEot) {
            QCOMPARE(s, HS_SEND_WAIT_EOT1_NAK);
            QCOMPARE(y.CommonHandler(kNak), HS_SEND_WAIT_EOT2_ACK);
            QCOMPARE(p.Take(), QStringList{"EOT"});
        } else {
            QCOMPARE(s, HS_SEND_WAIT_EOT2_ACK);
        }
        // ACK C to the final EOT makes the sender emit the all-NUL end block.
        QCOMPARE(y.CommonHandler(kAckC), HS_SEND_WAIT_END_ACK);
        QCOMPARE(p.sent, QList<QByteArray>{YModem::EndBlock()});
        p.sent.clear();
        // Completion is announced only once the end block is acknowledged, not when it is sent.
        QVERIFY(p.sendDone.isEmpty());
        QCOMPARE(y.CommonHandler(kAck), HS_FINISHED);
        QCOMPARE(p.sendPct.last(), 100);
        QCOMPARE(p.sendDone, QStringList{path});
        // A finished sender ignores further input and emits nothing.
        QCOMPARE(y.CommonHandler(kC), HS_FINISHED);
        QVERIFY(p.sent.isEmpty());
    }

    // One step from each state of a two-block sender (1500 bytes).
    void senderSteps_data()
    {
        // Each row drives a fresh sender through prefix, applies input once, and expects state
        // (compared as an int) and the replies in sent.
        QTest::addColumn<QList<QByteArray>>("prefix");
        QTest::addColumn<bool>("skipFirstEot");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("sent");

        using L = QList<QByteArray>;
        // 1500 bytes are two blocks (1024, and 476 in a padded 1024 block). s3 has block 1 in
        // flight and s3last block 2. s4 waits for the NAK to the first EOT, s5 for the ACK to the
        // second. s6 has had its EOT acknowledged and waits for 'C', s7 has the end block in
        // flight, and s13 is finished.
        const L s0, s1{kC}, s2{kC, kAck}, s3{kC, kAckC};
        const L s3last = s3 + L{kAck};
        const L s4 = s3last + L{kAck};
        const L s5 = s4 + L{kNak};
        const L s6 = s5 + L{kAck};
        const L s7 = s6 + L{kC};
        const L s13 = s7 + L{kAck};
        const QStringList none;

        // The numbers agree with senderTransfer, for example C from the start gives 1, which
        // senderTransfer names HS_SEND_WAIT_HEADER_ACK. 14 is the stopped state, as
        // senderRefusesAtConstruction compares it with HS_STOPPED. Stopping rows emit nothing.
        QTest::newRow("0 C") << s0 << false << kC << 1 << QStringList{"H"};
        // In the start state, any input without a leading CAN makes block 0 go out, even noise or
        // nothing. Bytes are read in order, so 'C' before CAN sends the header, while CAN first
        // stops the sender.
        QTest::newRow("0 noise: block 0 anyway") << s0 << false << B("xyz") << 0 << QStringList{"H"};
        QTest::newRow("0 empty input") << s0 << false << QByteArray() << 0 << QStringList{"H"};
        QTest::newRow("0 CAN first") << s0 << false << B("\x18" "C") << 14 << none;
        QTest::newRow("0 C before CAN") << s0 << false << B("C\x18") << 1 << QStringList{"H"};
        QTest::newRow("1 ACK and C together") << s1 << false << kAckC << 3 << QStringList{"D1"};
        QTest::newRow("1 ACK alone") << s1 << false << kAck << 2 << none;
        QTest::newRow("1 no ACK") << s1 << false << kC << 1 << QStringList{"H"};
        QTest::newRow("1 CAN") << s1 << false << kCan << 14 << none;
        QTest::newRow("2 C") << s2 << false << kC << 3 << QStringList{"D1"};
        QTest::newRow("2 no C") << s2 << false << kNak << 2 << QStringList{"H"};
        QTest::newRow("2 CAN") << s2 << false << kCan << 14 << none;
        // In the data state a NAK resends the block in flight and an ACK sends the next one. A CAN
        // ahead of the ACK stops everything.
        QTest::newRow("3 NAK resends") << s3 << false << kNak << 3 << QStringList{"D1"};
        QTest::newRow("3 ACK moves on") << s3 << false << kAck << 3 << QStringList{"D2"};
        QTest::newRow("3 CAN before ACK") << s3 << false << B("\x18\x06") << 14 << none;
        QTest::newRow("3 ACK of last") << s3last << false << kAck << 4 << QStringList{"EOT"};
        QTest::newRow("3 ACK of last, skipFirstEot") << s3last << true << kAck << 5 << QStringList{"EOT"};
        QTest::newRow("4 NAK") << s4 << false << kNak << 5 << QStringList{"EOT"};
        // An ACK where the NAK to the first EOT was expected counts as acceptance and moves on to
        // waiting for 'C'.
        QTest::newRow("4 ACK: EOT taken at once") << s4 << false << kAck << 6 << none;
        QTest::newRow("4 ACK and C") << s4 << false << kAckC << 7 << QStringList{"END"};
        QTest::newRow("4 noise") << s4 << false << B("x") << 4 << QStringList{"EOT"};
        QTest::newRow("4 CAN") << s4 << false << kCan << 14 << none;
        QTest::newRow("5 ACK and C") << s5 << false << kAckC << 7 << QStringList{"END"};
        QTest::newRow("5 ACK") << s5 << false << kAck << 6 << none;
        QTest::newRow("5 NAK") << s5 << false << kNak << 5 << QStringList{"EOT"};
        QTest::newRow("5 CAN") << s5 << false << kCan << 14 << none;
        QTest::newRow("6 C") << s6 << false << kC << 7 << QStringList{"END"};
        QTest::newRow("6 noise") << s6 << false << kNak << 6 << QStringList{"EOT"};
        QTest::newRow("6 CAN") << s6 << false << kCan << 14 << none;
        QTest::newRow("7 ACK") << s7 << false << kAck << 13 << none;
        // While the end block awaits its ACK a CAN is ignored, so CAN followed by ACK still
        // finishes.
        QTest::newRow("7 CAN ignored") << s7 << false << kCan << 7 << none;
        QTest::newRow("7 CAN then ACK") << s7 << false << B("\x18\x06") << 13 << none;
        QTest::newRow("13 anything") << s13 << false << B("C\x06") << 13 << none;
    }
    void senderSteps()
    {
        QFETCH(QList<QByteArray>, prefix);
        QFETCH(bool, skipFirstEot);
        QFETCH(QByteArray, input);
        QFETCH(int, state);
        QFETCH(QStringList, sent);

        QTemporaryDir dir;
        YModem y(nullptr, Written(dir.filePath("f"), RandomBytes(1500, 3)), 0);
        y.skipFirstEot = skipFirstEot;
        // The prefix runs before the Probe exists, so Take sees only the replies to the step under
        // test.
        for (const QByteArray& in : prefix)
            y.CommonHandler(in);
        Probe p(y);
        // The returned state and the stored handlerStatus must agree.
        QCOMPARE(int(y.CommonHandler(input)), state);
        QCOMPARE(int(y.handlerStatus.load()), state);
        QCOMPARE(p.Take(), sent);
    }

    void senderResendKeepsProgress()
    {
        QTemporaryDir dir;
        // 5000 bytes: four full blocks and 904 bytes in a fifth 1024-byte block.
        YModem y(nullptr, Written(dir.filePath("f"), RandomBytes(5000, 3)), 0);
        Probe p(y);
        y.CommonHandler(kC);
        y.CommonHandler(kAckC);
        y.CommonHandler(kAck);
        // Block 1 went out on ACK C, block 2 on the first ACK, and block 3 on this one.
        y.CommonHandler(kAck); // block 3 in flight
        const QByteArray third = p.sent.last();
        y.CommonHandler(kNak);
        // Empty input in the data state resends the block in flight, just as the NAK did.
        y.CommonHandler(QByteArray());
        QCOMPARE(p.sent.last(), third);
        // Progress per emission is 0, 20, 40, then 40 again for each resend (2048 × 100 / 5000 =
        // 40). A resend repeats the value rather than advancing it.
        QCOMPARE(p.sendPct.mid(2), (QList<int>{2048 * 100 / 5000, 2048 * 100 / 5000, 2048 * 100 / 5000}));
    }

    void senderRemoteName()
    {
        QTemporaryDir dir;
        // The remote name replaces the local file name in the header; the file is still read from
        // the local path.
        YModem y(nullptr, Written(dir.filePath("local.bin"), RandomBytes(10, 3)), 0, QStringLiteral("NK80_V01.02.03.04.bin"));
        Probe p(y);
        y.CommonHandler(kC);
        // 25 bytes: the 21-character name, NUL, "10", NUL.
        QCOMPARE(p.sent.value(0), Header(QByteArray("NK80_V01.02.03.04.bin\0" "10\0", 25)));
    }

    void senderRefusesAtConstruction_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size"); // -1 missing, -2 a directory
        QTest::addColumn<QString>("remote");
        QTest::addColumn<int>("state");

        QTest::newRow("missing") << "f" << qint64(-1) << QString() << 14;
        QTest::newRow("directory") << "d" << qint64(-2) << QString() << 14;
        QTest::newRow("empty") << "f" << qint64(0) << QString() << 14;
        // 125 name bytes + NUL + "5" + NUL fill the 128-byte header exactly. One name byte more
        // needs 129, and construction refuses.
        QTest::newRow("name and size fill 126") << QString(125, 'n') << qint64(5) << QString() << 0;
        QTest::newRow("name and size need 127") << QString(126, 'n') << qint64(5) << QString() << 14;
        // 42 three-byte UTF-8 characters make 126 name bytes, so the same 129-byte overflow
        // occurs.
        QTest::newRow("remote name too long") << "f" << qint64(5) << QString(42, QChar(0x6587)) << 14; // 126 UTF-8 bytes
        // 2^31 bytes is refused; the receiver rows show 2^31 − 1 as the largest size accepted.
        QTest::newRow("2 GiB") << "f" << qint64(2147483648LL) << QString() << 14;
    }
    void senderRefusesAtConstruction()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, remote);
        QFETCH(int, state);

        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (size == -2) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (size >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // resize makes the 2 GiB file without writing its bytes, so the refusal must come from
            // the size alone.
            if (size < 4096)
                f.write(RandomBytes(int(size), 3));
            else
                QVERIFY(f.resize(size)); // sparse: the engine must refuse before reading
        }
        YModem y(nullptr, path, 0, remote);
        QCOMPARE(int(y.handlerStatus.load()), state);
        // A sender refused at construction stays stopped and does not answer 'C'.
        if (state == HS_STOPPED) {
            Probe p(y);
            QCOMPARE(y.CommonHandler(kC), HS_STOPPED);
            QVERIFY(p.sent.isEmpty());
        }
    }

    // The whole download, as a sender that sends by the book.
    void receiverTransfer_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("sizeField");
        QTest::newRow("1") << qint64(1) << B("1");
        QTest::newRow("128") << qint64(128) << B("128");
        QTest::newRow("129") << qint64(129) << B("129");
        QTest::newRow("1024") << qint64(1024) << B("1024");
        // The size field may carry further space-separated fields; only the leading number counts.
        QTest::newRow("1025, mtime and mode") << qint64(1025) << B("1025 14571234567 100644");
        QTest::newRow("300 blocks and 77") << qint64(300 * 1024 + 77) << QByteArray::number(300 * 1024 + 77);
    }
    void receiverTransfer()
    {
        QFETCH(qint64, size);
        QFETCH(QByteArray, sizeField);

        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        QCOMPARE(r.handlerStatus.load(), HS_RECV_WAIT_HEADER);
        Probe p(r);
        // recvStart sends the first 'C' that asks for block 0.
        r.recvStart();
        QCOMPARE(p.Take(), QStringList{"C"});
        // An accepted header is answered with ACK C and moves the receiver to HS_RECV_DATA.
        QCOMPARE(r.CommonHandler(Header("log.tar" + QByteArray(1, '\0') + sizeField + QByteArray(1, '\0'))), HS_RECV_DATA);
        QCOMPARE(p.Take(), QStringList{"ACK C"});

        const QByteArray data = RandomBytes(int(size), 9);
        QList<int> pct;
        int number = 1;
        for (qint64 off = 0; off < size; off += 1024, ++number) {
            const QByteArray chunk = data.mid(int(off), 1024);
            // Sent as a sender would: a last piece of up to 128 bytes in a 128-byte block,
            // anything else in a 1024-byte block. For size 129 that is one 1024-byte block padded
            // with 0x1A.
            const QByteArray block = RefBlock(number, chunk, chunk.size() <= 128 ? 128 : 1024, '\x1A');
            const E_HandlerStatus s = r.CommonHandler(block);
            QCOMPARE(p.Take(), QStringList{"ACK"});
            // The expected progress is the bytes covered after each block × 100 / size, followed
            // by one extra 99 after the last block. For 1025 bytes: 99, 100, 99.
            pct << int((off + chunk.size()) * 100 / size);
            // The block that reaches the announced size moves the receiver to waiting for the
            // first EOT.
            QCOMPARE(s, off + 1024 >= size ? HS_RECV_WAIT_EOT1 : HS_RECV_DATA);
        }
        pct << 99;
        QCOMPARE(p.recvPct, pct);
        // The first EOT is NAKed and the second answered with ACK C. The end block is then ACKed
        // and finishes the receive.
        QCOMPARE(r.CommonHandler(kEot), HS_RECV_WAIT_EOT2);
        QCOMPARE(p.Take(), QStringList{"NAK"});
        QCOMPARE(r.CommonHandler(kEot), HS_RECV_WAIT_END);
        QCOMPARE(p.Take(), QStringList{"ACK C"});
        QVERIFY(p.recvDone.isEmpty());
        QCOMPARE(r.CommonHandler(Header(QByteArray())), HS_FINISHED);
        QCOMPARE(p.Take(), QStringList{"ACK"});
        QCOMPARE(p.recvPct.last(), 100);
        // The finished signal carries the full path under the receive folder, and the file exists
        // only from this point.
        QCOMPARE(p.recvDone, QStringList{dir.filePath("log.tar")});
        QCOMPARE(TestFiles::ReadFile(dir.filePath("log.tar")), data);

        p.recvPct.clear();
        // Once finished, further input gets no reply but re-emits 100 percent.
        QCOMPARE(r.CommonHandler(kEot), HS_FINISHED);
        QVERIFY(p.sent.isEmpty());
        QCOMPARE(p.recvPct, QList<int>{100});
    }

    // Block 0 as the peer may send it, including names meant to escape.
    void receiverHeader_data()
    {
        // trailer is appended after the 133-byte header. file and size are the ReceivedName and
        // FileSize expected when the header is taken.
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QByteArray>("trailer");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");

        const QByteArray z(1, '\0');
        // 9 is accepted (checked as HS_RECV_DATA below) and 14 refused. 8 leaves the receiver
        // still asking for block 0, with no name or size taken.
        QTest::newRow("name and size") << "log.tar" + z + "1234" + z << QByteArray() << 9 << "log.tar" << qint64(1234);
        QTest::newRow("size then mtime and mode") << "log.tar" + z + "1234 14567 100644" + z << QByteArray() << 9 << "log.tar" << qint64(1234);
        // The name is taken only up to the space, and the size reads as 0.
        QTest::newRow("name with a space") << "my log.tar" + z + "10" + z << QByteArray() << 9 << "my" << qint64(0);
        QTest::newRow("size 0") << "a" + z + "0" + z << QByteArray() << 9 << "a" << qint64(0);
        QTest::newRow("no size") << "a" + z << QByteArray() << 9 << "a" << qint64(0);
        QTest::newRow("size not a number") << "a" + z + "xyz" + z << QByteArray() << 9 << "a" << qint64(0);
        QTest::newRow("largest size") << "a" + z + "2147483647" + z << QByteArray() << 9 << "a" << qint64(2147483647);
        // One byte past 133 means the block is not taken at all, so the receiver keeps waiting for
        // a header.
        QTest::newRow("CRC is the last two bytes") << "a" + z + "1" + z << z << 8 << "" << qint64(0);
        // Leading path parts are dropped and only the last component is kept. Names that leave no
        // usable component, or that hold control or direction-changing characters, are refused.
        QTest::newRow("parent step") << "../x" + z + "5" + z << QByteArray() << 9 << "x" << qint64(5);
        QTest::newRow("absolute path") << "/etc/x" + z + "5" + z << QByteArray() << 9 << "x" << qint64(5);
        QTest::newRow("dot dot") << ".." + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("dot") << "." + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("ends in a slash") << "sub/" + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("path ending in dot dot") << "a/.." + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("backslash") << "..\\x" + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("empty name") << z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("line feed in the name") << "a\nb.tar" + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("tab in the name") << "a\tb.tar" + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("escape in the name") << "a\x1b[2J.tar" + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        // Shown reordered: "log", U+202E, "zg.rat.exe" reads "logexe.tar.gz".
        QTest::newRow("right-to-left override in the name")
            << QStringLiteral("log\u202Ezg.rat.exe").toUtf8() + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("right-to-left isolate in the name")
            << QStringLiteral("a\u2067b.tar").toUtf8() + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("line separator in the name")
            << QStringLiteral("a\u2028b.tar").toUtf8() + z + "5" + z << QByteArray() << 14 << "" << qint64(0);
        // What a sender that cuts name and size at the block's end (lrzsz)
        // sends for long names: the size may be short, or missing.
        QTest::newRow("size cut by the end of the block")
            << QByteArray(120, 'n') + z + "1048583" << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("name leaving no room for a size")
            << QByteArray(127, 'n') + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("size ended by the last byte of the block")
            << QByteArray(119, 'n') + z + "1048583" + z << QByteArray() << 9 << QString(119, 'n') << qint64(1048583);
        // One past 2^31 − 1, negative sizes and overlong digit strings are all refused.
        QTest::newRow("2 GiB") << "a" + z + "2147483648" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("negative") << "a" + z + "-5" + z << QByteArray() << 14 << "" << qint64(0);
        QTest::newRow("too many digits") << "a" + z + "99999999999999999999" + z << QByteArray() << 14 << "" << qint64(0);
    }
    void receiverHeader()
    {
        QFETCH(QByteArray, info);
        QFETCH(QByteArray, trailer);
        QFETCH(int, state);
        QFETCH(QString, file);
        QFETCH(qint64, size);

        // Receiving into root/in lets a file written one level up show in the root listing.
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("in"));
        const QString folder = root.filePath("in");
        YModem r(nullptr, folder, 1);
        Probe p(r);
        QCOMPARE(int(r.CommonHandler(Header(info) + trailer)), state);
        // A taken header gets ACK C. Any other header gets a plain 'C', whether the receiver keeps
        // asking or has stopped.
        QCOMPARE(p.Take(), QStringList{state == HS_RECV_DATA ? "ACK C" : "C"});
        QCOMPARE(Entries(root.path()), QStringList{"in"});
        // Nothing carries the name before the file is complete.
        QCOMPARE(Entries(folder), QStringList());
        // Name and size are only meaningful once the header is taken.
        if (state == HS_RECV_DATA) {
            QCOMPARE(r.ReceivedName(), file);
            QCOMPARE(r.FileSize(), size);
        }
    }

    void receiverHeaderFormat_data()
    {
        QTest::addColumn<QByteArray>("block");
        // Each copy of a valid header breaks one thing: the number becomes 1, the complement
        // becomes 0 instead of 0xFF, or the CRC's low byte is flipped.
        const QByteArray good = Header(QByteArray("a\0" "5\0", 4));
        QByteArray num = good, cpl = good, crc = good;
        num[1] = 1;
        cpl[2] = 0x00;
        crc[132] = char(crc[132] ^ 1);
        QTest::newRow("132 bytes") << good.left(132);
        // One byte short of 1029.
        QTest::newRow("1024-byte block 0 cut short") << RefBlock(0, QByteArray("a\0" "5\0", 4), 1024, '\0').left(1028);
        QByteArray largeCrc = RefBlock(0, QByteArray("a\0" "5\0", 4), 1024, '\0');
        largeCrc[1028] = char(largeCrc[1028] ^ 1);
        QTest::newRow("1024-byte block 0, crc low byte") << largeCrc;
        // An STX marker on a 133-byte block: the length does not match what the marker promises.
        QTest::newRow("1024-byte block 0 checked as 128 bytes")
            << RefBlock(0, QByteArray("a\0" "5\0", 4), 128, '\0').replace(0, 1, "\x02", 1);
        QTest::newRow("number 1") << num;
        QTest::newRow("complement") << cpl;
        QTest::newRow("crc low byte") << crc;
        QTest::newRow("garbage") << QByteArray(300, 'x');
        QTest::newRow("empty") << QByteArray();
    }
    void receiverHeaderFormat()
    {
        QFETCH(QByteArray, block);
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        Probe p(r);
        // Every malformed header leaves the receiver asking for block 0 again, and nothing is
        // written.
        QCOMPARE(r.CommonHandler(block), HS_RECV_WAIT_HEADER);
        QCOMPARE(p.Take(), QStringList{"C"});
        QVERIFY(Entries(dir.path()).isEmpty());
    }

    // Block 0 as a 1 KiB block, as standard senders send it when the name
    // does not fit 128 bytes: taken like a 128-byte one, and the file arrives
    // under that name. A name that cannot be a file here ends the receive at
    // once, and the engine says so rather than ask for block 0 again.
    void receiverHeaderOf1KiB_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("short name") << "log.tar" << true;
        QTest::newRow("200 characters") << QString(196, 'n') + ".tar" << true;
        // 80 × 3 UTF-8 bytes + 4 = 244 bytes, well inside a 1024-byte block 0.
        QTest::newRow("80 chinese characters, 244 bytes") << QString(80, QChar(0x65E5)) + ".tar" << true;
        // More than a file name may hold on this system.
        QTest::newRow("300 characters") << QString(296, 'n') + ".tar" << false;
        // A direction override is refused however much room the block has.
        QTest::newRow("right-to-left override") << QString(196, 'n') + QChar(0x202E) + "zg.rat.exe" << false;
    }
    void receiverHeaderOf1KiB()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        Probe p(r);
        QSignalSpy failed(&r, &YModem::ymodemFailed);
        const QByteArray data = RandomBytes(1500, 4);
        const QByteArray info = name.toUtf8() + QByteArray(1, '\0') + "1500 14567 100644" + QByteArray(1, '\0');
        // Block 0 sent as a 1024-byte block.
        QCOMPARE(r.CommonHandler(RefBlock(0, info, 1024, '\0')), taken ? HS_RECV_DATA : HS_STOPPED);
        QCOMPARE(p.Take(), QStringList{taken ? "ACK C" : "C"});
        QCOMPARE(failed.size(), taken ? 0 : 1);
        if (!taken) {
            QCOMPARE(Entries(dir.path()), QStringList());
            return;
        }
        QCOMPARE(r.ReceivedName(), name);
        QCOMPARE(r.FileSize(), qint64(1500));
        // 1500 = 1024 + 476, so block 2 carries the last 476 bytes padded with 0x1A, and after it
        // the receiver waits for EOT.
        QCOMPARE(r.CommonHandler(RefBlock(1, data.left(1024), 1024, '\x1A')), HS_RECV_DATA);
        QCOMPARE(r.CommonHandler(RefBlock(2, data.mid(1024), 1024, '\x1A')), HS_RECV_WAIT_EOT1);
        QCOMPARE(r.CommonHandler(kEot), HS_RECV_WAIT_EOT2);
        QCOMPARE(r.CommonHandler(kEot), HS_RECV_WAIT_END);
        QCOMPARE(r.CommonHandler(YModem::EndBlock()), HS_FINISHED);
        // ACK for each block, NAK and ACK C for the two EOTs, ACK for the end block.
        QCOMPARE(p.Take(), (QStringList{"ACK", "ACK", "NAK", "ACK C", "ACK"}));
        QCOMPARE(p.recvDone, QStringList{dir.filePath(name)});
        QCOMPARE(TestFiles::ReadFile(dir.filePath(name)), data);
        QCOMPARE(failed.size(), 0);
    }

    void receiverDataRejects_data()
    {
        QTest::addColumn<QByteArray>("block");
        const QByteArray good = RefBlock(1, RandomBytes(1024, 3), 1024, '\x1A');
        QByteArray cpl = good, crc = good;
        cpl[2] = 0x00;
        // Flips one bit in a body byte so that only the CRC check can catch it.
        crc[5] = char(crc[5] ^ 0x40);
        QTest::newRow("truncated") << good.left(1028);
        QTest::newRow("number 2") << RefBlock(2, RandomBytes(1024, 3), 1024, '\x1A');
        // A block numbered 0 in the data state counts as wrong, not as a repeat.
        QTest::newRow("repeat of block 0 number") << RefBlock(0, RandomBytes(1024, 3), 1024, '\x1A');
        QTest::newRow("complement") << cpl;
        QTest::newRow("crc") << crc;
        QTest::newRow("trailing byte") << good + 'x';
        QTest::newRow("truncated short block") << RefBlock(1, RandomBytes(10, 3), 128, '\x1A').left(100);
        // An EOT while 3000 bytes are still owed is rejected too.
        QTest::newRow("EOT") << kEot;
        QTest::newRow("CAN") << kCan;
        QTest::newRow("C") << kC;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray(2000, '\x02');
    }
    void receiverDataRejects()
    {
        QFETCH(QByteArray, block);
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        r.CommonHandler(Header(QByteArray("a\0" "3000\0", 7)));
        Probe p(r);
        // Each reject is NAKed, leaves the state alone and counts no bytes.
        QCOMPARE(r.CommonHandler(block), HS_RECV_DATA);
        QCOMPARE(p.Take(), QStringList{"NAK"});
        QCOMPARE(r.ReceivedBytes(), qint64(0));
        // The right block still goes in afterwards, once.
        const QByteArray first = RefBlock(1, RandomBytes(1024, 3), 1024, '\x1A');
        QCOMPARE(r.CommonHandler(first), HS_RECV_DATA);
        QCOMPARE(p.Take(), QStringList{"ACK"});
        // A repeat of block 1 is NAKed and not counted twice: still 1024 bytes.
        QCOMPARE(r.CommonHandler(first), HS_RECV_DATA);
        QCOMPARE(p.Take(), QStringList{"NAK"});
        QCOMPARE(r.ReceivedBytes(), qint64(1024));
    }

    void receiverShortBlockOnlyLast()
    {
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        r.CommonHandler(Header(QByteArray("a\0" "3000\0", 7)));
        Probe p(r);
        // With 3000 bytes owed, a 128-byte block cannot be the last one. The receiver NAKs it and
        // stops for good, and later blocks get no reply.
        QCOMPARE(r.CommonHandler(RefBlock(1, RandomBytes(128, 3), 128, '\x1A')), HS_STOPPED);
        QCOMPARE(p.Take(), QStringList{"NAK"});
        QCOMPARE(r.CommonHandler(RefBlock(1, RandomBytes(1024, 3), 1024, '\x1A')), HS_STOPPED);
        QVERIFY(p.sent.isEmpty());
    }

    void receiverErrorBudget()
    {
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        r.CommonHandler(Header(QByteArray("a\0" "5000\0", 7)));
        Probe p(r);
        // 1029 bytes of 0x02: the length of a 1024-byte block, but its number and complement never
        // match.
        const QByteArray bad = QByteArray(1029, '\x02');
        for (int i = 0; i < 50; ++i)
            r.CommonHandler(bad);
        // An accepted block in between does not restore the budget.
        QCOMPARE(r.CommonHandler(RefBlock(1, RandomBytes(1024, 3), 1024, '\x1A')), HS_RECV_DATA);
        // 50 + 49 = 99 rejects are tolerated across the whole receive; the 100th is still NAKed
        // but stops the receiver.
        for (int i = 0; i < 49; ++i)
            QCOMPARE(r.CommonHandler(bad), HS_RECV_DATA);
        p.sent.clear();
        QCOMPARE(r.CommonHandler(bad), HS_STOPPED);
        QCOMPARE(p.Take(), QStringList{"NAK"});
        QCOMPARE(r.CommonHandler(RefBlock(2, RandomBytes(1024, 3), 1024, '\x1A')), HS_STOPPED);
        QVERIFY(p.sent.isEmpty());
    }

    void receiverSizeZero()
    {
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        Probe p(r);
        // Block 0 without a size field gives size 0.
        r.CommonHandler(Header(QByteArray("empty.txt\0", 10)));
        // With nothing owed, any data block moves straight to waiting for EOT. Its bytes are not
        // written, and two 99s are emitted.
        QCOMPARE(r.CommonHandler(RefBlock(1, RandomBytes(1024, 3), 1024, '\x1A')), HS_RECV_WAIT_EOT1);
        QCOMPARE(p.recvPct, (QList<int>{99, 99}));
        QVERIFY(!QFileInfo::exists(dir.filePath("empty.txt"))); // only at the end
        // While waiting for the first EOT, noise and even CAN get a 'C' and change nothing.
        QCOMPARE(r.CommonHandler(B("x")), HS_RECV_WAIT_EOT1);
        QCOMPARE(r.CommonHandler(kCan), HS_RECV_WAIT_EOT1);
        QCOMPARE(r.CommonHandler(kEot), HS_RECV_WAIT_EOT2);
        // A NAK while waiting for the second EOT gets a 'C' too.
        QCOMPARE(r.CommonHandler(kNak), HS_RECV_WAIT_EOT2);
        QCOMPARE(r.CommonHandler(kEot), HS_RECV_WAIT_END);
        // An end block with one trailing byte is not taken.
        QCOMPARE(r.CommonHandler(YModem::EndBlock() + 'x'), HS_RECV_WAIT_END);
        QCOMPARE(r.CommonHandler(YModem::EndBlock()), HS_FINISHED);
        // The replies in order: header, data, noise, CAN, EOT, NAK, EOT, bad end block, end block.
        QCOMPARE(p.Take(), (QStringList{"ACK C", "ACK", "C", "C", "NAK", "C", "ACK C", "C", "ACK"}));
        QVERIFY(QFileInfo::exists(dir.filePath("empty.txt")));
        QCOMPARE(QFileInfo(dir.filePath("empty.txt")).size(), qint64(0));
    }

    // An empty file the way lrzsz sends one: block 0 and then EOT, without
    // a data block.
    void receiverSizeZeroWithoutBlocks()
    {
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        Probe p(r);
        QSignalSpy failed(&r, &YModem::ymodemFailed);
        // An explicit size of 0, followed directly by EOT without any data block.
        r.CommonHandler(Header(QByteArray("empty.txt\0" "0\0", 12)));
        // Nothing is owed, so the first EOT is taken at once: NAKed, then the receiver waits for
        // the second.
        QCOMPARE(r.CommonHandler(kEot), HS_RECV_WAIT_EOT2);
        QCOMPARE(r.CommonHandler(kEot), HS_RECV_WAIT_END);
        QCOMPARE(r.CommonHandler(YModem::EndBlock()), HS_FINISHED);
        QCOMPARE(p.Take(), (QStringList{"ACK C", "NAK", "ACK C", "ACK"}));
        QCOMPARE(p.recvDone, QStringList{dir.filePath("empty.txt")});
        QCOMPARE(QFileInfo(dir.filePath("empty.txt")).size(), qint64(0));
        QCOMPARE(failed.size(), 0);

        // A file with bytes to come is not ended by an EOT.
        YModem other(nullptr, dir.path(), 1);
        Probe q(other);
        // The length 5 includes the literal's terminating NUL; the announced size is still 5.
        other.CommonHandler(Header(QByteArray("a\0" "5\0", 5)));
        // With 5 bytes owed, the EOT gets the same NAK an accepted first EOT would, but the
        // receiver stays in HS_RECV_DATA.
        QCOMPARE(other.CommonHandler(kEot), HS_RECV_DATA);
        QCOMPARE(q.Take(), (QStringList{"ACK C", "NAK"}));
    }

    // A sender with nothing to give answers the first 'C' with EOT where
    // block 0 belongs: the receiver gives up at once and says so, rather
    // than asking again until its owner's patience runs out. Whatever comes
    // after changes nothing.
    void receiverNoFile()
    {
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        Probe p(r);
        QSignalSpy failed(&r, &YModem::ymodemFailed);
        // EOT where block 0 belongs stops the receiver with one failure report and no reply.
        QCOMPARE(r.CommonHandler(kEot), HS_STOPPED);
        QCOMPARE(failed.size(), 1);
        QVERIFY(p.sent.isEmpty());
        QCOMPARE(r.CommonHandler(kEot), HS_STOPPED);
        // After that, further EOTs and even a valid header change nothing and send nothing.
        QCOMPARE(r.CommonHandler(Header(QByteArray("a\0" "1\0", 5))), HS_STOPPED);
        QVERIFY(p.sent.isEmpty());
        QCOMPARE(failed.size(), 1);
        // Nothing was created in the folder.
        QCOMPARE(Entries(dir.path()), QStringList());
    }

    // The engine says when it gives up of its own accord, once; a stop by
    // its owner is no such news.
    void failureIsReported_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArrayList>("input");
        QTest::addColumn<bool>("reported");
        // A header followed by 100 rejects, enough to spend the budget shown in
        // receiverErrorBudget.
        QByteArrayList spent{Header(QByteArray("a\0" "5000\0", 7))};
        for (int i = 0; i < 100; ++i)
            spent << QByteArray(1029, '\x02');
        QTest::newRow("sender: CAN") << 0 << QByteArrayList{kCan} << true;
        QTest::newRow("sender: stopped") << 0 << QByteArrayList{} << false;
        QTest::newRow("receiver: budget spent") << 1 << spent << true;
        QTest::newRow("receiver: name refused")
            << 1 << QByteArrayList{Header(QStringLiteral("log\u202Ezg.rat.exe").toUtf8() + QByteArray("\0" "5\0", 3))}
            << true;
        QTest::newRow("receiver: stopped") << 1 << QByteArrayList{} << false;
    }
    void failureIsReported()
    {
        QFETCH(int, mode);
        QFETCH(QByteArrayList, input);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        // A sender needs a file to read, a receiver a folder to write into.
        const QString path = mode == 0 ? dir.filePath("f.bin") : dir.path();
        if (mode == 0)
            QVERIFY(TestFiles::WriteFile(path, RandomBytes(3000, 1)));
        YModem e(nullptr, path, mode);
        QSignalSpy failed(&e, &YModem::ymodemFailed);
        for (const QByteArray& piece : input)
            e.CommonHandler(piece);
        // An empty input list stands for the owner stopping the engine with stop().
        if (input.isEmpty())
            e.stop();
        QCOMPARE(e.handlerStatus.load(), HS_STOPPED);
        // Only failures the engine reaches by itself emit ymodemFailed, and only once.
        QCOMPARE(failed.size(), reported ? 1 : 0);
    }

    // The batch ends with block 0 naming no file, whatever lies behind the
    // empty name (lrzsz leaves bytes there); nothing else ends it.
    void receiverBatchEnd_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("ends");
        QTest::newRow("all zeros") << YModem::EndBlock() << true;
        QTest::newRow("bytes behind the empty name")
            << Header(QByteArray(126, '\0') + QByteArray("\xce\xdf", 2)) << true;
        QTest::newRow("a trailing byte") << YModem::EndBlock() + 'x' << false;
        QByteArray broken = YModem::EndBlock();
        broken[132] = '\x01';
        QTest::newRow("CRC broken") << broken << false;
        QTest::newRow("a file named") << Header(QByteArray("next.bin\0" "5\0", 11)) << false;
        // A 1024-byte block 0 with an empty name does not end the batch.
        QTest::newRow("1 KiB block 0") << RefBlock(0, QByteArray(), 1024, '\0') << false;
    }
    void receiverBatchEnd()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, ends);
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        Probe p(r);
        // One file of one byte: header, a data block holding "x", then the two EOTs.
        r.CommonHandler(Header(QByteArray("one.bin\0" "1\0", 10)));
        r.CommonHandler(RefBlock(1, "x", 128, '\x1A'));
        r.CommonHandler(kEot);
        QCOMPARE(r.CommonHandler(kEot), HS_RECV_WAIT_END);
        p.Take();
        // Only a genuine end block gives ACK, HS_FINISHED and a published file. Anything else gets
        // 'C' and nothing appears.
        QCOMPARE(r.CommonHandler(block), ends ? HS_FINISHED : HS_RECV_WAIT_END);
        QCOMPARE(p.Take(), QStringList{ends ? "ACK" : "C"});
        QCOMPARE(p.recvDone, ends ? QStringList{dir.filePath("one.bin")} : QStringList());
        if (ends)
            QCOMPARE(TestFiles::ReadFile(dir.filePath("one.bin")), QByteArray("x"));
        else
            QVERIFY(!QFileInfo::exists(dir.filePath("one.bin")));
    }

    void recvStartOnlyAtTheStart()
    {
        QTemporaryDir dir;
        YModem r(nullptr, dir.path(), 1);
        Probe p(r);
        // While waiting for block 0, each recvStart call sends another 'C'.
        r.recvStart();
        r.recvStart();
        QCOMPARE(p.Take(), (QStringList{"C", "C"}));
        r.CommonHandler(Header(QByteArray("a\0" "5\0", 4)));
        p.sent.clear();
        // Once a header is taken, recvStart sends nothing.
        r.recvStart();
        QVERIFY(p.sent.isEmpty());

        // A receive folder that does not exist stops the receiver at construction, so neither
        // recvStart nor a header gets a reply.
        YModem missing(nullptr, dir.filePath("no-such-folder"), 1);
        QCOMPARE(missing.handlerStatus.load(), HS_STOPPED);
        Probe q(missing);
        missing.recvStart();
        QCOMPARE(missing.CommonHandler(Header(QByteArray("a\0" "5\0", 4))), HS_STOPPED);
        QVERIFY(q.sent.isEmpty());
    }

    void stopEndsEverything()
    {
        QTemporaryDir dir;
        YModem s(nullptr, Written(dir.filePath("f"), RandomBytes(5000, 3)), 0);
        // C and ACK C put the sender into sending data, with block 1 in flight.
        s.CommonHandler(kC);
        s.CommonHandler(kAckC);
        // Created after the prefix, so only what happens after stop() is recorded.
        Probe ps(s);
        s.stop();
        QCOMPARE(s.handlerStatus.load(), HS_STOPPED);
        QCOMPARE(s.CommonHandler(kAck), HS_STOPPED);
        QVERIFY(ps.sent.isEmpty() && ps.sendPct.isEmpty());

        QVERIFY(QDir(dir.path()).mkdir("in"));
        YModem r(nullptr, dir.filePath("in"), 1);
        // 3000 bytes announced and only one block received when the stop comes.
        r.CommonHandler(Header(QByteArray("part\0" "3000\0", 10)));
        r.CommonHandler(RefBlock(1, RandomBytes(1024, 5), 1024, '\x1A'));
        Probe pr(r);
        r.stop();
        QCOMPARE(r.CommonHandler(RefBlock(2, RandomBytes(1024, 3), 1024, '\x1A')), HS_STOPPED);
        QVERIFY(pr.sent.isEmpty() && pr.recvPct.isEmpty());
        // A stopped receive leaves nothing, not even its temporary file.
        QCOMPARE(Entries(dir.filePath("in")), QStringList());
    }

    // However a receive dies before the batch's end block, nothing appears
    // under the file's name and an older file of that name stays as it was.
    void failedReceiveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("death");
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("engine destroyed") << "destroyed";
        QTest::newRow("error budget spent") << "budget";
        QTest::newRow("short block not last") << "fatal";
        QTest::newRow("end block never came") << "no end";
    }
    void failedReceiveKeepsTheOldFile()
    {
        QFETCH(QString, death);
        // Every way of dying runs twice, without and with an older file of the same name, each
        // time in a fresh folder.
        for (const bool older : {false, true}) {
            QTemporaryDir dir;
            const QString target = dir.filePath("log.tar");
            if (older)
                Written(target, "the good copy");
            // Held by unique_ptr so the "destroyed" case can delete the engine mid-receive.
            auto r = std::make_unique<YModem>(nullptr, dir.path(), 1);
            Probe p(*r);
            r->CommonHandler(Header(QByteArray("log.tar\0" "3000\0", 13)));
            QCOMPARE(r->CommonHandler(RefBlock(1, RandomBytes(1024, 5), 1024, '\x1A')), HS_RECV_DATA);
            // Data under way: the name still belongs to what was there.
            QCOMPARE(QFileInfo::exists(target), older);
            if (death == "stopped") {
                r->stop();
            } else if (death == "destroyed") {
                r.reset();
            } else if (death == "budget") {
                // 100 bad blocks spend the error budget.
                for (int i = 0; i < 100; ++i)
                    r->CommonHandler(QByteArray(1029, '\x02'));
                QCOMPARE(r->handlerStatus.load(), HS_STOPPED);
            } else if (death == "fatal") {
                // A short block that cannot be the last stops the receive, as in
                // receiverShortBlockOnlyLast.
                QCOMPARE(r->CommonHandler(RefBlock(2, RandomBytes(128, 3), 128, '\x1A')), HS_STOPPED);
            } else {
                // 1024 + 1024 + 952 = 3000 bytes complete the file, and two EOTs reach
                // HS_RECV_WAIT_END, but the end block is never sent.
                r->CommonHandler(RefBlock(2, RandomBytes(1024, 6), 1024, '\x1A'));
                QCOMPARE(r->CommonHandler(RefBlock(3, RandomBytes(952, 7), 1024, '\x1A')), HS_RECV_WAIT_EOT1);
                r->CommonHandler(kEot);
                QCOMPARE(r->CommonHandler(kEot), HS_RECV_WAIT_END);
            }
            // No finished signal for any of these endings.
            QVERIFY(p.recvDone.isEmpty());
            if (older)
                QCOMPARE(TestFiles::ReadFile(target), QByteArray("the good copy"));
            else
                QVERIFY(!QFileInfo::exists(target));
            // In "no end" the engine is still alive and waiting, so its folder contents are not
            // checked.
            if (death != "no end")
                QCOMPARE(Entries(dir.path()), older ? QStringList{"log.tar"} : QStringList());
        }
    }

    // A complete receive replaces an older file of the same name.
    void receiveReplacesTheOldFile()
    {
        QTemporaryDir dir;
        // The older file is longer than the new data, so a replacement that left old bytes behind
        // would show.
        Written(dir.filePath("one.bin"), "older and longer");
        YModem r(nullptr, dir.path(), 1);
        r.CommonHandler(Header(QByteArray("one.bin\0" "1\0", 10)));
        r.CommonHandler(RefBlock(1, "x", 128, '\x1A'));
        r.CommonHandler(kEot);
        r.CommonHandler(kEot);
        QCOMPARE(r.CommonHandler(YModem::EndBlock()), HS_FINISHED);
        QCOMPARE(TestFiles::ReadFile(dir.filePath("one.bin")), QByteArray("x"));
        // Only the file remains, with no temporary leftovers.
        QCOMPARE(Entries(dir.path()), QStringList{"one.bin"});
    }

    // Random input in every state: no crash, nothing outside the folder.
    void garbageStaysInside()
    {
        // A fixed seed makes every run feed the same bytes.
        QRandomGenerator rng(20240611);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("in"));
        const QString folder = root.filePath("in");
        const QString src = Written(root.filePath("src"), RandomBytes(3000, 3));
        // The prefixes leave the receiver waiting for block 0, in the data state, waiting for the
        // first EOT after a complete 1-byte file, and waiting for the end block.
        const QList<QList<QByteArray>> prefixes = {
            {},
            {Header(QByteArray("g\0" "3000\0", 7))},
            {Header(QByteArray("g\0" "1\0", 4)), RefBlock(1, "x", 128, '\x1A')},
            {Header(QByteArray("g\0" "1\0", 4)), RefBlock(1, "x", 128, '\x1A'), kEot, kEot},
        };
        for (int round = 0; round < 400; ++round) {
            YModem r(nullptr, folder, 1);
            // A fresh sender in its start state receives the same junk each round.
            YModem s(nullptr, src, 0);
            for (const QByteArray& in : prefixes[round % prefixes.size()])
                r.CommonHandler(in);
            for (int k = 0; k < 8; ++k) {
                QByteArray junk(int(rng.bounded(1200)), '\0');
                for (char& c : junk)
                    c = char(rng.bounded(256));
                // Every third round, chunks longer than three bytes begin like a real block: a
                // marker alternating between 0x02 and 0x01, number k and its complement. These get
                // past the first checks into deeper parsing.
                if (round % 3 == 0 && junk.size() > 3) {
                    junk[0] = char(k % 2 ? 0x01 : 0x02);
                    junk[1] = char(k);
                    junk[2] = char(0xFF - k);
                }
                r.CommonHandler(junk);
                s.CommonHandler(junk);
            }
        }
        // The root holds only the receive folder and the source, so nothing was written outside
        // the folder.
        QCOMPARE(Entries(root.path()), (QStringList{"in", "src"}));
    }

    // Engines in threads of their own, driven by name with queued calls, as
    // controllers drive them; the owner only reads handlerStatus.
    void loopbackAcrossThreads()
    {
        // The queued Q_ARG calls need the engine's types registered first.
        RegisterYModemMetaTypes();
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("in"));
        const QByteArray data = RandomBytes(70000, 3);
        WorkerThread ts, tr;
        auto* sender = ts.adopt(new YModem(nullptr, Written(dir.filePath("src.bin"), data), 0));
        auto* receiver = tr.adopt(new YModem(nullptr, dir.filePath("in"), 1));
        QCOMPARE(sender->handlerStatus.load(), HS_SEND_WAIT_START);
        QCOMPARE(receiver->handlerStatus.load(), HS_RECV_WAIT_HEADER);
        // Each engine's output is queued into the other's CommonHandler by name, as a link would
        // deliver it. The peer serves as the lambda's context object.
        QObject::connect(sender, &YModem::ymodemSend, receiver, [receiver](QByteArray b) {
            QMetaObject::invokeMethod(receiver, "CommonHandler", Qt::QueuedConnection, Q_ARG(QByteArray, b));
        });
        QObject::connect(receiver, &YModem::ymodemSend, sender, [sender](QByteArray b) {
            QMetaObject::invokeMethod(sender, "CommonHandler", Qt::QueuedConnection, Q_ARG(QByteArray, b));
        });
        QSignalSpy done(receiver, &YModem::ymodemRecvFinished);
        ts.start();
        tr.start();
        // recvStart sends the 'C' that starts the whole exchange.
        QVERIFY(QMetaObject::invokeMethod(receiver, "recvStart", Qt::QueuedConnection));
        // Only handlerStatus is read from this thread.
        QTRY_COMPARE_WITH_TIMEOUT(sender->handlerStatus.load(), HS_FINISHED, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(receiver->handlerStatus.load(), HS_FINISHED, 20000);
        QTRY_COMPARE(done.size(), 1);
        ts.quit();
        tr.quit();
        // Both threads are joined before the received file is read.
        ts.wait();
        tr.wait();
        // The receiver stores the file under the name in the sender's header, which is the local
        // file name src.bin.
        QCOMPARE(TestFiles::ReadFile(dir.filePath("in/src.bin")), data);
    }
};

// Generates a main that runs TstYModem under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstYModem)
#include "tst_ymodem.moc"
