#pragma once

#include <QList>
#include <QObject>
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

// Tells that the machine's serial ports may have changed (a port came or
// went), so that its owner need not list them on a timer. It lives in the
// thread that made it and signals there. A notice can come early (the system
// may still be describing a new port) and, rarely, one can be missed, so an
// owner still lists now and then.
class SerialPortWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void Changed();
};

class SerialPortLister
{
public:
    virtual ~SerialPortLister() = default;
    virtual QList<SerialPortEntry> Ports() const = 0;
    // A new watch on this lister's ports, owned by the caller, or nullptr
    // when changes cannot be told (the caller then lists on a timer).
    virtual std::unique_ptr<SerialPortWatch> Watch() const { return nullptr; }
};

// Watches a device folder ("/dev" on Linux) for serial device nodes (tty*,
// rfcomm*) appearing and disappearing, and, when given, udev's folder of
// device records ("/run/udev/data") for records of character devices ("c*")
// being written or removed; other entries are no concern of it. nullptr
// when the device folder cannot be watched.
std::unique_ptr<SerialPortWatch> WatchSerialDeviceFolder(const QString& folder,
                                                         const QString& recordFolder = QString());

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
