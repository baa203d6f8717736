/*
 * Turns message fields into MAVLink frames and frames back into fields. To send, a message's Write
 * uses its Layout to fill a payload through FieldWriter; PackPayload cuts the trailing zeros,
 * fills the header and adds the checksum with the id's CRC_EXTRA; ToBytes then lays out the wire
 * bytes. To receive, MavlinkParser takes one byte per Parse call and builds the checksum as the
 * bytes arrive, adding CRC_EXTRA at the end of the payload. A frame cut off at the end of one
 * chunk stays in the parser and is finished by the next chunk fed to the same parser.
 */
#include "Mavlink.h"

#include "Kolp.h"

#include <cstring>

namespace Mavlink {

// Starts from the crc passed in, so a run of calls can chain: PackPayload checksums the header,
// then continues with the payload.
uint16_t Crc(const uint8_t* data, size_t length, uint16_t crc)
{
    for (size_t i = 0; i < length; ++i)
        crc = CrcAccumulate(data[i], crc);
    return crc;
}

namespace {

// CRC_EXTRA and payload lengths of the common-set messages in use.
constexpr MessageInfo kMessages[] = {
    {Heartbeat::kId, 50, 9, 9},
    {CommandLong::kId, 152, 33, 33},
    {CommandAck::kId, 143, 3, 10},
    {LogRequestList::kId, 128, 6, 6},
    {LogEntry::kId, 56, 14, 14},
    {LogRequestData::kId, 116, 12, 12},
    {LogData::kId, 134, 97, 97},
    {LogErase::kId, 237, 2, 2},
};

// Little-endian field access on a payload buffer, one overload per field type.
struct FieldWriter
{
    // Offsets come from a message's Layout; the buffer must reach past the highest offset plus
    // that field's size, which a kMaxPayload buffer always does.
    uint8_t* p;
    void operator()(int at, uint8_t v) const { p[at] = v; }
    void operator()(int at, uint16_t v) const { Unsigned(at, v, 2); }
    void operator()(int at, uint32_t v) const { Unsigned(at, v, 4); }
    // A negative value is written as its two's-complement bits, so -1 gives FF FF FF FF.
    void operator()(int at, int32_t v) const { Unsigned(at, uint32_t(v), 4); }
    void operator()(int at, float v) const
    {
        uint32_t bits;
        // memcpy copies the float's bits without breaking aliasing rules; 1.0f gives 0x3F800000,
        // written as 00 00 80 3F.
        std::memcpy(&bits, &v, sizeof bits);
        Unsigned(at, bits, 4);
    }
    template <size_t N>
    void operator()(int at, const uint8_t (&v)[N]) const { std::memcpy(p + at, v, N); }

    // Writes the low byte first: v = 0x1234 with size 2 gives p[at] = 0x34 and p[at+1] = 0x12.
    void Unsigned(int at, uint32_t v, int size) const
    {
        for (int i = 0; i < size; ++i)
            p[at + i] = uint8_t(v >> (8 * i));
    }
};

struct FieldReader
{
    const uint8_t* p;
    void operator()(int at, uint8_t& v) const { v = p[at]; }
    void operator()(int at, uint16_t& v) const { v = uint16_t(Unsigned(at, 2)); }
    void operator()(int at, uint32_t& v) const { v = Unsigned(at, 4); }
    void operator()(int at, int32_t& v) const { v = int32_t(Unsigned(at, 4)); }
    void operator()(int at, float& v) const
    {
        const uint32_t bits = Unsigned(at, 4);
        std::memcpy(&v, &bits, sizeof v);
    }
    template <size_t N>
    void operator()(int at, uint8_t (&v)[N]) const { std::memcpy(v, p + at, N); }

