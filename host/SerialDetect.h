#pragma once

#include "DeviceRecords.h"
#include "Mavlink.h"
#include "SerialPorts.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

// How to recognise one device model on a USB serial port: the port's USB ids,
// the baud rate to talk at, the probe to send, how to decode the reply and
// which device index (if any) the reply belongs to.
template <class Message>
struct DetectItem
{
    int baud = 115200;
    QString vid;                 // "10C4", as GetPortVidPid spells it
    QString pid;
    int settleMs = 0;            // wait after closing the port, before reporting
    std::function<QByteArray()> buildProbe;
    // Decodes the first whole message in the bytes; sets *ok when there was one.
    std::function<Message(const QByteArray&, bool*)> decode;
    // The device index that sent the message, 0 when *ok is false or it is not
    // the device's.
    std::function<int(const Message&, bool*)> check;
};

using KolpDetectItem = DetectItem<T_kolpCmd>;         // decode defaults to KOLPDecodeOnce
using MavlinkDetectItem = DetectItem<mavlink_message_t>; // decode defaults to a MavlinkOnceDecoder
using SerialDetectItem = std::variant<KolpDetectItem, MavlinkDetectItem>;

class SerialProbePort;

// Finds payloads that appear as USB serial ports. New ports whose USB ids
// belong to a registered item are opened one at a time; each item of the
// port's type gets a window in which its probe is written every 200 ms at its
// baud rate (the first 200 ms after the port is opened). The first reply an item recognises closes the port and is
// reported as DetectNewSerial(port, device); the controller of that device
// then opens the port itself.
//
// The ports are listed when the lister's watch says they changed, then every
// 250 ms for a few seconds (a new port may be listed before its USB ids are
// known), and otherwise only every few seconds in case a notice was missed.
// A lister without a watch is listed every 250 ms.
//
// Lives in a thread of its own; the port it probes with lives in a second
// thread that it creates. Its timers are its children and run in its thread,
// so it is deleted there too (deleteLater on that thread's finished signal).
class SerialDetect : public QObject
{
    Q_OBJECT
public:
    explicit SerialDetect(QObject* parent = nullptr);
    ~SerialDetect() override;

    static constexpr int TYPE_NONE = 4;
    static constexpr int kTypeCount = 3;

    static constexpr int kScanIntervalMs = 250;
    // After a change notice the ports are listed every kScanIntervalMs for
    // this long; otherwise every kRescanIntervalMs.
    static constexpr int kSettleScanMs = 3000;
    static constexpr int kRescanIntervalMs = 10000;
    static constexpr int kHandshakeIntervalMs = 500;
    static constexpr int kProbeIntervalMs = 200;
    static constexpr int kItemWindowMs = 1000;
    static constexpr int kPortPauseMs = 300;
    static constexpr int kOpenBaud = 115200;

    // Registers an item before detection is first switched on. An item whose
    // ids are not a known payload signature, or that lacks its probe or check,
    // is dropped.
    void AddDetectItem(KolpDetectItem item);
    void AddDetectItem(MavlinkDetectItem item);

    // The interval of the listing while no change was noticed; 0 lists only
    // on notices. For tests, before detection is first switched on.
    void SetRescanInterval(int ms) { rescanIntervalMs_ = ms; }

    // (vid, pid) -> device type, the same for every detector.
    static const QMap<QPair<QString, QString>, int>& vidPidTypeTable();

public slots:
    void StartAll();
    void StopAll();

signals:
    void DetectNewSerial(QString port, int device);

private slots:
    void DetactForDevice();
    void OnScanTick();
    void OnPortsChanged();
    void DeviceHandshake();
    void RefreshSerialType();
    void DataHandle(QByteArray bytes);
    void OnProbeTick();
    void OnStepTimeout();

private:
    void AddItem(SerialDetectItem item);
    bool ItemAt(int type, size_t index, SerialDetectItem* item) const;
    bool TypeEnabled(int type) const;
    void EnsureWatch();
    void ScheduleScans();
    // Runs the handshake and probe timers only while their ticks have
    // something to do: a detector without a new port sleeps.
    void PaceTimers();
    bool PortListed(const QString& port) const;
    void ResetLists();

    void PortClose();
    void PortOpen(const QString& name);
    void PortChangeBaud(int baud);
    void PortWrite(const QByteArray& bytes);

    // Registered items; a type with none is not probed. Written by
    // AddDetectItem in the main window's thread, read in the detector's own.
    mutable QMutex itemsMutex_;
    std::vector<SerialDetectItem> itemLists_[kTypeCount];

    bool enabled_ = false;
    bool busy_ = false;
    QStringList knownPorts_;
    QStringList pendingPorts_;
    QString currentPort_;
    int currentType_ = TYPE_NONE;
    size_t itemIndex_ = 0;

    // The watch on the lister in use, made in the detector's thread.
    std::shared_ptr<const SerialPortLister> watchedLister_;
    std::unique_ptr<SerialPortWatch> watch_;
    int rescanIntervalMs_ = kRescanIntervalMs;
    QDeadlineTimer settleDeadline_; // expired: no change is settling

    SerialProbePort* serialPort_ = nullptr;
    QThread portThread_;
    QTimer* stepTimer_;
    QTimer* scanTimer_;
    QTimer* handshakeTimer_;
    QTimer* probeTimer_;
};
