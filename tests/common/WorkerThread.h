#pragma once

// A QThread that stops itself when it goes out of scope. A test that fails
// half-way returns early; a plain QThread still running at that point takes
// the whole test program down with it instead of reporting the failure.

#include <QObject>
#include <QThread>

class WorkerThread : public QThread
{
public:
    ~WorkerThread() override
    {
        quit();
        wait();
    }

    // The object lives in this thread from now on and is deleted there once
    // the thread's loop has ended. Starting the thread is left to the caller.
    template <class T>
    T* adopt(T* object)
    {
        object->moveToThread(this);
        connect(this, &QThread::finished, object, &QObject::deleteLater);
        return object;
    }
};
