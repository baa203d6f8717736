// Log fetch through the window against simulated payloads at their real
// addresses, inside a private network namespace (run through
// tests/sim/netns-run.sh): the poll finds the device, its log button fetches
// the archive into the chosen folder byte for byte, by YModem in frames or
// by the device's own HTTP endpoint; and an archive uploaded to the log
// service (tests/sim/httpsim.py on loopback) ends with a QR code that zbarimg
// reads as the address the service returned.
#include "AppSettings.h"
#include "DebugCapture.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "LogQrDialog.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MetaTypes.h"
#include "ModalAnswerer.h"
#include "PlatformFakes.h"
#include "QrDecode.h"
#include "ScriptedFileDialogs.h"
#include "SimProcess.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using Access = MainWindowTestAccess;

class TstLogEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fetchThroughTheWindow_data();
    void fetchThroughTheWindow();

private:
    ProgramFolder folder_;
};

void TstLogEndToEnd::initTestCase()
{
    QVERIFY2(HasLocalAddressWithPrefix(QStringLiteral("169.254.")), "run inside tests/sim/netns-run.sh");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty());
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterMetaTypes();
    DebugCapture::instance().install();
}

void TstLogEndToEnd::init()
{
    QVERIFY(folder_.Enter());
    folder_.Config().setValue("languageDetact", 0);
    DebugCapture::instance().clear();
}

void TstLogEndToEnd::cleanup()
{
    folder_.Leave();
}

void TstLogEndToEnd::fetchThroughTheWindow_data()
{
    QTest::addColumn<QString>("model");    // kolpsim's model
    QTest::addColumn<QString>("endpoint"); // the payload's fixed address
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("transport");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("upload");
    QTest::newRow("NK80 by YModem in frames, uploaded")
        << "nk80" << "169.254.37.10:8320" << int(E_OVUDevice::NK80) << 1 << "nk80log.tar" << true;
    QTest::newRow("DW51 by device HTTP")
        << "dw51" << "169.254.37.9:8319" << int(E_OVUDevice::DW51) << 3 << "dw51log.tar" << false;
    QTest::newRow("YQ6 by YModem in frames")
        << "yq6" << "169.254.37.8:8315" << int(E_OVUDevice::YQ6) << 1 << "yq6_log.tar" << false;
}

void TstLogEndToEnd::fetchThroughTheWindow()
{
    QFETCH(QString, model);
    QFETCH(QString, endpoint);
    QFETCH(int, device);
    QFETCH(int, transport);
    QFETCH(QString, archive);
    QFETCH(bool, upload);
    const QString name = GetDeviceName(device);
    // No USB adapters and no serial ports: the driver checks stay quiet.
    ScopedUsbNetworkDevices usb(std::make_shared<FakeUsbNetworkDevices>());
    ScopedSerialPortLister ports(std::make_shared<FakeSerialPortLister>());

    // The payload's archive, an odd size over many YModem blocks.
    const QByteArray content = TestFiles::RandomBytes(150000 + 3, quint32(device));
    QVERIFY(QDir().mkpath(folder_.filePath("served")));
    const QString served = folder_.filePath("served/") + archive;
    QVERIFY(TestFiles::WriteFile(served, content));
    QVERIFY(QDir().mkpath(folder_.filePath("sim")));
    SimProcess sim;
    QVERIFY2(sim.start({"--tcp", endpoint, "--model", model, "--folder", folder_.filePath("sim"), "--opt",
                        "serve=" + served, "--opt", "transport=" + QString::number(transport)}),
             qPrintable(sim.error()));

    HttpSim service;
    const QString storedUrl = QStringLiteral("https://logs.example/stored/%1/%2").arg(model, archive);
    if (upload) {
        QVERIFY(service.start(folder_.path()));
        AppSettings::SetValue(QStringLiteral("log_service_url"), service.url(QString()).toString());
        service.setUploadReply(QJsonDocument(QJsonObject{{"msg", QStringLiteral("操作成功")},
                                                         {"code", 200},
                                                         {"data", QJsonArray{QJsonObject{{"absPath", storedUrl}}}}})
                                   .toJson());
    }

    MainWindow w;
    w.show();
    Ui_MainWindow* ui = Access::Ui(w);
    QTRY_COMPARE_WITH_TIMEOUT(Access::CurrentDevice(w), device, 20000);
    T_OvuGeneralStruct info;
    QTRY_VERIFY_WITH_TIMEOUT(CopyDeviceGeneral(device, &info) && !info.sn.isEmpty(), 20000);
    // The session asks three times for the transport mode; the fetch goes
    // by the mode the device answered.
    const QString modeLine = QStringLiteral("%1 Transport mode: %2").arg(name).arg(transport);
    QTRY_VERIFY_WITH_TIMEOUT(DebugCapture::instance().count(modeLine) >= 3, 20000);

    const QString chosen = folder_.filePath("chosen logs");
    QVERIFY(QDir().mkpath(chosen));
    ScriptedFileDialogs dialogs;
    dialogs.Answer({chosen});
    ModalAnswerer answerer;
    answerer.click(QMessageBox::Yes);
    QByteArray inFolderAtBox;
    answerer.handle([&](QWidget* box) {
        inFolderAtBox = TestFiles::ReadFile(chosen + QLatin1Char('/') + archive);
        for (QAbstractButton* button : static_cast<QMessageBox*>(box)->buttons()) {
            if (button->text() == (upload ? QStringLiteral("上传") : QStringLiteral("完成")))
                button->click();
        }
    });
    QString decoded;
    if (upload) {
        answerer.handle([&](QWidget* dialog) {
            auto* qr = qobject_cast<LogQrDialog*>(dialog);
            if (!qr)
                return;
            decoded = QrDecode::Label(*qr->QrLabel(), folder_.filePath("qr.png"));
            qr->ConfirmButton()->click();
        });
    }

    QCOMPARE(ui->tabWidget->currentIndex(), device);
    QAbstractButton* button = w.findChild<QAbstractButton*>(QStringLiteral("pb_recvlog_") + model);
    QVERIFY(button);
    button->click();

    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), upload ? 3 : 2, 90000);
    QCOMPARE(answerer.unexpectedCount(), 0);
    QCOMPARE(answerer.seen().at(1).text, QStringLiteral("接收完成！"));
    // The archive was whole when the box came, under the device's name,
    // with nothing left beside it.
    QCOMPARE(inFolderAtBox, content);
    QCOMPARE(QDir(chosen).entryList(QDir::Files | QDir::Hidden), QStringList{archive});
    QCOMPARE(ui->lb_barstatus->text(), upload ? QStringLiteral("在线上传日志完成！") : QStringLiteral("接收完成！"));

    if (upload) {
        QCOMPARE(decoded, storedUrl);
        const QList<HttpRecord> requests = service.records();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).method, QStringLiteral("HEAD"));
        QCOMPARE(requests.at(0).path, QStringLiteral("/web/oss/uploadFileLogProduct"));
        QCOMPARE(requests.at(1).path, QStringLiteral("/web/oss/uploadFileLogProduct"));
        QVERIFY(requests.at(1).body.contains(content));
        const QJsonObject registration = QJsonDocument::fromJson(requests.at(2).body).object();
        QCOMPARE(registration.value("username").toString(), info.sn);
        QCOMPARE(registration.value("modelName").toString(), name);
        QCOMPARE(registration.value("crashContent").toString(), storedUrl);
    }
}

QTEST_MAIN(TstLogEndToEnd)
#include "tst_logendtoend.moc"
