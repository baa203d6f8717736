// What the main window relies on of every controller class: the signals,
// slots and invokable methods of its interface group under their exact
// signatures, the typed calls of those groups, and the firmware name check.
#include "ControllerCalls.h"
#include "DeviceRegistry.h"

#include "DW51.h"
#include "DW52.h"
#include "HB70.h"
#include "HB70V2.h"
#include "HB90Mini.h"
#include "NK80.h"
#include "OV300.h"
#include "QJ70.h"
#include "RX40.h"
#include "RX55.h"
#include "TZ210.h"
#include "TZ210V.h"
#include "TZ230Pro.h"
#include "TZ30.h"
#include "YQ6.h"
#include "ZE70.h"
#include "ZOR300.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Checks, for every controller model, that its meta-object offers the signatures the main window
// connects or invokes by name, lacks those of groups the model does not have, and implements each
// typed interface group exactly where that group's sentinel slot is present. A second test feeds
// every model a set of firmware file names. The data functions build each model's present and
// absent lists from kBase plus the optional groups, chosen by the registry record's flags and by
// fixed index sets. The test functions only instantiate and compare. kBase is required of every
// model, whatever its record says.
const QStringList kBase = {
    "FirmwareUpgradeFinished(QString)", "FirmwareUpgradeFailed(QString,QString)",
    "ConnectStatus(bool,QString,QString)", "StartProcessing(QString)", "StopProcessing(QString)",
    "StateUpdatePrint(QString)", "FileSendBar(int)", "FileSendFinished(QString)", "OnlineDownloadBar(int)",
    "FirmwareTransmissionFinished()", "FirmwareProcessingError()", "TimeoutError(int)",
    "PrintBar(QString,int)", "SnakeMessage(QString)",
    "Detacting()", "GetGeneral()", "ClearGeneral()", "StopProcess(QString)", "StartSendFirmware(QString)",
    "CheckFirmwarePattern(QString)", "UpgradingStatus()"};
// Goes wholly to present or wholly to absent by the record's logUpload flag, so every signature
// here is checked one way or the other for each model.
const QStringList kLog = {
    "LogRecvBar(int)", "LogRecvFinished(QString)", "OnlineUploadBar(int)", "OnlineUploadFinished(QString)",
    "StartGetLog(QString)", "OnlineLogUpload(QString)", "OnlineSaveLogData(QString)", "CheckBeforeConnect()"};
// Split by the record's memory flag.
const QStringList kMemory = {
    "UpdateMemory(QString)", "StartGettingList()", "MemoryError()", "GetMemoryLeft()", "MemoryLeftStatus()"};
// Split by the record's music flag.
const QStringList kMusic = {
    "MusicProcessing(int)", "MediaListBar(int)", "MediaListRecvFinished(QString)",
    "Finished_DeleteMusicList(QString)", "MusicProcessingError()", "AddMusic(QString)", "DelMusic(uint8_t)",
    "DeleteFileByIndex(uint8_t)", "StartGetList()", "StartSendMusicList(QStringList)", "StartSendMusic(QString)"};
// Present only for indexes 14, 16 and 17, the serial set in the data function.
const QStringList kSerial = {"SerialConnectCallback(bool)", "TrySerialConnect(QString)"};
// Present only for index 16; every other model must lack all of these, including the
// LogRecvBar(double) overload.
const QStringList kFlight = {
    "StartGettingLogList()", "LoglistRecvFinished(uint16_t)", "LoglistRecvError()", "LogRecvBar(double)",
    "LogRecvFinished(QString,int,int)", "OnetimeUpgrade()", "StopProcessLog()",
    "StartSendFirmwareOnetime(QString)", "StartGetLogList()", "DeleteAllLog()",
    "StartGettingLog(T_MavLogInfo,int,int)", "StartDownloadLogList(QList<T_MavLogInfo>,QString)",
    "AddLog(T_LogDataStruct)"};
// Required on every model except index 16, and also the sentinel for OnlineUpgradeCalls in
// kGroupCalls.
const QString kOnline = "OnlineUpdate(QString,QString)";
// Present only for the transport set 3, 5, 7, 8, 9 and 10.
const QString kTransport = "GetTransportMode()";
// Present only for index 13.
const QString kDji = "IsDji(bool)";

using Factory = std::function<QObject*()>;

// Returns a factory that builds a fresh T with no parent on each call; the caller owns the object,
// and MakeModel wraps it in a unique_ptr at once.
template <class T>
Factory Make()
{
    return [] { return new T(nullptr); };
}

