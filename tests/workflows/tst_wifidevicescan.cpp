#include "AppSettings.h"
#include "ModalAnswerer.h"
#include "PlatformFakes.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "WifiAccessPoints.h"
#include "wifiDeviceScan.h"

#include <QApplication>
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
    void listsOnlyKnownModelCodes();
    void retryBoxWhenNothingFound();
    void joinUsesSsidFromEntryAndSettingKey_data();
    void joinUsesSsidFromEntryAndSettingKey();
    void entryWithoutKeyIsNotJoined();
    void closedWindowIsDeleted();

private:
    wifiDeviceScan* NewWindow();
    QListWidget* List(wifiDeviceScan* w) { return w->findChild<QListWidget*>("lw_thelist"); }
    QtMaterialRaisedButtonOvu* Button(wifiDeviceScan* w, const char* name)
    {
        return w->findChild<QtMaterialRaisedButtonOvu*>(name);
    }

    QTemporaryDir workDir_;
    std::shared_ptr<FakeWireless> wireless_;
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
    QFile::remove(AppSettings::ConfigPath());
    wireless_ = std::make_shared<FakeWireless>();
    scoped_ = std::make_unique<ScopedWireless>(wireless_);
}

void TestWifiDeviceScan::cleanup()
{
    delete window_.data();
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

    QTest::newRow("no adapter") << true << "请检查无线网卡!" << "";
    // Without nmcli no adapter can be seen; the window names the real cause.
    QTest::newRow("no NetworkManager")
        << false << "未安装NetworkManager!"
        << "连接无线设备需要 NetworkManager（nmcli 命令）。\n请安装 network-manager 软件包后重新打开本窗口。";
}

void TestWifiDeviceScan::withoutAdapterNothingWorks()
{
    QFETCH(bool, tool);
    QFETCH(QString, button);
    QFETCH(QString, hint);

    wireless_->tool = tool;
    wireless_->adapter = false;
    wifiDeviceScan* w = NewWindow();
    QCOMPARE(w->windowTitle(), QString("请选择目标Wifi无线设备"));
    QCOMPARE(Button(w, "pb_connect")->text(), button);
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
    Button(w, "pb_refresh")->click();
    QTest::qWait(2 * wifiDeviceScan::kUiTickMs);
    QVERIFY(!Button(w, "pb_connect")->isEnabled());
    QCOMPARE(wireless_->scans, 0);
    QVERIFY(wireless_->joins.isEmpty());
}

void TestWifiDeviceScan::listsOnlyKnownModelCodes()
{
    wireless_->ssids = QStringList{"Office", "4KWG-A1B2", "4kwg-C3D4", "<Hidden Network>", "4KWG-E5F6"};
    wifiDeviceScan* w = NewWindow();
    QCOMPARE(Button(w, "pb_connect")->text(), QString("连接选中"));
    QCOMPARE(Button(w, "pb_refresh")->text(), QString("刷新"));
    QVERIFY(List(w)->count() == 0); // nothing before the first press

    ModalAnswerer answerer;
    Button(w, "pb_refresh")->click();
    QCOMPARE(wireless_->scans, 1);
    QVERIFY(!Button(w, "pb_refresh")->isEnabled());
    QCOMPARE(List(w)->count(), 0); // entries come with the delay

    QTRY_COMPARE(List(w)->count(), 2);
    QTRY_VERIFY(Button(w, "pb_refresh")->isEnabled());
    QStringList texts;
    for (int i = 0; i < List(w)->count(); ++i) {
        texts.append(List(w)->item(i)->text());
        QCOMPARE(List(w)->item(i)->textAlignment(), int(Qt::AlignCenter));
    }
    QCOMPARE(texts, (QStringList{"TZ210 :4KWG-A1B2", "TZ210 :4KWG-E5F6"}));
    QVERIFY(answerer.seen().isEmpty());

    // A selection enables Connect; a new scan clears the list and disables it.
    QVERIFY(!Button(w, "pb_connect")->isEnabled());
    List(w)->setCurrentRow(0);
    QTRY_VERIFY(Button(w, "pb_connect")->isEnabled());
    wireless_->ssids = QStringList{"4KWG-A1B2"};
    Button(w, "pb_refresh")->click();
    QTRY_VERIFY(!Button(w, "pb_connect")->isEnabled());
    QTRY_COMPARE(List(w)->count(), 1);
}

void TestWifiDeviceScan::retryBoxWhenNothingFound()
{
    wireless_->ssids = QStringList{"Office", "4kwg-C3D4"};
    wifiDeviceScan* w = NewWindow();
    ModalAnswerer answerer;
    answerer.click(QString("重试"));
    answerer.click(QString("取消"));
    Button(w, "pb_refresh")->click(); // returns once the boxes are answered

    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(wireless_->scans, 2);
    for (const auto& seen : answerer.seen()) {
        QCOMPARE(seen.title, QString("提示"));
        QCOMPARE(seen.text, QString("没有扫描到有效Wifi设备,请重试！"));
        QCOMPARE(seen.buttons, (QStringList{"重试", "取消"}));
    }
    QTest::qWait(wifiDeviceScan::kAddDelayMs + 100);
    QCOMPARE(List(w)->count(), 0);
    QVERIFY(w->isVisible());
}

void TestWifiDeviceScan::joinUsesSsidFromEntryAndSettingKey_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << "4KWG-A1B2" << true;
    QTest::newRow("refused") << "4KWG-A1B2" << false;
    // Cutting the entry text at ':' would lose the rest of this name.
    QTest::newRow("colon in ssid") << "4KWG-A:B2" << true;
}

void TestWifiDeviceScan::joinUsesSsidFromEntryAndSettingKey()
{
    QFETCH(QString, ssid);
    QFETCH(bool, accepted);
    // The key is found through the model code, so every listed model has one.
    QCOMPARE(WifiAccessPoints::KeyTable().keys(), WifiAccessPoints::ModelTable().keys());
    AppSettings::SetValue("tz210_wifi_key", "site-specific-key");
    wireless_->ssids = QStringList{ssid};
    wireless_->connectResult = accepted;

    wifiDeviceScan* w = NewWindow();
    QSignalSpy results(w, &wifiDeviceScan::connectResult);
    Button(w, "pb_refresh")->click();
    QTRY_COMPARE(List(w)->count(), 1);
    List(w)->setCurrentRow(0);
    QTRY_VERIFY(Button(w, "pb_connect")->isEnabled());
    Button(w, "pb_connect")->click();

    QCOMPARE(wireless_->joins.size(), 1);
    QCOMPARE(wireless_->joins.at(0).first, ssid);
    QCOMPARE(wireless_->joins.at(0).second, QString("site-specific-key"));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).at(0).toString(), "TZ210 :" + ssid);
    QCOMPARE(results.at(0).at(1).toBool(), accepted);
    QTRY_VERIFY(window_.isNull()); // closed, and so deleted, either way
}

void TestWifiDeviceScan::entryWithoutKeyIsNotJoined()
{
    wifiDeviceScan* w = NewWindow();
    QSignalSpy results(w, &wifiDeviceScan::connectResult);
    w->connect_device("TZ210 :Office");
    QVERIFY(wireless_->joins.isEmpty());
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).at(1).toBool(), false);
}

void TestWifiDeviceScan::closedWindowIsDeleted()
{
    wifiDeviceScan* w = NewWindow();
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    w->close();
    QTRY_VERIFY(window_.isNull());
}

QTEST_MAIN(TestWifiDeviceScan)
#include "tst_wifidevicescan.moc"
