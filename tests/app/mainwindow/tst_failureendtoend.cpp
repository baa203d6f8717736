// Failures told where the user is looking, end to end: the window against
// simulated payloads at their real addresses, inside a private network
// namespace (run through tests/sim/netns-run.sh). A refusal before the
// processing page shows is told in the snackbar and clears what the status
// bar said of the request; a device that resets in the middle of an upgrade
// (its transfer failing a moment before its link goes, or after) leaves the
// failure text before the user exactly once, in all three carriers; and a
// device back within the media list's lock still gets its list.
//
// What "before the user" means here: the snackbar messages that were shown,
// the processing page's status when that page is on screen, and the text of
// every message box that is up.
#include "DeviceRegistry.h"
#include "Globals.h"
#include "HostUtils.h"
#include "KolpController.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MediaFileListModel.h"
#include "MemoryController.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "PlatformFakes.h"
#include "ProgramCatalogues.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "ScriptedFileDialogs.h"
#include "SimProcess.h"
#include "StartUp.h"
#include "TestFiles.h"
#include "TimerOrder.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QtTest>

#include <memory>

using Access = MainWindowTestAccess;

namespace {

struct Payload
{
    const char* name;
    E_OVUDevice device;
    const char* endpoint;
    const char* simModel;
    const char* simOption; // how the device starts out; empty: none
    int mode;              // the transport mode the window must learn first; 0: none
    bool memory;           // the firmware is checked against the free memory
};

const Payload kPayloads[] = {
    {"RX40", E_OVUDevice::RX40, "169.254.37.7:24999", "rx40", "", 0, true},
    {"RX55", E_OVUDevice::RX55, "169.254.37.5:8305", "rx55", "", 0, true},
    {"HB70", E_OVUDevice::HB70, "169.254.37.3:8310", "hb70", "transport=3", 3, false},
    {"NK80", E_OVUDevice::NK80, "169.254.37.10:8320", "nk80", "transport=1", 1, false},
};

// How long the window and the simulator may take, on a loaded machine at time
// scale 1, for what they do at once: a connect, a refusal, a text, the
// snackbar's few short turns. The waits scale it once (QTRY_* by themselves).
constexpr int kSoonMs = 10000;
// The media list button's lock after a refresh (MainWindowMedia.cpp): what
// waits for its end may take that much longer.
constexpr int kRefreshLockMs = 5000;

const Payload& PayloadNamed(const QString& name)
{
    for (const Payload& p : kPayloads)
        if (name == QLatin1String(p.name))
            return p;
    qFatal("unknown payload %s", qPrintable(name));
    return kPayloads[0];
}

} // namespace

class TstFailureEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refusalBeforeThePage_data();
    void refusalBeforeThePage();
    void deviceResetsMidUpgrade_data();
    void deviceResetsMidUpgrade();
    void mediaListAfterAQuickReconnect();

private:
    // The window in the chosen language with the payload connected and
    // ready for an upgrade (version, free memory or transport mode known).
    bool Open(const Payload& payload, const QStringList& opts, bool english = false);
    // Asks for an upgrade with a file of size bytes, as the page's button
    // does once a file is chosen; whether only the one question was asked.
    bool Upgrade(const Payload& payload, int size);
    // Until the snackbar has shown everything it was given.
    bool SnackbarDone();
    // How often text is before the user now (see the head of the file).
    int TimesSeen(const QString& text) const;
    // With OVU_TEST_SHOTS=<folder>, a picture of the window as the
    // snackbar has slid text in, saved there as name.png: what the user
    // sees, to look at.
    void ShotWhenShown(const QString& text, const QString& name);

    ProgramFolder folder_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<MainWindow> w_;
    std::unique_ptr<ModalAnswerer> answerer_;
    std::unique_ptr<ScopedUsbNetworkDevices> usb_;
    std::unique_ptr<ScopedSerialPortLister> ports_;
    QStringList shown_;
    QString shotText_;
    QString shotName_;
};

void TstFailureEndToEnd::initTestCase()
{
    QVERIFY2(HasLocalAddressWithPrefix(QStringLiteral("169.254.")), "run inside tests/sim/netns-run.sh");
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
    // A window in English loads the English catalogues.
    QVERIFY2(ProgramCatalogues::Install(), "Qt's Chinese catalogue (Debian package qttranslations5-l10n) is missing");
}

