#include "InvokeAndWait.h"

#include <QMetaObject>
#include <QThread>

bool InvokeAndWait(QObject* object, const char* method, QGenericReturnArgument ret,
                   QGenericArgument a0, QGenericArgument a1)
{
    if (!object)
        return false;
    QThread* thread = object->thread();
    Qt::ConnectionType type = Qt::BlockingQueuedConnection;
    if (thread == QThread::currentThread())
        type = Qt::DirectConnection;
    else if (!thread || !thread->isRunning())
        return false;
    return QMetaObject::invokeMethod(object, method, type, ret, a0, a1);
}
