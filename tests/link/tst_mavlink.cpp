/*
 * Checks the MAVLink encoder and decoders against node-mavlink, which runs through NodePeer and a
 * helper script, and against fixed bytes. Frames come from Mavlink::PackFrame or from the script.
 * They are fed in chunks into Decode::MavlinkDecode, which emits each accepted mavlink_message_t
 * on toHandle_Mavlink, or into the one-shot MavlinkDecodeOnce and MavlinkOnceDecoder, which keep
 * partial frames in a parser object between calls. Delivered records are read back with each
 * message type's Read, or turned into bytes again with Mavlink::ToBytes. initTestCase registers
 * the metatypes before any test, which queued delivery and QSignalSpy need; tests that call the
 * script begin with SKIP_WITHOUT_NODE_PEER.
 */
#include "Kolp.h"
#include "Mavlink.h"
#include "NodePeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

namespace {

// fromHex skips characters that are not hex digits, so spaced strings such as "00 11 22 7F" work.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Feeds the chunks in order and collects every delivered record. When callOfEach is given, it also
// records, for each message, the index of the chunk whose call emitted it.
QList<mavlink_message_t> FeedDecoder(Decode& decoder, const QList<QByteArray>& chunks, QList<int>* callOfEach = nullptr)
{
    QList<mavlink_message_t> out;
    // Incremented only after each MavlinkDecode returns. The lambda has no context object, so its
    // connection is direct, and inside the lambda the value is the index of the chunk being
    // decoded.
    int call = 0;
    auto c = QObject::connect(&decoder, &Decode::toHandle_Mavlink, [&](mavlink_message_t m) {
        out.append(m);
        if (callOfEach)
            callOfEach->append(call);
    });
    for (const QByteArray& chunk : chunks) {
        decoder.MavlinkDecode(chunk);
        ++call;
    }
    // Disconnects before returning, because the lambda captures local variables by reference; the
    // caller's decoder can then be reused.
    QObject::disconnect(c);
    return out;
}

// A fresh decoder for each call, so no parse state carries over between feeds.
QList<mavlink_message_t> Feed(const QList<QByteArray>& chunks)
{
    Decode decoder;
    return FeedDecoder(decoder, chunks);
}

// custom_mode 0x00040000 is the value that splitFrame and the node comparison check after
// decoding.
Mavlink::Heartbeat FcHeartbeat()
{
    Mavlink::Heartbeat h;
    h.type = 2;
    h.autopilot = 12;
    h.base_mode = 0x51;
    h.custom_mode = 0x00040000;
    h.system_status = 4;
    h.mavlink_version = 3;
    return h;
}

// sysid 1 and compid 1; the default seq of 7 is the value splitFrame expects.
QByteArray HeartbeatFrame(uint8_t seq = 7)
{
    return Mavlink::PackFrame(FcHeartbeat(), 1, 1, seq);
}

// Copies n bytes from the record's payload area regardless of len, so tests can see the zero fill
// behind a trimmed payload.
QByteArray PayloadBytes(const mavlink_message_t& m, int n)
{
    return QByteArray(reinterpret_cast<const char*>(Mavlink::PayloadOf(m)), n);
}

// Frames of node-mavlink for the given specs (see mavtool.js pack).
QList<QByteArray> NodePack(const QJsonArray& specs)
{
    QByteArray out, err;
    // The specs go to the script as one compact JSON argument; it answers with one hex line per
    // frame.
    const bool ok = NodePeer::Run(QStringLiteral("mavtool.js"),
                                  {QStringLiteral("pack"),
                                   QString::fromUtf8(QJsonDocument(specs).toJson(QJsonDocument::Compact))},
                                  &out, &err);
    // On failure this only warns and returns whatever lines arrived, so the callers' size checks
    // fail.
    if (!ok)
        qWarning("mavtool pack failed: %s", err.constData());
    QList<QByteArray> frames;
    // Blank lines are skipped, including the empty piece after a final newline.
    for (const QByteArray& line : out.split('\n')) {
        if (!line.trimmed().isEmpty())
            frames.append(QByteArray::fromHex(line.trimmed()));
    }
    return frames;
}

// What node-mavlink makes of a byte stream: one object per accepted message,
// and the summary last.
QList<QJsonObject> NodeParse(const QByteArray& stream)
{
    QByteArray out, err;
    // The stream is passed as a single hex argument.
    if (!NodePeer::Run(QStringLiteral("mavtool.js"), {QStringLiteral("parse"), QString::fromLatin1(stream.toHex())},
                       &out, &err))
        qWarning("mavtool parse failed: %s", err.constData());
    QList<QJsonObject> result;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.trimmed().isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

QJsonObject Spec(const char* name, const QJsonObject& fields, int sysid, int compid, int seq)
{
    // Field names follow node-mavlink's spelling (camelCase, and _param1), not the C struct's.
    return QJsonObject{{"name", name}, {"fields", fields}, {"sysid", sysid}, {"compid", compid}, {"seq", seq}};
}

QJsonArray Bytes90(int seed)
{
    // Element i is (seed + 7 * i) & 0xFF; for seed 11 the values run 11, 18, 25, and so on. 90
    // values fill LOG_DATA's data array.
    QJsonArray a;
    for (int i = 0; i < 90; ++i)
        a.append((seed + i * 7) & 0xFF);
    return a;
}

} // namespace

class TstMavlink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Needed for queued delivery and QSignalSpy, and for the name lookup that recordLayout
        // checks.
        RegisterMavlinkMetaTypes();
    }

    void checksum()
    {
        // CRC-16/MCRF4XX check value.
        const QByteArray digits("123456789");
        // Crc runs over the bytes alone; the CRC_EXTRA byte is added separately through
        // CrcAccumulate, as in brokenFrameThenGoodFrame_data.
        QCOMPARE(Mavlink::Crc(reinterpret_cast<const uint8_t*>(digits.constData()), size_t(digits.size())),
                 uint16_t(0x6F91));
    }

    void recordLayout()
    {
        // The record layout is pinned byte by byte: checksum at 0-1, magic at 2, len at 3, seq at
        // 6, compid at 8, and msgid at 9-11. The payload takes 264 bytes from offset 12, so ck
        // sits at 276 and signature at 278.
        QCOMPARE(offsetof(mavlink_message_t, checksum), size_t(0));
        QCOMPARE(offsetof(mavlink_message_t, magic), size_t(2));
        QCOMPARE(offsetof(mavlink_message_t, len), size_t(3));
        QCOMPARE(offsetof(mavlink_message_t, seq), size_t(6));
        QCOMPARE(offsetof(mavlink_message_t, compid), size_t(8));
        QCOMPARE(offsetof(mavlink_message_t, ck), size_t(12 + 264));
        QCOMPARE(offsetof(mavlink_message_t, signature), size_t(12 + 264 + 2));
        // The 24-bit id sits in bytes 9..11.
        mavlink_message_t m;
        // Zeroes the record so that only msgid's bytes are non-zero. Read little-endian, bytes 9,
        // 10 and 11 hold 0x56, 0x34 and 0x12.
        std::memset(&m, 0, sizeof m);
        m.msgid = 0x123456;
        const auto* raw = reinterpret_cast<const uint8_t*>(&m);
        QCOMPARE(int(raw[9]) | int(raw[10]) << 8 | int(raw[11]) << 16, 0x123456);
        // The name registered by RegisterMavlinkMetaTypes must resolve to the same id as the type
        // itself.
        QCOMPARE(QMetaType::type("mavlink_message_t"), qMetaTypeId<mavlink_message_t>());
    }

    // Our frames against node-mavlink's for the same fields, byte for byte.
    void packedEqualsNodeMavlink_data()
    {
        QTest::addColumn<QByteArray>("ours");
        QTest::addColumn<QJsonObject>("spec");

        Mavlink::LogRequestData rd;
        rd.id = 3;
        rd.ofs = 46080;
        rd.count = 46080;
        // Unlike the others, this row sends target_system 0 and target_component 255.
        rd.target_system = 0;
        rd.target_component = 255;
        QTest::newRow("LOG_REQUEST_DATA")
            << Mavlink::PackFrame(rd, 4, 11, 0)
            << Spec("LogRequestData", {{"id", 3}, {"ofs", 46080}, {"count", 46080}, {"targetSystem", 0}, {"targetComponent", 255}}, 4, 11, 0);

        Mavlink::LogRequestList rl;
        rl.start = 0;
        rl.end = 0xFFFF;
        rl.target_component = 255;
        // seq 255 is the highest value a sequence byte can hold.
        QTest::newRow("LOG_REQUEST_LIST")
            << Mavlink::PackFrame(rl, 1, 11, 255)
            << Spec("LogRequestList", {{"start", 0}, {"end", 65535}, {"targetSystem", 0}, {"targetComponent", 255}}, 1, 11, 255);

        Mavlink::LogErase er;
        er.target_component = 255;
        QTest::newRow("LOG_ERASE")
            << Mavlink::PackFrame(er, 1, 11, 9)
            << Spec("LogErase", {{"targetSystem", 0}, {"targetComponent", 255}}, 1, 11, 9);

        Mavlink::CommandLong probe;
        probe.command = 512;
        probe.target_system = 1;
        probe.target_component = 1;
        // The spec must give _param1 as 0, matching our default.
        QTest::newRow("COMMAND_LONG request message")
            << Mavlink::PackFrame(probe, 4, 11, 1)
            << Spec("CommandLong", {{"command", 512}, {"_param1", 0}, {"targetSystem", 1}, {"targetComponent", 1}}, 4, 11, 1);

        Mavlink::CommandLong reboot;
        reboot.command = 246;
        reboot.param1 = 1.0f;
        reboot.target_system = 1;
        reboot.target_component = 1;
        QTest::newRow("COMMAND_LONG reboot")
            << Mavlink::PackFrame(reboot, 1, 11, 2)
            << Spec("CommandLong", {{"command", 246}, {"_param1", 1.0}, {"targetSystem", 1}, {"targetComponent", 1}}, 1, 11, 2);

        QTest::newRow("HEARTBEAT")
            << HeartbeatFrame(200)
            << Spec("Heartbeat", {{"type", 2}, {"autopilot", 12}, {"baseMode", 0x51}, {"customMode", 0x40000},
                                  {"systemStatus", 4}, {"mavlinkVersion", 3}}, 1, 1, 200);

        Mavlink::LogEntry entry;
        entry.id = 7;
        entry.size = 123456;
        entry.time_utc = 1700000000;
        // num_logs and last_log_num are zero, so both encoders trim them from the payload. Only
        // the time_utc, size and id bytes are sent.
        QTest::newRow("LOG_ENTRY trimmed")
            << Mavlink::PackFrame(entry, 1, 1, 4)
            << Spec("LogEntry", {{"id", 7}, {"size", 123456}, {"timeUtc", 1700000000}, {"numLogs", 0}, {"lastLogNum", 0}}, 1, 1, 4);

        Mavlink::CommandAck ack;
        ack.command = 246;
        ack.result = 0;
        ack.progress = 50;
        ack.result_param2 = -2;
        ack.target_system = 4;
        ack.target_component = 11;
        // The extension fields progress, result_param2, target_system and target_component are
        // set, so the frame carries them.
        QTest::newRow("COMMAND_ACK with extensions")
            << Mavlink::PackFrame(ack, 1, 1, 5)
            << Spec("CommandAck", {{"command", 246}, {"result", 0}, {"progress", 50}, {"resultParam2", -2},
                                   {"targetSystem", 4}, {"targetComponent", 11}}, 1, 1, 5);

        Mavlink::LogData data;
        data.id = 3;
        data.ofs = 90 * 77;
        data.count = 90;
        const QJsonArray bytes = Bytes90(11);
        // Fills the struct from the same JSON array that the script receives, so both sides pack
        // identical bytes.
        for (int i = 0; i < 90; ++i)
            data.data[i] = uint8_t(bytes[i].toInt());
        QTest::newRow("LOG_DATA")
            << Mavlink::PackFrame(data, 1, 1, 6)
            << Spec("LogData", {{"id", 3}, {"ofs", 90 * 77}, {"count", 90}, {"data", bytes}}, 1, 1, 6);
    }

    void packedEqualsNodeMavlink()
    {
        SKIP_WITHOUT_NODE_PEER();
        QFETCH(QByteArray, ours);
        QFETCH(QJsonObject, spec);
        const QList<QByteArray> theirs = NodePack(QJsonArray{spec});
        QCOMPARE(theirs.size(), 1);
        // toHex(' ') separates the bytes, so a failed comparison shows where the frames differ.
        QCOMPARE(ours.toHex(' '), theirs.first().toHex(' '));
        // Everything we send is an unsigned MAVLink 2 frame.
        QCOMPARE(uint8_t(ours[0]), Mavlink::kMagicV2);
        QCOMPARE(int(ours[2]), 0);
        QCOMPARE(int(ours[3]), 0);
    }

    // node-mavlink reads every message we build, with the same field values.
    void oursParseInNodeMavlink()
    {
        SKIP_WITHOUT_NODE_PEER();
        Mavlink::LogRequestData rd;
        rd.id = 513;
        rd.ofs = 0x01020304;
        rd.count = 90;
        rd.target_component = 255;
        Mavlink::LogErase erase;   // all zero: one payload byte stays
        const QByteArray stream = Mavlink::PackFrame(rd, 4, 11, 17) + Mavlink::PackFrame(erase, 1, 11, 18)
                                  + HeartbeatFrame(19);
        // Byte 1 of a MAVLink 2 frame is its payload length.
        QCOMPARE(int(uint8_t(Mavlink::PackFrame(erase, 1, 11, 18)[1])), 1);

        const QList<QJsonObject> parsed = NodeParse(stream);
        // Three messages plus the summary line.
        QCOMPARE(parsed.size(), 4);
        QCOMPARE(parsed[0]["name"].toString(), QStringLiteral("LOG_REQUEST_DATA"));
        QCOMPARE(parsed[0]["seq"].toInt(), 17);
        QCOMPARE(parsed[0]["sysid"].toInt(), 4);
        QCOMPARE(parsed[0]["compid"].toInt(), 11);
        const QJsonObject f = parsed[0]["fields"].toObject();
        QCOMPARE(f["id"].toInt(), 513);
        QCOMPARE(f["ofs"].toInt(), 0x01020304);
        QCOMPARE(f["count"].toInt(), 90);
        QCOMPARE(f["targetComponent"].toInt(), 255);
        QCOMPARE(parsed[1]["name"].toString(), QStringLiteral("LOG_ERASE"));
        QCOMPARE(parsed[2]["name"].toString(), QStringLiteral("HEARTBEAT"));
        QCOMPARE(parsed[2]["fields"].toObject()["customMode"].toInt(), 0x40000);
        const QJsonObject summary = parsed[3]["summary"].toObject();
        // The summary counts all three frames as valid and none as invalid.
        QCOMPARE(summary["valid"].toInt(), 3);
        QCOMPARE(summary["invalid"].toInt(), 0);
    }

    // Frames node-mavlink builds arrive here intact: MAVLink 2, trimmed,
    // signed and MAVLink 1, all in one stream cut into small chunks.
    void nodeMavlinkFramesParseHere()
    {
        SKIP_WITHOUT_NODE_PEER();
        const QJsonArray bytes = Bytes90(3);
        QJsonObject v1 = Spec("Heartbeat", {{"type", 2}, {"autopilot", 3}, {"mavlinkVersion", 3}}, 1, 1, 0);
        // Asks the script for a MAVLink 1 frame, which the test checks below through kMagicV1.
        v1["v1"] = true;
        QJsonObject signedHb = Spec("Heartbeat", {{"type", 2}, {"systemStatus", 4}}, 1, 1, 1);
        // Asks for a signed frame; the decoder must keep incompatibility flag 1 and the 13-byte
        // signature.
        signedHb["signed"] = true;
        const QList<QByteArray> frames = NodePack(QJsonArray{
            v1,
            Spec("LogEntry", {{"id", 12}, {"numLogs", 0}, {"lastLogNum", 0}, {"size", 1000}, {"timeUtc", 0}}, 1, 1, 2),
            signedHb,
            Spec("LogData", {{"id", 12}, {"ofs", 180}, {"count", 90}, {"data", bytes}}, 1, 1, 3),
            Spec("CommandAck", {{"command", 246}, {"result", 4}}, 1, 1, 4),
        });
        QCOMPARE(frames.size(), 5);
        QByteArray stream;
        for (const QByteArray& f : frames)
            stream += f;
        QList<QByteArray> chunks;
        // Chunks of 5 bytes, so every frame spans several decode calls.
        for (int i = 0; i < stream.size(); i += 5)
            chunks.append(stream.mid(i, 5));
        const QList<mavlink_message_t> got = Feed(chunks);
        QCOMPARE(got.size(), 5);

        QCOMPARE(got[0].magic, Mavlink::kMagicV1);
        QCOMPARE(Mavlink::Heartbeat::Read(got[0]).autopilot, uint8_t(3));

        QCOMPARE(uint32_t(got[1].msgid), Mavlink::LogEntry::kId);
        QVERIFY(got[1].len < 14);   // node-mavlink cut the zero tail...
        const Mavlink::LogEntry e = Mavlink::LogEntry::Read(got[1]);
        QCOMPARE(e.id, uint16_t(12));
        QCOMPARE(e.size, uint32_t(1000));
        QCOMPARE(e.time_utc, uint32_t(0));
        // ...and the record holds zeros there.
        QCOMPARE(PayloadBytes(got[1], 14).mid(got[1].len), QByteArray(14 - got[1].len, '\0'));

        QCOMPARE(int(got[2].incompat_flags), 1);
        QCOMPARE(Mavlink::Heartbeat::Read(got[2]).system_status, uint8_t(4));
        // The signature in the record equals the last 13 bytes of the frame that node-mavlink
        // built.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(got[2].signature), 13), frames[2].right(13));

        const Mavlink::LogData d = Mavlink::LogData::Read(got[3]);
        QCOMPARE(d.ofs, uint32_t(180));
        QCOMPARE(d.count, uint8_t(90));
        for (int i = 0; i < 90; ++i)
            QCOMPARE(int(d.data[i]), bytes[i].toInt());

        const Mavlink::CommandAck a = Mavlink::CommandAck::Read(got[4]);
        QCOMPARE(a.command, uint16_t(246));
        QCOMPARE(a.result, uint8_t(4));
        // node-mavlink left target_system out of the spec, so the decoded value is zero.
        QCOMPARE(a.target_system, uint8_t(0));
    }

    // A frame cut at any point is delivered once, by the call that brings its
    // last byte, through the stream decoder and the one-shot decoder alike.
    void splitFrame()
    {
        const QByteArray frame = HeartbeatFrame();
        // Tries every split point, from one byte in the first part up to one byte in the second.
        for (int cut = 1; cut < frame.size(); ++cut) {
            QList<int> calls;
            Decode decoder;
            const QList<mavlink_message_t> got = FeedDecoder(decoder, {frame.left(cut), frame.mid(cut)}, &calls);
            QCOMPARE(got.size(), 1);
            // The only message arrives during the second call, the one with index 1.
            QCOMPARE(calls, QList<int>{1});
            QCOMPARE(Mavlink::Heartbeat::Read(got[0]).custom_mode, uint32_t(0x40000));

            // A new parser for each cut, because MavlinkDecodeOnce keeps the partial frame in it
            // between calls.
            MavlinkParser parser;
            bool ok = true;
            MavlinkDecodeOnce(parser, frame.left(cut), &ok);
            QVERIFY(!ok);
            const mavlink_message_t m = MavlinkDecodeOnce(parser, frame.mid(cut), &ok);
            QVERIFY(ok);
            // HEARTBEAT has message id 0.
            QCOMPARE(uint32_t(m.msgid), 0u);
            QCOMPARE(int(m.seq), 7);
        }
    }

    void twoFramesInOneChunk()
    {
        Mavlink::LogEntry entry;
        entry.id = 1;
        entry.size = 99;
        const QByteArray chunk = HeartbeatFrame(1) + Mavlink::PackFrame(entry, 1, 1, 2);
        const QList<mavlink_message_t> got = Feed({chunk});
        QCOMPARE(got.size(), 2);
        QCOMPARE(int(got[0].seq), 1);
        QCOMPARE(uint32_t(got[1].msgid), Mavlink::LogEntry::kId);

        // The one-shot decoder stops at the first; the second is never parsed.
        MavlinkOnceDecoder once;
        mavlink_message_t first;
        bool ok = false;
        once(&first, chunk, &ok);
        QVERIFY(ok);
        QCOMPARE(int(first.seq), 1);
        // Calling again with no input finds nothing, so the second frame of the earlier chunk was
        // not buffered.
        once(&first, QByteArray(), &ok);
        QVERIFY(!ok);
    }

    // Whatever breaks a frame costs that frame only.
    void brokenFrameThenGoodFrame_data()
    {
        QTest::addColumn<QByteArray>("broken");
        QTest::addColumn<int>("expected");   // messages delivered in all

        QByteArray payloadFlip = HeartbeatFrame(1);
        // The header of a MAVLink 2 frame is 10 bytes, so byte 12 lies inside the payload; the
        // checksum then fails.
        payloadFlip[12] = char(payloadFlip[12] ^ 0x01);
        QTest::newRow("payload byte flipped") << payloadFlip << 1;

        QByteArray crcFlip = HeartbeatFrame(1);
        // Flips the top bit of the checksum's high byte.
        crcFlip[crcFlip.size() - 1] = char(crcFlip[crcFlip.size() - 1] ^ 0x80);
        QTest::newRow("checksum byte flipped") << crcFlip << 1;

        QByteArray incompat2 = HeartbeatFrame(1);
        // With incompatibility flags 2 the frame is dropped, while flags 1 (a signed frame) pass
        // in nodeMavlinkFramesParseHere.
        incompat2[2] = 2;
        QTest::newRow("incompatibility flags 2") << incompat2 << 1;

        // A real message of an id outside our table (SYS_STATUS, CRC_EXTRA 124)
        // cannot pass with CRC_EXTRA 0.
        QByteArray sysStatus = Mavlink::ToBytes(Mavlink::PackPayload(1, reinterpret_cast<const uint8_t*>("\x01\x02\x03"), 3, 1, 1, 1));
        {
            // Recompute its checksum as a sender that knows the id would.
            const QByteArray body = sysStatus.mid(1, sysStatus.size() - 3);
            // body covers everything between the magic byte and the checksum; the extra byte 124
            // is then folded in.
            uint16_t crc = Mavlink::Crc(reinterpret_cast<const uint8_t*>(body.constData()), size_t(body.size()));
            crc = Mavlink::CrcAccumulate(124, crc);
            // The checksum is stored low byte first.
            sysStatus[sysStatus.size() - 2] = char(crc & 0xFF);
            sysStatus[sysStatus.size() - 1] = char(crc >> 8);
        }
        // Only the good frame behind it arrives, so 1 message is expected.
        QTest::newRow("unknown id") << sysStatus << 1;

        // An unknown id whose sender used CRC_EXTRA 0 passes, as the receivers
        // ignore ids they do not handle.
        QTest::newRow("unknown id, extra 0")
            << Mavlink::ToBytes(Mavlink::PackPayload(4242, reinterpret_cast<const uint8_t*>("\x05"), 1, 1, 1, 1)) << 2;

        // Four noise bytes with no frame start among them.
        QTest::newRow("noise") << Hex("00 11 22 7F") << 1;
    }

    void brokenFrameThenGoodFrame()
    {
        QFETCH(QByteArray, broken);
        QFETCH(int, expected);
        const QByteArray good = HeartbeatFrame(9);
        // Each row runs twice, with the broken frame and the good frame in one chunk or in two.
        for (const QList<QByteArray>& chunks : {QList<QByteArray>{broken + good}, QList<QByteArray>{broken, good}}) {
            const QList<mavlink_message_t> got = Feed(chunks);
            QCOMPARE(got.size(), expected);
            // Whatever happened before, the last message is always the good HEARTBEAT with seq 9.
            QCOMPARE(int(got.last().seq), 9);
            QCOMPARE(uint32_t(got.last().msgid), 0u);
        }
    }

    // When the checksum byte that fails a frame is 0xFD, it starts the next frame.
    void failedChecksumByteStartsNextFrame()
    {
        QByteArray bad = HeartbeatFrame(1);
        // Corrupts the checksum's low byte and sets its high byte to 0xFD. good.mid(1) lacks its
        // own magic byte, so the good frame is found only if that 0xFD is scanned again as a frame
        // start.
        bad[bad.size() - 2] = char(bad[bad.size() - 2] ^ 0x01);
        bad[bad.size() - 1] = char(0xFD);
        const QByteArray good = HeartbeatFrame(2);
        const QList<mavlink_message_t> got = Feed({bad + good.mid(1)});
        QCOMPARE(got.size(), 1);
        QCOMPARE(int(got[0].seq), 2);
    }

    // The payload behind `len` is zero, even after a longer message.
    void trimmedPayloadZeroFilled()
    {
        // A full LOG_DATA fills the record's payload with non-zero bytes that the next message
        // must not inherit.
        Mavlink::LogData full;
        full.ofs = 0xFFFFFFFF;
        full.id = 0xFFFF;
        full.count = 90;
        std::memset(full.data, 0xAB, sizeof full.data);
        Mavlink::LogEntry entry;   // only the id is set: the tail is cut
        entry.id = 0x0102;
        const QByteArray entryFrame = Mavlink::PackFrame(entry, 1, 1, 2);
        // Only id is non-zero. It sits at bytes 8-9, behind the two 32-bit fields, so the two
        // trailing 16-bit zeros are trimmed and 10 bytes remain.
        QCOMPARE(int(uint8_t(entryFrame[1])), 10);

        const QList<mavlink_message_t> got = Feed({Mavlink::PackFrame(full, 1, 1, 1) + entryFrame});
        QCOMPARE(got.size(), 2);
        QCOMPARE(int(got[1].len), 10);
        // Every byte from len up to the full payload capacity must be zero.
        QCOMPARE(PayloadBytes(got[1], Mavlink::kPayloadCapacity).mid(10),
                 QByteArray(Mavlink::kPayloadCapacity - 10, '\0'));
        const Mavlink::LogEntry e = Mavlink::LogEntry::Read(got[1]);
        QCOMPARE(e.id, uint16_t(0x0102));
        QCOMPARE(e.num_logs, uint16_t(0));
        QCOMPARE(e.last_log_num, uint16_t(0));
    }

    // The detection probe's fixed MAVLink 1 HEARTBEAT: seq 0, from 255/190,
    // type 6, autopilot 8, base_mode 0xC0, system_status 4, version 3.
    void mavlink1Heartbeat()
    {
        const QByteArray v1 = Hex("FE0900FFBE00000000000608C00403901A");
        QCOMPARE(v1.size(), 17);
        const QList<mavlink_message_t> got = Feed({v1});
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].magic, Mavlink::kMagicV1);
        QCOMPARE(int(got[0].sysid), 255);
        QCOMPARE(int(got[0].compid), 190);
        // The frame's last two bytes, 90 1A, read low byte first, give 0x1A90.
        QCOMPARE(got[0].checksum, uint16_t(0x1A90));
        const Mavlink::Heartbeat h = Mavlink::Heartbeat::Read(got[0]);
        QCOMPARE(h.type, uint8_t(6));
        QCOMPARE(h.autopilot, uint8_t(8));
        QCOMPARE(h.base_mode, uint8_t(0xC0));
        QCOMPARE(h.system_status, uint8_t(4));
        QCOMPARE(h.mavlink_version, uint8_t(3));
        // Written back out, it is the same frame.
        QCOMPARE(Mavlink::ToBytes(got[0]), v1);
    }

    // Two decoders never share parse state: interleaved halves of two
    // frames each complete in their own decoder.
    void parseStatePerDecoder()
    {
        const QByteArray a = HeartbeatFrame(1), b = HeartbeatFrame(2);
        Decode da, db;
        QList<int> seqA, seqB;
        connect(&da, &Decode::toHandle_Mavlink, [&](mavlink_message_t m) { seqA.append(m.seq); });
        connect(&db, &Decode::toHandle_Mavlink, [&](mavlink_message_t m) { seqB.append(m.seq); });
        // Each decoder is left holding a different partial frame, split at 6 and at 9 bytes.
        da.MavlinkDecode(a.left(6));
        db.MavlinkDecode(b.left(9));
        // A one-shot parser fed a third partial frame must not disturb either decoder.
        MavlinkParser once;
        bool ok = true;
        MavlinkDecodeOnce(once, a.left(3), &ok);
        QVERIFY(!ok);
        da.MavlinkDecode(a.mid(6));
        db.MavlinkDecode(b.mid(9));
        QCOMPARE(seqA, QList<int>{1});
        QCOMPARE(seqB, QList<int>{2});
    }

    // Queued delivery copies the record whole.
    void queuedDelivery()
    {
        Decode decoder;
        QSignalSpy spy(&decoder, &Decode::toHandle_Mavlink);
        // A queued call by name only runs once QTRY_COMPARE spins the event loop. The record then
        // crosses a queued signal, so it is copied through its metatype.
        QMetaObject::invokeMethod(&decoder, "MavlinkDecode", Qt::QueuedConnection, Q_ARG(QByteArray, HeartbeatFrame(3)));
        QTRY_COMPARE(spy.count(), 1);
        // value<mavlink_message_t>() needs the type that initTestCase registered.
        const auto m = spy.first().first().value<mavlink_message_t>();
        QCOMPARE(int(m.seq), 3);
        QCOMPARE(Mavlink::Heartbeat::Read(m).type, uint8_t(2));
    }
};

// Builds main() around a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstMavlink)
#include "tst_mavlink.moc"
