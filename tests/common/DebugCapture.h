/*
 * A process-wide collector of Qt log messages for tests. install puts its handler in place; the
 * handler stores each message text under a mutex and then passes it on to the handler that was
 * installed before. The query and wait methods search the stored lines. The waits poll every 20 ms
 * through QTest::qWait, so events keep being processed while they wait.
 */
#pragma once

#include "TestTimeScale.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

// Collects debug lines from every thread.
class DebugCapture
{
public:
    static DebugCapture& instance()
    {
        // A single shared instance, because a Qt message handler is a plain function that has to
        // find its store this way.
        static DebugCapture capture;
        return capture;
    }
    void install() { previous_ = qInstallMessageHandler(&DebugCapture::handler); }
    bool contains(const QString& text) const
    {
        QMutexLocker lock(&mutex_);
        for (const QString& line : lines_)
            if (line.contains(text))
                return true;
        return false;
    }
    // How many lines contain text.
    int count(const QString& text) const
    {
        QMutexLocker lock(&mutex_);
        int n = 0;
        for (const QString& line : lines_)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    // timeoutMs (here and below) at time scale 1.
    bool waitFor(const QString& text, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!contains(text)) {
            // Checked only after a miss, so even a zero timeout gets one search.
            if (timer.elapsed() > TestTime::scaled(timeoutMs))
                return false;
            QTest::qWait(20);
        }
        return true;
    }
    // Waits for a whole line that satisfies match (contains() finds parts).
    template <class Match>
    bool waitForLine(Match match, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            {
                QMutexLocker lock(&mutex_);
                for (const QString& line : lines_)
                    if (match(line))
                        return true;
            }
            if (timer.elapsed() > TestTime::scaled(timeoutMs))
                return false;
            QTest::qWait(20);
        }
    }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        lines_.clear();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        DebugCapture& self = instance();
        {
            QMutexLocker lock(&self.mutex_);
            self.lines_ << text;
        }
        // Chaining keeps every message visible in the usual output as well.
        if (self.previous_)
            self.previous_(type, context, text);
    }

    mutable QMutex mutex_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};
