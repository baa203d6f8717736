#pragma once

#include "ControllerCalls.h"
#include "DeviceController.h"
#include "MavLogGetter.h"
#include "Mavlink.h"
#include "SerialDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>

class Decode;
class MySerial;
class PX4Bootloader;
class QTimer;
class SerialAnswerWindow;

// The OV300 flight-control payload (index 16) on a USB serial port. It speaks
// MAVLink 2, not KOLP: it is recognised by its quadrotor HEARTBEAT in the
// answer window after TrySerialConnect, has no serial number and reports a
// fixed model and software version. Its flight logs are listed, downloaded
// one file after the other (MavLogGetter, in this thread) and erased; its
// firmware is flashed through the PX4-style bootloader that the board starts
// after the MAVLink reboot command, or that a board plugged in already in
// bootloader mode runs (the one-time upgrade).
//
// Three worker threads: the serial port, the MAVLink decoder and the
// bootloader client, which blocks its thread while it waits for the board.
//
// Nothing waits for the device without end: a list request whose answer
// stops short of its last entry ends with LoglistRecvError, and a log whose
// data stops coming fails its batch with a text (MavLogGetter's limit).
//
// A reboot acknowledgement starts the bootloader only while a flash request
// is waiting for it; a stop before the bootloader starts cancels the start.
// Every flash that goes wrong ends the processing page with a text.
//
// The registry keeps the model out of detection.
class OV300 : public DeviceController, public SerialDevice, public FlightLogCalls
{
    Q_OBJECT
    Q_INTERFACES(SerialDevice)
public:
    explicit OV300(QObject* parent = nullptr);
    ~OV300() override;

    static const ControllerProfile& Profile();

    // The board's bootloader takes any file.
    Q_INVOKABLE static bool CheckFirmwarePattern(QString filename);
    bool AcceptsFirmwareName(const QString& fileName) const override { return CheckFirmwarePattern(fileName); }

    // Serial detection's probe (a request for the HEARTBEAT followed by a
    // ground station's own HEARTBEAT) and its check: 16 for a quadrotor's
    // HEARTBEAT, else 0. The probe takes the next number of the sequence all
    // of this model's messages share; both run in the detector's thread too.
    static QByteArray BuildHandshake();
    static int CheckHandshake(const mavlink_message_t& message, bool* ok);

    // The flags the main window reads and clears from its own thread.
    bool IsDownloadingLogs() const { return downloadingLogs_.load(); }
    bool IsReceivingLogList() const { return logListReceiving_.load(); }
    bool IsRebooting() const { return rebooting_.load(); }
    bool IsTrying() const;
    // Only while a new port waits for its device.
    bool DetectionWouldAsk() const override;
    void ClearDownloadingLogs() { downloadingLogs_ = false; }
    void ClearRebooting() { rebooting_ = false; }
    void ClearTrying() override;

    // The MAVLink heartbeat probe and check.
    SerialDetectItem DetectItem() const override
    {
        MavlinkDetectItem item;
        item.buildProbe = &OV300::BuildHandshake;
        item.decode = MavlinkOnceDecoder();
        item.check = &OV300::CheckHandshake;
        return item;
    }
    QMetaObject::Connection ConnectSerialResult(QObject* context, std::function<void(bool)> slot) override
    {
        return connect(this, &OV300::SerialConnectCallback, context, std::move(slot));
    }

    // For tests: the serial object (lives in the link thread) and the
    // bootloader client (lives in the transfer thread; its timings may be
    // shortened before a flash starts).
    MySerial* link() const { return serialPort_; }
    PX4Bootloader* bootloaderClient() const { return bootloader_; }

    // How long after the reboot acknowledgement the bootloader client starts,
    // and how long it then looks for the bootloader's port.
    static constexpr int kBootloaderStartDelayMs = 1000;
    static constexpr uint32_t kBootloaderPortWaitMs = 3000;
    // After a completed flash the device is reported gone this much later.
    static constexpr int kDisconnectDelayMs = 300;
    // A list request whose answer stops short of its last entry for this
    // long ends with LoglistRecvError.
    static constexpr int kLogListAnswerMs = 5000;

signals:
    void SerialConnectCallback(bool);
    void StartGettingLogList();
    void AddLog(T_LogDataStruct entry);
    void LoglistRecvFinished(uint16_t count);
    void LoglistRecvError();
    void StartGettingLog(T_MavLogInfo info, int cur, int total);
    void LogRecvBar(double percent);
    void LogRecvFinished(QString, int cur, int total);
    void OnetimeUpgrade();

public slots:
    bool TrySerialConnect(QString port) override;
    void StopProcessLog() override;
    void Reboot();
    void StartSendFirmwareOnetime(QString path) override;
    void StartGetLogList() override;
    void DeleteAllLog() override;
    void StartDownloadLogList(QList<T_MavLogInfo> infos, QString saveDir) override;
    void StartDownloadLog(T_MavLogInfo info, QString saveDir);
    void CheckDownloadLogList(bool status, uint16_t id, uint32_t size, QString savePath);

private slots:
    void Handle(mavlink_message_t message);
    void BLChangeStageHandle(int stage);
    void BLErrorStageHandle(int stage);

protected:
    bool IsLinkConnected() const override;
    void RequestIdentity() override;
    void RequestGeneral() override;
    void ForgetGeneral() override;
    // The flash through the reboot: the reboot command goes out, the rest
    // waits for its acknowledgement.
    void StartFirmwareTransfer(const QString& path, const QString& name) override;
    void AbortTransferOnLink() override;

private:
    void HandleHeartbeat(const mavlink_message_t& message);
    void HandleCommandAck(const mavlink_message_t& message);
    void HandleLogEntry(const mavlink_message_t& message);
    void LogListAnswerTimeoutHandle();
    void LinkStatusHandle(bool open);
    void StartBootloader(uint32_t portWaitMs);
    void StopBootloader();
    void ShowFlashFailure(const QString& text);
    void FirmwareSentHandle(const QString& path);
    void Write(const QByteArray& bytes);

    MySerial* serialPort_ = nullptr;
    Decode* decoder_ = nullptr;
    PX4Bootloader* bootloader_ = nullptr;
    SerialAnswerWindow* window_ = nullptr;
    QTimer* logListIdleTimer_ = nullptr;
    // Runs while a list request waits for its last entry.
    QTimer* logListAnswerTimer_ = nullptr;
    QTimer* bootloaderStartTimer_ = nullptr;

    std::atomic<bool> downloadingLogs_{false};
    std::atomic<bool> logListReceiving_{false};
    std::atomic<bool> rebooting_{false};

    // StartSendFirmware's file, waiting for the reboot acknowledgement.
    bool flashRequested_ = false;
    QString flashPath_;
    // The running flash has already ended with a text: its failure, or the
    // user's stop.
    bool flashFailureShown_ = false;

    MavLogGetter* logGetter_ = nullptr;
    QList<T_MavLogInfo> logQueue_;
    QString logSaveDir_;
    int logIndex_ = 0;
    int logTotal_ = 0;
};
