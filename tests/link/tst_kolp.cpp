#include "Kolp.h"

#include <QtTest>

#include <memory>

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A frame whose payload is `size` bytes counting up from `seed`.
QByteArray Frame(int cmd, int size, int seed = 0)
{
    QByteArray payload(size, '\0');
    for (int i = 0; i < size; ++i)
        payload[i] = char((seed + i) & 0xFF);
    return BuildKolpFrame(payload, cmd);
}

struct Delivered
{
    int cmd;
    QByteArray payload;
    bool operator==(const Delivered& o) const { return cmd == o.cmd && payload == o.payload; }
};

QList<Delivered> Feed(const QList<QByteArray>& chunks)
{
    Decode decoder;
    QList<Delivered> out;
    QObject::connect(&decoder, &Decode::toHandle, [&](T_kolpCmd c) {
        // Everything behind the payload must be zero.
        for (int i = c.len; i < 2048; ++i) {
            if (c.data[i] != 0)
                qFatal("non-zero byte behind payload at %d", i);
        }
        out.append({c.cmd, QByteArray(reinterpret_cast<const char*>(c.data), c.len)});
    });
    for (const QByteArray& chunk : chunks)
        decoder.KOLPDecode(chunk);
    return out;
}

QByteArray PayloadOf(const QByteArray& frame)
{
    return frame.mid(4, frame.size() - 6);
}

} // namespace

Q_DECLARE_METATYPE(QList<QByteArray>)

