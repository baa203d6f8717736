#pragma once

// MAVLink 2 framing for the flight-control payload: the message record, a
// compact codec for the handful of common-set messages this program speaks,
// the X.25 checksum, a byte parser that accepts MAVLink 2 and MAVLink 1 frames,
// and the one-shot decoder that serial detection uses.
//
// Frame layouts (little-endian throughout):
//   MAVLink 2: FD len incompat compat seq sysid compid msgid[3] payload[len] crc[2] (signature[13])
//   MAVLink 1: FE len seq sysid compid msgid payload[len] crc[2]
// The checksum covers everything after the start byte up to the end of the
// payload, then the message's CRC_EXTRA byte.

#include <QByteArray>
#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <memory>

// One MAVLink message, byte for byte as the published MAVLink C definitions lay
// it out (packed, 291 bytes), so it can be handed to code written against them.
#pragma pack(push, 1)
struct mavlink_message_t
{
    uint16_t checksum;        // checksum as computed over the frame
    uint8_t magic;            // start byte: 0xFD (MAVLink 2) or 0xFE (MAVLink 1)
    uint8_t len;              // payload bytes the frame carried
    uint8_t incompat_flags;
    uint8_t compat_flags;
    uint8_t seq;
    uint8_t sysid;
    uint8_t compid;
    uint32_t msgid : 24;
    uint64_t payload64[(255 + 2 + 7) / 8];
    uint8_t ck[2];            // checksum bytes as they were on the wire
    uint8_t signature[13];
};
#pragma pack(pop)
static_assert(sizeof(mavlink_message_t) == 291, "mavlink_message_t must keep the published layout");
static_assert(offsetof(mavlink_message_t, payload64) == 12, "mavlink_message_t must keep the published layout");
Q_DECLARE_METATYPE(mavlink_message_t)

namespace Mavlink {

constexpr uint8_t kMagicV2 = 0xFD;
constexpr uint8_t kMagicV1 = 0xFE;
constexpr int kMaxPayload = 255;
constexpr int kSignatureLength = 13;
constexpr uint8_t kIncompatSigned = 0x01;
constexpr int kHeaderLengthV2 = 10;   // start byte included
constexpr int kChecksumLength = 2;

// Payload bytes of a record. The payload begins at an odd offset inside the
// packed record, so it is only ever reached as bytes.
inline uint8_t* PayloadOf(mavlink_message_t& m)
{
    return reinterpret_cast<uint8_t*>(&m) + offsetof(mavlink_message_t, payload64);
}
inline const uint8_t* PayloadOf(const mavlink_message_t& m)
{
    return reinterpret_cast<const uint8_t*>(&m) + offsetof(mavlink_message_t, payload64);
}
constexpr int kPayloadCapacity = int(sizeof(mavlink_message_t::payload64));

// MAVLink's X.25 checksum (CRC-16/MCRF4XX): start at 0xFFFF, no final XOR.
constexpr uint16_t kCrcInit = 0xFFFF;
inline uint16_t CrcAccumulate(uint8_t byte, uint16_t crc)
{
    uint8_t t = uint8_t(byte ^ uint8_t(crc & 0xFF));
    t = uint8_t(t ^ uint8_t(t << 4));
    return uint16_t((crc >> 8) ^ (uint16_t(t) << 8) ^ (uint16_t(t) << 3) ^ (t >> 4));
}
uint16_t Crc(const uint8_t* data, size_t length, uint16_t crc = kCrcInit);

// What the parser and the packer need to know of a message id.
struct MessageInfo
{
    uint32_t id;
    uint8_t crcExtra;
    uint8_t minLength;   // payload length without extension fields
    uint8_t maxLength;   // payload length with every field
};

// The messages this program knows. Other ids are parsed with CRC_EXTRA 0.
const MessageInfo* FindMessage(uint32_t id);

// ---- Messages of the common set in use. Fields carry the published names.
// Each message lists its payload layout once, in wire order (fields sorted by
// size, extension fields behind in their declared order), as (offset, field)
// pairs; writing and reading are both derived from that list.

struct Heartbeat
{
    static constexpr uint32_t kId = 0;
    uint32_t custom_mode = 0;
    uint8_t type = 0;
    uint8_t autopilot = 0;
    uint8_t base_mode = 0;
    uint8_t system_status = 0;
    uint8_t mavlink_version = 0;

