// The core's hooks for what later models do differently, each through a small
// test model on NK80's profile against the simulated NK80 payload
// (tests/sim/kolpsim) inside a private network namespace: the firmware
// preparation (encrypt, hand over unchanged, pre-process then encrypt), the
// general-information reply (more fields, another reply), the connect guard's
// further condition, and the hints of the online download.

#include "AppSettings.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "NK80.h"
#include "Openssl.h"
#include "SimDeviceFixture.h"
#include "TestFiles.h"

#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <atomic>

namespace {

const QString kSn = QStringLiteral("8QWA20240001");
const QString kFirmwareName = QStringLiteral("NK80_V01.02.03.04.bin");

// The connect guard's further condition: counts its calls, answers as told.
std::atomic<bool> gMayConnect{true};
std::atomic<int> gConditionCalls{0};
bool MayConnect()
{
    ++gConditionCalls;
    return gMayConnect.load();
}

enum class Preparation { Default, Unchanged, Reversed };

ControllerProfile HookProfile(bool hints)
{
    ControllerProfile p = NK80::Profile();
    p.connectCondition = &MayConnect;
    p.onlineDownloadStartHint = hints;
    p.onlineDownloadWaitHint = hints;
    return p;
}

const ControllerProfile& ProfileWithHints()
{
    static const ControllerProfile profile = HookProfile(true);
    return profile;
}

const ControllerProfile& ProfileWithoutHints()
{
    static const ControllerProfile profile = HookProfile(false);
    return profile;
}

} // namespace

// NK80 with every hook of this test in place.
class HookModel : public NetworkController
{
    Q_OBJECT
public:
    explicit HookModel(bool hints = false)
        : NetworkController(hints ? ProfileWithHints() : ProfileWithoutHints(), nullptr)
    {
    }

    Preparation preparation = Preparation::Default;
    // Read the general information as "model|sn|software|hardware" text
    // instead of the protobuf message.
    bool textGeneral = false;

signals:
    void HardwareSeen(QString hardware);

public slots:
    void GetTransportMode() { RequestTransportMode(); }

protected:
    QString PrepareFirmwareContent(const QString& path) override
    {
        switch (preparation) {
        case Preparation::Unchanged:
            return CopyToScratch(path);
        case Preparation::Reversed: {
            // A model's own step before the encryption, here: the bytes in
            // reverse order, in a file of its own.
            QByteArray bytes = TestFiles::ReadFile(path);
            std::reverse(bytes.begin(), bytes.end());
            const QString reversed = PctmpPath() + QStringLiteral("/reversed.bin");
            if (!TestFiles::WriteFile(reversed, bytes))
                return QString();
            return EncryptForDevice(reversed);
        }
        case Preparation::Default:
            break;
        }
        return NetworkController::PrepareFirmwareContent(path);
    }

    void HandleGeneral(const T_kolpCmd& frame) override
    {
        if (!textGeneral) {
            NetworkController::HandleGeneral(frame);
            emit HardwareSeen(GeneralInfo().hardware_version);
            return;
        }
        const QStringList parts = PayloadText(frame.data, frame.len).split(QLatin1Char('|'));
        T_OvuGeneralStruct fresh;
        fresh.model = parts.value(0);
        fresh.sn = parts.value(1);
        fresh.software_version = parts.value(2);
        fresh.hardware_version = parts.value(3);
        ApplyGeneral(fresh);
        emit HardwareSeen(fresh.hardware_version);
    }
};

class TestControllerHooks : public QObject, SimDeviceFixture<HookModel>
{
    Q_OBJECT

    bool StartSim(const QStringList& opts = {})
    {
        return SimDeviceFixture::StartSim(QStringLiteral("169.254.37.10:8320"), QStringLiteral("nk80"), opts);
    }