    uint32_t Unsigned(int at, int size) const
    {
        uint32_t v = 0;
        // Walks from the highest byte down and shifts each one in, so the bytes 34 12 read as
        // 0x1234.
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | p[at + i];
        return v;
    }
};

// A message's payload as its decoder sees it: the bytes the frame carried,
// zero for every byte the sender cut off (or that a record never held).
struct Payload
{
    // Zero-initialised, so any field past m.len reads as 0.
    uint8_t bytes[kMaxPayload] = {};
    explicit Payload(const mavlink_message_t& m)
    {
        // m.len is a uint8_t, so at most 255 bytes are copied, which fits kMaxPayload.
        std::memcpy(bytes, PayloadOf(m), m.len);
    }
};

template <class M>
M ReadFields(const mavlink_message_t& m)
{
    // Reading from the padded copy means a short frame still decodes: a CommandAck with len 3
    // gives progress, result_param2 and both targets as 0.
    const Payload in(m);
    M fields;
    M::Layout(fields, FieldReader{in.bytes});
    return fields;
}

} // namespace

// Linear search over the table; an id that is not in it gives nullptr.
const MessageInfo* FindMessage(uint32_t id)
{
    for (const MessageInfo& info : kMessages) {
        if (info.id == id)
            return &info;
    }
    return nullptr;
}

// Write and Read both run the same Layout, so their offsets cannot drift apart.
void Heartbeat::Write(uint8_t* p) const { Layout(*this, FieldWriter{p}); }
Heartbeat Heartbeat::Read(const mavlink_message_t& m) { return ReadFields<Heartbeat>(m); }

void CommandLong::Write(uint8_t* p) const { Layout(*this, FieldWriter{p}); }
CommandLong CommandLong::Read(const mavlink_message_t& m) { return ReadFields<CommandLong>(m); }

void CommandAck::Write(uint8_t* p) const { Layout(*this, FieldWriter{p}); }
CommandAck CommandAck::Read(const mavlink_message_t& m) { return ReadFields<CommandAck>(m); }

void LogRequestList::Write(uint8_t* p) const { Layout(*this, FieldWriter{p}); }
LogRequestList LogRequestList::Read(const mavlink_message_t& m) { return ReadFields<LogRequestList>(m); }

void LogEntry::Write(uint8_t* p) const { Layout(*this, FieldWriter{p}); }
LogEntry LogEntry::Read(const mavlink_message_t& m) { return ReadFields<LogEntry>(m); }

void LogRequestData::Write(uint8_t* p) const { Layout(*this, FieldWriter{p}); }
LogRequestData LogRequestData::Read(const mavlink_message_t& m) { return ReadFields<LogRequestData>(m); }

void LogData::Write(uint8_t* p) const { Layout(*this, FieldWriter{p}); }
LogData LogData::Read(const mavlink_message_t& m) { return ReadFields<LogData>(m); }

void LogErase::Write(uint8_t* p) const { Layout(*this, FieldWriter{p}); }
LogErase LogErase::Read(const mavlink_message_t& m) { return ReadFields<LogErase>(m); }

mavlink_message_t PackPayload(uint32_t msgid, const uint8_t* payload, int length,
                              uint8_t sysid, uint8_t compid, uint8_t seq)
{
    mavlink_message_t m;
    std::memset(&m, 0, sizeof m);
    // Clamps before the loop so the trim and the memcpy stay inside the record's payload.
    if (length > kMaxPayload)
        length = kMaxPayload;
    // MAVLink 2 drops trailing zero bytes; the receiver fills them in again.
    while (length > 1 && payload[length - 1] == 0)
        --length;
    // Only a negative length passed in reaches this, because the trim loop stops at 1.
    if (length < 0)
        length = 0;
    m.magic = kMagicV2;
    m.len = uint8_t(length);
    m.incompat_flags = 0;
    m.compat_flags = 0;
    m.seq = seq;
    m.sysid = sysid;
    m.compid = compid;
    m.msgid = msgid & 0xFFFFFF;
    std::memcpy(PayloadOf(m), payload, size_t(length));

    // These are the header bytes on the wire after the start byte; both flag bytes are 0 because
    // the record is unsigned.
    const uint8_t header[9] = {m.len, 0, 0, seq, sysid, compid,
                               uint8_t(msgid), uint8_t(msgid >> 8), uint8_t(msgid >> 16)};
    uint16_t crc = Crc(header, sizeof header);
    crc = Crc(payload, size_t(length), crc);
    const MessageInfo* info = FindMessage(msgid);
    // An unknown id gets CRC_EXTRA 0, the same as the parser uses, so a frame packed here still
    // parses here.
    crc = CrcAccumulate(info ? info->crcExtra : 0, crc);
    m.checksum = crc;
    // The checksum is stored both as the field and as the two wire bytes; ToBytes sends ck.
    m.ck[0] = uint8_t(crc);
    m.ck[1] = uint8_t(crc >> 8);
    return m;
}

QByteArray ToBytes(const mavlink_message_t& m)
{
    QByteArray out;
    // A MAVLink 1 frame leaves out the two flag bytes and the upper two id bytes; the reserve uses
    // the larger MAVLink 2 size.
    const bool v1 = m.magic == kMagicV1;
    const bool signedFrame = !v1 && (m.incompat_flags & kIncompatSigned);
    out.reserve(kHeaderLengthV2 + m.len + kChecksumLength + (signedFrame ? kSignatureLength : 0));
    out.append(char(m.magic));
    out.append(char(m.len));
    if (!v1) {
        out.append(char(m.incompat_flags));
        out.append(char(m.compat_flags));
    }
    out.append(char(m.seq));
    out.append(char(m.sysid));
    out.append(char(m.compid));
    const uint32_t id = m.msgid;
    out.append(char(id & 0xFF));
    if (!v1) {
        out.append(char((id >> 8) & 0xFF));
        out.append(char((id >> 16) & 0xFF));
    }
    out.append(reinterpret_cast<const char*>(PayloadOf(m)), m.len);
    out.append(char(m.ck[0]));
    out.append(char(m.ck[1]));
    if (signedFrame)
        out.append(reinterpret_cast<const char*>(m.signature), kSignatureLength);
    return out;
}

} // namespace Mavlink