void TstFailureEndToEnd::cleanupTestCase()
{
    ProgramCatalogues::Remove();
}

void TstFailureEndToEnd::init()
{
    QVERIFY(ProgramCatalogues::Restart());
    QVERIFY(folder_.Enter());
    QVERIFY(QDir().mkpath(folder_.filePath("sim")));
    // No USB adapters and no serial ports: the driver checks stay quiet.
    usb_ = std::make_unique<ScopedUsbNetworkDevices>(std::make_shared<FakeUsbNetworkDevices>());
    ports_ = std::make_unique<ScopedSerialPortLister>(std::make_shared<FakeSerialPortLister>());
    answerer_ = std::make_unique<ModalAnswerer>();
    shown_.clear();
}

void TstFailureEndToEnd::cleanup()
{
    w_.reset();
    sim_.reset();
    answerer_.reset();
    ports_.reset();
    usb_.reset();
    folder_.Leave();
}

bool TstFailureEndToEnd::Open(const Payload& payload, const QStringList& opts, bool english)
{
    if (!folder_.WriteConfig({{"languageDetact", 0}, {"language", english ? 1 : 0}}))
        return false;
    QStringList args{"--tcp", QString::fromLatin1(payload.endpoint), "--model", QString::fromLatin1(payload.simModel),
                     "--folder", folder_.filePath("sim")};
    QStringList all = opts;
    if (*payload.simOption)
        all.prepend(QString::fromLatin1(payload.simOption));
    for (const QString& o : all)
        args << "--opt" << o;
    sim_ = std::make_unique<SimProcess>();
    if (!sim_->start(args)) {
        qWarning() << sim_->error();
        return false;
    }

    w_ = std::make_unique<MainWindow>();
    w_->show();
    // Short turns, so that a row does not wait seconds for each message.
    Access::Snackbar(*w_)->setAutoHideDuration(400);
    connect(Access::Snackbar(*w_), &QtMaterialSnackbar::messageShown, this, [this](const QString& text) {
        shown_ << text;
        const QString folder = qEnvironmentVariable("OVU_TEST_SHOTS");
        if (!folder.isEmpty() && text == shotText_)
            w_->grab().save(folder + QLatin1Char('/') + shotName_ + QStringLiteral(".png"));
    });

    const int index = int(payload.device);
    if (!QTest::qWaitFor([&] { return Access::CurrentDevice(*w_) == index; }, TestTime::scaled(kSoonMs)))
        return false;
    DeviceController* controller = Access::WiredController(*w_, index);
    const auto ready = [&] {
        T_OvuGeneralStruct info;
        if (!CopyDeviceGeneral(index, &info) || info.software_version.isEmpty())
            return false;
        if (payload.memory && qobject_cast<MemoryController*>(controller)->MemoryLeftStatus() == 0)
            return false;
        if (payload.mode != 0
            && (qobject_cast<KolpController*>(controller)->TransportMode() != payload.mode
                || Access::TransportModeAwaited(*w_)))
            return false;
        return true;
    };
    return QTest::qWaitFor(ready, TestTime::scaled(kSoonMs));
}

bool TstFailureEndToEnd::Upgrade(const Payload& payload, int size)
{
    // Newer than every model's oldest firmware that still connects, so the
    // window asks nothing but the confirmation.
    const QString path = folder_.filePath(QString::fromLatin1(payload.name) + QStringLiteral("_V09.00.00.07.bin"));
    if (!TestFiles::WriteFile(path, TestFiles::RandomBytes(size, quint32(size))))
        return false;
    answerer_->click(QMessageBox::Yes);
    w_->StartSendFirmware(path);
    return answerer_->seen().size() == 1 && answerer_->unexpectedCount() == 0;
}

bool TstFailureEndToEnd::SnackbarDone()
{
    QtMaterialSnackbar* bar = Access::Snackbar(*w_);
    return QTest::qWaitFor([bar] { return bar->currentMessage().isEmpty() && bar->pendingMessages().isEmpty(); },
                           TestTime::scaled(kSoonMs));
}