// Pairs a registry index with the factory of its controller class.
struct Model
{
    int index;
    Factory make;
};

// Built once, on the first call, as a function-local static; indexes 2 to 20 each appear once, and
// this order is the row order of both data functions.
const QList<Model>& Models()
{
    static const QList<Model> models = {
        {2, Make<RX55>()},      {3, Make<TZ30>()},   {4, Make<RX40>()},    {5, Make<HB70>()},
        {6, Make<HB90Mini>()},  {7, Make<YQ6>()},    {8, Make<DW51>()},    {9, Make<NK80>()},
        {10, Make<DW52>()},     {11, Make<TZ210>()}, {12, Make<HB70V2>()}, {13, Make<TZ210V>()},
        {14, Make<ZE70>()},     {15, Make<TZ230Pro>()}, {16, Make<OV300>()}, {17, Make<QJ70>()},
        {18, Make<RX40K4>()},   {19, Make<ZOR300>()}, {20, Make<RX40K30>()},
    };
    return models;
}

// A new controller of the model at that registry index; null for none.
std::unique_ptr<QObject> MakeModel(int index)
{
    // Linear search; with unique indexes the first match is the only one.
    for (const Model& model : Models())
        if (model.index == index)
            return std::unique_ptr<QObject>(model.make());
    // A missing index gives null, which both tests reject with QVERIFY.
    return nullptr;
}

// Normalizes first, so a signature written with extra spaces still matches moc's stored form;
// indexOfMethod searches signals, slots and invokables alike, so the kind is not checked here.
bool Has(const QMetaObject* meta, const QString& signature)
{
    return meta->indexOfMethod(QMetaObject::normalizedSignature(qPrintable(signature))) >= 0;
}

// Each group's typed calls (ControllerCalls.h), by a slot of the group: a
// model offers the interface exactly where its meta-object offers the slot.
// The window reaches a group only through its interface, so a model class
// without it would silently get none of those calls.
template <class Calls>
bool Implements(QObject* controller)
{
    // dynamic_cast rather than qobject_cast: the Calls types are reached by a cross-cast from
    // QObject, which needs no Qt interface declaration.
    return dynamic_cast<Calls*>(controller) != nullptr;
}

// Each entry pairs a sentinel signature with its checker, and the test demands that both agree:
// index 16 lacks OnlineUpdate, so it must not be an OnlineUpgradeCalls, while its StartGetLogList
// means it must be a FlightLogCalls.
const QList<QPair<QString, bool (*)(QObject*)>> kGroupCalls = {
    {kOnline, &Implements<OnlineUpgradeCalls>},
    {"StartGetLog(QString)", &Implements<LogCalls>},
    {"GetMemoryLeft()", &Implements<MemoryCalls>},
    {"StartGetList()", &Implements<MediaCalls>},
    {"TrySerialConnect(QString)", &Implements<SerialConnectCalls>},
    {kTransport, &Implements<TransportModeCalls>},
    {"StartGetLogList()", &Implements<FlightLogCalls>},
};

} // namespace

class TstControllerContract : public QObject
{
    Q_OBJECT

private slots:
    void interfaceOfEachModel_data();
    void interfaceOfEachModel();
    void firmwarePattern_data();
    void firmwarePattern();
};

void TstControllerContract::interfaceOfEachModel_data()
{
    // One row per model, named by its registry record.
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QSet<int> transport = {3, 5, 7, 8, 9, 10};
    const QSet<int> serial = {14, 16, 17};
    for (const Model& model : Models()) {
        const DeviceRecord record = deviceRegistry.value(model.index);
        // Every model starts from kBase, and each optional group below lands in exactly one list;
        // for index 16, kFlight and kSerial go to present and kOnline to absent.
        QStringList present = kBase;
        QStringList absent;
        (record.logUpload ? present : absent) << kLog;
        (record.memory ? present : absent) << kMemory;
        (record.music ? present : absent) << kMusic;
        (serial.contains(model.index) ? present : absent) << kSerial;
        (model.index == 16 ? present : absent) << kFlight;
        (model.index != 16 ? present : absent) << kOnline;
        (transport.contains(model.index) ? present : absent) << kTransport;
        (model.index == 13 ? present : absent) << kDji;
        QTest::newRow(qPrintable(record.name)) << model.index << present << absent;
    }
}

