/*
 * Drives the Wi-Fi device picker window against a fake wireless layer, and once against a fake
 * nmcli script, with scripted answers to its modal boxes. For each test, init makes a fresh
 * FakeWireless and installs it through ScopedWireless. NewWindow then opens the window, and
 * cleanup deletes any window still alive before the scope is dropped. The fake is given SSIDs,
 * scan reasons, join results or held joins. Its counters of scans, joins and cancelled joins show
 * what the window asked of it. ModalAnswerer records each box the window raised and presses the
 * queued buttons.
 */
#include "AppSettings.h"
#include "ModalAnswerer.h"
#include "PlatformFakes.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "WifiAccessPoints.h"
#include "Wireless.h"
#include "wifiDeviceScan.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestWifiDeviceScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutAdapterNothingWorks_data();
    void withoutAdapterNothingWorks();
    void busyNetworkManagerDoesNotHoldTheWindow();
    void listsOnlyKnownModelCodes();
    void retryBoxWhenNothingFound_data();
    void retryBoxWhenNothingFound();
    void joinUsesSsidFromEntryAndSettingKey_data();
    void joinUsesSsidFromEntryAndSettingKey();
    void entryWithoutKeyIsNotJoined();
    void joinShowsConnectingAndCanBeCancelled();
    void closingWhileJoiningCancelsTheJoin();
    void closedWindowIsDeleted();

private:
    // Keeps the window in window_, a QPointer, so a test can see it turn null once the window
    // deletes itself on close.
    wifiDeviceScan* NewWindow();
    QListWidget* List(wifiDeviceScan* w) { return w->findChild<QListWidget*>("lw_thelist"); }
    QtMaterialRaisedButtonOvu* Button(wifiDeviceScan* w, const char* name)
    {
        return w->findChild<QtMaterialRaisedButtonOvu*>(name);
    }

    QTemporaryDir workDir_;
    // Shared with the scope, so the test can still set the fake's answers and read its counters
    // while the window uses it.
    std::shared_ptr<FakeWireless> wireless_;
    // Held by unique_ptr so cleanup, and the nmcli test, can drop the installed wireless layer
    // before another is made.
    std::unique_ptr<ScopedWireless> scoped_;
    QPointer<wifiDeviceScan> window_;
};

void TestWifiDeviceScan::initTestCase()
{
    // config.ini lives in the working directory.
    QVERIFY(workDir_.isValid());
    QVERIFY(QDir::setCurrent(workDir_.path()));
}

void TestWifiDeviceScan::init()
{
    // Each test starts without config.ini, so a key set by an earlier test, such as
    // tz210_wifi_key, cannot carry over.
    QFile::remove(AppSettings::ConfigPath());
    wireless_ = std::make_shared<FakeWireless>();
    scoped_ = std::make_unique<ScopedWireless>(wireless_);
}

void TestWifiDeviceScan::cleanup()
{
    // The QPointer is null if the window already deleted itself, and deleting null does nothing;
    // otherwise this closes out a window left open.
    delete window_.data();
    // Runs after the window is gone, so the window is never left with its wireless layer
    // uninstalled.
    scoped_.reset();
}

wifiDeviceScan* TestWifiDeviceScan::NewWindow()
{
    window_ = new wifiDeviceScan(nullptr);
    window_->show();
    return window_;
}

void TestWifiDeviceScan::withoutAdapterNothingWorks_data()
{
    QTest::addColumn<bool>("tool");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint"); // the list's one entry, empty for none
    QTest::addColumn<int>("scans");

    // The opening scan finds out; no box offers to retry.
    QTest::newRow("no adapter") << true << "请检查无线网卡!" << "" << 1;
    // Without nmcli no adapter can be seen; the window names the real cause.
    QTest::newRow("no NetworkManager")
        << false << "未安装NetworkManager!"
        << "连接无线设备需要 NetworkManager（nmcli 命令）。\n请安装 network-manager 软件包后重新打开本窗口。" << 0;
}

