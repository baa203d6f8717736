#pragma once

#include <QGenericArgument>
#include <QObject>

// Calls a method by name on an object that may live in another thread and
// returns once the method has run, with its result in `ret`. In the caller's
// own thread the call is direct; in another thread it is a blocking queued
// call, which needs that thread's event loop. When the object's thread is not
// running, or the object is null, nothing is called (a blocking call would
// never return) and false comes back; otherwise the result of
// QMetaObject::invokeMethod (false for an unknown method).
bool InvokeAndWait(QObject* object, const char* method, QGenericReturnArgument ret,
                   QGenericArgument a0 = QGenericArgument(nullptr),
                   QGenericArgument a1 = QGenericArgument());