    template <class Self, class Visit>
    static void Layout(Self& s, Visit&& at)
    {
        at(0, s.custom_mode);
        at(4, s.type);
        at(5, s.autopilot);
        at(6, s.base_mode);
        at(7, s.system_status);
        at(8, s.mavlink_version);
    }
    void Write(uint8_t* payload) const;
    static Heartbeat Read(const mavlink_message_t& m);
};

struct CommandLong
{
    static constexpr uint32_t kId = 76;
    float param1 = 0;
    float param2 = 0;
    float param3 = 0;
    float param4 = 0;
    float param5 = 0;
    float param6 = 0;
    float param7 = 0;
    uint16_t command = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;
    uint8_t confirmation = 0;

    template <class Self, class Visit>
    static void Layout(Self& s, Visit&& at)
    {
        at(0, s.param1);
        at(4, s.param2);
        at(8, s.param3);
        at(12, s.param4);
        at(16, s.param5);
        at(20, s.param6);
        at(24, s.param7);
        at(28, s.command);
        at(30, s.target_system);
        at(31, s.target_component);
        at(32, s.confirmation);
    }
    void Write(uint8_t* payload) const;
    static CommandLong Read(const mavlink_message_t& m);
};

struct CommandAck
{
    static constexpr uint32_t kId = 77;
    uint16_t command = 0;
    uint8_t result = 0;
    uint8_t progress = 0;
    int32_t result_param2 = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;

    template <class Self, class Visit>
    static void Layout(Self& s, Visit&& at)
    {
        at(0, s.command);
        at(2, s.result);
        at(3, s.progress);   // extension
        at(4, s.result_param2);   // extension
        at(8, s.target_system);   // extension
        at(9, s.target_component);   // extension
    }
    void Write(uint8_t* payload) const;
    static CommandAck Read(const mavlink_message_t& m);
};

struct LogRequestList
{
    static constexpr uint32_t kId = 117;
    uint16_t start = 0;
    uint16_t end = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;

    template <class Self, class Visit>
    static void Layout(Self& s, Visit&& at)
    {
        at(0, s.start);
        at(2, s.end);
        at(4, s.target_system);
        at(5, s.target_component);
    }
    void Write(uint8_t* payload) const;
    static LogRequestList Read(const mavlink_message_t& m);
};

struct LogEntry
{
    static constexpr uint32_t kId = 118;
    uint32_t time_utc = 0;
    uint32_t size = 0;
    uint16_t id = 0;
    uint16_t num_logs = 0;
    uint16_t last_log_num = 0;

    template <class Self, class Visit>
    static void Layout(Self& s, Visit&& at)
    {
        at(0, s.time_utc);
        at(4, s.size);
        at(8, s.id);
        at(10, s.num_logs);
        at(12, s.last_log_num);
    }
    void Write(uint8_t* payload) const;
    static LogEntry Read(const mavlink_message_t& m);
};

struct LogRequestData
{
    static constexpr uint32_t kId = 119;
    uint32_t ofs = 0;
    uint32_t count = 0;
    uint16_t id = 0;
    uint8_t target_system = 0;
    uint8_t target_component = 0;

    template <class Self, class Visit>
    static void Layout(Self& s, Visit&& at)
    {
        at(0, s.ofs);
        at(4, s.count);
        at(8, s.id);
        at(10, s.target_system);
        at(11, s.target_component);
    }
    void Write(uint8_t* payload) const;
    static LogRequestData Read(const mavlink_message_t& m);
};

struct LogData
{
    static constexpr uint32_t kId = 120;
    static constexpr int kDataLength = 90;
    uint32_t ofs = 0;
    uint16_t id = 0;
    uint8_t count = 0;
    uint8_t data[kDataLength] = {};

    template <class Self, class Visit>
    static void Layout(Self& s, Visit&& at)
    {
        at(0, s.ofs);
        at(4, s.id);
        at(6, s.count);
        at(7, s.data);
    }
    void Write(uint8_t* payload) const;
    static LogData Read(const mavlink_message_t& m);
};

struct LogErase
{
    static constexpr uint32_t kId = 121;
    uint8_t target_system = 0;
    uint8_t target_component = 0;

