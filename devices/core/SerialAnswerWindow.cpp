#include "SerialAnswerWindow.h"

#include "DeviceRegistry.h"
#include "MySerial.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace {

// The port's slots run in its own thread; the caller waits for them.
Qt::ConnectionType WaitingCall(const QObject* target)
{
    return target->thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
}

} // namespace

SerialAnswerWindow::SerialAnswerWindow(MySerial* port, int baud, int deviceIndex, QObject* controller)
    : QObject(controller), port_(port), baud_(baud), deviceIndex_(deviceIndex), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    // The device is promised its whole window; a coarse timer may end it early.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &SerialAnswerWindow::WindowEnded);
}

QString SerialAnswerWindow::Name() const
{
    return GetDeviceName(deviceIndex_);
}

bool SerialAnswerWindow::Try(const QString& portName, const std::function<void()>& beforeOpen)
{
    if (connected_.load()) {
        qDebug().noquote() << Name() << "is connecting!Try failed";
        return false;
    }
    if (trying_.load()) {
        qDebug().noquote() << Name() << "is try connecting!Try failed";
        return false;
    }
    qDebug().noquote() << Name() << "try connecting:" << portName;
    connected_ = false;
    if (beforeOpen)
        beforeOpen();

    // Each attempt waits for the open itself rather than guessing how long
    // the port's thread takes for it, so a busy machine does not count a
    // slow open as a failed one.
    bool opened = false;
    for (int left = kOpenAttempts; left > 0; --left) {
        opened = false;
        MySerial* port = port_;
        const int baud = baud_;
        QMetaObject::invokeMethod(
            port, [port, portName, baud] { return port->Open(portName, baud); }, WaitingCall(port), &opened);
        if (opened && port_->IsOpen())
            break;
        opened = false;
        qDebug().noquote() << Name() << "open serial failed!Retry time:" << left << "...";
        if (left > 1)
            QThread::msleep(kOpenRetryMs);
    }
    if (!opened) {
        qDebug().noquote() << "Open serial failed!Returning...";
        return false;
    }
    trying_ = true;
    timer_->start(kWindowMs);
    return true;
}

bool SerialAnswerWindow::DeviceAnswered(bool endWindowNow)
{
    connected_ = true;
    if (!trying_.exchange(false))
        return false;
    if (endWindowNow) {
        timer_->stop();
        emit Ended(true);
    }
    return true;
}

bool SerialAnswerWindow::WindowRunning() const
{
    return timer_->isActive();
}

bool SerialAnswerWindow::PortLost()
{
    return connected_.exchange(false);
}

void SerialAnswerWindow::ClosePort()
{
    MySerial* port = port_;
    QMetaObject::invokeMethod(port, [port] { port->Close(); }, WaitingCall(port));
}

void SerialAnswerWindow::WindowEnded()
{
    trying_ = false;
    const bool connected = connected_.load();
    if (!connected)
        ClosePort();
    emit Ended(connected);
}
