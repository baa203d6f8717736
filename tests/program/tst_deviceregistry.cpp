/*
 * Checks the shared device table and the free functions over it. Indices 2 through 20 each have a
 * fixed name, five feature flags and a minimum firmware version that may be empty. Any other index
 * gets the name " ", fails every query and adds no key. Of the disabled entries, only ZOR300 is
 * switched in these tests. Attaching a controller with a reader lets CopyDeviceGeneral fetch that
 * controller's current general record, and two tests do this while other threads write or read.
 * The table lives for the whole process, so every test that wires an entry or switches ZOR300
 * undoes it before returning.
 */
#include "DeviceRecords.h"
#include "DeviceRegistry.h"
#include "FakeController.h"

#include <QThread>
#include <QtTest>
#include <atomic>

namespace {

// Fills every text field with n in decimal and sets device_class to -n, so that a copy mixing two
// records can be detected. For example, Record(42) gives sn "42", device_id 42 and device_class
// -42; model stays "NK80" whatever n is.
T_OvuGeneralStruct Record(int n)
{
    T_OvuGeneralStruct g;
    const QString tag = QString::number(n);
    g.model = QStringLiteral("NK80");
    g.sn = tag;
    g.software_version = tag;
    g.hardware_version = tag;
    g.manufacturer = tag;
    g.card_number = tag;
    g.link_number = tag;
    g.activation_timestamp = tag;
    g.delivery_timestamp = tag;
    g.description = tag;
    g.alias = tag;
    g.device_id = n;
    g.device_class = -n;
    return g;
}

// Checks a sample of fields against device_id. A copy made of halves of Record(5) and Record(6),
// with sn "5" and device_id 6, fails here.
bool Consistent(const T_OvuGeneralStruct& g)
{
    const QString tag = QString::number(g.device_id);
    return g.sn == tag && g.software_version == tag && g.alias == tag && g.description == tag
        && g.device_class == -g.device_id;
}

} // namespace

class TstDeviceRegistry : public QObject
{
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void unknownIndices_data();
    void unknownIndices();
    void keysNeverGrow();
    void zor300IsTheOnlySwitchableFlag();
    void timeoutNames();
    void copyGeneral();
    void copyGeneralWhileControllerWrites();
    void namesFromManyThreadsWhileWiring();
};

// One row per registry index, giving the expected name, flags and minimum firmware version; the
// flags are written as 1 and 0 and become bools in the lambda.
void TstDeviceRegistry::entries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("enumerator");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("music");
    QTest::addColumn<bool>("logUpload");
    QTest::addColumn<bool>("firmwareCheck");
    QTest::addColumn<bool>("memory");
    QTest::addColumn<QString>("minimum");

    // The row is named after the device name; rows that pass no minimum expect minFirmwareVersion
    // to compare equal to an empty string.
    auto row = [](int index, E_OVUDevice e, const char* name, bool en, bool mu, bool lo, bool fw, bool me,
                  const char* minimum = "") {
        QTest::newRow(name) << index << int(e) << QString::fromLatin1(name) << en << mu << lo << fw << me
                            << QString::fromLatin1(minimum);
    };
    row(2, E_OVUDevice::RX55, "RX55", 1, 1, 1, 1, 1);
    row(3, E_OVUDevice::TZ30, "TZ30", 1, 1, 1, 1, 1);
    row(4, E_OVUDevice::RX40, "RX40", 1, 1, 1, 1, 1);
    row(5, E_OVUDevice::HB70, "HB70", 1, 0, 1, 1, 0, "02.04.01.00");
    row(6, E_OVUDevice::HB90Mini, "HB90Mini", 1, 0, 1, 1, 0, "01.03.01.00");
    row(7, E_OVUDevice::YQ6, "YQ6", 1, 0, 1, 1, 0);
    row(8, E_OVUDevice::DW51, "DW51", 1, 0, 1, 1, 0);
    row(9, E_OVUDevice::NK80, "NK80", 1, 0, 1, 1, 0);
    row(10, E_OVUDevice::DW52, "DW52", 1, 0, 1, 1, 0);
    row(11, E_OVUDevice::TZ210, "TZ210", 1, 1, 1, 1, 1, "01.00.02.11");
    row(12, E_OVUDevice::HB70V2, "HB70V2", 1, 0, 1, 1, 1);
    row(13, E_OVUDevice::TZ210V, "TZ210V", 1, 1, 1, 1, 1);
    row(14, E_OVUDevice::ZE70, "ZE70", 0, 0, 0, 1, 0);
    row(15, E_OVUDevice::TZ230Pro, "TZ230Pro", 1, 1, 1, 1, 1);
    row(16, E_OVUDevice::OV300, "OV300", 0, 0, 0, 0, 0);
    row(17, E_OVUDevice::QJ70, "QJ70", 0, 0, 0, 1, 0);
    // The shown name "RX40-K4" differs from the enumerator's spelling, and this entry is disabled
    // although its other feature flags are mostly set.
    row(18, E_OVUDevice::RX40K4, "RX40-K4", 0, 1, 1, 1, 1);
    row(19, E_OVUDevice::ZOR300, "ZOR300", 0, 0, 1, 1, 1);
    row(20, E_OVUDevice::RX40K30, "RX40-K30", 1, 1, 1, 1, 1);
}

