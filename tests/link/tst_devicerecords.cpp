/*
 * Tests the device records: parsing a general-information protobuf payload into
 * T_OvuGeneralStruct, the version helpers, the zeroed kolp record, and passing both records across
 * threads by queued signals. Sample() builds one message with every field set, and Filled() parses
 * it into the record that most tests start from. The tests that change a record begin from
 * Filled(), so each failed parse can be checked against known values.
 */
#include "DeviceRecords.h"
#include "OvuGeneral.pb.h"

#include <QThread>
#include <QtTest>

namespace {

std::string Serialise(const OvuGeneralProtoBuf& message)
{
    std::string bytes;
    message.SerializeToString(&bytes);
    return bytes;
}

// Every field is set, with a non-ASCII manufacturer and a negative device_class, so that UTF-8
// text and signed values are both checked after the round trip.
OvuGeneralProtoBuf Sample()
{
    OvuGeneralProtoBuf m;
    m.set_model("NK80");
    m.set_sn("8QWA0001");
    m.set_software_version("01.02.03.04");
    m.set_hardware_version("H1");
    m.set_manufacturer("欧武");
    m.set_card_number("c");
    m.set_link_number("l");
    m.set_activation_timestamp("1700000000");
    m.set_delivery_timestamp("1600000000");
    m.set_description("d");
    m.set_alias("a");
    m.set_device_id(42);
    m.set_device_class(-3);
    return m;
}

T_OvuGeneralStruct Filled()
{
    T_OvuGeneralStruct g;
    const std::string bytes = Serialise(Sample());
    // A sample that does not parse leaves no valid starting record, so the whole program stops
    // here instead of failing every test later.
    if (!g.FromProtoBuf(bytes.data(), int(bytes.size())))
        qFatal("sample does not parse");
    return g;
}

// Emits a record from a worker thread; the receiver lives in the test thread.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void kolp(T_kolpCmd cmd);
    void general(T_OvuGeneralStruct general);
};

} // namespace

class TstDeviceRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RegisterDeviceRecordMetaTypes(); }

    void parsesEveryField()
    {
        const T_OvuGeneralStruct g = Filled();
        QCOMPARE(g.model, QString("NK80"));
        QCOMPARE(g.sn, QString("8QWA0001"));
        QCOMPARE(g.software_version, QString("01.02.03.04"));
        QCOMPARE(g.hardware_version, QString("H1"));
        QCOMPARE(g.manufacturer, QString("欧武"));
        QCOMPARE(g.card_number, QString("c"));
        QCOMPARE(g.link_number, QString("l"));
        QCOMPARE(g.activation_timestamp, QString("1700000000"));
        QCOMPARE(g.delivery_timestamp, QString("1600000000"));
        QCOMPARE(g.description, QString("d"));
        QCOMPARE(g.alias, QString("a"));
        QCOMPARE(g.device_id, 42);
        QCOMPARE(g.device_class, -3);
    }

    void emptyPayloadClearsEverything()
    {
        T_OvuGeneralStruct g = Filled();
        // An empty payload must parse successfully and reset the strings to empty and the numbers
        // to 0; it must not leave the old values in place.
        QVERIFY(g.FromProtoBuf("", 0));
        QVERIFY(g.model.isEmpty() && g.sn.isEmpty() && g.alias.isEmpty());
        QCOMPARE(g.device_id, 0);
        QCOMPARE(g.device_class, 0);
    }

    void unknownFieldSkipped()
    {
        std::string bytes = Serialise(Sample());
        bytes += std::string("\xA2\x06\x03xyz", 6); // field 100, length-delimited
        T_OvuGeneralStruct g;
        // The parse must succeed and still fill the known fields when an unknown field is
        // appended.
        QVERIFY(g.FromProtoBuf(bytes.data(), int(bytes.size())));
        QCOMPARE(g.sn, QString("8QWA0001"));
    }

    void badPayloadKeepsRecord_data()
    {
        QTest::addColumn<QByteArray>("payload");
        const std::string good = Serialise(Sample());
        // Dropping the last three bytes of a valid message leaves a field whose length runs past
        // the end of the payload.
        QTest::newRow("cut inside a field") << QByteArray(good.data(), int(good.size()) - 3);
        QTest::newRow("invalid utf-8") << QByteArray("\x0a\x02\xc3\x28", 4);
        QTest::newRow("garbage tag") << QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11);
    }
    void badPayloadKeepsRecord()
    {
        QFETCH(QByteArray, payload);
        T_OvuGeneralStruct g = Filled();
        // A failed parse must return false and leave the record exactly as Filled() set it.
        QVERIFY(!g.FromProtoBuf(payload.constData(), payload.size()));
        QCOMPARE(g.model, QString("NK80"));
        QCOMPARE(g.device_id, 42);
    }

    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("lessOrEqual");
        QTest::newRow("older") << "01.02.03.04" << "01.02.03.05" << true;
        QTest::newRow("newer") << "01.02.03.05" << "01.02.03.04" << false;
        QTest::newRow("equal") << "01.02.03.04" << "01.02.03.04" << true;
        // As these two rows show, parts past the end of the shorter text are not compared. So
        // "1.2" and "1.2.1" each count as less or equal to the other.
        QTest::newRow("prefix a") << "1.2" << "1.2.1" << true;
        QTest::newRow("prefix b") << "1.2.1" << "1.2" << true;
        // Parts compare as numbers, not as text: 10 > 9, so the result is false.
        QTest::newRow("numeric parts") << "1.10" << "1.9" << false;
        QTest::newRow("leading zeros") << "01.02" << "1.2" << true;
        QTest::newRow("non-numeric part is 0") << "1.x" << "1.0" << true;
        QTest::newRow("empty texts") << "" << "" << true;
        QTest::newRow("high part decides") << "02.00.00.00" << "01.99.99.99" << false;
    }
    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, lessOrEqual);
        QCOMPARE(VersionLessOrEqual(a, b), lessOrEqual);
    }

    void versionFromFirmwareName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("version");
        QTest::newRow("model file") << "NK80_V01.02.03.04.bin" << "01.02.03.04";
        QTest::newRow("model with a dash") << "RX40-K4_V02.00.00.01.bin" << "02.00.00.01";
        QTest::newRow("first underscore counts") << "A_V1_2.bin" << "1_2";
        // With no underscore the start is the second character, so "NK80V01.bin" gives "K80V01".
        QTest::newRow("no underscore") << "NK80V01.bin" << "K80V01";
        QTest::newRow("no dot") << "NK80_V01" << "01";
        QTest::newRow("underscore at the end") << "NK80_" << "";
        QTest::newRow("empty") << "" << "";
    }
    void versionFromFirmwareName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, version);
        QCOMPARE(VersionFromFirmwareName(fileName), version);
    }

    void emptyKolpRecordIsZero()
    {
        T_kolpCmd c;
        QCOMPARE(int(c.len), 0);
        for (uint8_t byte : c.data)
            QCOMPARE(int(byte), 0);
    }

    void recordsCrossThreadsIntact()
    {
        QThread worker;
        Emitter emitter;
        // The emitter is moved to the worker thread, so the functor passed to invokeMethod runs
        // there and the signals are emitted off the test thread.
        emitter.moveToThread(&worker);
        worker.start();

        T_kolpCmd received;
        T_OvuGeneralStruct receivedGeneral;
        QObject receiver; // lives in this thread, so the connections are queued
        // Queued delivery copies each record through the metatype system, which is why
        // initTestCase registers the types first.
        connect(&emitter, &Emitter::kolp, &receiver, [&](T_kolpCmd c) { received = c; },
                Qt::QueuedConnection);
        connect(&emitter, &Emitter::general, &receiver, [&](T_OvuGeneralStruct g) { receivedGeneral = g; },
                Qt::QueuedConnection);

        T_kolpCmd sent;
        sent.cmd = 0xFF;
        // The length 2042 and the bytes i * 7 make a large, non-uniform payload, so memcmp finds
        // any truncated or zeroed copy.
        sent.len = 2042;
        for (int i = 0; i < 2042; ++i)
            sent.data[i] = uint8_t(i * 7);
        const T_OvuGeneralStruct general = Filled();
        QMetaObject::invokeMethod(&emitter, [&] {
            emit emitter.kolp(sent);
            emit emitter.general(general);
        });
        // Only the second signal is waited for. Events posted to one thread are handled in order,
        // so the kolp record has arrived by then.
        QTRY_COMPARE(receivedGeneral.sn, QString("8QWA0001"));
        QCOMPARE(int(received.cmd), 0xFF);
        QCOMPARE(int(received.len), 2042);
        QCOMPARE(memcmp(received.data, sent.data, sizeof sent.data), 0);
        QCOMPARE(receivedGeneral.device_class, -3);
        // The worker is stopped and joined before sent, general and the receivers captured by
        // reference go out of scope.
        worker.quit();
        worker.wait();
    }
};

QTEST_GUILESS_MAIN(TstDeviceRecords)
#include "tst_devicerecords.moc"