void TestWifiDeviceScan::withoutAdapterNothingWorks()
{
    QFETCH(bool, tool);
    QFETCH(QString, button);
    QFETCH(QString, hint);
    QFETCH(int, scans);

    // The adapter is missing in both rows; whether nmcli exists decides which notice the connect
    // button shows.
    wireless_->tool = tool;
    wireless_->adapter = false;
    ModalAnswerer answerer;
    wifiDeviceScan* w = NewWindow();
    QCOMPARE(w->windowTitle(), QString("请选择目标Wifi无线设备"));
    // QTRY because the notice appears only after the opening check has finished.
    QTRY_COMPARE(Button(w, "pb_connect")->text(), button);
    if (hint.isEmpty()) {
        QCOMPARE(List(w)->count(), 0);
    } else {
        QCOMPARE(List(w)->count(), 1);
        QCOMPARE(List(w)->item(0)->text(), hint);
        // Only a hint: it cannot be chosen for a join.
        QVERIFY(!(List(w)->item(0)->flags() & Qt::ItemIsSelectable));
    }
    QVERIFY(!Button(w, "pb_connect")->isEnabled());
    QVERIFY(!Button(w, "pb_refresh")->isEnabled());
    // The click on a disabled button does nothing; waiting two UI ticks gives any periodic update
    // the chance to re-enable the buttons before they are checked again.
    Button(w, "pb_refresh")->click();
    QTest::qWait(2 * wifiDeviceScan::kUiTickMs);
    QVERIFY(!Button(w, "pb_connect")->isEnabled());
    QVERIFY(!Button(w, "pb_refresh")->isEnabled());
    QCOMPARE(Button(w, "pb_connect")->text(), button);
    // One scan when only the adapter is missing, none without nmcli; the refresh never adds one.
    QCOMPARE(wireless_->scans, scans);
    QVERIFY(wireless_->joins.isEmpty());
    QVERIFY(answerer.seen().isEmpty());
}

// nmcli may take its time to say which devices there are. The window is up
// and answers meanwhile; the missing adapter shows once nmcli has spoken.
void TestWifiDeviceScan::busyNetworkManagerDoesNotHoldTheWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath("calls.log");
    const QString gate = dir.filePath("gate");
    qputenv("FAKE_NMCLI_LOG", log.toLocal8Bit());
    // While the gate file is absent, the fake nmcli logs STATUS_WAITING and holds back its answer
    // about devices.
    qputenv("FAKE_NMCLI_STATUS_GATE", gate.toLocal8Bit());
    // Only an ethernet and a wifi-p2p device are reported, so once nmcli answers, the window finds
    // no adapter it can scan with.
    qputenv("FAKE_NMCLI_DEVICES", "eth0:ethernet\\np2p-dev-wlan0:wifi-p2p\\n");
    scoped_.reset(); // before the next one is installed
    scoped_ = std::make_unique<ScopedWireless>(
        std::make_shared<NmcliWireless>(QStringLiteral(OVU_SIM_DIR "/fake-nmcli")));
    // Reads the whole log on each poll; true once the fake has recorded that it is waiting at the
    // gate.
    const auto nmcliWaits = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("STATUS_WAITING\n");
    };
    ModalAnswerer answerer;

    wifiDeviceScan* w = NewWindow();
    QCOMPARE(Button(w, "pb_connect")->text(), QString("连接选中"));
    QTRY_VERIFY(nmcliWaits());
    // nmcli has been asked and has not answered, and the window is live.
    auto* status = w->findChild<QLabel*>("lb_status");
    QVERIFY(status);
    QCOMPARE(status->text(), QString("正在扫描Wifi设备..."));
    QVERIFY(status->isVisible());
    QCOMPARE(Button(w, "pb_connect")->text(), QString("连接选中"));

    // Creating the empty gate file lets the fake nmcli answer.
    QFile open(gate);
    QVERIFY(open.open(QIODevice::WriteOnly));
    open.close();
    QTRY_COMPARE(Button(w, "pb_connect")->text(), QString("请检查无线网卡!"));
    QVERIFY(!status->isVisible());
    // The notice stays: nothing comes back to life later.
    QTest::qWait(2 * wifiDeviceScan::kRefreshDelayMs);
    QVERIFY(!Button(w, "pb_connect")->isEnabled());
    QVERIFY(!Button(w, "pb_refresh")->isEnabled());
    QVERIFY(answerer.seen().isEmpty()); // no retry box: retrying cannot help
    for (const char* name : {"FAKE_NMCLI_LOG", "FAKE_NMCLI_STATUS_GATE", "FAKE_NMCLI_DEVICES"})
        qunsetenv(name);
}