int TstFailureEndToEnd::TimesSeen(const QString& text) const
{
    Ui_MainWindow* ui = Access::Ui(*w_);
    int times = shown_.count(text);
    if (ui->tabWidget->currentIndex() == 1 && ui->lb_barstatus->text() == text)
        ++times;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (box && box->isVisible() && box->text().contains(text))
            ++times;
    }
    return times;
}

void TstFailureEndToEnd::ShotWhenShown(const QString& text, const QString& name)
{
    shotText_ = text;
    shotName_ = name;
}

void TstFailureEndToEnd::refusalBeforeThePage_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("text");
    QTest::newRow("RX40 firmware") << "RX40" << "firmware" << false << "升级固件失败:设备拒绝";
    QTest::newRow("RX40 firmware, English")
        << "RX40" << "firmware" << true << "Firmware upgrade failed: refused by the device";
    QTest::newRow("NK80 log by YModem") << "NK80" << "log" << false << "接收日志失败:设备拒绝";
    QTest::newRow("NK80 log by YModem, English")
        << "NK80" << "log" << true << "Log download failed: refused by the device";
}

// The device refuses the request before the processing page opens: the
// snackbar tells it once, the page the user looks at stays, and the status
// bar no longer says the request is under way.
void TstFailureEndToEnd::refusalBeforeThePage()
{
    QFETCH(QString, payload);
    QFETCH(QString, operation);
    QFETCH(bool, english);
    QFETCH(QString, text);
    const Payload& p = PayloadNamed(payload);
    QVERIFY(Open(p, {QStringLiteral("refuse=") + operation}, english));
    Ui_MainWindow* ui = Access::Ui(*w_);
    QVERIFY(SnackbarDone());
    shown_.clear();

    ShotWhenShown(text, QStringLiteral("refusal-%1-%2").arg(payload, english ? "en" : "zh"));
    ScriptedFileDialogs dialogs;
    if (operation == QLatin1String("firmware")) {
        QVERIFY(Upgrade(p, 4000));
    } else {
        QVERIFY(QDir().mkpath(folder_.filePath("logs")));
        dialogs.Answer({folder_.filePath("logs")});
        answerer_->click(QMessageBox::Yes);
        w_->StartGetLog(int(p.device));
    }
    QCOMPARE(sim_->waitFor(QStringLiteral("REFUSED"), kSoonMs).value(1), operation);
    QTRY_VERIFY2_WITH_TIMEOUT(shown_.contains(text), qPrintable(shown_.join(QLatin1String(" | "))), kSoonMs);
    QCOMPARE(ui->tabWidget->currentIndex(), int(p.device));
    QCOMPARE(ui->statusbar->currentMessage(), QString());
    QVERIFY(SnackbarDone());
    QCOMPARE(TimesSeen(text), 1);
    QCOMPARE(answerer_->unexpectedCount(), 0);
}

void TstFailureEndToEnd::deviceResetsMidUpgrade_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("transferFirst");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("english");
    // More than the sockets hold for the program's own server: it cannot
    // have handed the whole file over when the device goes.
    const int serverSize = 32 * 1024 * 1024;
    for (bool transferFirst : {true, false}) {
        const char* order = transferFirst ? "transfer fails, then the link" : "link goes, then the transfer";
        QTest::addRow("RX40 (HTTP on the device): %s", order) << "RX40" << transferFirst << 64 * 1024 << false;
        QTest::addRow("RX55 (YModem in frames): %s", order) << "RX55" << transferFirst << 64 * 1024 << false;
        QTest::addRow("HB70 (the program's own server): %s", order) << "HB70" << transferFirst << serverSize << false;
    }
    QTest::newRow("RX40, English") << "RX40" << true << 64 * 1024 << true;
}

