#include "SerialKolpController.h"

#include "Kolp.h"
#include "ModelTable.h"
#include "MySerial.h"
#include "YModem.h"

#include <QDebug>
#include <QTimer>

namespace {

constexpr uint8_t kIdentity = 0xF0;

// A YModem abort, raw on the port.
const QByteArray kCancel("\x18\x18", 2);

} // namespace

SerialKolpController::SerialKolpController(const ControllerProfile& profile, QObject* parent)
    : KolpController(profile, parent)
{
    serialPort_ = new MySerial(nullptr);
    window_ = new SerialAnswerWindow(serialPort_, profile.serialBaud, profile.deviceIndex, this);
    AttachLink(serialPort_);
    connect(serialPort_, &MySerial::SerialStatusChanged, this, &SerialKolpController::LinkStatusHandle);
    connect(window_, &SerialAnswerWindow::Ended, this, &SerialKolpController::SerialConnectCallback);
}

QByteArray SerialKolpController::BuildHandshake()
{
    return BuildKolpFrame7(0x00, kIdentity);
}

int SerialKolpController::IdentityProbeAnswer(int index, const T_kolpCmd& message, const bool* ok)
{
    if (!ok || !*ok || message.cmd != kIdentity)
        return 0;
    const ModelFacts* model = FindModel(index);
    if (!model || !model->snPrefix || !*model->snPrefix)
        return 0;
    const QString text = PayloadText(message.data, qMin<int>(message.len, int(sizeof(message.data))));
    return text.startsWith(QLatin1String(model->snPrefix), Qt::CaseSensitive) ? index : 0;
}

SerialDetectItem SerialKolpController::DetectItem() const
{
    const int index = profile().deviceIndex;
    KolpDetectItem item;
    item.buildProbe = &SerialKolpController::BuildHandshake;
    item.decode = [](const QByteArray& bytes, bool* ok) { return KOLPDecodeOnce(bytes, ok); };
    item.check = [index](const T_kolpCmd& message, bool* ok) { return IdentityProbeAnswer(index, message, ok); };
    return item;
}

QMetaObject::Connection SerialKolpController::ConnectSerialResult(QObject* context, std::function<void(bool)> slot)
{
    return connect(this, &SerialKolpController::SerialConnectCallback, context, std::move(slot));
}

// --- the answer window and the link -------------------------------------------

bool SerialKolpController::TrySerialConnect(QString port)
{
    // Whatever the port says first must reach the frame decoder.
    return window_->Try(port, [this] { SwitchSerialHandle(0); });
}

bool SerialKolpController::IsLinkConnected() const
{
    return window_->IsConnected() && serialPort_->IsOpen();
}

bool SerialKolpController::DetectionWouldAsk() const
{
    return window_->IsTrying() && !window_->IsConnected();
}

bool SerialKolpController::IdentityConnects()
{
    // Later replies on the open port only refresh the serial number.
    return window_->DeviceAnswered();
}

void SerialKolpController::LinkStatusHandle(bool open)
{
    if (open || !window_->PortLost())
        return;
    qDebug().noquote() << DisplayName() << "serial disconnected";
    EndOperationsForLostLink();
    OnLinkLost();
    emit ConnectStatus(false, acceptedSn, QString());
}

void SerialKolpController::SwitchSerialHandle(int mode)
{
    const bool logged = profile().logsEverySerialSwitch;
    if (mode == 1) {
        RouteLinkToYModem();
        if (logged)
            qDebug().noquote() << "Switch decode to ymodem";
        return;
    }
    RouteLinkToDecoder();
    if (mode != 0)
        qDebug().noquote() << "Switch mode invalid, use default KOLP";
    else if (logged)
        qDebug().noquote() << "Switch decode to kolp";
}

// --- firmware on the raw port -------------------------------------------------

QString SerialKolpController::PrepareFirmwareContent(const QString& path)
{
    return CopyToScratch(path);
}

void SerialKolpController::HandOverLinkToYModem()
{
    // Accepted after the user stopped the hand-over: the device now waits
    // for a sender that will never speak. Abort it there and keep listening
    // for frames.
    if (YModemStopped()) {
        Write(kCancel);
        return;
    }
    SwitchSerialHandle(1);
}

void SerialKolpController::AbortTransferOnLink()
{
    // Only a sender that may still be talking to the device is aborted
    // there; a stopped or finished one has nothing left to end.
    YModem* engine = ymodem();
    const E_HandlerStatus state = engine ? engine->handlerStatus.load() : HS_STOPPED;
    if (state != HS_STOPPED && state != HS_FINISHED)
        Write(kCancel);
    SwitchSerialHandle(0);
}

void SerialKolpController::TransferDone(int op, Carrier carrier, const QString& path)
{
    KolpController::TransferDone(op, carrier, path);
    if (op != OpFirmware)
        return;
    // A finished sender has nothing more to say; the device restarting on
    // this port is heard again.
    SwitchSerialHandle(0);
    const int closeMs = profile().closePortAfterHandOverMs;
    if (closeMs > 0) {
        QTimer::singleShot(closeMs, this, [this] {
            qDebug().noquote() << "Deteching";
            window_->ClosePort();
        });
    }
}
