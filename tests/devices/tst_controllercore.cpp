// The real controllers on the shared core: the methods the main window reaches
// by name (invokeMethod, SIGNAL/SLOT text, where a missing or misspelt method
// fails silently at run time) with their kind, return type and access, one
// table per model; each model's profile against its documented constants; the
// accessors across threads; the version taken from a firmware file name.

#include "ControllerHarness.h"
#include "NK80.h"

#include <QMetaMethod>
#include <QtTest>

namespace {

enum Kind { Signal, Slot, Invokable };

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
    {"GetTransportMode()", Slot, nullptr},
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

struct Model
{
    const char* name;
    const QMetaObject* meta;
    const Row* rows;
    int rowCount;
};

// Later models add their line (and, where their set differs, their table).
const Model kModels[] = {
    {"NK80", &NK80::staticMetaObject, kTransferMode, int(std::size(kTransferMode))},
};

struct VersionProbe : NK80
{
    using NK80::VersionFromFileName;
};

} // namespace

class TestControllerCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterDeviceRecordMetaTypes(); }

    void methodsByName_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("returnType");
        for (int k = 0; k < int(std::size(kModels)); ++k)
            for (int i = 0; i < kModels[k].rowCount; ++i) {
                const Model& m = kModels[k];
                const Row& r = m.rows[i];
                QTest::addRow("%s %s", m.name, r.signature)
                    << k << QByteArray(r.signature) << int(r.kind) << QByteArray(r.returnType);
            }
    }

    void methodsByName()
    {
        QFETCH(int, model);
        const QMetaObject* meta = kModels[model].meta;
        QFETCH(QByteArray, signature);
        QFETCH(int, kind);
        QFETCH(QByteArray, returnType);
        const QByteArray normalized = QMetaObject::normalizedSignature(signature.constData());
        const int index = meta->indexOfMethod(normalized.constData());
        QVERIFY2(index >= 0, normalized.constData());
        const QMetaMethod method = meta->method(index);
        switch (Kind(kind)) {
        case Signal:
            QCOMPARE(method.methodType(), QMetaMethod::Signal);
            QVERIFY(meta->indexOfSignal(normalized.constData()) >= 0);
            break;
        case Slot:
            QCOMPARE(method.methodType(), QMetaMethod::Slot);
            QVERIFY(meta->indexOfSlot(normalized.constData()) >= 0);
            break;
        case Invokable:
            QVERIFY(method.methodType() == QMetaMethod::Method || method.methodType() == QMetaMethod::Slot);
            QCOMPARE(QByteArray(method.typeName()), returnType);
            break;
        }
        // Public slots only: the main window is another object.
        if (Kind(kind) == Slot && signature != "Handle(T_kolpCmd)")
            QCOMPARE(method.access(), QMetaMethod::Public);
    }

    // The main window's own calls, through the meta-object as it makes them.
    void staticInvokablesByName()
    {
        NK80 nk80;
        bool ok = false;
        QVERIFY(QMetaObject::invokeMethod(&nk80, "CheckFirmwarePattern", Qt::DirectConnection,
                                          Q_RETURN_ARG(bool, ok), Q_ARG(QString, QStringLiteral("NK80_V01.02.03.04.bin"))));
        QVERIFY(ok);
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
        QVERIFY(QMetaObject::invokeMethod(rig.controller, "UpgradingStatus", Qt::BlockingQueuedConnection,
                                          Q_RETURN_ARG(bool, upgrading)));
        QVERIFY(!upgrading);
        const GeneralReader reader = rig.controller->MakeGeneralReader();
        T_OvuGeneralStruct general;
        general.sn = QStringLiteral("x");
        reader(general);
        QVERIFY(general.sn.isEmpty());
        QCOMPARE(rig.controller->WorkerThreadCount(), 5);
    }

    // The version the device must report after a hand-over of this file.
    void versionFromFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::newRow("model file") << "NK80_V01.02.03.04.bin" << "01.02.03.04";
        QTest::newRow("no underscore: from the second character") << "NK80V01.bin" << "K80V01";
        QTest::newRow("no dot: the whole rest") << "NK80_V01" << "01";
        QTest::newRow("first underscore counts") << "A_B_C.bin" << "_C";
    }

    void versionFromFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QCOMPARE(VersionProbe::VersionFromFileName(name), version);
    }

    // The profile against the model's documented constants.
    void profileValues()
    {
        const ControllerProfile& p = NK80::Profile();
        QCOMPARE(p.deviceIndex, 9);
        QCOMPARE(GetDeviceName(p.deviceIndex), QStringLiteral("NK80"));
        QCOMPARE(QByteArray(p.address), QByteArray("169.254.37.10"));
        QCOMPARE(int(p.port), 8320);
        QCOMPARE(QByteArray(p.guardPrefix), QByteArray("169.254"));
        QCOMPARE(QByteArray(p.snPrefix), QByteArray("8QWA"));
        QCOMPARE(QByteArray(p.firmwarePrefix), QByteArray("NK80_V"));
        QCOMPARE(QByteArray(p.logArchiveName), QByteArray("nk80log.tar"));
        QCOMPARE(p.transport, TransportKind::Negotiated);
        QCOMPARE(p.timeouts.firmwareYModem, 3000);
        QCOMPARE(p.timeouts.firmwareHttp, 3000);
        QCOMPARE(p.timeouts.logYModem, 10000);
        QCOMPARE(p.timeouts.logHttp, 5000);
        QVERIFY(p.separateHttpThread);
        QCOMPARE(p.onlineDownloadThread, WorkerRole::Online);
        QVERIFY(p.stopClearsPending);
        QCOMPARE(p.stopDelayMs, 0);
        QVERIFY(p.identityResetsHttpPair);
        QVERIFY(!p.identityClearsPaths);
        QVERIFY(p.resetsTransportMode);
        QVERIFY(p.onlineUpdateNeedsLink);
        QVERIFY(p.getLogNeedsLink);
        QCOMPARE(QByteArray(p.encryptFailedDebug), QByteArray("设备加密失败！"));
        QCOMPARE(QByteArray(p.moveFailedDebug), QByteArray("Http move to "));
        QCOMPARE(QByteArray(p.initFailedDebug), QByteArray("[Http]发送固件初始化错误！"));
        QVERIFY(!p.ymodemInitFailSnack);
        QVERIFY(p.ymodemSendPrintBar);
        QCOMPARE(p.ymodemLogRefusal, RefusalReport::Untranslated);
        QCOMPARE(p.httpLogRefusal, RefusalReport::TranslatedWithSnack);
    }
};

QTEST_GUILESS_MAIN(TestControllerCore)
#include "tst_controllercore.moc"
