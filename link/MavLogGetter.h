#pragma once

#include "Mavlink.h"

#include <QBitArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>

// One flight log on the flight controller, as its LOG_ENTRY names it.
struct T_MavLogInfo
{
    uint16_t id = 0;
    uint32_t size = 0;       // bytes
    uint32_t time_utc = 0;   // seconds since 1970-01-01 UTC
};
Q_DECLARE_METATYPE(T_MavLogInfo)
Q_DECLARE_METATYPE(QList<T_MavLogInfo>)

// One row of the flight-log list, as the flight controller's LOG_ENTRY gives
// it; travels from the controller to the list model by queued signal.
struct T_LogDataStruct
{
    uint32_t time_utc = 0; // seconds since 1970-01-01 UTC, 0 when unknown
    uint32_t size = 0;     // bytes
    uint16_t id = 0;
};
Q_DECLARE_METATYPE(T_LogDataStruct)

// Downloads one flight log over MAVLink into a file.
//
// The log is fetched in chunks of 512 packets of 90 bytes (46080 bytes): one
// LOG_REQUEST_DATA asks for the whole chunk, every LOG_DATA of the chunk is
// written straight to its offset and ticked off in a bit map. When the chunk
// is whole the next one is asked for at once; after the last one the file is
// complete.
//
// Lost packets are asked for again, each run of consecutive missing packets
// as one request, when nothing of the chunk arrived for 500 ms: the loss timer
// restarts on every packet and every request, so a chunk that takes longer
// than 500 ms on a slow line is never asked for again while it is still
// coming. Once the packet that ends the latest request is in, the device has
// sent all it was asked for (devices send a range in order), so the wait for
// what is still missing is only 50 ms.
// Devices either serve requests one after the other or let a new request
// replace the one they are serving (PX4); both end up sending every run, since
// each end of the latest request asks again for what is left.
//
// A device that stops sending is asked again every 500 ms as above, but not
// for ever: when no packet that was still missing has come for 10 s, the
// download fails (Stalled() tells this failure from a file that cannot be
// written).
//
// The data goes to "<savePath>.part", which is renamed to savePath only when
// the whole log is on disk, so a stopped or failed download never leaves a
// file under the final name. A failed download removes its .part as well; a
// stopped one leaves what it got there.
//
// The object lives in its owner's thread; frames leave by Send(), LOG_DATA
// messages enter by Handle(). One object serves one log.
class MavLogGetter : public QObject
{
    Q_OBJECT
public:
    static constexpr uint32_t kPacketSize = 90;
    static constexpr uint32_t kChunkPackets = 512;
    static constexpr uint32_t kChunkSize = kPacketSize * kChunkPackets;   // 46080
    static constexpr int kLossIntervalMs = 500;
    static constexpr int kTailWaitMs = 50;
    // How long the download waits for a packet it does not have yet.
    static constexpr int kStallLimitMs = 10000;
    static constexpr uint8_t kSysId = 4;
    static constexpr uint8_t kCompId = 11;

    explicit MavLogGetter(QObject* parent = nullptr);
    ~MavLogGetter() override;

    static QString PartPath(const QString& savePath) { return savePath + QStringLiteral(".part"); }

    // Whether the download failed because the device stopped sending.
    bool Stalled() const { return stalled; }
    // For tests: a shorter wait for missing packets; set before Start.
    void SetStallLimitMs(int ms) { stallTimer->setInterval(ms); }

signals:
    void Send(QByteArray frame);
    void Progress(double percent);
    void GetLogResult(bool status, uint16_t id, uint32_t size, QString savePath);

public slots:
    void stop();
    void Start(T_MavLogInfo info, QString savepath);
    void Handle(mavlink_message_t message);

private slots:
    void GetNextChunk();
    void GetLogData(uint16_t id, uint32_t ofs, uint32_t count);
    // Asks for every run of missing packets of the open chunk.
    void getLossPackage();

private:
    // Ends the download with a failure result and removes the .part file.
    void Fail();
    // No missing packet came within the stall limit.
    void StallHandle();

    uint16_t logId = 0;
    uint32_t logSize = 0;
    QString savePath;
    QFile file;
    QBitArray packetMap;
    uint32_t chunkStart = 0;
    uint32_t chunkEnd = 0;
    uint32_t chunkLength = 0;
    // Offset of the last packet the latest request asked for.
    uint32_t askedLast = 0;
    QTimer* lossTimer = nullptr;
    // Restarted by every packet not received before, and by each chunk.
    QTimer* stallTimer = nullptr;
    bool stalled = false;
    QElapsedTimer downloadClock;
    bool running = false;

    // One counter for every downloader, so numbering runs on from log to log.
    static std::atomic<uint8_t> sequence;
};
