#pragma once

#include <QList>
#include <QString>
#include <memory>

// What the program needs to know about the serial ports of this machine: their
// names and, for USB adapters, the vendor and product ids (four upper-case
// hexadecimal digits as the USB descriptors spell them, "10C4", "EA60").
struct SerialPortEntry
{
    QString portName;   // what QSerialPort::setPortName takes ("ttyUSB0" or a full path)
    QString vid;        // empty when the port has no USB ids (ttyS*, ptys)
    QString pid;
};

class SerialPortLister
{
public:
    virtual ~SerialPortLister() = default;
    virtual QList<SerialPortEntry> Ports() const = 0;
};

// The lister in use: by default one over QSerialPortInfo. Tests install their
// own (for example one that maps a pty to a VID/PID); nullptr restores the
// default. Safe to call from any thread.
std::shared_ptr<const SerialPortLister> CurrentSerialPortLister();
void SetSerialPortLister(std::shared_ptr<const SerialPortLister> lister);

// Vendor and product id behind a port, compared case-insensitively by port name.
// Writes vid and pid and returns true when the port is a USB port; otherwise
// logs "Unable to extract VID/PID." (for a known port without ids) and returns
// false with vid and pid unchanged.
bool GetPortVidPid(const QString& port, QString& vid, QString& pid);
