#pragma once

// Ends a quiet period by the order of timers rather than by the clock.
//
// Timers of one thread run in the order they fall due, and what one thread
// posts to another arrives in the order it was posted. So once a single-shot
// timer, started now in the thread of an object and due in ms, has run, every
// timer of that thread due within ms has run as well, and whatever those sent
// to the test's thread has arrived. A test that must tell that nothing came of
// such timers waits for this instead of sleeping, and so still holds on a slow
// machine.
//
//   QVERIFY(RunTimersDueWithin(server, HttpServer::kFinishDelayMs));
//   QCOMPARE(finishes, 0);

#include "TestTimeScale.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <memory>

// Call from the test's main thread. The marker is a precise timer, as every
// single shot of less than two seconds is. timeoutMs is at time scale 1.
inline bool RunTimersDueWithin(QObject* context, int ms, int timeoutMs = 60000)
{
    const auto passed = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        context,
        [context, ms, passed] {
            QTimer::singleShot(ms, Qt::PreciseTimer, context, [passed] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [passed] { *passed = true; }, Qt::QueuedConnection);
            });
        },
        Qt::AutoConnection);
    return QTest::qWaitFor([passed] { return *passed; }, ms + TestTime::scaled(timeoutMs));
}