void TstControllerContract::interfaceOfEachModel()
{
    QFETCH(int, index);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // A fresh instance per row; the unique_ptr deletes it when the row ends, pass or fail.
    const std::unique_ptr<QObject> controller = MakeModel(index);
    QVERIFY(controller);
    const QMetaObject* meta = controller->metaObject();
    // The class name must equal the device name with hyphens removed, so a device named RX40-K4
    // needs the class RX40K4.
    QCOMPARE(QString::fromLatin1(meta->className()), QString(GetDeviceName(index)).remove('-'));
    // The failure message is the signature itself, so it names the offending method.
    for (const QString& signature : present)
        QVERIFY2(Has(meta, signature), qPrintable(signature));
    for (const QString& signature : absent)
        QVERIFY2(!Has(meta, signature), qPrintable(signature));
    // Checked both ways: a cast that succeeds without the sentinel fails, and so does the sentinel
    // without the cast.
    for (const auto& group : kGroupCalls)
        QVERIFY2(group.second(controller.get()) == Has(meta, group.first), qPrintable(group.first));
    // Every model must derive from DeviceController, which the typed firmware check relies on too.
    QVERIFY(qobject_cast<DeviceController*>(controller.get()));

    // Starts as true, so a call that never writes the return value fails the next check; a fresh
    // controller must report that it is not upgrading.
    bool upgrading = true;
    // invokeMethod returns false when the name or the return type does not match, which fails the
    // check.
    QVERIFY(QMetaObject::invokeMethod(controller.get(), "UpgradingStatus", Q_RETURN_ARG(bool, upgrading)));
    QVERIFY(!upgrading);
}

void TstControllerContract::firmwarePattern_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("accepted");
    for (const Model& model : Models()) {
        const QString name = GetDeviceName(model.index);
        // For OV300 every variant below is expected to be accepted.
        const bool any = model.index == 16; // OV300 takes every name
        // The two-digit, four-part form with a lower-case .bin suffix is accepted by every model.
        QTest::addRow("%s ok", qPrintable(name)) << model.index << name + "_V01.02.03.04.bin" << true;
        // Every other model rejects each of these variants (three parts, a one-digit part, an
        // upper-case suffix, a folder prefix, a copy suffix), so its pattern must cover the whole
        // name exactly.
        QTest::addRow("%s three parts", qPrintable(name)) << model.index << name + "_V01.02.03.bin" << any;
        QTest::addRow("%s one digit", qPrintable(name)) << model.index << name + "_V1.02.03.04.bin" << any;
        QTest::addRow("%s upper suffix", qPrintable(name)) << model.index << name + "_V01.02.03.04.BIN" << any;
        QTest::addRow("%s with folder", qPrintable(name)) << model.index << "fw/" + name + "_V01.02.03.04.bin" << any;
        QTest::addRow("%s copy", qPrintable(name)) << model.index << name + "_V01.02.03.04(1).bin" << any;
    }
    // Names that share a prefix: TZ210 must not take TZ210V's file, because its name must be
    // followed directly by _V.
    QTest::newRow("TZ210 is not TZ210V") << 11 << "TZ210V_V01.02.03.04.bin" << false;
    QTest::newRow("RX40 is not RX40-K4") << 4 << "RX40-K4_V01.02.03.04.bin" << false;
    QTest::newRow("HB70 is not HB70V2") << 5 << "HB70V2_V01.02.03.04.bin" << false;
    // NK80 must reject an x where the first dot belongs, so that dot is matched literally.
    QTest::newRow("dot is literal") << 9 << "NK80_V01x02.03.04.bin" << false;
}

void TstControllerContract::firmwarePattern()
{
    QFETCH(int, index);
    QFETCH(QString, fileName);
    QFETCH(bool, accepted);
    const std::unique_ptr<QObject> controller = MakeModel(index);
    QVERIFY(controller);
    // Starts as the wrong answer, so a result that is never written fails the comparison.
    bool result = !accepted;
    QVERIFY(QMetaObject::invokeMethod(controller.get(), "CheckFirmwarePattern", Q_RETURN_ARG(bool, result),
                                      Q_ARG(QString, fileName)));
    QCOMPARE(result, accepted);
    // The window's typed question gives the same answer.
    const auto* typed = qobject_cast<DeviceController*>(controller.get());
    QVERIFY(typed);
    QCOMPARE(typed->AcceptsFirmwareName(fileName), accepted);
}

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstControllerContract)
#include "tst_controllercontract.moc"
