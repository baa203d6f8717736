/*
 * Downloads one MAVLink log into a file, chunk by chunk. Start opens a part file and calls
 * GetNextChunk, which requests the next chunk and arms two timers. Handle writes each matching log
 * data packet at its offset and marks it in packetMap; once every packet of the chunk is in, it
 * moves to the next chunk. lossTimer triggers getLossPackage to request missing runs again.
 * stallTimer ends the download through Fail when no new data arrives. After the last chunk, the
 * part file is renamed to savePath and GetLogResult reports the outcome.
 */
#include "MavLogGetter.h"

#include <QDebug>

#include <algorithm>

// One sequence counter is shared by every getter. fetch_add keeps concurrent senders distinct, and
// the uint8_t value wraps after 255.
std::atomic<uint8_t> MavLogGetter::sequence{0};

MavLogGetter::MavLogGetter(QObject* parent)
    : QObject(parent)
    , lossTimer(new QTimer(this))
    , stallTimer(new QTimer(this))
{
    // lossTimer repeats, so it keeps firing until it is stopped or restarted.
    lossTimer->setInterval(kLossIntervalMs);
    connect(lossTimer, &QTimer::timeout, this, &MavLogGetter::getLossPackage);
    stallTimer->setSingleShot(true);
    // The device is promised its full time.
    stallTimer->setTimerType(Qt::PreciseTimer);
    stallTimer->setInterval(kStallLimitMs);
    connect(stallTimer, &QTimer::timeout, this, &MavLogGetter::StallHandle);
}

MavLogGetter::~MavLogGetter() = default;

void MavLogGetter::stop()
{
    // stop ends the download without emitting GetLogResult.
    running = false;
    lossTimer->stop();
    stallTimer->stop();
    file.close();
}

void MavLogGetter::Start(T_MavLogInfo info, QString savepath)
{
    lossTimer->stop();
    stallTimer->stop();
    stalled = false;
    logId = info.id;
    logSize = info.size;
    savePath = savepath;

    file.close();
    // Data goes to PartPath(savePath), which is renamed to savePath only on success.
    file.setFileName(PartPath(savePath));
    // Unbuffered, so a refused write shows at the packet that caused it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qDebug() << "Failed to open file:" << file.errorString();
        emit GetLogResult(false, logId, logSize, savePath);
        return;
    }
    running = true;
    // Resetting the chunk bounds makes GetNextChunk request from offset 0.
    chunkStart = chunkEnd = 0;
    qDebug() << "_totalsize:" << logSize << "_ofs:" << chunkStart << "_getlen:" << chunkLength;
    downloadClock.start();
    GetNextChunk();
}

void MavLogGetter::GetNextChunk()
{
    lossTimer->stop();
    stallTimer->stop();
    // chunkEnd never passes logSize, so rest cannot wrap. An empty log goes straight to
    // completion.
    const uint32_t rest = logSize - chunkStart;
    if (rest == 0) {
        // Everything is written; only a flushed, closed and renamed file counts.
        const bool flushed = file.flush();
        file.close();
        bool ok = flushed && file.error() == QFileDevice::NoError;
        if (ok) {
            // QFile::rename does not overwrite, so an existing target is removed first.
            if (QFile::exists(savePath))
                QFile::remove(savePath);
            ok = QFile::rename(PartPath(savePath), savePath);
            if (!ok)
                qDebug() << "Failed to rename" << PartPath(savePath) << "to" << savePath;
        } else {
            qDebug() << "Failed to write file:" << file.errorString();
        }
        if (!ok) {
            Fail();
            return;
        }
        emit Progress(100.0);
        emit GetLogResult(true, logId, logSize, savePath);
        qDebug() << "Get log" << logId << "time:" << downloadClock.elapsed() / 1000.0 << " seconds";
        return;
    }
    chunkLength = std::min(rest, kChunkSize);
    // With 90-byte packets, a 200-byte chunk needs 3 packets, and the last one carries 20 bytes.
    const int packets = int((chunkLength + kPacketSize - 1) / kPacketSize);
    chunkEnd = chunkStart + chunkLength;
    packetMap = QBitArray(packets, false);
    emit Progress(chunkStart * 100.0 / logSize);
    GetLogData(logId, chunkStart, chunkLength);
    // askedLast is the offset of the last packet of this request; Handle compares against it to
    // pick the short wait.
    askedLast = chunkStart + kPacketSize * uint32_t(packets - 1);
    lossTimer->start(kLossIntervalMs);
    stallTimer->start();
}

