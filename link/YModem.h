#pragma once

#include <QByteArray>
#include <QFile>
#include <QMetaType>
#include <QObject>
#include <QSaveFile>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

// Step results of a YModem engine. 0..7 belong to a sender, 8..12 to a
// receiver; 13 and 14 are final in both directions.
//
// Sender:   0 --'C'--> 1 --ACK--> 2 --'C'--> 3 --ACK(last)--> 4 --NAK--> 5 --ACK--> 6 --'C'--> 7 --ACK--> 13
//                                            ^ ACK (more)|    |                     ^          (skipFirstEot: 3 -> 5)
//                                            +-----------+    +--ACK (receivers that ACK the first EOT)
// Receiver: 8 --block 0--> 9 --data...--> 10 --EOT--> 11 --EOT--> 12 --end block--> 13
// Any state --CAN (sender) / error budget spent, no file (receiver) / stop()--> 14
// Receiver: a file of size 0 may end right after block 0 (9 --EOT--> 11, as
// lrzsz sends one); an EOT in place of block 0 means the sender has no file.
// Block 0 comes as a 128-byte block, or as a 1 KiB one when the name does not
// fit 128 bytes; a name that cannot be a file here ends the receive at once.
enum E_HandlerStatus : int {
    HS_SEND_WAIT_START = 0,
    HS_SEND_WAIT_HEADER_ACK = 1,
    HS_SEND_WAIT_DATA_START = 2,
    HS_SEND_DATA = 3,
    HS_SEND_WAIT_EOT1_NAK = 4,
    HS_SEND_WAIT_EOT2_ACK = 5,
    HS_SEND_WAIT_END_START = 6,
    HS_SEND_WAIT_END_ACK = 7,
    HS_RECV_WAIT_HEADER = 8,
    HS_RECV_DATA = 9,
    HS_RECV_WAIT_EOT1 = 10,
    HS_RECV_WAIT_EOT2 = 11,
    HS_RECV_WAIT_END = 12,
    HS_FINISHED = 13,
    HS_STOPPED = 14,
};
Q_DECLARE_METATYPE(E_HandlerStatus)

// One YModem (CRC-16, 1 KiB blocks, one file per batch) transfer in one
// direction. The engine never touches a port: bytes to transmit leave by
// ymodemSend, the peer's bytes enter by CommonHandler, and the owner carries
// them (raw on a serial port, or one block per KOLP frame). It has no timer:
// it acts only on input or on a slot call, and every timeout is the owner's.
// A failure leaves HS_STOPPED; when the engine gives up on its own (the peer
// cancelled, sent what cannot be taken, or has no file) it also says so with
// ymodemFailed, so that its owner need not wait for a silent peer.
class YModem : public QObject
{
    Q_OBJECT
public:
    // mode 0: send the file at path (remoteName, when not empty, is the name
    // announced in block 0). Any other mode: receive one file into the folder
    // path; it is written under a temporary name beside its own and takes its
    // name only when the batch's end block came, so a receive that dies never
    // leaves a partial file that looks complete, nor spoils an older one. Read handlerStatus right after construction: a usable sender is in
    // HS_SEND_WAIT_START, a usable receiver in HS_RECV_WAIT_HEADER.
    YModem(QObject* parent, QString path, int mode, QString remoteName = QString());

    // Set by the owner before the first input: the sender then sends a single
    // EOT after the last data block and expects an ACK for it.
    bool skipFirstEot = false;

    // Written only by the engine; owners read it from other threads.
    std::atomic<E_HandlerStatus> handlerStatus{HS_STOPPED};
    // How many pieces of input the engine was given: an owner that watches
    // for a silent peer compares it over time.
    std::atomic<quint64> inputCount{0};

    static constexpr uint8_t SOH = 0x01;
    static constexpr uint8_t STX = 0x02;
    static constexpr uint8_t EOT = 0x04;
    static constexpr uint8_t ACK = 0x06;
    static constexpr uint8_t NAK = 0x15;
    static constexpr uint8_t CAN = 0x18;
    static constexpr uint8_t CRC_C = 0x43;
    static constexpr uint8_t SUB = 0x1A;

    // The name and the size text share 126 bytes of block 0 (two NULs follow).
    static constexpr int kMaxHeaderText = 126;
    // Sizes are carried as signed 32-bit numbers by the devices.
    static constexpr qint64 kMaxFileSize = Q_INT64_C(2147483647);

    // CRC-16/XMODEM (poly 0x1021, init 0, not reflected).
    static uint16_t Crc16(const uint8_t* data, int size);
    // One block on the wire: header byte (SOH for up to 128 data bytes, STX
    // for more), number, complement, data padded with pad, CRC high first.
    static QByteArray BuildBlock(uint8_t number, const QByteArray& data, char pad);
    static QByteArray EndBlock();

    // Counters, exposed for the owner's progress text and for tests.
    qint64 FileSize() const { return fileSize; }
    qint64 ReceivedBytes() const { return receivedBytes; }
    // The name the received file will have in the folder (from block 0).
    QString ReceivedName() const { return mode != 0 ? fileName : QString(); }

signals:
    void ymodemSend(QByteArray data);
    void ymodemSendPercent(int percent);
    void ymodemRecvPercent(int percent);
    void ymodemSendFinished(QString path);
    void ymodemRecvFinished(QString path);
    // The transfer ended without its file of the engine's own accord (not by
    // stop()); emitted once, after the state became HS_STOPPED.
    void ymodemFailed();

public slots:
    void stop();
    void recvStart();
    E_HandlerStatus CommonHandler(QByteArray data);

private:
    enum class BlockCheck { Accepted, Rejected, Fatal };

    bool PrepareSender(const QString& path, const QString& remoteName);
    // Lets go of the file's bytes.
    void ReleaseFile();
    QByteArray HeaderBlock() const;
    bool LastBlock() const;
    void SendDataBlock();
    // The sender's waiting states as one table (defined in YModem.cpp): per
    // state the bytes it awaits, where each leads and what goes out on the
    // way, and what goes again while the peer sends none of them.
    enum class SendOutput : uint8_t;
    enum class SendGuard : uint8_t;
    struct SendReply;
    struct SendRow;
    static const SendRow kSendTable[];
    static const SendRow* FindSendRow(E_HandlerStatus state);
    void SendStep(const QByteArray& data);
    void Transmit(SendOutput output);
    void ReceiveStep(const QByteArray& data);
    BlockCheck CheckHeader(const QByteArray& data);
    BlockCheck CheckData(const QByteArray& data);
    bool WritePayload(const char* data, qint64 count);
    void DiscardOutput();
    void SetState(E_HandlerStatus s) { handlerStatus.store(s); }
    // Ends the transfer: HS_STOPPED, the partial file gone, the file's bytes
    // let go.
    void Halt();
    // Halt of the engine's own accord, said with ymodemFailed.
    void GiveUp(const char* why);
    E_HandlerStatus State() const { return handlerStatus.load(); }

    int mode = 0;
    qint64 receivedBytes = 0;
    qint64 fileSize = 0;
    QString fileName;
    QString filePath;
    QByteArray sizeText;
    QString folder;
    std::unique_ptr<QSaveFile> outputFile;
    // The file's bytes; when read into a block of their own, a view of
    // fileStore, which holds that memory.
    QByteArray fileData;
    QByteArray fileStore;
    qint64 blockIndex = 0;
    qint64 totalBlocks = 0;     // sender only
    int errorBudget = kErrorBudget;

    static constexpr int kErrorBudget = 100;
};

// Registers E_HandlerStatus for queued invocations that carry it.
void RegisterYModemMetaTypes();