void TstDeviceRegistry::entries()
{
    QFETCH(int, index);
    QFETCH(int, enumerator);
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QFETCH(bool, music);
    QFETCH(bool, logUpload);
    QFETCH(bool, firmwareCheck);
    QFETCH(bool, memory);
    QFETCH(QString, minimum);

    // Each enumerator's value equals its registry index, which lets the other tests use
    // int(E_OVUDevice::X) directly as a key.
    QCOMPARE(enumerator, index);
    QVERIFY(ContainsDevice(index));
    QCOMPARE(GetDeviceName(index), name);
    QCOMPARE(IsMusicDevice(index), music);

    const DeviceRecord record = deviceRegistry.value(index);
    QCOMPARE(record.name, name);
    QCOMPARE(record.enabled, enabled);
    QCOMPARE(record.music, music);
    QCOMPARE(record.logUpload, logUpload);
    QCOMPARE(record.firmwareCheck, firmwareCheck);
    QCOMPARE(record.memory, memory);
    QCOMPARE(record.minFirmwareVersion, minimum);
}

// Indices 0 and 1 are not devices, 21 and 22 lie just past the last entry, and the negative and
// INT_MAX rows probe both extremes.
void TstDeviceRegistry::unknownIndices_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("idle page") << 0;
    QTest::newRow("processing page") << 1;
    QTest::newRow("past the end") << 21;
    QTest::newRow("22") << 22;
    QTest::newRow("negative") << -1;
    QTest::newRow("huge") << std::numeric_limits<int>::max();
}

void TstDeviceRegistry::unknownIndices()
{
    QFETCH(int, index);

    QCOMPARE(GetDeviceName(index), QStringLiteral(" "));
    QVERIFY(!ContainsDevice(index));
    QVERIFY(!IsMusicDevice(index));
    QCOMPARE(GetDeviceObject(index), nullptr);

    // The output is preloaded with Record(7) so that a failed copy can be shown to leave it
    // untouched.
    T_OvuGeneralStruct out = Record(7);
    QVERIFY(!CopyDeviceGeneral(index, &out));
    QCOMPARE(out.sn, QStringLiteral("7"));
    QCOMPARE(out.device_id, 7);

    const DeviceRecord record = deviceRegistry.value(index);
    QCOMPARE(record.name, QStringLiteral(" "));
    QVERIFY(!record.enabled && !record.music && !record.logUpload && !record.firmwareCheck && !record.memory);
    QCOMPARE(record.device, nullptr);
    QVERIFY(!record.general);

    FakeController controller;
    // Neither attach nor setEnabled may create an entry for an unknown index; both report false.
    QVERIFY(!deviceRegistry.attach(index, &controller, {}));
    QVERIFY(!deviceRegistry.setEnabled(index, true));
}

