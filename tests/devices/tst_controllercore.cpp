// The real controllers on the shared core: the methods the main window reaches
// by name (invokeMethod, SIGNAL/SLOT text, where a missing or misspelt method
// fails silently at run time) with their kind, return type and access, one
// table per model; each model's constants and switches against the running
// class; YQ6's identity rule; the serial models' constants, methods and
// detection probe; the accessors across threads; the version taken
// from a firmware file name.

#include "AudioProcess.h"
#include "ControllerHarness.h"
#include "DW51.h"
#include "DW52.h"
#include "HB70.h"
#include "HB70V2.h"
#include "HB90Mini.h"
#include "DeviceRegistry.h"
#include "Kolp.h"
#include "ModelControllers.h"
#include "ModelTable.h"
#include "NK80.h"
#include "OV300.h"
#include "QJ70.h"
#include "RX40.h"
#include "RX55.h"
#include "TZ210.h"
#include "TZ30.h"
#include "TZ210V.h"
#include "TZ230Pro.h"
#include "YQ6.h"
#include "ZE70.h"
#include "ZOR300.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <utility>

namespace {

// Checks the real controller classes against fixed expectations. Per-model tables of Row entries
// list each method the main window reaches by name, and CheckMethod looks each one up in the
// class's static meta-object to check its kind, return type and access. Make builds a controller
// through the program's own factory from its display name. The remaining data-driven tests compare
// that controller's profile, reply timeouts and worker thread roles with literal values per model.
// Static helpers are exercised directly: version extraction, memory text, audio names, YQ6
// identity, and the serial and MAVLink probes and handshake checks.
enum Kind { Signal, Slot, Invokable };

// One expected method: its signature as written in the table, its kind, and a return type name for
// invokables only. Elsewhere the return type is null, which becomes an empty QByteArray that
// CheckMethod never compares.
struct Row
{
    const char* signature;
    Kind kind;
    const char* returnType; // for invokables
};

// What the main window calls or connects by name on a transfer-mode model.
const Row kTransferMode[] = {
    {"FirmwareUpgradeFinished(QString)", Signal, nullptr},
    {"FirmwareUpgradeFailed(QString,QString)", Signal, nullptr},
    {"ConnectStatus(bool,QString,QString)", Signal, nullptr},
    {"StartProcessing(QString)", Signal, nullptr},
    {"StopProcessing(QString)", Signal, nullptr},
    {"StateUpdatePrint(QString)", Signal, nullptr},
    {"FileSendBar(int)", Signal, nullptr},
    {"LogRecvBar(int)", Signal, nullptr},
    {"FileSendFinished(QString)", Signal, nullptr},
    {"LogRecvFinished(QString)", Signal, nullptr},
    {"OnlineDownloadBar(int)", Signal, nullptr},
    {"OnlineUploadBar(int)", Signal, nullptr},
    {"OnlineUploadFinished(QString)", Signal, nullptr},
    {"FirmwareTransmissionFinished()", Signal, nullptr},
    {"FirmwareProcessingError()", Signal, nullptr},
    {"TimeoutError(int)", Signal, nullptr},
    {"PrintBar(QString,int)", Signal, nullptr},
    {"SnakeMessage(QString)", Signal, nullptr},
    {"Detacting()", Slot, nullptr},
    {"GetGeneral()", Slot, nullptr},
    {"ClearGeneral()", Slot, nullptr},
    {"StopProcess(QString)", Slot, nullptr},
    {"StartSendFirmware(QString)", Slot, nullptr},
    {"StartGetLog(QString)", Slot, nullptr},
    {"OnlineUpdate(QString,QString)", Slot, nullptr},
    {"OnlineLogUpload(QString)", Slot, nullptr},
    {"OnlineSaveLogData(QString)", Slot, nullptr},
    {"Handle(T_kolpCmd)", Slot, nullptr},
    {"CheckFirmwarePattern(QString)", Invokable, "bool"},
    {"CheckBeforeConnect()", Invokable, "bool"},
    {"UpgradingStatus()", Invokable, "bool"},
};

// What the models that negotiate their transport add.
const Row kNegotiated[] = {
    {"GetTransportMode()", Slot, nullptr},
    {"TransportModeReported(int)", Signal, nullptr},
};

// What the models with free memory but no music add.
const Row kMemoryOnly[] = {
    {"UpdateMemory(QString)", Signal, nullptr},
    {"StartGettingList()", Signal, nullptr},
    {"MemoryError()", Signal, nullptr},
    {"GetMemoryLeft()", Slot, nullptr},
    {"MemoryLeftStatus()", Invokable, "qlonglong"},
};

// What the audio payloads add: free memory, music, media list.
const Row kAudio[] = {
    {"UpdateMemory(QString)", Signal, nullptr},
    {"StartGettingList()", Signal, nullptr},
    {"MemoryError()", Signal, nullptr},
    {"MusicProcessing(int)", Signal, nullptr},
    {"MediaListBar(int)", Signal, nullptr},
    {"MediaListRecvFinished(QString)", Signal, nullptr},
    {"Finished_DeleteMusicList(QString)", Signal, nullptr},
    {"MusicProcessingError()", Signal, nullptr},
    {"AddMusic(QString)", Signal, nullptr},
    {"DelMusic(uint8_t)", Signal, nullptr},
    {"GetMemoryLeft()", Slot, nullptr},
    {"DeleteFileByIndex(uint8_t)", Slot, nullptr},
    {"StartGetList()", Slot, nullptr},
    {"StartSendMusicList(QStringList)", Slot, nullptr},
    {"StartSendMusic(QString)", Slot, nullptr},
    {"CheckSendMusicList(QString)", Slot, nullptr},
    {"GetListFromFile(QString)", Slot, nullptr},
    {"MemoryLeftStatus()", Invokable, "qlonglong"},
};

// What the main window calls or connects by name on OV300, which has no log
// upload and no online upgrade but the serial connect and the flight logs.
const Row kFlightUnit[] = {
    {"FirmwareUpgradeFinished(QString)", Signal, nullptr},
    {"FirmwareUpgradeFailed(QString,QString)", Signal, nullptr},
    {"ConnectStatus(bool,QString,QString)", Signal, nullptr},
    {"StartProcessing(QString)", Signal, nullptr},
    {"StopProcessing(QString)", Signal, nullptr},
    {"StateUpdatePrint(QString)", Signal, nullptr},
    {"SerialConnectCallback(bool)", Signal, nullptr},
    {"FirmwareProcessingError()", Signal, nullptr},
    {"StartGettingLogList()", Signal, nullptr},
    {"AddLog(T_LogDataStruct)", Signal, nullptr},
    {"LoglistRecvFinished(uint16_t)", Signal, nullptr},
    {"LoglistRecvError()", Signal, nullptr},
    {"StartGettingLog(T_MavLogInfo,int,int)", Signal, nullptr},
    {"LogRecvBar(double)", Signal, nullptr},
    {"LogRecvFinished(QString,int,int)", Signal, nullptr},
    {"FileSendFinished(QString)", Signal, nullptr},
    {"FileSendBar(int)", Signal, nullptr},
    {"OnlineDownloadBar(int)", Signal, nullptr},
    {"OnetimeUpgrade()", Signal, nullptr},
    {"FirmwareTransmissionFinished()", Signal, nullptr},
    {"TimeoutError(int)", Signal, nullptr},
    {"PrintBar(QString,int)", Signal, nullptr},
    {"SnakeMessage(QString)", Signal, nullptr},
    {"TrySerialConnect(QString)", Invokable, "bool"},
    {"Detacting()", Slot, nullptr},
    {"GetGeneral()", Slot, nullptr},
    {"ClearGeneral()", Slot, nullptr},
    {"StopProcess(QString)", Slot, nullptr},
    {"StopProcessLog()", Slot, nullptr},
    {"Reboot()", Slot, nullptr},
    {"StartSendFirmware(QString)", Slot, nullptr},
    {"StartSendFirmwareOnetime(QString)", Slot, nullptr},
    {"StartGetLogList()", Slot, nullptr},
    {"DeleteAllLog()", Slot, nullptr},
    {"StartDownloadLogList(QList<T_MavLogInfo>,QString)", Slot, nullptr},
    {"StartDownloadLog(T_MavLogInfo,QString)", Slot, nullptr},
    {"CheckDownloadLogList(bool,uint16_t,uint32_t,QString)", Slot, nullptr},
    {"Handle(mavlink_message_t)", Slot, nullptr},
    {"BLChangeStageHandle(int)", Slot, nullptr},
    {"BLErrorStageHandle(int)", Slot, nullptr},
    {"CheckFirmwarePattern(QString)", Invokable, "bool"},
    {"UpgradingStatus()", Invokable, "bool"},
};

// Slots that only the controller itself reaches (and that may be private).
const char* const kPrivateSlots[] = {"Handle(T_kolpCmd)", "CheckSendMusicList(QString)", "GetListFromFile(QString)",
                                     "Handle(mavlink_message_t)", "BLChangeStageHandle(int)",
                                     "BLErrorStageHandle(int)"};

// Checks that a method the main window reaches by name exists with its kind,
// return type and access.
void CheckMethod(const QMetaObject* meta, const QByteArray& signature, int kind, const QByteArray& returnType)
{
    // Normalizes, so that spacing in a table entry cannot cause a false miss.
    const QByteArray normalized = QMetaObject::normalizedSignature(signature.constData());
    // indexOfMethod also covers inherited methods, so a method declared in a shared base class
    // satisfies the row.
    const int index = meta->indexOfMethod(normalized.constData());
    // A failed check returns from this helper only; each caller calls it last, so nothing runs
    // after a failure.
    QVERIFY2(index >= 0, normalized.constData());
    const QMetaMethod method = meta->method(index);
    switch (Kind(kind)) {
    case Signal:
        QCOMPARE(method.methodType(), QMetaMethod::Signal);
        // Cross-checks the result with the signal-only lookup.
        QVERIFY(meta->indexOfSignal(normalized.constData()) >= 0);
        break;
    case Slot:
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        QVERIFY(meta->indexOfSlot(normalized.constData()) >= 0);
        break;
    case Invokable:
        // An invokable may be a Q_INVOKABLE method or a slot, since slots are invokable too;
        // TrySerialConnect(QString) is listed as Invokable for OV300, while serialModels finds it
        // as a slot on QJ70 and ZE70.
        QVERIFY(method.methodType() == QMetaMethod::Method || method.methodType() == QMetaMethod::Slot);
        // Compared as text, for example bool or qlonglong, so a different return type fails even
        // when the name matches.
        QCOMPARE(QByteArray(method.typeName()), returnType);
        break;
    }
    // Matched against the table's own spelling, not the normalized one, so an entry in
    // kPrivateSlots must be written exactly as it is in the rows.
    bool own = false;
    for (const char* privateSlot : kPrivateSlots)
        own = own || signature == privateSlot;
    // Public slots only: the main window is another object.
    if (Kind(kind) == Slot && !own)
        QCOMPARE(method.access(), QMetaMethod::Public);
}

// A view of one static Row array; {nullptr, 0} means no rows, and the loops over it then run zero
// times.
struct RowSet
{
    const Row* rows;
    int count;
};

// Takes the array by reference, so N, and with it count, comes from the array itself:
// Set(kNegotiated) gives {kNegotiated, 2}.
template <size_t N>
constexpr RowSet Set(const Row (&rows)[N])
{
    return {rows, int(N)};
}

// One entry of kModels: the display name used in test-row names, the class's static meta-object,
// and up to two extra Row sets that are checked after kTransferMode.
struct Model
{
    const char* name;
    const QMetaObject* meta;
    RowSet extra; // beyond kTransferMode
    RowSet more = {nullptr, 0}; // a second set, for a model with two
};

// Later models add their line (and a table of their own where their set
// differs from kTransferMode).
const Model kModels[] = {
    {"YQ6", &YQ6::staticMetaObject, Set(kNegotiated)},
    {"DW51", &DW51::staticMetaObject, Set(kNegotiated)},
    {"NK80", &NK80::staticMetaObject, Set(kNegotiated)},
    {"DW52", &DW52::staticMetaObject, Set(kNegotiated)},
    {"RX40", &RX40::staticMetaObject, Set(kAudio)},
    {"RX40K30", &RX40K30::staticMetaObject, Set(kAudio)},
    {"RX40K4", &RX40K4::staticMetaObject, Set(kAudio)},
    {"RX55", &RX55::staticMetaObject, Set(kAudio)},
    {"TZ210", &TZ210::staticMetaObject, Set(kAudio)},
    {"TZ210V", &TZ210V::staticMetaObject, Set(kAudio)},
    {"TZ230Pro", &TZ230Pro::staticMetaObject, Set(kAudio)},
    {"HB70", &HB70::staticMetaObject, Set(kNegotiated)},
    {"HB90Mini", &HB90Mini::staticMetaObject, {nullptr, 0}},
    {"HB70V2", &HB70V2::staticMetaObject, Set(kMemoryOnly)},
    {"ZOR300", &ZOR300::staticMetaObject, Set(kMemoryOnly)},
    {"TZ30", &TZ30::staticMetaObject, Set(kAudio), Set(kNegotiated)},
};

// The controller the program builds for the model of that display name;
// null for a name that is not a network model's.
NetworkController* Make(const QString& model)
{
    // Matches the display name exactly, so RX40-K4 finds the model whose class is RX40K4.
    for (const ModelFacts& facts : AllModels()) {
        if (model != QLatin1String(facts.name))
            continue;
        // Built by the program's own factory from the registry index.
        DeviceController* controller = CreateModelController(facts.index);
        // Serial models are not NetworkControllers: the cast yields null, and the controller is
        // deleted here rather than leaked. The caller owns any non-null result.
        auto* network = qobject_cast<NetworkController*>(controller);
        if (!network)
            delete controller;
        return network;
    }
    // An unknown name gives null.
    return nullptr;
}

// The name of an audio entry point, for the tables.
QString AudioEntryName(QString (*run)(const QString&))
{
    // Maps each listed AudioProcess entry point to its name by comparing function pointers.
    const std::pair<QString (*)(const QString&), const char*> entries[] = {
        {&AudioProcess::ToWAV, "ToWAV"},           {&AudioProcess::ToMP3, "ToMP3"},
        {&AudioProcess::ToMP3Compress, "ToMP3Compress"}, {&AudioProcess::RX55Algo, "RX55Algo"},
        {&AudioProcess::TZ30Algo, "TZ30Algo"},     {&AudioProcess::RX40Algo, "RX40Algo"},
        {&AudioProcess::TZ210Algo, "TZ210Algo"},   {&AudioProcess::TZ210VAlgo, "TZ210VAlgo"},
        {&AudioProcess::TZ230ProAlgo, "TZ230ProAlgo"},
    };
    for (const auto& entry : entries)
        if (entry.first == run)
            return QString::fromLatin1(entry.second);
    // An entry point that is not listed reads as ?, so a mismatch shows up in the compared text.
    return QStringLiteral("?");
}

// The using-declaration puts NK80's VersionFromFileName in this struct's public scope, so the test
// can call it through VersionProbe.
struct VersionProbe : NK80
{
    using NK80::VersionFromFileName;
};

} // namespace

