// The answer window of the serial payloads on its own, as a controller uses
// it: the window in the test's thread (the controller's), the serial object
// in a worker thread, a socat pty pair as the port. What each kind of device
// answer does to the window, the port and the two flags: an answer that ends
// the window at once (a flight unit's first heartbeat), one that lets it run
// its length (a KOLP identity), none at all; refused attempts.

#include "DebugCapture.h"
#include "MySerial.h"
#include "PtyPair.h"
#include "SerialAnswerWindow.h"
#include "WorkerThread.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestSerialAnswerWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<PtyPair> pair_;
    std::unique_ptr<WorkerThread> portThread_;
    MySerial* port_ = nullptr;
    std::unique_ptr<SerialAnswerWindow> window_;
    std::unique_ptr<QSignalSpy> ended_;

    // The first payload of the registry (QJ70, index 17) names the lines.
    static constexpr int kIndex = 17;

private slots:
    void initTestCase()
    {
        if (!PtyPair::available())
            QSKIP("socat is needed for the serial tests");
        DebugCapture::instance().install();
    }

    void init()
    {
        DebugCapture::instance().clear();
        pair_ = std::make_unique<PtyPair>();
        QVERIFY(pair_->start());
        portThread_ = std::make_unique<WorkerThread>();
        port_ = portThread_->adopt(new MySerial(nullptr));
        portThread_->start();
        window_ = std::make_unique<SerialAnswerWindow>(port_, 115200, kIndex, nullptr);
        ended_ = std::make_unique<QSignalSpy>(window_.get(), &SerialAnswerWindow::Ended);
    }

    void cleanup()
    {
        ended_.reset();
        window_.reset();
        portThread_.reset();
        pair_.reset();
    }

    void answers_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("endsAtOnce");
        QTest::newRow("answer that ends the window") << true << true;
        QTest::newRow("answer, window runs its length") << true << false;
        QTest::newRow("no answer") << false << false;
    }

    void answers()
    {
        QFETCH(bool, answers);
        QFETCH(bool, endsAtOnce);
        int beforeOpen = 0;
        QElapsedTimer window;
        window.start();
        QVERIFY(window_->Try(pair_->a(), [&beforeOpen] { ++beforeOpen; }));
        QCOMPARE(beforeOpen, 1);
        QVERIFY(port_->IsOpen());
        QVERIFY(window_->IsTrying());
        QVERIFY(window_->WindowRunning());
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("QJ70 try connecting: ") + pair_->a()));

        // A second attempt meanwhile leaves everything as it is.
        QVERIFY(!window_->Try(pair_->a(), [&beforeOpen] { ++beforeOpen; }));
        QCOMPARE(beforeOpen, 1);
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("QJ70 is try connecting!Try failed")));

        if (answers) {
            QVERIFY(window_->DeviceAnswered(endsAtOnce));
            QVERIFY(window_->IsConnected());
            QVERIFY(!window_->IsTrying());
            // Only the first answer of an attempt counts as such.
            QVERIFY(!window_->DeviceAnswered(endsAtOnce));
        }
        if (endsAtOnce) {
            QCOMPARE(ended_->size(), 1);
            QVERIFY(!window_->WindowRunning());
        } else {
            QCOMPARE(ended_->size(), 0);
            QVERIFY(ended_->wait(20000));
            QVERIFY2(window.elapsed() >= SerialAnswerWindow::kWindowMs, qPrintable(QString::number(window.elapsed())));
        }
        QCOMPARE(ended_->size(), 1);
        QCOMPARE(ended_->at(0).value(0).toBool(), answers);
        QVERIFY(!window_->IsTrying());
        // An answered port stays open, an unanswered one is closed.
        QCOMPARE(port_->IsOpen(), answers);

        if (answers) {
            QVERIFY(!window_->Try(pair_->a()));
            QVERIFY(DebugCapture::instance().contains(QStringLiteral("QJ70 is connecting!Try failed")));
            QVERIFY(window_->PortLost());
            QVERIFY(!window_->PortLost());
        } else {
            QVERIFY(!window_->PortLost());
        }
        // A new attempt after either end.
        QVERIFY(window_->Try(pair_->a()));
        QVERIFY(window_->IsTrying());
        window_->ClearTrying();
        QVERIFY(!window_->IsTrying());
    }

    // A port that never opens: three attempts, then refused; no window.
    void portDoesNotOpen()
    {
        int beforeOpen = 0;
        QVERIFY(!window_->Try(pair_->a() + QStringLiteral("-missing"), [&beforeOpen] { ++beforeOpen; }));
        QCOMPARE(beforeOpen, 1);
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("QJ70 open serial failed!Retry time: 3 ...")));
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("QJ70 open serial failed!Retry time: 1 ...")));
        QVERIFY(DebugCapture::instance().contains(QStringLiteral("Open serial failed!Returning...")));
        QVERIFY(!window_->IsTrying());
        QVERIFY(!window_->WindowRunning());
        QCOMPARE(ended_->size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSerialAnswerWindow)
#include "tst_serialanswerwindow.moc"
