#include "MySerial.h"

#include <QDebug>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif

MySerial::MySerial(QObject* parent)
    : DeviceLink(parent), port_(new QSerialPort(this))
{
    connect(port_, &QSerialPort::readyRead, this, &MySerial::OnReadyRead);
    port_->setReadBufferSize(kReadBufferBytes);
    connect(port_, &QSerialPort::errorOccurred, this, &MySerial::OnError);
}

void MySerial::Publish()
{
    open_.store(port_->isOpen());
    emit SerialStatusChanged(port_->isOpen());
}

bool MySerial::Open(QString com_name, int index)
{
    port_->setPortName(com_name);
    const bool ok = port_->open(QIODevice::ReadWrite);
    if (ok) {
        port_->setBaudRate(index, QSerialPort::AllDirections);
        port_->setDataBits(QSerialPort::Data8);
        port_->setFlowControl(QSerialPort::NoFlowControl);
        port_->setParity(QSerialPort::NoParity);
        port_->setStopBits(QSerialPort::OneStop);
        emit StreamRestarted();
    } else {
        qDebug() << "串口" << com_name << "打开失败!";
    }
    Publish();
    return ok;
}

void MySerial::Close()
{
    if (port_->isOpen())
        port_->close();
    Publish();
}

void MySerial::Write(QByteArray data)
{
    if (!port_->isOpen()) {
        qDebug() << "串口未打开";
        return;
    }
    // While nothing waits in QSerialPort's buffer the bytes go straight to
    // the driver: through the buffer each write would also switch the port's
    // write notifier on and take one more turn of the event loop to switch it
    // off again (a YModem block per turn). What the driver does not take now
    // queues there as before, behind nothing, so the order holds.
    const qint64 written = port_->bytesToWrite() == 0 ? WriteNow(data) : 0;
    if (written == data.size())
        return;
    port_->write(data.constData() + written, data.size() - written);
    // To the driver now rather than on a later turn of the event loop, when
    // it takes them: QSerialPort's flush calls a full line a write error.
    if (Writable())
        port_->flush();
    // A writer that waits for its peer's answer anyway (a request, a YModem
    // block) never waits here; one that outruns the line is held back once
    // its backlog passes the bound. A slow drain is not a failure: the
    // wait's outcome is deliberately ignored (its TimeoutError report is
    // filtered in OnError).
    if (port_->bytesToWrite() <= kWriteBacklogBytes)
        return;
    waiting_ = true;
    port_->waitForBytesWritten(kWriteWaitMs);
    waiting_ = false;
    if (readDeferred_) {
        readDeferred_ = false;
        QMetaObject::invokeMethod(this, &MySerial::ResumeReading, Qt::QueuedConnection);
    }
}

void MySerial::ChangeBaud(int baud)
{
    port_->setBaudRate(baud, QSerialPort::AllDirections);
}

void MySerial::OnReadyRead()
{
    // The wait in Write takes in what arrives meanwhile and says so at once;
    // handed on from there, the bytes would reach whoever is writing, in the
    // middle of its write. They are read on the next turn instead.
    if (waiting_) {
        readDeferred_ = true;
        return;
    }
    // Read until a read finds nothing: only that one reaches past the
    // device's buffer, and so lets it take from the system again once a
    // full buffer had stopped it.
    while (MayRead("MySerial")) {
        const QByteArray bytes = port_->read(kReadPieceBytes);
        if (bytes.isEmpty())
            break;
        emit ToDecode(bytes);
    }
}

void MySerial::ResumeReading()
{
    OnReadyRead();
}

void MySerial::OnError(QSerialPort::SerialPortError error)
{
    // Qt reports NoError when a port opens (the error is cleared) and
    // TimeoutError when a wait runs out; neither says the port is broken.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    // A failed Open reports itself; only a port that was open goes down here,
    // once, however many errors the driver reports while it dies.
    if (!port_->isOpen())
        return;
    // QSerialPort's wait in Write takes in the bytes that arrive meanwhile;
    // its read notifier, already due, then finds nothing and calls that a
    // read error. A write into a full line fails with EAGAIN, which it calls
    // a resource error. A port that has really gone has hung up.
    if ((error == QSerialPort::ReadError || error == QSerialPort::ResourceError) && !HungUp()) {
        qDebug() << "串口暂时错误，端口仍在" << port_->portName() << error;
        port_->clearError();
        return;
    }
    qDebug() << "串口错误" << port_->portName() << error << port_->errorString();
    port_->close();
    Publish();
}

qint64 MySerial::WriteNow(const QByteArray& data)
{
#ifdef Q_OS_UNIX
    // The port is open non-blocking: a full line takes part or nothing.
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(int(port_->handle()), data.constData() + done, size_t(data.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // full (EAGAIN), or an error that QSerialPort's own write will report
    }
    return done;
#else
    Q_UNUSED(data);
    return 0;
#endif
}

#ifdef Q_OS_UNIX
int MySerial::PollNow(short events) const
{
    pollfd p{};
    p.fd = int(port_->handle());
    p.events = events;
    if (::poll(&p, 1, 0) < 0)
        return -1;
    return p.revents;
}
#endif

bool MySerial::Writable() const
{
#ifdef Q_OS_UNIX
    return PollNow(POLLOUT) == POLLOUT;
#else
    return false;
#endif
}

bool MySerial::HungUp() const
{
#ifdef Q_OS_UNIX
    const int revents = PollNow(POLLIN);
    return revents < 0 || (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    return true;
#endif
}