    template <class Self, class Visit>
    static void Layout(Self& s, Visit&& at)
    {
        at(0, s.target_system);
        at(1, s.target_component);
    }
    void Write(uint8_t* payload) const;
    static LogErase Read(const mavlink_message_t& m);
};

// ---- Sending

// Finishes a MAVLink 2 record from a full-length payload: trailing zero bytes
// are cut (one byte always stays), the header is filled, unsigned, and the
// checksum is computed with the id's CRC_EXTRA.
mavlink_message_t PackPayload(uint32_t msgid, const uint8_t* payload, int length,
                              uint8_t sysid, uint8_t compid, uint8_t seq);

template <class M>
mavlink_message_t Pack(const M& fields, uint8_t sysid, uint8_t compid, uint8_t seq)
{
    uint8_t payload[kMaxPayload] = {};
    fields.Write(payload);
    return PackPayload(M::kId, payload, FindMessage(M::kId)->maxLength, sysid, compid, seq);
}

// The wire bytes of a record: MAVLink 1 or 2 after its magic, with the
// signature when the record is flagged as signed.
QByteArray ToBytes(const mavlink_message_t& m);

template <class M>
QByteArray PackFrame(const M& fields, uint8_t sysid, uint8_t compid, uint8_t seq)
{
    return ToBytes(Pack(fields, sysid, compid, seq));
}

} // namespace Mavlink

// ---- Receiving

// Byte parser for one stream. All its state is its own: every decoder keeps a
// parser of its own, so parsers in different threads never meet.
//
//   Idle --FD/FE--> header bytes --> payload --> checksum --(signed)--> signature
//     ^                |bad incompat flags                 |           |
//     +----------------+-----------------------------------+-----------+
class MavlinkParser
{
public:
    MavlinkParser();

    // Takes one byte. Returns true when the byte completes a message whose
    // checksum agrees; the message is then message() until the next call.
    bool Parse(uint8_t byte);
    const mavlink_message_t& message() const { return message_; }

private:
    enum class Stage : uint8_t {
        Idle, Length, IncompatFlags, CompatFlags, Seq, SysId, CompId,
        MsgId1, MsgId2, MsgId3, Payload, Crc1, Crc2, Signature
    };

    void BeginFrame(uint8_t magic);
    void EndPayload();
    bool v2() const { return message_.magic == Mavlink::kMagicV2; }

    mavlink_message_t message_;
    Stage stage_ = Stage::Idle;
    uint16_t crc_ = Mavlink::kCrcInit;
    int index_ = 0;            // payload or signature bytes read so far
    uint32_t msgid_ = 0;
    bool crcLowOk_ = false;
};

// One-shot decoding for serial detection: feeds the bytes to the parser until
// the first message completes and returns it with *ok true; the bytes behind
// it are not parsed. With no complete message *ok is false and the record is
// not to be read. A message begun near the end of the bytes stays in the
// parser's state and is completed by the next call with the same parser.
mavlink_message_t MavlinkDecodeOnce(MavlinkParser& parser, const QByteArray& bytes, bool* ok);

// The same as a callable that carries its own parser, for places that want a
// plain function (message* out, bytes, ok): each detection item holds one.
// Copies share the parser, so a copy kept by std::function keeps the state.
class MavlinkOnceDecoder
{
public:
    MavlinkOnceDecoder() : parser_(std::make_shared<MavlinkParser>()) {}
    mavlink_message_t operator()(const QByteArray& bytes, bool* ok) const
    {
        return MavlinkDecodeOnce(*parser_, bytes, ok);
    }
    void operator()(mavlink_message_t* out, const QByteArray& bytes, bool* ok) const
    {
        const mavlink_message_t m = MavlinkDecodeOnce(*parser_, bytes, ok);
        if (*ok && out)
            *out = m;
    }

private:
    std::shared_ptr<MavlinkParser> parser_;
};

// Registers the MAVLink-side value types ("mavlink_message_t", "T_MavLogInfo",
// "QList<T_MavLogInfo>", "E_BL_STATE") for queued connections. Start-up calls
// it once, before any controller thread runs.
void RegisterMavlinkMetaTypes();