void TestWifiDeviceScan::listsOnlyKnownModelCodes()
{
    // Only the two SSIDs starting with upper-case 4KWG are listed; "4kwg-C3D4" is dropped, so the
    // code match is case-sensitive.
    wireless_->ssids = QStringList{"Office", "4KWG-A1B2", "4kwg-C3D4", "<Hidden Network>", "4KWG-E5F6"};
    ModalAnswerer answerer;
    wifiDeviceScan* w = NewWindow();
    QCOMPARE(Button(w, "pb_connect")->text(), QString("连接选中"));
    QCOMPARE(Button(w, "pb_refresh")->text(), QString("刷新"));
    // The window scans once by itself when it opens.
    QTRY_COMPARE(wireless_->scans, 1);
    QTRY_COMPARE(List(w)->count(), 2);
    QTRY_VERIFY(Button(w, "pb_refresh")->isEnabled());

    Button(w, "pb_refresh")->click();
    // The scan is counted as soon as the button is clicked, but the entries arrive only after the
    // add delay.
    QCOMPARE(wireless_->scans, 2);
    QVERIFY(!Button(w, "pb_refresh")->isEnabled());
    QCOMPARE(List(w)->count(), 0); // entries come with the delay

    QTRY_COMPARE(List(w)->count(), 2);
    QTRY_VERIFY(Button(w, "pb_refresh")->isEnabled());
    QStringList texts;
    for (int i = 0; i < List(w)->count(); ++i) {
        texts.append(List(w)->item(i)->text());
        QCOMPARE(List(w)->item(i)->textAlignment(), int(Qt::AlignCenter));
    }
    // Each entry reads "TZ210 :" followed by the SSID, centred.
    QCOMPARE(texts, (QStringList{"TZ210 :4KWG-A1B2", "TZ210 :4KWG-E5F6"}));
    QVERIFY(answerer.seen().isEmpty());

    // A selection enables Connect; a new scan clears the list and disables it.
    QVERIFY(!Button(w, "pb_connect")->isEnabled());
    List(w)->setCurrentRow(0);
    QTRY_VERIFY(Button(w, "pb_connect")->isEnabled());
    // With a single SSID, a count of 1 shows the list was cleared rather than added to.
    wireless_->ssids = QStringList{"4KWG-A1B2"};
    Button(w, "pb_refresh")->click();
    QTRY_VERIFY(!Button(w, "pb_connect")->isEnabled());
    QTRY_COMPARE(List(w)->count(), 1);
}

void TestWifiDeviceScan::retryBoxWhenNothingFound_data()
{
    QTest::addColumn<QString>("scanReason"); // empty: the scan worked
    QTest::addColumn<QString>("informative");
    QTest::newRow("nothing in range") << "" << "";
    QTest::newRow("scan failed") << "Error: NetworkManager is not running."
                                 << "原因：Error: NetworkManager is not running.";
}

void TestWifiDeviceScan::retryBoxWhenNothingFound()
{
    QFETCH(QString, scanReason);
    QFETCH(QString, informative);
    // Neither SSID carries a known upper-case code, so every scan comes back empty.
    wireless_->ssids = QStringList{"Office", "4kwg-C3D4"};
    wireless_->scanReason = scanReason;
    ModalAnswerer answerer;
    // Answers are used in order: the first box gets Retry, which scans again, and the second box
    // gets Cancel.
    answerer.click(QString("重试"));
    answerer.click(QString("取消"));
    wifiDeviceScan* w = NewWindow(); // scans at once

    // Two boxes and two scans: Retry ran exactly one more scan, and Cancel ran none.
    QTRY_COMPARE(answerer.seen().size(), 2);
    QCOMPARE(wireless_->scans, 2);
    for (const auto& seen : answerer.seen()) {
        QCOMPARE(seen.title, QString("提示"));
        QCOMPARE(seen.text, QString("没有扫描到有效Wifi设备,请重试！"));
        // Empty when the scan itself worked; otherwise the scan's reason prefixed with "原因：".
        QCOMPARE(seen.informativeText, informative);
        QCOMPARE(seen.buttons, (QStringList{"重试", "取消"}));
    }
    // Waiting past the add delay would let late entries show; none do, and the window stays open
    // after Cancel.
    QTest::qWait(wifiDeviceScan::kAddDelayMs + 100);
    QCOMPARE(List(w)->count(), 0);
    QCOMPARE(wireless_->scans, 2);
    QVERIFY(w->isVisible());
    QTRY_VERIFY(Button(w, "pb_refresh")->isEnabled());
}

