/*
 * Runs a callable in its context object's thread and waits for it.
 */
#include "InvokeAndWait.h"

#include <QMetaObject>
#include <QThread>

bool InvokeAndWait(QObject* context, const std::function<void()>& call)
{
    if (!context || !call)
        return false;
    QThread* thread = context->thread();
    // A blocking queued call into one's own thread would deadlock, so the call runs directly.
    if (thread == QThread::currentThread()) {
        call();
        return true;
    }
    if (!thread || !thread->isRunning())
        return false;
    return QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
}