// The device resets in the middle of an upgrade. Whichever end the window
// hears of first, once the idle page is back the user has seen the
// failure text exactly once, and then that the device went.
void TstFailureEndToEnd::deviceResetsMidUpgrade()
{
    QFETCH(QString, payload);
    QFETCH(bool, transferFirst);
    QFETCH(int, size);
    QFETCH(bool, english);
    const Payload& p = PayloadNamed(payload);
    QVERIFY(Open(p, {transferFirst ? QStringLiteral("cancel_after=4") : QStringLiteral("vanish_after=4"),
                     QStringLiteral("restart=0")},
                 english));
    Ui_MainWindow* ui = Access::Ui(*w_);
    const QString failed = english ? QStringLiteral("Firmware transfer failed!") : QStringLiteral("固件发送失败！");
    const QString gone = GetDeviceName(int(p.device)) + (english ? QStringLiteral(" Disconnected")
                                                                 : QStringLiteral(" 已断开"));
    QVERIFY(SnackbarDone());
    shown_.clear();

    ShotWhenShown(failed, QStringLiteral("reset-%1-%2-first-%3")
                              .arg(payload, transferFirst ? "transfer" : "link", english ? "en" : "zh"));
    QVERIFY(Upgrade(p, size));
    // The firmware is prepared first (32 MiB for the program's own server).
    const int cutMs = 20000;
    if (transferFirst) {
        QCOMPARE(sim_->waitFor(QStringLiteral("CUT"), cutMs).value(2), QStringLiteral("cancel"));
        // The page says so; then the device's link goes too.
        QTRY_COMPARE_WITH_TIMEOUT(ui->lb_barstatus->text(), failed, kSoonMs);
        QCOMPARE(ui->tabWidget->currentIndex(), 1);
        QVERIFY(sim_->control(QStringLiteral("down")));
    } else {
        QCOMPARE(sim_->waitFor(QStringLiteral("VANISHED"), cutMs).value(1), QStringLiteral("firmware"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(*w_), 0, kSoonMs);
    QCOMPARE(ui->tabWidget->currentIndex(), 0);
    // The notice that the device went comes in any case, and after the
    // failure text: once it has shown, the failure text has had its turn.
    QTRY_VERIFY2_WITH_TIMEOUT(shown_.contains(gone), qPrintable(shown_.join(QLatin1String(" | "))), kSoonMs);
    QVERIFY(SnackbarDone());
    QCOMPARE(TimesSeen(failed), 1);
    QCOMPARE(shown_.count(gone), 1);
    QVERIFY(shown_.indexOf(failed) < shown_.indexOf(gone));
    QVERIFY(!Access::WiredController(*w_, int(p.device))->UpgradingStatus());
    QCOMPARE(answerer_->unexpectedCount(), 0);
}

// A device back within the list button's lock from the refresh at its
// last connect: the refresh of the new connect waits for the lock instead
// of being dropped, and the page shows the device's list.
void TstFailureEndToEnd::mediaListAfterAQuickReconnect()
{
    const Payload& p = PayloadNamed(QStringLiteral("RX40"));
    QVERIFY(Open(p, {QStringLiteral("songs=a.mp3,b.mp3")}));
    MediaFileListModel* model = Access::MediaModel(*w_, 2);
    const auto rows = [model] {
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    };
    QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList{"a.mp3", "b.mp3"}), kSoonMs);
    // Locked for 5 s from the refresh; the device is normally back well
    // within that (on a very slow machine the lock may end first, and the
    // refresh simply runs at once).
    QAbstractButton* refresh = Access::Ui(*w_)->devicePage(int(p.device)).recvList;
    QSignalSpy refreshes(refresh, &QAbstractButton::clicked);

    QVERIFY(sim_->control(QStringLiteral("down")));
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(*w_), 0, kSoonMs);
    QCOMPARE(rows(), QStringList());
    QVERIFY(sim_->control(QStringLiteral("up")));
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(*w_), int(p.device), kSoonMs);
    // The new connect's refresh is due once the lock has ended (a coarse
    // timer, up to 5 % late) and the connect's own short delay has passed:
    // both are over by the time a timer started now for as long has run.
    QVERIFY(RunTimersDueWithin(w_.get(), kRefreshLockMs + kRefreshLockMs / 20, kSoonMs));
    QCOMPARE(refreshes.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList{"a.mp3", "b.mp3"}), kSoonMs);
    // That refresh locked the button for its own time.
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), kRefreshLockMs + kSoonMs);
}

QTEST_MAIN(TstFailureEndToEnd)
#include "tst_failureendtoend.moc"