// ---- Parser

MavlinkParser::MavlinkParser()
{
    // Zeroed so message() returns defined bytes even before the first frame.
    std::memset(&message_, 0, sizeof message_);
}

void MavlinkParser::BeginFrame(uint8_t magic)
{
    // Clearing the record for every frame is what makes a cut-off payload read as zeros.
    std::memset(&message_, 0, sizeof message_);
    message_.magic = magic;
    // The checksum starts fresh here and never covers the start byte.
    crc_ = Mavlink::kCrcInit;
    index_ = 0;
    msgid_ = 0;
    stage_ = Stage::Length;
}

void MavlinkParser::EndPayload()
{
    message_.msgid = msgid_ & 0xFFFFFF;
    // An id this program does not know is checked with CRC_EXTRA 0; a real
    // message of another id then fails its checksum and is dropped.
    const Mavlink::MessageInfo* info = Mavlink::FindMessage(msgid_);
    crc_ = Mavlink::CrcAccumulate(info ? info->crcExtra : 0, crc_);
    message_.checksum = crc_;
    // Bytes behind the payload are already zero (BeginFrame), which is what a
    // sender's cut trailing zeros stand for.
    stage_ = Stage::Crc1;
}

bool MavlinkParser::Parse(uint8_t c)
{
    using namespace Mavlink;
    switch (stage_) {
    // Bytes between frames are dropped until a start byte of either version arrives.
    case Stage::Idle:
        if (c == kMagicV2 || c == kMagicV1)
            BeginFrame(c);
        return false;
    case Stage::Length:
        message_.len = c;
        crc_ = CrcAccumulate(c, crc_);
        // A MAVLink 1 frame has no flag bytes and goes straight to the sequence number.
        stage_ = v2() ? Stage::IncompatFlags : Stage::Seq;
        return false;
    case Stage::IncompatFlags:
        // Flags this program does not understand make the frame unreadable.
        if (c & ~kIncompatSigned) {
            stage_ = Stage::Idle;
            return false;
        }
        message_.incompat_flags = c;
        crc_ = CrcAccumulate(c, crc_);
        stage_ = Stage::CompatFlags;
        return false;
    case Stage::CompatFlags:
        message_.compat_flags = c;
        crc_ = CrcAccumulate(c, crc_);
        stage_ = Stage::Seq;
        return false;
    case Stage::Seq:
        message_.seq = c;
        crc_ = CrcAccumulate(c, crc_);
        stage_ = Stage::SysId;
        return false;
    case Stage::SysId:
        message_.sysid = c;
        crc_ = CrcAccumulate(c, crc_);
        stage_ = Stage::CompId;
        return false;
    case Stage::CompId:
        message_.compid = c;
        crc_ = CrcAccumulate(c, crc_);
        stage_ = Stage::MsgId1;
        return false;
    case Stage::MsgId1:
        msgid_ = c;
        crc_ = CrcAccumulate(c, crc_);
        if (v2()) {
            stage_ = Stage::MsgId2;
            return false;
        }
        // Leaves the switch for the header-complete code after it.
        break;   // MAVLink 1: one id byte
    case Stage::MsgId2:
        msgid_ |= uint32_t(c) << 8;
        crc_ = CrcAccumulate(c, crc_);
        stage_ = Stage::MsgId3;
        return false;
    case Stage::MsgId3:
        msgid_ |= uint32_t(c) << 16;
        crc_ = CrcAccumulate(c, crc_);
        break;
    case Stage::Payload:
        PayloadOf(message_)[index_++] = c;
        crc_ = CrcAccumulate(c, crc_);
        // index_ never passes len, which is at most 255, so the write stays inside the payload.
        if (index_ >= message_.len)
            EndPayload();
        return false;
    case Stage::Crc1:
        message_.ck[0] = c;
        // A wrong low byte is only noted here, so the second checksum byte is still taken as part
        // of this frame.
        crcLowOk_ = c == uint8_t(crc_ & 0xFF);
        stage_ = Stage::Crc2;
        return false;
    case Stage::Crc2: {
        message_.ck[1] = c;
        // For example, with crc_ = 0x1234 the frame is good only if the bytes were 0x34 then 0x12.
        const bool good = crcLowOk_ && c == uint8_t(crc_ >> 8);
        if (!good) {
            stage_ = Stage::Idle;
            // The byte that broke the frame may start the next one.
            if (c == kMagicV2)
                BeginFrame(c);
            return false;
        }
        if (v2() && (message_.incompat_flags & kIncompatSigned)) {
            // No signing keys exist here: the signature is read, not checked.
            index_ = 0;
            stage_ = Stage::Signature;
            return false;
        }
        stage_ = Stage::Idle;
        return true;
    }
    case Stage::Signature:
        // Takes the 13 signature bytes, then reports the message; its checksum was already
        // accepted at Crc2.
        message_.signature[index_++] = c;
        if (index_ < kSignatureLength)
            return false;
        stage_ = Stage::Idle;
        return true;
    }
    // Header complete (after the message id).
    index_ = 0;
    // A zero-length payload has no Payload stage, so EndPayload runs at once to add CRC_EXTRA.
    if (message_.len == 0)
        EndPayload();
    else
        stage_ = Stage::Payload;
    return false;
}

mavlink_message_t MavlinkDecodeOnce(MavlinkParser& parser, const QByteArray& bytes, bool* ok)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    // Returns at the first completed message, so bytes after it in this buffer are never given to
    // the parser.
    for (int i = 0, n = bytes.size(); i < n; ++i) {
        if (parser.Parse(p[i])) {
            *ok = true;
            return parser.message();
        }
    }
    *ok = false;
    // Zeroed so a caller that reads it anyway sees no stale data.
    mavlink_message_t none;
    std::memset(&none, 0, sizeof none);
    return none;
}

// ---- The MAVLink half of Decode

void Decode::MavlinkDecode(QByteArray chunk)
{
    // Every message the chunk completes is emitted in order; a frame left unfinished stays in
    // mavlinkParser_ until the next chunk.
    const auto* p = reinterpret_cast<const uint8_t*>(chunk.constData());
    for (int i = 0, n = chunk.size(); i < n; ++i) {
        if (mavlinkParser_.Parse(p[i]))
            emit toHandle_Mavlink(mavlinkParser_.message());
    }
}