// Queries every accessor for indices -5 to 39; a lookup that inserted default entries on a miss
// would leave more than 19 keys behind.
void TstDeviceRegistry::keysNeverGrow()
{
    for (int index = -5; index < 40; ++index) {
        GetDeviceName(index);
        IsMusicDevice(index);
        GetDeviceObject(index);
        deviceRegistry.value(index);
        T_OvuGeneralStruct out;
        CopyDeviceGeneral(index, &out);
    }
    // The keys must still be exactly 2 to 20 in ascending order.
    QCOMPARE(deviceRegistry.size(), 19);
    QList<int> expected;
    for (int i = 2; i <= 20; ++i)
        expected << i;
    QCOMPARE(deviceRegistry.keys(), expected);
}

// ZOR300 starts disabled and setEnabled can turn it on; the four disabled entries that remain are
// then listed in key order.
void TstDeviceRegistry::zor300IsTheOnlySwitchableFlag()
{
    const int zor300 = int(E_OVUDevice::ZOR300);
    QVERIFY(!deviceRegistry.value(zor300).enabled);
    QVERIFY(deviceRegistry.setEnabled(zor300, true));
    QVERIFY(deviceRegistry.value(zor300).enabled);

    QStringList stillDisabled;
    for (int index : deviceRegistry.keys()) {
        if (deviceRegistry.value(index).enabled)
            continue;
        stillDisabled << GetDeviceName(index);
    }
    QCOMPARE(stillDisabled, (QStringList{"ZE70", "OV300", "QJ70", "RX40-K4"}));

    const DeviceRecord record = deviceRegistry.value(zor300);
    QCOMPARE(record.name, QStringLiteral("ZOR300"));
    QVERIFY(!record.music && record.logUpload && record.firmwareCheck && record.memory);

    // Restores the default so that later tests see ZOR300 disabled again.
    QVERIFY(deviceRegistry.setEnabled(zor300, false));
}

void TstDeviceRegistry::timeoutNames()
{
    // Timeout types 1 to 4 map to fixed names, and type 5 is absent, so value() returns the
    // fallback given.
    const QMap<int, QString> expected{
        {1, QStringLiteral("固件上传")},
        {2, QStringLiteral("日志获取")},
        {3, QStringLiteral("发送音乐")},
        {4, QStringLiteral("获取列表")},
    };
    QCOMPARE(timeoutTypeNames, expected);
    QCOMPARE(timeoutTypeNames.value(5, QStringLiteral("invalid")), QStringLiteral("invalid"));
}

void TstDeviceRegistry::copyGeneral()
{
    const int hb70 = int(E_OVUDevice::HB70);

    // Before its controller is wired an entry has nothing to copy.
    T_OvuGeneralStruct out = Record(3);
    // With no controller attached, the copy fails and out keeps device_id 3; a null output pointer
    // also fails rather than being written through.
    QVERIFY(!CopyDeviceGeneral(hb70, &out));
    QCOMPARE(out.device_id, 3);
    QVERIFY(!CopyDeviceGeneral(hb70, nullptr));

    FakeController controller;
    controller.SetGeneral(Record(42));
    // GeneralReaderOf supplies the reader that CopyDeviceGeneral later calls to fetch the
    // controller's record.
    QVERIFY(deviceRegistry.attach(hb70, &controller, GeneralReaderOf(&controller)));

    QCOMPARE(GetDeviceObject(hb70), &controller);
    QCOMPARE(deviceRegistry.value(hb70).minFirmwareVersion, QStringLiteral("02.04.01.00"));
    QCOMPARE(deviceRegistry.value(hb70).device, &controller);
    // Wiring touches neither name nor flags nor the minimum version.
    QCOMPARE(GetDeviceName(hb70), QStringLiteral("HB70"));
    QVERIFY(deviceRegistry.value(hb70).enabled);

    QVERIFY(CopyDeviceGeneral(hb70, &out));
    QCOMPARE(out.model, QStringLiteral("NK80"));
    QCOMPARE(out.sn, QStringLiteral("42"));
    QCOMPARE(out.delivery_timestamp, QStringLiteral("42"));
    QCOMPARE(out.device_id, 42);
    QCOMPARE(out.device_class, -42);

    // The copy is the controller's current record, not one taken at wiring time.
    controller.SetGeneral(Record(43));
    // After SetGeneral(Record(43)) the copy shows 43, not the 42 that was current when the
    // controller was attached.
    QVERIFY(CopyDeviceGeneral(hb70, &out));
    QCOMPARE(out.device_id, 43);

    // Detaches with a null controller and an empty reader, because the fake controller is
    // destroyed when this function returns.
    QVERIFY(deviceRegistry.attach(hb70, nullptr, {}));
}

