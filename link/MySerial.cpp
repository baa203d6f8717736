#include "MySerial.h"

#include <QDebug>

MySerial::MySerial(QObject* parent)
    : QObject(parent), port_(new QSerialPort(this))
{
    connect(port_, &QSerialPort::readyRead, this, &MySerial::OnReadyRead);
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
    readErrorPending_ = false;
    const bool ok = port_->open(QIODevice::ReadWrite);
    if (ok) {
        port_->setBaudRate(index, QSerialPort::AllDirections);
        port_->setDataBits(QSerialPort::Data8);
        port_->setFlowControl(QSerialPort::NoFlowControl);
        port_->setParity(QSerialPort::NoParity);
        port_->setStopBits(QSerialPort::OneStop);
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
    port_->write(data);
    // A slow drain is not a failure: the wait's outcome is deliberately
    // ignored (its TimeoutError report is filtered in OnError).
    port_->waitForBytesWritten(kWriteWaitMs);
}

void MySerial::ChangeBaud(int baud)
{
    port_->setBaudRate(baud, QSerialPort::AllDirections);
}

void MySerial::OnReadyRead()
{
    const QByteArray bytes = port_->readAll();
    if (!bytes.isEmpty()) {
        readErrorPending_ = false;
        emit ToDecode(bytes);
    }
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
    // Qt reports a read that found nothing as ReadError. That also happens to
    // a healthy port when a write's wait has already taken the bytes the read
    // was woken for; a dead port (the adapter pulled, the pty gone) keeps
    // waking the read and fails again at once. So one ReadError is only
    // noted, and the port goes down when the next one comes before any data.
    if (error == QSerialPort::ReadError && !readErrorPending_) {
        readErrorPending_ = true;
        port_->clearError();
        return;
    }
    qDebug() << "串口错误" << port_->portName() << error << port_->errorString();
    port_->close();
    Publish();
}