    void NewRig(bool hints = false) { rig_ = std::make_unique<ControllerRig<HookModel>>(new HookModel(hints)); }


private slots:
    void initTestCase()
    {
        QVERIFY(SetUpSuite());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(), "openssl is needed");
    }

    void init()
    {
        QVERIFY(SetUpTest());
        gMayConnect = true;
    }

    void cleanup() { TearDownTest(); }

    void firmwarePreparation_data()
    {
        QTest::addColumn<int>("preparation");
        QTest::addColumn<int>("mode");
        QTest::newRow("encrypted, YModem") << int(Preparation::Default) << 1;
        QTest::newRow("unchanged, YModem") << int(Preparation::Unchanged) << 1;
        QTest::newRow("unchanged, device HTTP") << int(Preparation::Unchanged) << 3;
        QTest::newRow("own step, then encrypted") << int(Preparation::Reversed) << 3;
    }

    // Whatever the preparation made is what the device receives, under the
    // chosen file's name, and the version still comes from that name.
    void firmwarePreparation()
    {
        QFETCH(int, preparation);
        QFETCH(int, mode);
        QVERIFY(StartSim({QStringLiteral("restart=0")}));
        NewRig();
        rig_->controller->preparation = Preparation(preparation);
        QVERIFY(ConnectDevice(kSn));
        QVERIFY(UseMode(mode));

        const QByteArray firmware = TestFiles::RandomBytes(5000 + 17, 7);
        rig_->invoke("StartSendFirmware", Q_ARG(QString, WriteChosenFile(kFirmwareName, firmware)));
        QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
        QCOMPARE(sim_->waitFor(QStringLiteral("UPLOADED")).value(1), kFirmwareName);
        const QByteArray stored = TestFiles::ReadFile(simFolder_ + QLatin1Char('/') + kFirmwareName);
        QByteArray reversed = firmware;
        std::reverse(reversed.begin(), reversed.end());
        switch (Preparation(preparation)) {
        case Preparation::Default:
            QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + kFirmwareName), firmware);
            break;
        case Preparation::Unchanged:
            QCOMPARE(stored, firmware);
            break;
        case Preparation::Reversed:
            QCOMPARE(OpensslDecrypt(simFolder_ + QLatin1Char('/') + kFirmwareName), reversed);
            break;
        }
        QVERIFY(Upgrading());
    }

    void generalInformation_data()
    {
        QTest::addColumn<bool>("textGeneral");
        QTest::addColumn<QString>("reply"); // the sim's general option; empty: its protobuf message
        QTest::addColumn<QString>("software");
        QTest::addColumn<QString>("hardware");
        QTest::newRow("protobuf, one more field read") << false << "" << "01.00.00.00" << "H1.0";
        QTest::newRow("another reply") << true << "NK80|8QWA1|02.00.00.01|H9" << "02.00.00.01" << "H9";
    }

    // A model reads more of the reply, or another reply altogether; what it
    // applies is the general information the window reads.
    void generalInformation()
    {
        QFETCH(bool, textGeneral);
        QFETCH(QString, reply);
        QFETCH(QString, software);
        QFETCH(QString, hardware);
        QVERIFY(StartSim(reply.isEmpty() ? QStringList() : QStringList{QStringLiteral("general=") + reply}));
        NewRig();
        rig_->controller->textGeneral = textGeneral;
        QSignalSpy seen(rig_->controller, &HookModel::HardwareSeen);
        QVERIFY(ConnectDevice(kSn));
        rig_->invoke("GetGeneral");
        QTRY_COMPARE_WITH_TIMEOUT(seen.count(), 1, 20000);
        QCOMPARE(seen.at(0).at(0).toString(), hardware);
        const T_OvuGeneralStruct general = rig_->controller->GeneralInfo();
        QCOMPARE(general.software_version, software);
        QCOMPARE(general.hardware_version, hardware);
    }

    // The guard's further condition is asked before every connection try:
    // while it says no, nothing connects although the address is there.
    void connectGuardCondition()
    {
        QVERIFY(StartSim());
        gMayConnect = false;
        NewRig();
        bool allowed = true;
        QVERIFY(QMetaObject::invokeMethod(rig_->controller, "CheckBeforeConnect", Qt::BlockingQueuedConnection,
                                          Q_RETURN_ARG(bool, allowed)));
        QVERIFY(!allowed);
        // The link has asked several times over (it tries every 300 ms).
        const int before = gConditionCalls.load();
        QTRY_VERIFY_WITH_TIMEOUT(gConditionCalls.load() >= before + 3, 20000);
        for (const QString& line : sim_->pending())
            QVERIFY2(!line.startsWith(QStringLiteral("CONNECTED")), qPrintable(line));

        gMayConnect = true;
        QVERIFY(!sim_->waitFor(QStringLiteral("CONNECTED")).isEmpty());
        QVERIFY(ConnectDevice(kSn));
    }

    void onlineDownloadHints_data()
    {
        QTest::addColumn<bool>("hints");
        QTest::newRow("with the start hint") << true;
        QTest::newRow("without") << false;
    }

    // The start hint shows while the firmware server is still silent; a
    // model without it keeps the download text until the data flows.
    void onlineDownloadHints()
    {
        QFETCH(bool, hints);
        QVERIFY(StartSim({QStringLiteral("restart=0")}));
        NewRig(hints);
        QVERIFY(ConnectDevice(kSn));
        const QString root = WriteServedFirmware(QStringLiteral("fw.bin"), TestFiles::RandomBytes(3000, 3));
        QVERIFY(!root.isEmpty());
        HttpSim server;
        QVERIFY(server.start(root, 4543, 3000));

        rig_->invoke("OnlineUpdate", Q_ARG(QString, QStringLiteral("01.02.03.04")), Q_ARG(QString, QStringLiteral("fw.bin")));
        QVERIFY(log().waitFor("StateUpdatePrint", {QStringLiteral("固件在线下载中...")}));
        QVERIFY(log().waitFor("OnlineDownloadBar", {100}, 30000));
        bool hintBeforeData = false;
        bool downloading = false;
        for (const Emitted& e : log().all()) {
            if (e.name == QLatin1String("StateUpdatePrint") && e.args.value(0) == QStringLiteral("固件在线下载中..."))
                downloading = true;
            // The bar's first step after the empty one it starts with.
            if (e.name == QLatin1String("OnlineDownloadBar") && e.args.value(0).toInt() > 0)
                break;
            if (downloading && e.name == QLatin1String("StateUpdatePrint")
                && e.args.value(0) == QStringLiteral("文件传输中..."))
                hintBeforeData = true;
        }
        QCOMPARE(hintBeforeData, hints);
        QVERIFY(log().waitFor("FirmwareTransmissionFinished", {}, 60000));
    }
};

QTEST_GUILESS_MAIN(TestControllerHooks)
#include "tst_controllerhooks.moc"