void TstDeviceRegistry::copyGeneralWhileControllerWrites()
{
    // Its own thread replaces the record while this one copies it, so the
    // accessor must hand out whole records only.
    const int nk80 = int(E_OVUDevice::NK80);
    // Wires a fake controller to the NK80 entry for the rest of this scope.
    ScopedFakeDevice controller(nk80, false);
    controller->SetGeneral(Record(1));

    std::atomic<bool> stop{false};
    QThread* writer = QThread::create([&] {
        // n cycles through 1 to 1000: when n is 1000, 1000 % 1000 + 1 gives 1 again.
        for (int n = 1; !stop; n = n % 1000 + 1)
            controller->SetGeneral(Record(n));
    });
    writer->start();

    // Counted rather than checked at once, so that the writer is always
    // joined before the fake goes.
    int missing = 0;
    int torn = 0;
    // 20000 copies are made while the writer keeps replacing the record; a missing copy counts as
    // a failure as much as a torn one does.
    for (int i = 0; i < 20000; ++i) {
        T_OvuGeneralStruct out;
        if (!CopyDeviceGeneral(nk80, &out))
            ++missing;
        else if (!Consistent(out))
            ++torn;
    }
    // The writer is stopped and joined before it is deleted and before the fake controller goes
    // out of scope.
    stop = true;
    writer->wait();
    delete writer;
    QCOMPARE(missing, 0);
    QCOMPARE(torn, 0);
}

void TstDeviceRegistry::namesFromManyThreadsWhileWiring()
{
    // Controllers name themselves from their own threads while the main
    // window is still wiring later entries.
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    QList<QThread*> readers;
    for (int t = 0; t < 4; ++t) {
        // Four readers repeatedly check two known names and the placeholder for index 1 while the
        // main thread rewires all 19 entries 200 times and switches ZOR300 on each round.
        readers << QThread::create([&] {
            while (!stop) {
                if (GetDeviceName(9) != QLatin1String("NK80") || GetDeviceName(18) != QLatin1String("RX40-K4")
                    || GetDeviceName(1) != QLatin1String(" "))
                    ++wrong;
            }
        });
        readers.last()->start();
    }

    // The controller for each index sits at controllers[index - 2], so index 20 uses
    // controllers[18], which is checked after the readers stop.
    FakeController controllers[19];
    for (int round = 0; round < 200; ++round) {
        for (int index = 2; index <= 20; ++index)
            deviceRegistry.attach(index, &controllers[index - 2], {});
        deviceRegistry.setEnabled(int(E_OVUDevice::ZOR300), round % 2 == 0);
    }

    stop = true;
    for (QThread* reader : readers) {
        reader->wait();
        delete reader;
    }
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(deviceRegistry.size(), 19);
    QCOMPARE(GetDeviceObject(20), &controllers[18]);

    // Every entry is detached and ZOR300 switched off because the controllers array is destroyed
    // at the end of this function.
    for (int index = 2; index <= 20; ++index)
        deviceRegistry.attach(index, nullptr, {});
    deviceRegistry.setEnabled(int(E_OVUDevice::ZOR300), false);
}

QTEST_GUILESS_MAIN(TstDeviceRegistry)
#include "tst_deviceregistry.moc"