void MavLogGetter::Handle(mavlink_message_t message)
{
    if (!running || message.msgid != Mavlink::LogData::kId)
        return;
    const Mavlink::LogData packet = Mavlink::LogData::Read(message);
    // Packets of another log are ignored.
    if (packet.id != logId) {
        qDebug() << "sth wrong in ofs:" << chunkStart;
        return;
    }
    if (packet.ofs % kPacketSize != 0) {
        qDebug() << "ignore unalign logdata";
        return;
    }
    // Only packets of the current chunk count. Late repeats of an earlier chunk are dropped.
    if (packet.ofs < chunkStart || packet.ofs >= chunkEnd) {
        qDebug() << "ignore non chunk logdata" << packet.ofs << chunkStart << chunkEnd;
        return;
    }
    // A packet carries at most 90 bytes whatever its count says, and nothing
    // past the end of the log is written.
    const uint32_t count = std::min({uint32_t(packet.count), kPacketSize, logSize - packet.ofs});
    // Writing at the packet's own offset lets out-of-order packets land correctly, and repeats
    // overwrite the same bytes.
    if (!file.seek(packet.ofs)
        || file.write(reinterpret_cast<const char*>(packet.data), qint64(count)) != qint64(count)) {
        qDebug() << "Failed to write file:" << file.errorString();
        Fail();
        return;
    }
    const int bit = int((packet.ofs - chunkStart) / kPacketSize);
    // Only what was still missing shows that the download goes on; a device
    // that repeats what it sent before gets no more time.
    if (!packetMap.testBit(bit))
        stallTimer->start();
    packetMap.setBit(bit);
    // Every packet of the chunk has arrived, so the next request follows at once.
    if (packetMap.count(true) == packetMap.size()) {
        chunkStart = chunkEnd;
        GetNextChunk();
        return;
    }
    // Data is flowing, so only silence counts as loss. After the end of the
    // latest request nothing more is on its way: what is missing then was
    // lost, and a short wait is enough.
    lossTimer->start(packet.ofs == askedLast ? kTailWaitMs : kLossIntervalMs);
}

void MavLogGetter::getLossPackage()
{
    if (!running)
        return;
    const int packets = packetMap.size();
    bool asked = false;
    for (int i = 0; i < packets; ++i) {
        if (packetMap.testBit(i))
            continue;
        int end = i + 1;
        while (end < packets && !packetMap.testBit(end))
            ++end;
        const uint32_t ofs = chunkStart + kPacketSize * uint32_t(i);
        // The run is clipped at chunkEnd. With chunkStart 0, chunkEnd 200 and packets 1 and 2
        // missing: ofs 90, end 3, count min(270, 200) - 90 = 110.
        const uint32_t count = std::min(chunkStart + kPacketSize * uint32_t(end), chunkEnd) - ofs;
        qDebug() << "getting lost package: ofs:" << ofs << "len:" << count;
        GetLogData(logId, ofs, count);
        askedLast = chunkStart + kPacketSize * uint32_t(end - 1);
        asked = true;
        // end is a received packet or past the last one, so the loop's ++i goes past it.
        i = end;
    }
    // When nothing was asked for again, the repeating timer is left with its current timing.
    if (asked)
        lossTimer->start(kLossIntervalMs);
}

void MavLogGetter::GetLogData(uint16_t id, uint32_t ofs, uint32_t count)
{
    Mavlink::LogRequestData request;
    request.target_system = 0;
    request.target_component = 255;
    request.id = id;
    request.ofs = ofs;
    request.count = count;
    // Each request takes the next shared sequence number.
    emit Send(Mavlink::PackFrame(request, kSysId, kCompId, sequence.fetch_add(1)));
}

void MavLogGetter::StallHandle()
{
    if (!running)
        return;
    qDebug() << "no data of log" << logId << "for" << stallTimer->interval() << "ms at ofs:" << chunkStart
             << ", giving up";
    // stalled records that the download ended by timeout rather than a write failure.
    stalled = true;
    Fail();
}

void MavLogGetter::Fail()
{
    running = false;
    lossTimer->stop();
    stallTimer->stop();
    file.close();
    // The part file is removed, so a failed download leaves no partial file.
    if (file.exists() && !file.remove())
        qDebug() << "Failed to remove" << file.fileName() << file.errorString();
    emit GetLogResult(false, logId, logSize, savePath);
}
