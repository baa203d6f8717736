#pragma once

#include "KolpController.h"
#include "SerialAnswerWindow.h"
#include "SerialDevice.h"

#include <QByteArray>

class MySerial;

// A KOLP controller whose device is a USB serial port that serial detection
// found and the main window hands over (TrySerialConnect): the port at the
// profile's baud rate, the answer window in which the device must identify
// itself, link loss, and firmware by YModem on the raw port (the profile's
// transport is RawYModem): after the device's answer to 0xF1 the port's
// bytes go to the sender (SwitchSerialHandle) instead of the frame decoder,
// and back when the transfer ends, is stopped or a new attempt begins.
//
// A stop during the raw transfer aborts it on the port with CAN CAN. The
// profile says whether every switch is logged and whether the port is closed
// a while after a completed hand-over.
class SerialKolpController : public KolpController, public SerialDevice
{
    Q_OBJECT
    Q_INTERFACES(SerialDevice)
public:
    SerialKolpController(const ControllerProfile& profile, QObject* parent);

    // The serial object, for tests that watch it; lives in the link thread.
    MySerial* link() const { return serialPort_; }

    // The answer-window flag; the main window clears it when it takes the
    // device as the current one. Safe from any thread.
    void ClearTrying() override { window_->ClearTrying(); }
    bool IsTrying() const { return window_->IsTrying(); }
    // Only while a new port waits for its device.
    bool DetectionWouldAsk() const override;

    // What serial detection probes a port with: the identity request.
    static QByteArray BuildHandshake();
    // The device index of the model at index when message is its identity
    // reply (ok set, 0xF0, text beginning with the model's code); else 0.
    // Runs in the detector's thread.
    static int IdentityProbeAnswer(int index, const T_kolpCmd& message, const bool* ok);

    // The KOLP probe, decoder and the model's identity check.
    SerialDetectItem DetectItem() const override;
    QMetaObject::Connection ConnectSerialResult(QObject* context, std::function<void(bool)> slot) override;

signals:
    // The end of a connect attempt's answer window: whether the device
    // identified itself in it.
    void SerialConnectCallback(bool);

public slots:
    bool TrySerialConnect(QString port) override;

private slots:
    // 1: the port's bytes to the YModem sender; 0 and any other value: to
    // the KOLP decoder.
    void SwitchSerialHandle(int mode);

protected:
    bool IsLinkConnected() const override;
    // The firmware goes to the device as it is (CopyToScratch).
    QString PrepareFirmwareContent(const QString& path) override;
    bool IdentityConnects() override;
    void HandOverLinkToYModem() override;
    void AbortTransferOnLink() override;
    void TransferDone(int op, Carrier carrier, const QString& path) override;

private:
    void LinkStatusHandle(bool open);

    MySerial* serialPort_ = nullptr;
    SerialAnswerWindow* window_ = nullptr;
};