class TestControllerCore : public QObject
{
    Q_OBJECT

private slots:
    // Registers the record meta-types before any test row needs them.
    void initTestCase() { RegisterDeviceRecordMetaTypes(); }

    void methodsByName_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("returnType");
        // k indexes kModels, not the registry; each row is named after the model and the
        // signature, for example NK80 GetTransportMode().
        auto add = [](int k, const Row& r) {
            QTest::addRow("%s %s", kModels[k].name, r.signature)
                << k << QByteArray(r.signature) << int(r.kind) << QByteArray(r.returnType);
        };
        // Every model gets the kTransferMode rows, then its extra set, then its second set; TZ30
        // is the only one with a second set.
        for (int k = 0; k < int(std::size(kModels)); ++k) {
            for (const Row& r : kTransferMode)
                add(k, r);
            for (int i = 0; i < kModels[k].extra.count; ++i)
                add(k, kModels[k].extra.rows[i]);
            for (int i = 0; i < kModels[k].more.count; ++i)
                add(k, kModels[k].more.rows[i]);
        }
    }

    void methodsByName()
    {
        QFETCH(int, model);
        QFETCH(QByteArray, signature);
        QFETCH(int, kind);
        QFETCH(QByteArray, returnType);
        // Checks against the static meta-object, so no instance is built.
        CheckMethod(kModels[model].meta, signature, kind, returnType);
    }

    // The main window's own calls, through the meta-object as it makes them.
    void invokablesByName()
    {
        // Built in this thread, so the direct calls below run here.
        NK80 nk80;
        bool ok = false;
        // The same by-name call the window makes; a wrong name or argument type makes invokeMethod
        // return false.
        QVERIFY(QMetaObject::invokeMethod(&nk80, "CheckFirmwarePattern", Qt::DirectConnection,
                                          Q_RETURN_ARG(bool, ok), Q_ARG(QString, QStringLiteral("NK80_V01.02.03.04.bin"))));
        QVERIFY(ok);
        // Another model's well-formed name is rejected.
        QVERIFY(QMetaObject::invokeMethod(&nk80, "CheckFirmwarePattern", Qt::DirectConnection,
                                          Q_RETURN_ARG(bool, ok), Q_ARG(QString, QStringLiteral("DW51_V01.02.03.04.bin"))));
        QVERIFY(!ok);
        // No local 169.254 address in this namespace: the guard holds the link back.
        QVERIFY(QMetaObject::invokeMethod(&nk80, "CheckBeforeConnect", Qt::DirectConnection, Q_RETURN_ARG(bool, ok)));
        QVERIFY(!ok);
    }

    // UpgradingStatus is asked blocking from the GUI thread while the
    // controller runs in its own; GeneralInfo is read from any thread.
    void accessorsFromAnotherThread()
    {
        ControllerRig<NK80> rig;
        bool upgrading = true;
        // BlockingQueuedConnection waits until the controller's thread has run the call; that
        // thread must differ from this one, or the call would deadlock.
        QVERIFY(QMetaObject::invokeMethod(rig.controller, "UpgradingStatus", Qt::BlockingQueuedConnection,
                                          Q_RETURN_ARG(bool, upgrading)));
        QVERIFY(!upgrading);
        const GeneralReader reader = GeneralReaderOf(rig.controller);
        T_OvuGeneralStruct general;
        // Set in advance, so the check proves that the reader overwrote sn with a fresh
        // controller's empty value.
        general.sn = QStringLiteral("x");
        reader(general);
        QVERIFY(general.sn.isEmpty());
        // NK80 has four worker roles, a separate http one among them.
        QCOMPARE(rig.controller->WorkerThreadRoles(), (QStringList{"link", "transfer", "http", "online"}));
    }

    // The version the device must report after a hand-over of this file.
    void versionFromFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        // The rows fit one rule: the version starts two characters after the first underscore and
        // ends at the last dot, or at the end if there is none. Here the underscore is at 4, so
        // the version starts at 6 and stops before .bin.
        QTest::newRow("model file") << "NK80_V01.02.03.04.bin" << "01.02.03.04";
        // With no underscore the search gives -1, so the version starts at 1 and skips only the
        // first character.
        QTest::newRow("no underscore: from the second character") << "NK80V01.bin" << "K80V01";
        QTest::newRow("no dot: the whole rest") << "NK80_V01" << "01";
        // The first underscore is at 1, so the version starts at 3, which is the second
        // underscore, and the result keeps it.
        QTest::newRow("first underscore counts") << "A_B_C.bin" << "_C";
    }

    void versionFromFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QCOMPARE(VersionProbe::VersionFromFileName(name), version);
    }

    // Each model's facts, written down here from the models' own
    // documentation, against a running instance of its class.
    void modelFacts_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("snPrefix"); // empty: a rule of the model's own
        QTest::addColumn<QByteArray>("firmwarePrefix");
        QTest::addColumn<QByteArray>("archive");
        // The prefix a local address must have for CheckBeforeConnect; rows that pass no guard get
        // 169.254.
        QTest::addColumn<QByteArray>("guard");
        auto row = [](const char* model, const char* className, int index, const char* address, int port,
                      const char* sn, const char* firmware, const char* archive, const char* guard = "169.254") {
            QTest::newRow(model) << QString::fromLatin1(model) << QString::fromLatin1(className) << index
                                 << QByteArray(address) << port << QByteArray(sn) << QByteArray(firmware)
                                 << QByteArray(archive) << QByteArray(guard);
        };
        row("NK80", "NK80", 9, "169.254.37.10", 8320, "8QWA", "NK80_V", "nk80log.tar");
        row("DW51", "DW51", 8, "169.254.37.9", 8319, "3QKB", "DW51_V", "dw51log.tar");
        row("DW52", "DW52", 10, "169.254.37.11", 8321, "4QKB", "DW52_V", "dw52log.tar");
        row("YQ6", "YQ6", 7, "169.254.37.8", 8315, "", "YQ6_V", "yq6_log.tar");
        row("RX40", "RX40", 4, "169.254.37.7", 24999, "4QYE", "RX40_V", "rx40log.tar");
        // The display name has a hyphen and the class name does not; Make looks the model up by
        // its display name.
        row("RX40-K30", "RX40K30", 20, "169.254.37.116", 25008, "4Q5E", "RX40-K30_V", "rx40k30log.tar");
        row("RX40-K4", "RX40K4", 18, "169.254.37.115", 25006, "4Q6E", "RX40-K4_V", "rx40k4log.tar");
        row("RX55", "RX55", 2, "169.254.37.5", 8305, "5QWE", "RX55_V", "rx55log.tar");
        // TZ210 and ZOR300 sit in other address ranges, and their guards follow their own
        // addresses.
        row("TZ210", "TZ210", 11, "192.168.88.1", 25001, "4KWG", "TZ210_V", "OVU_LOG_TZ210.tar", "192.168.88");
        row("TZ210V", "TZ210V", 13, "169.254.37.113", 25004, "4QWH", "TZ210V_V", "OVU_LOG_TZ210V.tar");
        row("TZ230Pro", "TZ230Pro", 15, "169.254.37.114", 25005, "5KSJ", "TZ230Pro_V", "tz230prolog.tar");
        row("HB70", "HB70", 5, "169.254.37.3", 8310, "3QWC", "HB70_V", "hb70log.tar");
        row("HB90Mini", "HB90Mini", 6, "169.254.37.4", 8311, "8QWD", "HB90Mini_V", "hb90minilog.tar");
        row("HB70V2", "HB70V2", 12, "169.254.37.112", 25003, "5QWC", "HB70V2_V", "hb70v2log.tar");
        row("ZOR300", "ZOR300", 19, "192.168.16.160", 25007, "ZOR300TEST", "ZOR300_V", "zor300log.tar", "192.168.16");
        row("TZ30", "TZ30", 3, "169.254.37.6", 8308, "4QYH", "TZ30_V", "tz30log.tar");
    }

    void modelFacts()
    {
        QFETCH(QString, model);
        QFETCH(QString, className);
        QFETCH(int, index);
        QFETCH(QByteArray, address);
        QFETCH(int, port);
        QFETCH(QByteArray, snPrefix);
        QFETCH(QByteArray, firmwarePrefix);
        QFETCH(QByteArray, archive);
        QFETCH(QByteArray, guard);
        // Owns the controller; a null from Make stops the row at the next check.
        std::unique_ptr<NetworkController> c(Make(model));
        QVERIFY(c);
        QCOMPARE(QString::fromLatin1(c->metaObject()->className()), className);
        QCOMPARE(c->DisplayName(), model);
        const ControllerProfile& p = c->profile();
        QCOMPARE(p.deviceIndex, index);
        QCOMPARE(QByteArray(p.address), address);
        QCOMPARE(int(p.port), port);
        QCOMPARE(QByteArray(p.guardPrefix), guard);
        QCOMPARE(QByteArray(p.snPrefix), snPrefix);
        QCOMPARE(QByteArray(p.firmwarePrefix), firmwarePrefix);
        QCOMPARE(QByteArray(p.logArchiveName), archive);
    }

    // The transfer-mode models' time-outs and threads.
    void modelConstants_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<int>>("timeouts"); // firmware Y, firmware H, log Y, log H
        QTest::newRow("NK80") << "NK80" << QList<int>{3000, 3000, 10000, 5000};
        QTest::newRow("DW51") << "DW51" << QList<int>{3000, 3000, 3000, 10000};
        QTest::newRow("DW52") << "DW52" << QList<int>{3000, 3000, 3000, 10000};
        QTest::newRow("YQ6") << "YQ6" << QList<int>{3000, 20000, 30000, 10000};
    }

    void modelConstants()
    {
        QFETCH(QString, model);
        QFETCH(QList<int>, timeouts);
        std::unique_ptr<NetworkController> c(Make(model));
        QVERIFY(c);
        const ControllerProfile& p = c->profile();
        // All four rows share the negotiated transport; only their reply timeouts differ.
        QCOMPARE(p.transport, TransportKind::Negotiated);
        const ReplyTimeouts t = c->replyTimeouts();
        // Compared as one list, so a failure prints all four values.
        QCOMPARE((QList<int>{t.firmwareYModem, t.firmwareHttp, t.logYModem, t.logHttp}), timeouts);
        QCOMPARE(c->WorkerThreadRoles(), (QStringList{"link", "transfer", "http", "online"}));
        // The separate http thread is the third worker role in the list above.
        QVERIFY(p.separateHttpThread);
        QCOMPARE(p.onlineDownloadThread, WorkerRole::Online);
        QCOMPARE(p.stopDelayMs, 0);
        QVERIFY(!p.identityClearsPaths);
        QVERIFY(p.onlineUpdateNeedsLink);
        QVERIFY(p.getLogNeedsLink);
        // A fresh controller reports transport mode 1.
        QCOMPARE(c->TransportMode(), 1);
    }

    // The RX40 family and the TZ models built on it: RX40's switches in each
    // member; only the two younger RX40s show the online start hint; the TZ
    // models convert their music in one step (progress 46 after it), and
    // TZ230Pro waits less for its log and notes every expiry of its timer.
    void rx40FamilyConstants_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("startHint");
        QTest::addColumn<int>("logTimeout");
        QTest::addColumn<QString>("musicStep"); // "entry progress debug"; empty: sent unchanged
        QTest::addColumn<QByteArray>("encryptFailedDebug");
        QTest::addColumn<QByteArray>("expiryDebug");
        // The two encryption-failure texts: TZ210 keeps RX40's text, while TZ210V and TZ230Pro use
        // the other.
        const QByteArray rx40Encrypt = "设备加密失败！";
        const QByteArray tzEncrypt = "固件加密失败！";
        // An empty music step string means the chain has no steps.
        QTest::newRow("RX40") << "RX40" << false << 10000 << "" << rx40Encrypt << QByteArray();
        QTest::newRow("RX40-K30") << "RX40-K30" << true << 10000 << "" << rx40Encrypt << QByteArray();
        QTest::newRow("RX40-K4") << "RX40-K4" << true << 10000 << "" << rx40Encrypt << QByteArray();
        // The TZ models have one step each, written as the entry point, the progress 46 after it,
        // and its failure debug text.
        QTest::newRow("TZ210") << "TZ210" << false << 10000 << "ToMP3Compress 46 ToMP3Compress错误" << rx40Encrypt
                               << QByteArray();
        QTest::newRow("TZ210V") << "TZ210V" << false << 10000 << "TZ210VAlgo 46 算法处理错误" << tzEncrypt
                                << QByteArray();
        // Only TZ230Pro sets the timer expiry debug text and the shorter log timeout of 5000.
        QTest::newRow("TZ230Pro") << "TZ230Pro" << false << 5000 << "TZ230ProAlgo 46 算法处理错误" << tzEncrypt
                                  << QByteArray("timeout");
    }

    void rx40FamilyConstants()
    {
        QFETCH(QString, model);
        QFETCH(bool, startHint);
        QFETCH(int, logTimeout);
        QFETCH(QString, musicStep);
        QFETCH(QByteArray, encryptFailedDebug);
        QFETCH(QByteArray, expiryDebug);
        std::unique_ptr<NetworkController> c(Make(model));
        QVERIFY(c);
        const ControllerProfile& p = c->profile();
        QCOMPARE(p.transport, TransportKind::DeviceHttp);
        const ReplyTimeouts t = c->replyTimeouts();
        // The firmware HTTP timeout is 20000 for all six models; only the log timeout varies by
        // row.
        QCOMPARE((QList<int>{t.firmwareHttp, t.logHttp, t.musicHttp, t.mediaListHttp}),
                 (QList<int>{20000, logTimeout, 3000, 3000}));
        // Three roles, with no separate http thread.
        QCOMPARE(c->WorkerThreadRoles(), (QStringList{"link", "transfer", "online"}));
        QCOMPARE(p.onlineDownloadThread, WorkerRole::Transfer);
        QVERIFY(p.onlineDownloadWaitHint);
        QCOMPARE(p.onlineDownloadStartHint, startHint);
        QVERIFY(!p.stopClearsPending);
        QCOMPARE(p.stopDelayMs, 300);
        QVERIFY(p.identityResetsHttpPair);
        QVERIFY(p.identityClearsPaths);
        QVERIFY(!FindModel(p.deviceIndex)->resetsTransportMode);
        QVERIFY(!p.onlineUpdateNeedsLink);
        QVERIFY(!p.getLogNeedsLink);
        QVERIFY(p.firmwareMemoryCheck);
        QStringList steps;
        // Each step becomes its entry point, progress and debug text, and the steps are joined
        // with a bar: with no steps the join is empty and matches the empty row value, and two
        // steps would read a|b.
        for (size_t i = 0; i < p.musicSteps.size(); ++i) {
            const MusicStep& step = p.musicSteps[i];
            steps << QStringLiteral("%1 %2 %3")
                         .arg(AudioEntryName(step.run))
                         .arg(step.progressAfter)
                         .arg(QString::fromUtf8(step.failureDebug));
        }
        QCOMPARE(steps.join(QLatin1Char('|')), musicStep);
        QVERIFY(p.musicNeedsLink);
        QVERIFY(!p.musicClearsPctmp);
        QCOMPARE(p.musicEndDelayMs, 200);
        // The delete command is compared as an int, so a failure prints a number.
        QCOMPARE(int(p.deleteCommand), 0x32);
        QCOMPARE(QByteArray(p.encryptFailedDebug), encryptFailedDebug);
        QCOMPARE(QByteArray(p.replyTimerExpiryDebug), expiryDebug);
        // The move-failure text is shared by the whole family.
        QCOMPARE(QByteArray(p.moveFailedDebug), QByteArray("Http move to "));
    }

    // RX55: every operation by YModem inside KOLP frames, with the start
    // commands, time-outs, threads, switches and music chain of the model.
    void rx55Constants()
    {
        // Constructed directly, without the factory.
        RX55 c;
        const ControllerProfile& p = c.profile();
        QCOMPARE(p.transport, TransportKind::KolpYModem);
        const ReplyTimeouts t = c.replyTimeouts();
        QCOMPARE((QList<int>{t.firmwareYModem, t.logYModem, t.musicYModem, t.mediaListYModem}),
                 (QList<int>{3000, 10000, 3000, 3000}));
        // Reads the YModem start command and sub-command that the profile stores for one
        // operation.
        auto start = [&p](int op) { return QList<int>{p.yModemStarts[op].command, p.yModemStarts[op].sub}; };
        QCOMPARE(start(OpFirmware), (QList<int>{0xF1, 0x01}));
        QCOMPARE(start(OpLog), (QList<int>{0xF3, 0x00}));
        QCOMPARE(start(OpMusic), (QList<int>{0xF1, 0x00}));
        QCOMPARE(start(OpMediaList), (QList<int>{0xF3, 0x02}));
        QCOMPARE(c.WorkerThreadRoles(), (QStringList{"link", "transfer", "online"}));
        QCOMPARE(p.onlineDownloadThread, WorkerRole::Online);
        QVERIFY(!p.onlineDownloadStartHint);
        QVERIFY(!p.onlineDownloadWaitHint);
        QVERIFY(!p.stopClearsPending);
        QCOMPARE(p.stopDelayMs, 0);
        QVERIFY(!p.identityResetsHttpPair);
        QVERIFY(!p.identityClearsPaths);
        QVERIFY(!FindModel(p.deviceIndex)->resetsTransportMode);
        QVERIFY(p.onlineUpdateNeedsLink);
        QVERIFY(p.getLogNeedsLink);
        // The preparation debug texts, in the order encryption failure, move failure,
        // initialization failure.
        QCOMPARE((QStringList{QString::fromUtf8(p.encryptFailedDebug), QString::fromUtf8(p.moveFailedDebug),
                              QString::fromUtf8(p.initFailedDebug)}),
                 (QStringList{"固件加密失败！", "Move to ", "发送固件初始化错误！"}));
        QVERIFY(!p.moveFailedSnack);
        QVERIFY(p.ymodemInitFailSnack);
        QVERIFY(p.ymodemSendPrintBar);
        QCOMPARE(QString::fromUtf8(p.ymodemLogAccepted.source), QStringLiteral("日志接收中..."));
        QVERIFY(p.ymodemLogAccepted.translated);
        QVERIFY(p.firmwareMemoryCheck);
        QVERIFY(!p.musicNeedsLink);
        QVERIFY(p.musicClearsPctmp);
        QCOMPARE(p.musicEndDelayMs, 0);
        QCOMPARE(int(p.deleteCommand), 0x23);
        // Collects each step's progress and failure text to compare as whole lists, then checks
        // each step's entry point by pointer.
        QList<int> progress;
        QStringList failures;
        for (size_t i = 0; i < p.musicSteps.size(); ++i) {
            progress << p.musicSteps[i].progressAfter;
            failures << QString::fromUtf8(p.musicSteps[i].failureDebug);
        }
        // The progress reported after each of the three steps.
        QCOMPARE(progress, (QList<int>{23, 46, 78}));
        QCOMPARE(failures, (QStringList{"ToWav错误", "算法处理错误", "ToMP3错误"}));
        QVERIFY(p.musicSteps[0].run == &AudioProcess::ToWAV);
        QVERIFY(p.musicSteps[1].run == &AudioProcess::RX55Algo);
        QVERIFY(p.musicSteps[2].run == &AudioProcess::ToMP3);
    }

    // HB70, HB90Mini, HB70V2 and ZOR300: each one's switches, written as
    // "name=value" so that a row reads as the model's list of differences
    // and a failure names the switch.
    void fixedTransportSwitches_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("switches");
        const QStringList httpPair{"pairs=fw 2/0 log 3/2"};
        // Each entry is one switch as fixedTransportSwitches renders it, in the same order,
        // because the whole list is compared at once.
        QTest::newRow("HB70") << "HB70" << QStringList{
            "transport=negotiated", "mode3=own server", "timeouts=3000 3000 3000 10000",
            "threads=link, transfer, online",
            "stop=keeps pending, at once", "identity=pair reset", "resets mode=yes", "link checks=online, log",
            "online thread=online", "online hints=none", "log start hint=yes", "memory check=no",
            "general=FF", "keep-alive=none", "guard=169.254", "encrypt debug=固件加密失败！",
            "move debug=Move to |发送固件初始化错误！", "ymodem=print bar", "ymodem log=Waiting",
            "server pairs=fw 0/0 log 1/2"};
        QTest::newRow("HB90Mini") << "HB90Mini" << QStringList{
            "transport=YModem", "mode3=device HTTP", "timeouts=3000 3000 10000 5000",
            "threads=link, transfer, online",
            "stop=keeps pending, at once", "identity=-", "resets mode=no", "link checks=online, log",
            "online thread=online", "online hints=none", "log start hint=yes", "memory check=no",
            "general=FF", "keep-alive=none", "guard=169.254", "encrypt debug=设备加密失败！",
            "move debug=Move to |发送固件初始化错误！", "ymodem=print bar, snack when it cannot start",
            "ymodem log=日志接收中... translated", "server pairs=fw 0/0 log 1/2"};
        QTest::newRow("HB70V2") << "HB70V2" << QStringList{
            "transport=device HTTP", "mode3=device HTTP", "timeouts=3000 3000 10000 10000",
            "threads=link, transfer, online",
            "stop=keeps pending, 300 ms", "identity=pair reset, paths cleared", "resets mode=no", "link checks=-",
            "online thread=transfer", "online hints=none", "log start hint=yes", "memory check=yes",
            "general=FF", "keep-alive=none", "guard=169.254", "encrypt debug=固件加密失败！",
            "move debug=Http move to |[Http]发送固件初始化错误！", "ymodem=print bar",
            "ymodem log=Waiting", "server pairs=fw 0/0 log 1/2"};
        // ZOR300 differs from HB70V2 only in the online hints, the log start hint, the general
        // form, the keep-alive and the guard.
        QTest::newRow("ZOR300") << "ZOR300" << QStringList{
            "transport=device HTTP", "mode3=device HTTP", "timeouts=3000 3000 10000 10000",
            "threads=link, transfer, online",
            "stop=keeps pending, 300 ms", "identity=pair reset, paths cleared", "resets mode=no", "link checks=-",
            "online thread=transfer", "online hints=start", "log start hint=no", "memory check=yes",
            "general=FD", "keep-alive=PING\\n every 1000 ms", "guard=192.168.16 and the registry entry",
            "encrypt debug=固件加密失败！", "move debug=Http move to |[Http]发送固件初始化错误！",
            "ymodem=print bar", "ymodem log=Waiting", "server pairs=fw 0/0 log 1/2"};
    }

    void fixedTransportSwitches()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, switches);
        std::unique_ptr<NetworkController> c(Make(model));
        QVERIFY(c);
        const ControllerProfile& p = c->profile();
        const ReplyTimeouts t = c->replyTimeouts();
        // Renders a flag as yes or no.
        auto yes = [](bool b) { return QString::fromLatin1(b ? "yes" : "no"); };
        // Joins the parts with commas; an empty list renders as a dash.
        auto join = [](const QStringList& parts) { return parts.isEmpty() ? QStringLiteral("-") : parts.join(", "); };
        QStringList got;
        // Any transport other than the three named ones renders as raw.
        got << QStringLiteral("transport=")
                   + (p.transport == TransportKind::Negotiated ? "negotiated"
                      : p.transport == TransportKind::DeviceHttp ? "device HTTP"
                      : p.transport == TransportKind::KolpYModem ? "YModem"
                                                                  : "raw");
        got << QStringLiteral("mode3=") + (p.modeThreeCarrier == Carrier::ProgramHttp ? "own server" : "device HTTP");
        got << QStringLiteral("timeouts=%1 %2 %3 %4").arg(t.firmwareYModem).arg(t.firmwareHttp).arg(t.logYModem).arg(t.logHttp);
        got << QStringLiteral("threads=") + c->WorkerThreadRoles().join(", ");
        // A zero delay renders as at once, and 300 renders as 300 ms.
        got << QStringLiteral("stop=%1, %2")
                   .arg(p.stopClearsPending ? "clears pending" : "keeps pending",
                        p.stopDelayMs ? QStringLiteral("%1 ms").arg(p.stopDelayMs) : QStringLiteral("at once"));
        QStringList identity;
        if (p.identityResetsHttpPair)
            identity << QStringLiteral("pair reset");
        if (p.identityClearsPaths)
            identity << QStringLiteral("paths cleared");
        got << QStringLiteral("identity=") + join(identity);
        // The window resets the mode by the model table's flag.
        got << QStringLiteral("resets mode=") + yes(FindModel(p.deviceIndex)->resetsTransportMode);
        QStringList links;
        if (p.onlineUpdateNeedsLink)
            links << QStringLiteral("online");
        if (p.getLogNeedsLink)
            links << QStringLiteral("log");
        got << QStringLiteral("link checks=") + join(links);
        got << QStringLiteral("online thread=") + (p.onlineDownloadThread == WorkerRole::Online ? "online" : "transfer");
        QStringList hints;
        if (p.onlineDownloadStartHint)
            hints << QStringLiteral("start");
        if (p.onlineDownloadWaitHint)
            hints << QStringLiteral("wait");
        // Renders none when neither hint is set, otherwise start and wait in that order.
        got << QStringLiteral("online hints=") + (hints.isEmpty() ? QStringLiteral("none") : hints.join(", "));
        got << QStringLiteral("log start hint=") + yes(p.httpLogStartHint);
        got << QStringLiteral("memory check=") + yes(p.firmwareMemoryCheck);
        // FourStrings renders as FD, any other form as FF.
        got << QStringLiteral("general=") + (p.general == GeneralForm::FourStrings ? "FD" : "FF");
        // A zero interval renders as none; otherwise the bytes are shown with each newline written
        // as backslash n, so the ZOR300 row reads PING\n every 1000 ms.
        got << QStringLiteral("keep-alive=")
                   + (p.keepAliveMs ? QString::fromLatin1(p.keepAliveBytes).replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                                          + QStringLiteral(" every %1 ms").arg(p.keepAliveMs)
                                    : QStringLiteral("none"));
        // A set connectCondition adds the registry clause after the prefix.
        got << QStringLiteral("guard=") + QString::fromLatin1(p.guardPrefix)
                   + (p.connectCondition ? QStringLiteral(" and the registry entry") : QString());
        got << QStringLiteral("encrypt debug=") + QString::fromUtf8(p.encryptFailedDebug);
        got << QStringLiteral("move debug=") + QString::fromUtf8(p.moveFailedDebug) + QLatin1Char('|')
                   + QString::fromUtf8(p.initFailedDebug);
        // Unset switches become empty strings, which the one-character pattern filters out; with
        // none left, join renders a dash.
        got << QStringLiteral("ymodem=")
                   + join(QStringList{p.ymodemSendPrintBar ? QStringLiteral("print bar") : QString(),
                                      p.ymodemInitFailSnack ? QStringLiteral("snack when it cannot start") : QString()}
                              .filter(QRegularExpression(QStringLiteral("."))));
        got << QStringLiteral("ymodem log=%1%2")
                   .arg(QString::fromUtf8(p.ymodemLogAccepted.source),
                        p.ymodemLogAccepted.translated ? QStringLiteral(" translated") : QString());
        // Server type and sub for firmware and log, rendered as fw a/b log c/d.
        got << QStringLiteral("server pairs=fw %1/%2 log %3/%4")
                   .arg(p.serverPairs[OpFirmware].type)
                   .arg(p.serverPairs[OpFirmware].sub)
                   .arg(p.serverPairs[OpLog].type)
                   .arg(p.serverPairs[OpLog].sub);
        // Order matters: got must be built in the same order as each row's list.
        QCOMPARE(got, switches);
        // What every one of the four shares.
        QCOMPARE(int(p.httpPairs[OpFirmware].type), 2);
        QCOMPARE(int(p.httpPairs[OpLog].type), 3);
        QCOMPARE(int(p.httpPairs[OpLog].sub), 2);
        QCOMPARE(c->TransportMode(), 1);
    }

    // ZOR300's guard asks its registry entry, which the extended test mode
    // switches on; there is no 192.168.16 address here, so it holds neither
    // way.
    void zor300GuardAsksTheRegistry()
    {
        ZOR300 zor300;
        const int index = int(E_OVUDevice::ZOR300);
        // Precondition: the entry starts disabled, so the condition is false.
        QVERIFY(!deviceRegistry.value(index).enabled);
        QVERIFY(!zor300.profile().connectCondition());
        // setEnabled changes the global registry for the rest of the run; the last line of this
        // test switches the entry back off.
        deviceRegistry.setEnabled(index, true);
        QVERIFY(zor300.profile().connectCondition());
        QVERIFY(!zor300.CheckBeforeConnect());
        deviceRegistry.setEnabled(index, false);
    }

    // TZ30: every operation in either carrier, the one the device reports;
    // the start commands and pairs, time-outs, threads, switches and music
    // chain of the model.
    void tz30Constants()
    {
        TZ30 c;
        const ControllerProfile& p = c.profile();
        QCOMPARE(p.transport, TransportKind::Negotiated);
        const ReplyTimeouts t = c.replyTimeouts();
        // YModem timeouts per operation; the log waits 25000 here, against 10000 over HTTP.
        QCOMPARE((QList<int>{t.firmwareYModem, t.logYModem, t.musicYModem, t.mediaListYModem}),
                 (QList<int>{3000, 25000, 3000, 3000}));
        QCOMPARE((QList<int>{t.firmwareHttp, t.logHttp, t.musicHttp, t.mediaListHttp}),
                 (QList<int>{3000, 10000, 3000, 3000}));
        QList<int> starts;
        QList<int> pairs;
        // Walks the operations in enum order, from firmware to media list, appending command and
        // sub for YModem and type and sub for HTTP, eight values in each list.
        for (int op = OpFirmware; op <= OpMediaList; ++op) {
            starts << p.yModemStarts[op].command << p.yModemStarts[op].sub;
            pairs << p.httpPairs[op].type << p.httpPairs[op].sub;
        }
        // Only the media-list start differs from RX55's four.
        QCOMPARE(starts, (QList<int>{0xF1, 0x01, 0xF3, 0x00, 0xF1, 0x00, 0x30, 0x00}));
        QCOMPARE(pairs, (QList<int>{2, 0, 3, 2, 2, 1, 3, 3}));
        QCOMPARE(c.WorkerThreadRoles(), (QStringList{"link", "transfer", "http", "online"}));
        QVERIFY(p.separateHttpThread);
        QCOMPARE(p.onlineDownloadThread, WorkerRole::Online);
        QVERIFY(!p.onlineDownloadStartHint);
        QVERIFY(!p.onlineDownloadWaitHint);
        // Unlike RX55 and the RX40 family, TZ30 clears pending work on stop.
        QVERIFY(p.stopClearsPending);
        QCOMPARE(p.stopDelayMs, 0);
        QVERIFY(p.identityResetsHttpPair);
        QVERIFY(!p.identityClearsPaths);
        QVERIFY(FindModel(p.deviceIndex)->resetsTransportMode);
        QVERIFY(p.onlineUpdateNeedsLink);
        QVERIFY(p.getLogNeedsLink);
        QCOMPARE((QStringList{QString::fromUtf8(p.encryptFailedDebug), QString::fromUtf8(p.moveFailedDebug),
                              QString::fromUtf8(p.initFailedDebug)}),
                 (QStringList{"固件加密失败！", "Http move to ", "[Http]发送固件初始化错误！"}));
        QVERIFY(p.moveFailedSnack);
        QVERIFY(p.ymodemInitFailSnack);
        QVERIFY(!p.ymodemSendPrintBar);
        QCOMPARE(QString::fromUtf8(p.ymodemLogAccepted.source), QStringLiteral("Waiting"));
        QVERIFY(!p.ymodemLogAccepted.translated);
        // The three media-list YModem texts, compared as one list.
        QCOMPARE((QStringList{QString::fromUtf8(p.ymodemListRefused), QString::fromUtf8(p.ymodemListAcceptedDebug),
                              QString::fromUtf8(p.ymodemListRefusedDebug)}),
                 (QStringList{"接收目录失败！", "接收目录开始！", "接收开始失败！"}));
        QVERIFY(p.firmwareMemoryCheck);
        QVERIFY(!p.musicNeedsLink);
        QVERIFY(p.musicClearsPctmp);
        QCOMPARE(p.musicEndDelayMs, 0);
        QCOMPARE(int(p.deleteCommand), 0x32);
        QStringList steps;
        for (size_t i = 0; i < p.musicSteps.size(); ++i)
            steps << QStringLiteral("%1 %2 %3")
                         .arg(AudioEntryName(p.musicSteps[i].run))
                         .arg(p.musicSteps[i].progressAfter)
                         .arg(QString::fromUtf8(p.musicSteps[i].failureDebug));
        // The same three-step shape as RX55, with TZ30's own algorithm in the middle.
        QCOMPARE(steps, (QStringList{"ToWAV 23 ToWav错误", "TZ30Algo 46 算法处理错误", "ToMP3 78 ToMP3错误"}));
        QCOMPARE(c.TransportMode(), 1);
    }

    // The free-memory text: two decimals from 1024 bytes on.
    void memoryText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 byte";
        // " byte" for every count under 1 KiB, one or more: "0 byte" is
        // what an unknown amount reads.
        QTest::newRow("1") << qint64(1) << "1 byte";
        QTest::newRow("2") << qint64(2) << "2 byte";
        QTest::newRow("1023") << qint64(1023) << "1023 byte";
        // From 1024 on, the value is divided by 1024 and printed with two decimals: 1536 / 1024 =
        // 1.5 gives 1.50 KB.
        QTest::newRow("1024") << qint64(1024) << "1.00 KB";
        QTest::newRow("1536") << qint64(1536) << "1.50 KB";
        // The unit changes only at 1048576, so 1048575 stays in KB: 1048575 / 1024 = 1023.999,
        // which rounds to 1024.00.
        QTest::newRow("one below a MiB") << qint64(1048575) << "1024.00 KB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.00 MB";
        QTest::newRow("1 GiB") << (qint64(1) << 30) << "1.00 GB";
        // No unit above GB appears: 3 TiB is 3072 GiB and reads as 3072.00 GB.
        QTest::newRow("3 TiB") << (qint64(3) << 40) << "3072.00 GB";
        QTest::newRow("-1023") << qint64(-1023) << "-1023 byte";
        // The unit is chosen by magnitude and the sign is kept: -2048 reads as -2.00 KB.
        QTest::newRow("-2048: the unit by size") << qint64(-2048) << "-2.00 KB";
        QTest::newRow("-2 GiB") << -(qint64(2) << 30) << "-2.00 GB";
    }

    void memoryText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(MemoryController::MemoryText(bytes), text);
    }

    // Which audio files a batch takes, and the name a prepared one is sent
    // under.
    void audioNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("uploadName");
        // Only lower-case extensions are accepted; the upload name replaces the extension with
        // .mp3 whether or not the file is accepted.
        QTest::newRow("mp3") << "song.mp3" << true << "song.mp3";
        QTest::newRow("flac") << "song.flac" << true << "song.mp3";
        QTest::newRow("aac") << "a.aac" << true << "a.mp3";
        // Only the last dot counts: a.b.wav becomes a.b.mp3.
        QTest::newRow("two dots") << "a.b.wav" << true << "a.b.mp3";
        QTest::newRow("upper case") << "SONG.MP3" << false << "SONG.mp3";
        QTest::newRow("ogg") << "song.ogg" << false << "song.mp3";
        // With no extension, .mp3 is appended.
        QTest::newRow("no extension") << "song" << false << "song.mp3";
    }

    void audioNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, uploadName);
        QCOMPARE(AudioController::IsAcceptedAudioName(name), accepted);
        QCOMPARE(AudioController::Mp3UploadName(name), uploadName);
    }

    // Where the four differ in behaviour, switch by switch.
    void modelSwitches_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("stopClearsPending");
        QTest::addColumn<bool>("identityResetsHttpPair");
        QTest::addColumn<bool>("resetsTransportMode");
        QTest::addColumn<bool>("ymodemInitFailSnack");
        QTest::addColumn<bool>("ymodemSendPrintBar");
        QTest::addColumn<QStringList>("preparationDebug"); // encryption, rename, rename's second line
        // YQ6 shares NK80's lines; DW51 and DW52 share the other set.
        const QStringList nk80Lines{"设备加密失败！", "Http move to ", "[Http]发送固件初始化错误！"};
        const QStringList dwLines{"固件加密失败！", "Move to ", "发送固件初始化错误！"};
        QTest::newRow("NK80") << "NK80" << true << true << true << false << true << nk80Lines;
        QTest::newRow("DW51") << "DW51" << true << true << true << false << true << dwLines;
        QTest::newRow("DW52") << "DW52" << true << true << true << true << true << dwLines;
        QTest::newRow("YQ6") << "YQ6" << false << false << false << true << false << nk80Lines;
    }

    void modelSwitches()
    {
        QFETCH(QString, model);
        QFETCH(bool, stopClearsPending);
        QFETCH(bool, identityResetsHttpPair);
        QFETCH(bool, resetsTransportMode);
        QFETCH(bool, ymodemInitFailSnack);
        QFETCH(bool, ymodemSendPrintBar);
        QFETCH(QStringList, preparationDebug);
        std::unique_ptr<NetworkController> c(Make(model));
        const ControllerProfile& p = c->profile();
        QCOMPARE(p.stopClearsPending, stopClearsPending);
        QCOMPARE(p.identityResetsHttpPair, identityResetsHttpPair);
        QCOMPARE(FindModel(p.deviceIndex)->resetsTransportMode, resetsTransportMode);
        QCOMPARE(p.ymodemInitFailSnack, ymodemInitFailSnack);
        QCOMPARE(p.ymodemSendPrintBar, ymodemSendPrintBar);
        QCOMPARE((QStringList{QString::fromUtf8(p.encryptFailedDebug), QString::fromUtf8(p.moveFailedDebug),
                              QString::fromUtf8(p.initFailedDebug)}),
                 preparationDebug);
    }

    // YQ6's identity rule: the first four payload bytes K[579][057][MT],
    // whatever follows; bytes past the payload read as zero.
    void yq6IdentityRule_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("accepted");
        // Three by three by two choices give 18 accepted four-byte codes, each with nothing after
        // it.
        for (char second : {'5', '7', '9'})
            for (char third : {'0', '5', '7'})
                for (char fourth : {'M', 'T'}) {
                    const QByteArray code = QByteArray("K") + second + third + fourth;
                    QTest::addRow("%s", code.constData()) << code << true;
                }
        // Bytes after the code are ignored, whether they are digits or a NUL.
        QTest::newRow("K50M with more") << QByteArray("K50M2024-0001") << true;
        // The length is given, so the NUL and everything after it stay in the payload.
        QTest::newRow("K97T, NUL, more") << QByteArray("K97T\0xyz", 8) << true;
        QTest::newRow("lower-case k") << QByteArray("k50M0001") << false;
        QTest::newRow("second byte 6") << QByteArray("K60M0001") << false;
        QTest::newRow("second byte 0") << QByteArray("K00M0001") << false;
        QTest::newRow("third byte 1") << QByteArray("K51M0001") << false;
        QTest::newRow("third byte 9") << QByteArray("K59M0001") << false;
        QTest::newRow("fourth byte X") << QByteArray("K50X0001") << false;
        QTest::newRow("fourth byte lower-case m") << QByteArray("K50m0001") << false;
        // Fewer than four bytes are rejected, even when the bytes present fit the rule.
        QTest::newRow("three bytes") << QByteArray("K77") << false;
        // The literal is split so that \0 and the following 5 are not read as one octal escape.
        QTest::newRow("second byte NUL") << QByteArray("K\0" "50M", 5) << false;
        QTest::newRow("K after a blank") << QByteArray(" K50M") << false;
        QTest::newRow("NK80's code") << QByteArray("8QWA0001") << false;
        // An empty payload has length 0 and is rejected.
        QTest::newRow("empty") << QByteArray() << false;
    }

    void yq6IdentityRule()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, accepted);
        // A command frame as it would arrive: the payload bytes are copied in and len is set to
        // their count.
        T_kolpCmd frame;
        frame.cmd = 0xF0;
        memcpy(frame.data, payload.constData(), size_t(payload.size()));
        frame.len = uint16_t(payload.size());
        QCOMPARE(YQ6::IsYQ6Identity(frame.data, frame.len), accepted);
        // Bytes behind the payload do not count, whatever they hold.
        frame.data[frame.len] = 'T';
        frame.data[frame.len + 1] = 'T';
        QCOMPARE(YQ6::IsYQ6Identity(frame.data, frame.len), accepted);
    }

    // The serial KOLP twins: their facts and switches against the running
    // class, and what the main window reaches on them by name.
    // OV300: what the main window reaches by name, its switches and threads.
    void ov300MethodsByName_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("returnType");
        // Every row of kFlightUnit, named by its signature.
        for (const Row& r : kFlightUnit)
            QTest::newRow(r.signature) << QByteArray(r.signature) << int(r.kind) << QByteArray(r.returnType);
    }

    void ov300MethodsByName()
    {
        QFETCH(QByteArray, signature);
        QFETCH(int, kind);
        QFETCH(QByteArray, returnType);
        // OV300's static meta-object; OV300 is not in kModels.
        CheckMethod(&OV300::staticMetaObject, signature, kind, returnType);
    }

    void ov300Constants()
    {
        OV300 c;
        const QMetaObject* meta = c.metaObject();
        QCOMPARE(QByteArray(meta->className()), QByteArray("OV300"));
        QCOMPARE(c.DisplayName(), QStringLiteral("OV300"));
        const ControllerProfile& p = c.profile();
        QCOMPARE(p.deviceIndex, 16);
        QCOMPARE(p.serialBaud, 921600);
        // Serial port, decoder, bootloader client.
        QCOMPARE(c.WorkerThreadRoles(), (QStringList{"link", "decoder", "transfer"}));
        // No firmware preparation step, and a stop cancels the upgrade.
        QVERIFY(!p.preparesFirmware);
        QVERIFY(p.stopCancelsUpgrade);
        QCOMPARE(OV300::kBootloaderStartDelayMs, 1000);
        // Compared with 3000u so that both sides of QCOMPARE have the same unsigned type.
        QCOMPARE(OV300::kBootloaderPortWaitMs, 3000u);
        QCOMPARE(OV300::kDisconnectDelayMs, 300);
        // A fresh controller is in none of its busy states.
        QVERIFY(!c.IsTrying() && !c.IsRebooting() && !c.IsDownloadingLogs() && !c.IsReceivingLogList());
        QVERIFY(!c.UpgradingStatus());
        // Static, and it accepts any name, the empty one included.
        for (const char* name : {"", "fw", "flight.px4", "NK80_V01.02.03.04.bin"})
            QVERIFY2(OV300::CheckFirmwarePattern(QString::fromLatin1(name)), name);
        // The handler slots must stay private.
        for (const char* privateSlot : {"Handle(mavlink_message_t)", "BLChangeStageHandle(int)", "BLErrorStageHandle(int)"})
            QCOMPARE(meta->method(meta->indexOfSlot(privateSlot)).access(), QMetaMethod::Private);
        // LogRecvBar(int) must be absent even though LogRecvBar(double) exists.
        for (const char* absent : {"StartGetLog(QString)", "OnlineUpdate(QString,QString)", "LogRecvBar(int)"})
            QCOMPARE(meta->indexOfMethod(absent), -1);
    }

    // The detection probe: a HEARTBEAT request (COMMAND_LONG 512 from system
    // 4, component 11, to 1/1) numbered on from the last message, then a
    // ground station's fixed MAVLink 1 HEARTBEAT.
    void ov300Probe()
    {
        // The frame with sequence number seq; with 0 the device's documented bytes.
        const auto expected = [](char seq) {
            // Ten header bytes, 28 zero bytes and four more make 42 bytes before the checksum.
            QByteArray frame = QByteArray::fromHex("fd20000000040b4c0000") + QByteArray(28, 0)
                               + QByteArray::fromHex("00020101");
            // Index 4 holds the sequence number.
            frame[4] = seq;
            // The checksum covers every byte except the first, and then folds in the fixed value
            // 152.
            uint16_t crc = Mavlink::Crc(reinterpret_cast<const uint8_t*>(frame.constData()) + 1, size_t(frame.size() - 1));
            crc = Mavlink::CrcAccumulate(152, crc);
            // The low checksum byte comes first, giving 44 bytes, which with the 17-byte heartbeat
            // make the 61 checked below.
            return frame + char(crc & 0xFF) + char(crc >> 8);
        };
        QCOMPARE(expected(0).right(2), QByteArray::fromHex("3c27"));
        const QByteArray heartbeat = QByteArray::fromHex("fe0900ffbe00000000000608c00403901a");
        // Two calls in a row; each takes the next sequence number.
        const QByteArray first = OV300::BuildHandshake();
        const QByteArray second = OV300::BuildHandshake();
        QCOMPARE(first.size(), 61);
        // The first call's own sequence byte is reused, because its value depends on the messages
        // sent before it.
        QCOMPARE(first, expected(first[4]) + heartbeat);
        // char arithmetic wraps, so after 255 the next expected sequence is 0.
        QCOMPARE(second, expected(char(first[4] + 1)) + heartbeat);
    }

    void ov300Handshake_data()
    {
        QTest::addColumn<int>("msgid");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("device");
        // Only a decoded heartbeat of type 2 proves the model, index 16; every other row expects
        // 0.
        QTest::newRow("quadrotor") << 0 << 2 << true << 16;
        QTest::newRow("quadrotor, not decoded") << 0 << 2 << false << 0;
        QTest::newRow("ground station") << 0 << 6 << true << 0;
        QTest::newRow("fixed wing") << 0 << 1 << true << 0;
        QTest::newRow("COMMAND_ACK") << 77 << 2 << true << 0;
    }

    void ov300Handshake()
    {
        QFETCH(int, msgid);
        QFETCH(int, type);
        QFETCH(bool, ok);
        QFETCH(int, device);
        mavlink_message_t message;
        if (msgid == 0) {
            Mavlink::Heartbeat heartbeat;
            heartbeat.type = uint8_t(type);
            message = Mavlink::Pack(heartbeat, 1, 1, 0);
        } else {
            Mavlink::CommandAck ack;
            ack.command = uint16_t(type);
            message = Mavlink::Pack(ack, 1, 1, 0);
        }
        // decoded is passed by pointer and carries the row's verdict on whether decoding
        // succeeded.
        bool decoded = ok;
        QCOMPARE(OV300::CheckHandshake(message, &decoded), device);
        // Every row expects 0 when no decoded flag is passed.
        QCOMPARE(OV300::CheckHandshake(message, nullptr), 0);
    }

    void serialModels_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QByteArray>("snPrefix");
        QTest::addColumn<QByteArray>("firmwarePrefix");
        QTest::addColumn<bool>("logsEverySwitch");
        QTest::addColumn<int>("closeAfterHandOverMs");
        // QJ70 runs at 921600 and logs every serial switch; ZE70 runs at 115200 and keeps the port
        // open for 1500 ms after the hand-over.
        QTest::newRow("QJ70") << "QJ70" << 17 << 921600 << QByteArray("6QWC") << QByteArray("QJ70_V") << true << 0;
        QTest::newRow("ZE70") << "ZE70" << 14 << 115200 << QByteArray("Q3QF") << QByteArray("ZE70_V") << false << 1500;
    }

    void serialModels()
    {
        QFETCH(QString, model);
        QFETCH(int, index);
        QFETCH(int, baud);
        QFETCH(QByteArray, snPrefix);
        QFETCH(QByteArray, firmwarePrefix);
        QFETCH(bool, logsEverySwitch);
        QFETCH(int, closeAfterHandOverMs);
        // The static_cast gives both branches of the conditional a common pointer type.
        std::unique_ptr<SerialKolpController> c(model == QLatin1String("QJ70") ? static_cast<SerialKolpController*>(new QJ70)
                                                                             : new ZE70);
        QCOMPARE(QString::fromLatin1(c->metaObject()->className()), model);
        QCOMPARE(c->DisplayName(), model);
        const ControllerProfile& p = c->profile();
        QCOMPARE(p.deviceIndex, index);
        QCOMPARE(p.serialBaud, baud);
        QCOMPARE(QByteArray(p.snPrefix), snPrefix);
        QCOMPARE(QByteArray(p.firmwarePrefix), firmwarePrefix);
        QCOMPARE(p.logsEverySerialSwitch, logsEverySwitch);
        QCOMPARE(p.closePortAfterHandOverMs, closeAfterHandOverMs);

        QCOMPARE(p.transport, TransportKind::RawYModem);
        QCOMPARE(c->replyTimeouts().firmwareYModem, 3000);
        QCOMPARE(int(p.yModemStarts[OpFirmware].command), 0xF1);
        QCOMPARE(int(p.yModemStarts[OpFirmware].sub), 0x01);
        // Only firmware has a YModem start; the commands for the other operations are 0.
        for (int op : {OpLog, OpMusic, OpMediaList})
            QCOMPARE(int(p.yModemStarts[op].command), 0);
        // The serial port with its decoder, transfer and online threads.
        QCOMPARE(c->WorkerThreadRoles(), (QStringList{"link", "transfer", "online"}));
        QVERIFY(!p.separateHttpThread);
        QCOMPARE(p.onlineDownloadThread, WorkerRole::Online);
        QVERIFY(!p.stopClearsPending);
        QCOMPARE(p.stopDelayMs, 0);
        QVERIFY(p.onlineUpdateNeedsLink);
        QVERIFY(p.ymodemInitFailSnack);
        QVERIFY(p.ymodemSendPrintBar);
        QCOMPARE(QByteArray(p.moveFailedDebug), QByteArray("firmware move to "));
        QCOMPARE(QByteArray(p.initFailedDebug), QByteArray("发送固件初始化错误！"));
        QVERIFY(!c->IsTrying());
        QVERIFY(!c->UpgradingStatus());

        const QMetaObject* meta = c->metaObject();
        // TrySerialConnect must be a public slot returning bool, since the window reaches it by
        // name.
        const QMetaMethod tryConnect = meta->method(meta->indexOfSlot("TrySerialConnect(QString)"));
        QCOMPARE(tryConnect.access(), QMetaMethod::Public);
        QCOMPARE(QByteArray(tryConnect.typeName()), QByteArray("bool"));
        QVERIFY(meta->indexOfSignal("SerialConnectCallback(bool)") >= 0);
        QVERIFY(meta->indexOfSlot("OnlineUpdate(QString,QString)") >= 0);
        // Each handler slot must exist and be private; the failure message names any that is
        // missing.
        for (const char* privateSlot : {"SwitchSerialHandle(int)", "Handle(T_kolpCmd)"}) {
            const int at = meta->indexOfSlot(privateSlot);
            QVERIFY2(at >= 0, privateSlot);
            QCOMPARE(meta->method(at).access(), QMetaMethod::Private);
        }
        // Neither model offers the network log start or the connect guard.
        QCOMPARE(meta->indexOfSlot("StartGetLog(QString)"), -1);
        QCOMPARE(meta->indexOfMethod("CheckBeforeConnect()"), -1);
    }

    // Serial detection's probe for the twins, and which answer proves which
    // model.
    void serialHandshake_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("device");
        // The model's four-byte code at the start of a 0xF0 payload proves the model; trailing
        // bytes are ignored, even after a NUL.
        QTest::newRow("QJ70, its code") << "QJ70" << 0xF0 << QByteArray("6QWC20240001") << true << 17;
        QTest::newRow("QJ70, code then NUL and more") << "QJ70" << 0xF0 << QByteArray("6QWC\0Q3QF", 9) << true << 17;
        QTest::newRow("QJ70, the code alone") << "QJ70" << 0xF0 << QByteArray("6QWC") << true << 17;
        QTest::newRow("QJ70, ZE70's code") << "QJ70" << 0xF0 << QByteArray("Q3QF20240001") << true << 0;
        // Case matters, and the code must start at the first byte.
        QTest::newRow("QJ70, lower case") << "QJ70" << 0xF0 << QByteArray("6qwc20240001") << true << 0;
        // The literal is split again, so that \0 and 6 are not read as one octal escape.
        QTest::newRow("QJ70, NUL before the code") << "QJ70" << 0xF0 << QByteArray("\0" "6QWC", 5) << true << 0;
        QTest::newRow("QJ70, not decoded") << "QJ70" << 0xF0 << QByteArray("6QWC20240001") << false << 0;
        // The same code under command 0xFF is not a handshake answer.
        QTest::newRow("QJ70, general information") << "QJ70" << 0xFF << QByteArray("6QWC20240001") << true << 0;
        QTest::newRow("ZE70, its code") << "ZE70" << 0xF0 << QByteArray("Q3QF20240001") << true << 14;
        QTest::newRow("ZE70, QJ70's code") << "ZE70" << 0xF0 << QByteArray("6QWC20240001") << true << 0;
        // An empty payload proves nothing.
        QTest::newRow("ZE70, empty") << "ZE70" << 0xF0 << QByteArray() << true << 0;
    }

    void serialHandshake()
    {
        QFETCH(QString, model);
        QFETCH(int, cmd);
        QFETCH(QByteArray, payload);
        QFETCH(bool, ok);
        QFETCH(int, device);
        const bool qj70 = model == QLatin1String("QJ70");
        const QByteArray probe = qj70 ? QJ70::BuildHandshake() : ZE70::BuildHandshake();
        // Both twins send the same probe bytes.
        QCOMPARE(probe, QByteArray::fromHex("240007f0000023"));

        T_kolpCmd frame;
        frame.cmd = uint8_t(cmd);
        memcpy(frame.data, payload.constData(), size_t(payload.size()));
        frame.len = uint16_t(payload.size());
        bool decoded = ok;
        // Uses the twin's own check; each twin rejects the other's code.
        QCOMPARE(qj70 ? QJ70::CheckHandshake(frame, &decoded) : ZE70::CheckHandshake(frame, &decoded), device);
        QCOMPARE(qj70 ? QJ70::CheckHandshake(frame, nullptr) : ZE70::CheckHandshake(frame, nullptr), 0);
    }
};

QTEST_GUILESS_MAIN(TestControllerCore)
#include "tst_controllercore.moc"