class TstKolp : public QObject
{
    Q_OBJECT
private slots:
    void builders_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("frame7") << BuildKolpFrame7(0, 0xF0) << Hex("240007F0000023");
        QTest::newRow("frame6") << BuildKolpFrame6(0xF8) << Hex("240006F80023");
        QTest::newRow("frame8") << BuildKolpFrame8(0, 5, 0x32) << Hex("2400083200050023");
        QTest::newRow("low 8 bits") << BuildKolpFrame8(0x1FF, 0x102, 0x1F3) << Hex("240008F3FF020023");
    }
    void builders()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(built.toHex(), expected.toHex());
    }

    void largestBlockFrame()
    {
        const QByteArray frame = BuildKolpFrame(QByteArray(1029, 'x'), 0xF2);
        QCOMPARE(frame.size(), 1035);
        QCOMPARE(frame.left(4).toHex(), QByteArray("24040bf2"));
        QCOMPARE(frame.right(2).toHex(), QByteArray("0023"));
    }

    void streamDecoding_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("frames"); // whole frames expected, in order

        const QByteArray a = Frame(0x10, 5, 1);
        const QByteArray b = Frame(0x11, 0);
        const QByteArray tricky = BuildKolpFrame(QByteArray("$\x00#$\x00\x06#", 7), 0x20);
        const QByteArray max = Frame(0x30, Kolp::kMaxPayload);

        QTest::newRow("two frames in one chunk") << QList<QByteArray>{a + b} << QList<QByteArray>{a, b};
        QTest::newRow("garbage in front") << QList<QByteArray>{QByteArray("xx#\0\x01", 5) + a}
                                          << QList<QByteArray>{a};
        QTest::newRow("empty payload") << QList<QByteArray>{b} << QList<QByteArray>{b};
        QTest::newRow("payload with $ # 00") << QList<QByteArray>{tricky} << QList<QByteArray>{tricky};
        QTest::newRow("L = 2048 accepted") << QList<QByteArray>{max} << QList<QByteArray>{max};

        QByteArray tooLong = Hex("240801") + a; // '$' with L = 2049 is passed over
        QTest::newRow("L = 2049 passed over") << QList<QByteArray>{tooLong} << QList<QByteArray>{a};
        QByteArray tooShort = Hex("2400050023") + a; // '$' with L = 5 is never a frame
        QTest::newRow("L < 6 passed over") << QList<QByteArray>{tooShort} << QList<QByteArray>{a};
        QTest::newRow("L = 0 passed over") << QList<QByteArray>{Hex("240000") + a} << QList<QByteArray>{a};

        // Noise with a plausible length (20) holds the scan until 20 bytes from
        // its '$' have arrived; then the frame behind it comes out.
        const QByteArray noise = Hex("240014");
        QTest::newRow("noise candidate delays, then releases")
            << QList<QByteArray>{noise + a, QByteArray(20, 'z')} << QList<QByteArray>{a};

        // A frame starting inside a rejected candidate is still found.
        QTest::newRow("frame inside rejected candidate")
            << QList<QByteArray>{Hex("24000a") + a + QByteArray(10, 'q')} << QList<QByteArray>{a};

        // Larger than the free buffer space: several maximal frames in one chunk.
        QByteArray many;
        QList<QByteArray> manyFrames;
        for (int i = 0; i < 7; ++i) {
            const QByteArray f = Frame(0x40 + i, Kolp::kMaxPayload - i * 3, i);
            many += f;
            manyFrames << f;
        }
        QTest::newRow("chunk larger than buffer") << QList<QByteArray>{many} << manyFrames;
        QTest::newRow("tail then chunk larger than buffer")
            << QList<QByteArray>{many.left(2000), many.mid(2000)} << manyFrames;
    }
    void streamDecoding()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, frames);
        QList<Delivered> expected;
        for (const QByteArray& f : frames)
            expected.append({uint8_t(f.at(3)), PayloadOf(f)});
        QCOMPARE(Feed(chunks).size(), expected.size());
        QVERIFY(Feed(chunks) == expected);
    }

    void splitAtEveryByte()
    {
        const QByteArray a = Frame(0x51, 12, 3);
        const QByteArray b = Frame(0x52, 300, 9);
        const QByteArray stream = a + b;
        for (int cut = 1; cut < stream.size(); ++cut) {
            Decode decoder;
            int delivered = 0;
            QObject::connect(&decoder, &Decode::toHandle, [&](T_kolpCmd) { ++delivered; });
            decoder.KOLPDecode(stream.left(cut));
            // A frame is delivered exactly when its last byte has arrived.
            const int expectedFirst = (cut >= a.size() ? 1 : 0) + (cut >= stream.size() ? 1 : 0);
            QCOMPARE(delivered, expectedFirst);
            decoder.KOLPDecode(stream.mid(cut));
            QCOMPARE(delivered, 2);
        }
    }

    void byteByByte()
    {
        const QByteArray stream = Frame(1, 3) + QByteArray("noise$") + Frame(2, 2042) + Frame(3, 0);
        QList<QByteArray> chunks;
        for (char c : stream)
            chunks << QByteArray(1, c);
        const QList<Delivered> out = Feed(chunks);
        QCOMPARE(out.size(), 3);
        QCOMPARE(out.at(1).payload.size(), 2042);
    }

    // Frames of the tunnel's commands go to toTunnel while something listens
    // there, all others (and those too, with no listener) to toHandle; the
    // stream's order holds across both, and only handled frames wait.
    void tunnel_data()
    {
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QList<int>>("tunnelled"); // indexes into the stream's frames

        const char both[] = {char(0xF2), char(0xF4)};
        QTest::newRow("none") << QByteArray() << true << QList<int>{};
        QTest::newRow("one command") << QByteArray(1, char(0xF2)) << true << QList<int>{1, 3, 5};
        QTest::newRow("two commands") << QByteArray(both, 2) << true << QList<int>{1, 3, 4, 5};
        QTest::newRow("nobody listens") << QByteArray(both, 2) << false << QList<int>{};
    }
    void tunnel()
    {
        QFETCH(QByteArray, commands);
        QFETCH(bool, listening);
        QFETCH(QList<int>, tunnelled);
        const QList<QByteArray> frames{Frame(0xF1, 1, 7), Frame(0xF2, 133, 1),  Frame(0x95, 4, 2),
                                       Frame(0xF2, 1029, 3), Frame(0xF4, 0), Frame(0xF2, 1, 4)};
        QByteArray stream;
        for (const QByteArray& f : frames)
            stream += f;

        Decode decoder;
        decoder.SetTunnel(commands);
        QList<QByteArray> order; // "h" or "t", then the payload
        QObject::connect(&decoder, &Decode::toHandle, [&](T_kolpCmd c) {
            order << "h" + QByteArray(reinterpret_cast<const char*>(c.data), c.len);
        });
        QObject context;
        if (listening)
            QObject::connect(&decoder, &Decode::toTunnel, &context, [&](QByteArray p) { order << "t" + p; });
        // Cut through the middle of the large block.
        decoder.KOLPDecode(stream.left(300));
        decoder.KOLPDecode(stream.mid(300));

        QList<QByteArray> expected;
        for (int i = 0; i < frames.size(); ++i)
            expected << (tunnelled.contains(i) ? "t" : "h") + PayloadOf(frames.at(i));
        QCOMPARE(order, expected);
        QCOMPARE(decoder.FramesWaiting(), frames.size() - tunnelled.size());
    }

    // A tunnel that ends, or whose listener goes, hands the next frames back
    // to toHandle from exactly that point of the stream.
    void tunnelEnds()
    {
        const QByteArray up = Frame(0xF2, 3, 1);
        Decode decoder;
        decoder.SetTunnel(QByteArray(1, char(0xF2)));
        int handled = 0;
        int tunnelled = 0;
        QObject::connect(&decoder, &Decode::toHandle, [&](T_kolpCmd) { ++handled; });
        auto listener = std::make_unique<QObject>();
        QObject::connect(&decoder, &Decode::toTunnel, listener.get(), [&](QByteArray) { ++tunnelled; });
        decoder.KOLPDecode(up + up);
        QCOMPARE(tunnelled, 2);
        listener.reset();
        decoder.KOLPDecode(up);
        QCOMPARE(handled, 1);
        listener = std::make_unique<QObject>();
        QObject::connect(&decoder, &Decode::toTunnel, listener.get(), [&](QByteArray) { ++tunnelled; });
        decoder.KOLPDecode(up);
        QCOMPARE(tunnelled, 3);
        decoder.SetTunnel(QByteArray());
        decoder.KOLPDecode(up);
        QCOMPARE(handled, 2);
        QCOMPARE(tunnelled, 3);
    }

    // Frames whose bytes go on through a second queue after their receiver
    // took them still count against the limit until that queue lets them
    // go, by running or by being discarded: the link stays held back, and
    // is told to read again once, when the backlog falls to half.
    void heldFramesCountAgainstTheLimit()
    {
        auto decoder = std::make_unique<Decode>();
        const std::function<bool()> mayRead = decoder->ReadGate();
        const QByteArray frame = Frame(0xF2, 10, 5);
        QByteArray flood;
        for (int i = 0; i < Decode::kMaxFramesWaiting; ++i)
            flood += frame;
        decoder->KOLPDecode(flood);
        QVERIFY(!mayRead());
        // The receiver takes each frame and passes its bytes on.
        QList<std::shared_ptr<void>> queued;
        int resumes = 0;
        for (int i = 0; i < Decode::kMaxFramesWaiting; ++i) {
            if (decoder->FrameTaken())
                ++resumes;
            queued << decoder->HoldFrame([&] { ++resumes; });
        }
        QCOMPARE(decoder->FramesWaiting(), Decode::kMaxFramesWaiting);
        QVERIFY(!mayRead());
        QCOMPARE(resumes, 0);

        // The second queue hands on half of them: reading may go on.
        while (queued.size() > Decode::kMaxFramesWaiting / 2)
            queued.removeLast();
        QVERIFY(mayRead());
        QCOMPARE(resumes, 1);

        // Bytes queued to an object that goes before they are delivered are
        // let go with it.
        auto engine = std::make_unique<QObject>();
        for (const std::shared_ptr<void>& held : qAsConst(queued))
            QMetaObject::invokeMethod(engine.get(), [held] {}, Qt::QueuedConnection);
        queued.clear();
        QCOMPARE(decoder->FramesWaiting(), Decode::kMaxFramesWaiting / 2);
        engine.reset();
        QCOMPARE(decoder->FramesWaiting(), 0);
        QCOMPARE(resumes, 1);

        // A token may outlive its decoder.
        std::shared_ptr<void> late = decoder->HoldFrame({});
        decoder.reset();
        late.reset();
        QVERIFY(mayRead());
    }

    void decodeOnce_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("cmd");

        const QByteArray a = Frame(0x61, 4);
        const QByteArray b = Frame(0x62, 1);
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("first of several") << a + b << true << 0x61;
        QTest::newRow("garbage then frame") << QByteArray("abc") + b << true << 0x62;
        QTest::newRow("candidate runs past end") << Hex("240030") + a << false << 0;
        QTest::newRow("oversized then frame") << Hex("24ffff") + b << true << 0x62;
        QTest::newRow("short tail") << QByteArray("xx$\x00", 4) << false << 0;
        QTest::newRow("bad trailer then frame") << Hex("2400060100ff") + a << true << 0x61;
        // The input length is not bounded by any scratch size.
        QTest::newRow("long input") << QByteArray(100000, 'n') + a << true << 0x61;
    }
    void decodeOnce()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, found);
        QFETCH(int, cmd);
        bool ok = !found;
        const T_kolpCmd record = KOLPDecodeOnce(input, &ok);
        QCOMPARE(ok, found);
        if (found)
            QCOMPARE(int(record.cmd), cmd);
    }
};

QTEST_GUILESS_MAIN(TstKolp)
#include "tst_kolp.moc"