void TestWifiDeviceScan::joinUsesSsidFromEntryAndSettingKey_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("listed"); // the entry's text
    QTest::newRow("accepted") << "4KWG-A1B2" << true << "TZ210 :4KWG-A1B2";
    QTest::newRow("refused") << "4KWG-A1B2" << false << "TZ210 :4KWG-A1B2";
    // Cutting the entry text at ':' would lose the rest of this name.
    QTest::newRow("colon in ssid") << "4KWG-A:B2" << true << "TZ210 :4KWG-A:B2";
    // The access point chose the name: the entry shows what it holds, the
    // join uses it as it is.
    QTest::newRow("right-to-left override in ssid")
        << QStringLiteral("4KWG-\u202E2B1A") << true << "TZ210 :4KWG-<U+202E>2B1A";
}

void TestWifiDeviceScan::joinUsesSsidFromEntryAndSettingKey()
{
    QFETCH(QString, ssid);
    QFETCH(bool, accepted);
    QFETCH(QString, listed);
    // The key is found through the model code, so every listed model has one.
    QCOMPARE(WifiAccessPoints::KeyTable().keys(), WifiAccessPoints::ModelTable().keys());
    // The key used for the join comes from this setting, not from the entry.
    AppSettings::SetValue("tz210_wifi_key", "site-specific-key");
    wireless_->ssids = QStringList{ssid};
    wireless_->connectResult = accepted;

    wifiDeviceScan* w = NewWindow();
    QSignalSpy results(w, &wifiDeviceScan::connectResult);
    QTRY_COMPARE(List(w)->count(), 1);
    QCOMPARE(List(w)->item(0)->text(), listed);
    List(w)->setCurrentRow(0);
    QTRY_VERIFY(Button(w, "pb_connect")->isEnabled());
    Button(w, "pb_connect")->click();

    // The join is asked of the wireless layer at once on click, with the SSID taken whole from the
    // entry.
    QCOMPARE(wireless_->joins.size(), 1);
    QCOMPARE(wireless_->joins.at(0).first, ssid);
    QCOMPARE(wireless_->joins.at(0).second, QString("site-specific-key"));
    QTRY_COMPARE(results.size(), 1);
    // The result carries the entry's text, whether the join worked, and a reason that is empty on
    // success and the fake's connectReason otherwise.
    QCOMPARE(results.at(0).at(0).toString(), listed);
    QCOMPARE(results.at(0).at(1).toBool(), accepted);
    QCOMPARE(results.at(0).at(2).toString(), accepted ? QString() : wireless_->connectReason);
    // The window closes, and so deletes itself, whether the join was accepted or refused.
    QTRY_VERIFY(window_.isNull()); // closed, and so deleted, either way
}

void TestWifiDeviceScan::entryWithoutKeyIsNotJoined()
{
    wifiDeviceScan* w = NewWindow();
    QSignalSpy results(w, &wifiDeviceScan::connectResult);
    // "Office" carries no model code, so no key is found: the result is a failure with its own
    // reason, and nothing is joined.
    w->connect_device("TZ210 :Office");
    QTRY_COMPARE(results.size(), 1);
    QVERIFY(wireless_->joins.isEmpty());
    QCOMPARE(results.at(0).at(1).toBool(), false);
    QCOMPARE(results.at(0).at(2).toString(), QString("没有这个网络的密钥"));
}

