// The blocking call the main window makes on a controller's thread: it runs
// there and returns with the result, and it refuses, without blocking, where
// a blocking call would never come back.
#include "InvokeAndWait.h"

#include <QThread>
#include <QtTest>

#include <memory>

class TstInvokeAndWait : public QObject
{
    Q_OBJECT

private slots:
    void runsWhereTheContextLives_data();
    void runsWhereTheContextLives();
    void refusesWithoutBlocking();
};

void TstInvokeAndWait::runsWhereTheContextLives_data()
{
    QTest::addColumn<bool>("ownThread");
    QTest::newRow("caller's thread: direct") << false;
    QTest::newRow("running thread: blocking queued") << true;
}

void TstInvokeAndWait::runsWhereTheContextLives()
{
    QFETCH(bool, ownThread);
    QThread thread;
    QObject context;
    if (ownThread) {
        context.moveToThread(&thread);
        thread.start();
    }
    QThread* ranIn = nullptr;
    int result = 0;
    const bool called = InvokeAndWait(&context, [&] {
        ranIn = QThread::currentThread();
        result = 42;
    });
    if (ownThread) {
        thread.quit();
        QVERIFY(thread.wait(TestTime::scaled(5000)));
    }
    QVERIFY(called);
    // The result is there when the call returns.
    QCOMPARE(result, 42);
    QCOMPARE(ranIn, ownThread ? &thread : QThread::currentThread());
}

void TstInvokeAndWait::refusesWithoutBlocking()
{
    bool ran = false;
    const auto call = [&] { ran = true; };
    QVERIFY(!InvokeAndWait(nullptr, call));

    // A context in a thread that never started (or has ended) would hold the
    // caller for ever.
    QThread stopped;
    auto context = std::make_unique<QObject>();
    context->moveToThread(&stopped);
    QVERIFY(!InvokeAndWait(context.get(), call));
    QVERIFY(!InvokeAndWait(context.get(), std::function<void()>()));
    QVERIFY(!ran);
}

QTEST_GUILESS_MAIN(TstInvokeAndWait)
#include "tst_invokeandwait.moc"