void TestWifiDeviceScan::joinShowsConnectingAndCanBeCancelled()
{
    wireless_->ssids = QStringList{"4KWG-A1B2"};
    // A held join stays pending in heldJoin until it is finished or cancelled.
    wireless_->holdJoins = true;
    wifiDeviceScan* w = NewWindow();
    QSignalSpy results(w, &wifiDeviceScan::connectResult);
    QTRY_COMPARE(List(w)->count(), 1);
    List(w)->setCurrentRow(0);
    QTRY_VERIFY(Button(w, "pb_connect")->isEnabled());
    auto* status = w->findChild<QLabel*>("lb_status");
    QVERIFY(status);

    // Two rounds show that a cancelled join leaves the window ready to start another.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Button(w, "pb_connect")->click();
        QCOMPARE(wireless_->joins.size(), attempt + 1);
        QVERIFY(wireless_->heldJoin);
        // Connecting: said so, nothing else to press but the cancel.
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QString("正在连接4KWG-A1B2，最长需要30秒..."));
        QCOMPARE(Button(w, "pb_connect")->text(), QString("取消连接"));
        QVERIFY(!List(w)->isEnabled());
        // After two ticks the cancel button is enabled, while refresh stays disabled for the whole
        // join.
        QTest::qWait(2 * wifiDeviceScan::kUiTickMs);
        QVERIFY(Button(w, "pb_connect")->isEnabled());
        QVERIFY(!Button(w, "pb_refresh")->isEnabled());

        Button(w, "pb_connect")->click();
        // Clicking the button while it reads 取消连接 cancels the pending join through the wireless
        // layer.
        QCOMPARE(wireless_->cancelledJoins, attempt + 1);
        QTRY_COMPARE(status->text(), QString("连接已取消"));
        QCOMPARE(Button(w, "pb_connect")->text(), QString("连接选中"));
        QVERIFY(List(w)->isEnabled());
        QTRY_VERIFY(Button(w, "pb_refresh")->isEnabled());
        QTRY_VERIFY(Button(w, "pb_connect")->isEnabled());
    }
    // A cancelled join is no result, and the window stays for another try.
    QCOMPARE(results.size(), 0);
    QVERIFY(w->isVisible());
    Button(w, "pb_connect")->click();
    // The third join is finished as a failure; its reason passes through unchanged, and the window
    // then closes.
    wireless_->heldJoin->Finish(false, QStringLiteral("Error: Timeout expired."));
    QTRY_COMPARE(results.size(), 1);
    QCOMPARE(results.at(0).at(2).toString(), QString("Error: Timeout expired."));
    QTRY_VERIFY(window_.isNull());
}

void TestWifiDeviceScan::closingWhileJoiningCancelsTheJoin()
{
    wireless_->ssids = QStringList{"4KWG-A1B2"};
    wireless_->holdJoins = true;
    wifiDeviceScan* w = NewWindow();
    QTRY_COMPARE(List(w)->count(), 1);
    // Starts the join straight from the entry text, without selecting it or clicking.
    w->connect_device(List(w)->item(0)->text());
    QVERIFY(wireless_->heldJoin);
    w->close();
    QTRY_VERIFY(window_.isNull());
    QCOMPARE(wireless_->cancelledJoins, 1);
    // After the cancel, the held job finishes and is deleted, so its pointer goes null.
    QTRY_VERIFY(wireless_->heldJoin.isNull()); // the job ends and goes
}

void TestWifiDeviceScan::closedWindowIsDeleted()
{
    wifiDeviceScan* w = NewWindow();
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    w->close();
    QTRY_VERIFY(window_.isNull());

    // Closed, as the main window does on a device's connect, while the box
    // of a scan that found nothing is open.
    ModalAnswerer answerer;
    // The opening scan finds nothing, since no SSIDs are set, so the retry box opens; the handler
    // closes the window while that box is still up.
    answerer.handle([this](QWidget*) { window_->close(); });
    NewWindow();
    QTRY_COMPARE(answerer.seen().size(), 1);
    QTRY_VERIFY(window_.isNull());
    // One scan per window in this test: the fake's counter spans both windows, and closing during
    // the box adds no retry scan.
    QCOMPARE(wireless_->scans, 2);
}

QTEST_MAIN(TestWifiDeviceScan)
#include "tst_wifidevicescan.moc"
