/*
 * Flashes firmware through a serial bootloader as a chain of steps. Each expiry of stepTimer calls
 * CommonHandler, which runs the one Step function matching state. A step either moves on through
 * Enter (new state, new overall limit, next step scheduled), repeats itself through GoAgain, or
 * ends the run through Fail or stop; overallTimer's expiry also calls Fail. Steps block while they
 * send a request and poll the port for a reply of fixed length. The CRC of what was programmed is
 * kept in crc, so the verify step can compare it with the board's.
 */
#include "PX4Bootloader.h"

#include "SerialPorts.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QThread>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

constexpr char kInSync = 0x12;
constexpr char kOk = 0x10;
constexpr char kEndOfCommand = 0x20;
constexpr char kGetSync = 0x21;
constexpr char kGetDevice = 0x22;
constexpr char kChipErase = 0x23;
constexpr char kProgMulti = 0x27;
constexpr char kGetCrc = 0x29;
constexpr char kReboot = 0x30;
constexpr char kInfoBoardId = 0x02;
constexpr char kInfoFlashSize = 0x04;

// Entry i is i shifted right eight times, with the polynomial XORed in whenever a one bit drops
// out.
std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

const std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

QByteArray Request(std::initializer_list<char> bytes)
{
    return QByteArray(bytes.begin(), int(bytes.size()));
}

// two must point at two readable bytes; only the exact pair in-sync then OK passes.
bool StatusOk(const char* two)
{
    return two[0] == kInSync && two[1] == kOk;
}

// Reads four bytes lowest first, e.g. bytes 00 10 00 00 give 0x1000 = 4096.
uint32_t LittleEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

} // namespace

// Each byte is folded into the low byte of crc to pick a table entry. There is no initial or final
// inversion, so runs chain: feeding one call's result into the next gives the same value as one
// call over the joined data.
uint32_t PX4Bootloader::Crc32Update(const uint8_t* data, uint32_t length, uint32_t crc)
{
    for (uint32_t i = 0; i < length; ++i)
        crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

PX4Bootloader::PX4Bootloader(QString vid_, QString pid_, QObject* parent)
    : QObject(parent)
    , serialPort(this)
    , vid(std::move(vid_))
    , pid(std::move(pid_))
    , overallTimer(new QTimer(this))
    , stepTimer(new QTimer(this))
{
    // Port settings are fixed here once; StepFindPort only sets the name before opening.
    serialPort.setBaudRate(kBaudRate, QSerialPort::AllDirections);
    serialPort.setDataBits(QSerialPort::Data8);
    serialPort.setParity(QSerialPort::NoParity);
    serialPort.setStopBits(QSerialPort::OneStop);
    serialPort.setFlowControl(QSerialPort::NoFlowControl);
    overallTimer->setSingleShot(true);
    // A stage limit must not run out early (coarse timers may fire 5% early).
    overallTimer->setTimerType(Qt::PreciseTimer);
    stepTimer->setSingleShot(true);
    connect(overallTimer, &QTimer::timeout, this, &PX4Bootloader::Fail);
    connect(stepTimer, &QTimer::timeout, this, &PX4Bootloader::CommonHandler);
    connect(&serialPort, &QSerialPort::errorOccurred, this, &PX4Bootloader::OnPortError);
}

PX4Bootloader::~PX4Bootloader()
{
    stopped = true;
    serialPort.close();
}

void PX4Bootloader::stop()
{
    qDebug() << "stoping";
    // Raised first, so errors the closing port may report are not taken for a
    // failure of the stage.
    stopped = true;
    serialPort.close();
    image.close();
    overallTimer->stop();
    stepTimer->stop();
}

void PX4Bootloader::start(uint32_t timeout_ms)
{
    // Restarting a run that is still going first tears it down, so port, image and timers start
    // clean.
    if (!stopped) {
        stop();
        QThread::msleep(ulong(timings.restartPauseMs));
    }
    triedPorts.clear();
    failureReported = false;
    changeState(BL_FIND_PORT);
    stopped = false;
    // A timeout of 0 gives the port search no overall limit; larger values are capped to the int
    // that QTimer takes. The first Enter replaces this limit.
    if (timeout_ms != 0)
        overallTimer->start(int(std::min<uint32_t>(timeout_ms, uint32_t(INT32_MAX))));
    stepTimer->start(timings.startDelayMs);
}

void PX4Bootloader::changeState(E_BL_STATE s)
{
    state = s;
    emit stageChange(s);
}

void PX4Bootloader::Enter(E_BL_STATE stage, int overallMs)
{
    changeState(stage);
    // A limit of 0 or less stops the previous stage's timer, so a leftover limit cannot fail the
    // new stage.
    if (overallMs > 0)
        overallTimer->start(overallMs);
    else
        overallTimer->stop();
    stepTimer->start(timings.stepDelayMs);
}

void PX4Bootloader::GoAgain()
{
    // After stop nothing is scheduled again, so the chain of steps ends.
    if (!stopped)
        stepTimer->start(timings.stepDelayMs);
}

void PX4Bootloader::Fail()
{
    // One report per run, however many ways a stage breaks at once (a port
    // error inside a wait, then the wait's own failure).
    if (!failureReported) {
        failureReported = true;
        emit errorStage(E_BL_STATE(state));
    }
    stop();
}

void PX4Bootloader::OnPortError(QSerialPort::SerialPortError error)
{
    // Errors after stop or on a closed port are ignored, and so are timeouts, which the read loops
    // handle themselves.
    if (stopped || !serialPort.isOpen() || error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    const QMetaEnum e = QMetaEnum::fromType<QSerialPort::SerialPortError>();
    qDebug() << "Error:" << e.valueToKey(error);
    Fail();
}

bool PX4Bootloader::ReadBytes(char* buffer, qint64 count, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Nothing is taken until the whole count is buffered; a partial answer stays in the port's
        // buffer.
        if (serialPort.bytesAvailable() >= count) {
            if (serialPort.read(buffer, count) != count) {
                qDebug() << tr("Read failed: error: %1").arg(serialPort.errorString());
                return false;
            }
            return true;
        }
        if (clock.elapsed() > timeout_ms) {
            qDebug() << tr("Timeout waiting for bytes to be available");
            return false;
        }
        if (!serialPort.isOpen())
            return false;
        // Waits in 100 ms slices, so a stop set from another thread ends the wait within about one
        // slice. With replyWaitMs at 1000 that is about ten slices.
        serialPort.waitForReadyRead(100);
        if (stopped)
            return false;
    }
}

void PX4Bootloader::SendRequest(const QByteArray& request, bool flushFirst)
{
    // Stale bytes from an earlier answer are dropped, so the following read sees only this
    // request's reply.
    serialPort.clear();
    if (flushFirst)
        serialPort.flush();
    serialPort.write(request);
    // Push it out now: the step goes on to wait for the answer.
    serialPort.waitForBytesWritten(1000);
}

void PX4Bootloader::CommonHandler()
{
    if (stopped) {
        stop();
        return;
    }
    qDebug() << "Into handler, curstate:" << state;
    switch (state) {
    case BL_FIND_PORT: StepFindPort(); break;
    case BL_SYNC: StepSync(); break;
    case BL_GET_BOARD_ID: StepBoardId(); break;
    case BL_GET_FLASH_SIZE: StepFlashSize(); break;
    case BL_ERASE: StepErase(); break;
    case BL_PROGRAM: StepProgram(); break;
    case BL_VERIFY: StepVerify(); break;
    case BL_REBOOT: StepReboot(); break;
    // Any other state keeps the timer ticking without acting.
    default: GoAgain(); break;
    }
}

// Sends a request and reads its answer of `count` bytes, of which the last
// two are the status. A silent or refusing board repeats the stage.
bool PX4Bootloader::Query(const QByteArray& request, char* reply, qint64 count)
{
    SendRequest(request);
    if (!ReadBytes(reply, count, timings.replyWaitMs)) {
        qDebug() << state << "Read timeout";
        GoAgain();
        return false;
    }
    // The status comes last, e.g. bytes 4 and 5 of a six-byte GET_DEVICE answer, after the four
    // value bytes.
    if (!StatusOk(reply + count - 2)) {
        GoAgain();
        return false;
    }
    return true;
}

void PX4Bootloader::StepFindPort()
{
    const auto ports = CurrentSerialPortLister()->Ports();
    for (const SerialPortEntry& entry : ports) {
        const QString name = entry.portName;
        // COM1 and every port already inspected in this run are skipped, so each port is looked at
        // once per start. A port that appears later is picked up on a later tick.
        if (name == QLatin1String("COM1") || triedPorts.contains(name))
            continue;
        triedPorts.insert(name);
        QString portVid, portPid;
        if (!GetPortVidPid(name, portVid, portPid) || portVid != vid || portPid != pid)
            continue;
        qDebug() << "Found bl port:" << name;
        // Up to three tries to open, with openRetryPauseMs between them.
        for (int attempt = 0; attempt < 3; ++attempt) {
            qDebug() << "Try open in " << attempt;
            serialPort.setPortName(name);
            if (serialPort.open(QIODevice::ReadWrite))
                break;
            QThread::msleep(ulong(timings.openRetryPauseMs));
        }
        if (serialPort.isOpen()) {
            Enter(BL_SYNC, timings.stageLimitMs);
        } else {
            qDebug() << "Open port:" << name << "failed!";
            // No further step is scheduled; only the overall timer from start, if one runs, can
            // still end the run through Fail.
            changeState(BL_OPEN_FAILED);
        }
        return;
    }
    GoAgain();
}

void PX4Bootloader::StepSync()
{
    char reply[2];
    if (!Query(Request({kGetSync, kEndOfCommand}), reply, 2))
        return;
    qDebug() << "Handshake ok";
    Enter(BL_GET_BOARD_ID, timings.stageLimitMs);
}

void PX4Bootloader::StepBoardId()
{
    char reply[6];
    if (!Query(Request({kGetDevice, kInfoBoardId, kEndOfCommand}), reply, 6))
        return;
    qDebug() << "board id okay!";
    Enter(BL_GET_FLASH_SIZE, timings.stageLimitMs);
}

void PX4Bootloader::StepFlashSize()
{
    char reply[6];
    if (!Query(Request({kGetDevice, kInfoFlashSize, kEndOfCommand}), reply, 6))
        return;
    qDebug() << "board size okay!";
    // The value is the four bytes before the status.
    flashSize = LittleEndian32(reply);

    // The image must be readable and fit before anything is erased. It stays
    // open until programming ends, so what is measured is what is sent.
    image.close();
    image.setFileName(firmwarePath);
    if (!image.open(QIODevice::ReadOnly)) {
        qDebug() << "Failed to open file:" << image.errorString();
        Fail();
        return;
    }
    // A board reporting 2097152 bytes rejects any larger image here, before the erase.
    if (image.size() > qint64(flashSize)) {
        qDebug() << "Bin too large!";
        Fail();
        return;
    }
    qDebug() << "Flash Size:" << flashSize << "B";
    Enter(BL_ERASE, timings.eraseStageLimitMs);
}

void PX4Bootloader::StepErase()
{
    qDebug() << "Should be erasing";
    SendRequest(Request({kChipErase, kEndOfCommand}));
    char reply[2];
    // Unlike the earlier stages, a silent erase fails at once instead of repeating, so the erase
    // request is never sent twice.
    if (!ReadBytes(reply, 2, timings.eraseReplyWaitMs)) {
        qDebug() << "Erase error!";
        Fail();
        return;
    }
    if (!StatusOk(reply)) {
        GoAgain();
        return;
    }
    qDebug() << "board erase okay!";
    Enter(BL_PROGRAM, 0);   // programming has no overall limit
}

void PX4Bootloader::StepProgram()
{
    qDebug() << "Should be transporting";
    if (flashing()) {
        Enter(BL_VERIFY, timings.stageLimitMs);
        return;
    }
    qDebug() << "Flash error!";
    Fail();
}

bool PX4Bootloader::flashing()
{
    // The image was opened by the size check; only that step leads here.
    const auto giveUp = [this] {
        stop();
        return false;
    };
    // Rewinds so programming starts at the image's first byte, whatever was read during the size
    // check.
    if (!image.seek(0)) {
        qDebug() << "Failed to open file:" << image.errorString();
        return giveUp();
    }
    const qint64 total = image.size();
    crc = 0;
    qint64 sent = 0;
    char piece[kPieceSize];
    while (!image.atEnd()) {
        if (stopped)
            return giveUp();
        const qint64 n = image.read(piece, kPieceSize);
        if (n < 0) {
            qDebug() << "Failed to read file:" << image.errorString();
            return giveUp();
        }
        if (n == 0)
            break;
        crc = Crc32Update(reinterpret_cast<const uint8_t*>(piece), uint32_t(n), crc);

        QByteArray request;
        // Each request is the command, a one-byte length (at most kPieceSize, 252, so it fits a
        // char), the bytes and the end marker. The last piece may be shorter.
        request.reserve(int(n) + 3);
        request.append(kProgMulti);
        request.append(char(n));
        request.append(piece, int(n));
        request.append(kEndOfCommand);
        SendRequest(request, false);

        // The two status bytes may come in separate reads; collect them within
        // the piece's waits.
        QByteArray answer;
        int waits = 0;
        // With the default timings a piece waits up to 11 × 500 ms before the run gives up.
        while (answer.size() < 2) {
            if (serialPort.bytesAvailable() > 0) {
                answer += serialPort.readAll();
                continue;
            }
            if (waits == timings.pieceWaits) {
                if (answer.isEmpty())
                    qDebug() << state << "Read timeout";
                else
                    qDebug() << "Unexpected response:" << answer.toHex(' ');
                return giveUp();
            }
            if (stopped || !serialPort.isOpen())
                return giveUp();
            serialPort.waitForReadyRead(timings.pieceWaitMs);
            ++waits;
        }
        if (!StatusOk(answer.constData())) {
            qDebug() << "Unexpected response:" << answer.toHex(' ');
            return giveUp();
        }
        sent += n;
        // With a 1000-byte image, the first 252-byte piece reports 25 percent.
        emit FileSendBar(int(sent * 100 / total));
    }
    image.close();

    // The board's CRC covers its whole flash; the erased rest reads 0xFF.
    if (qint64(flashSize) > total) {
        static const QByteArray erased(4096, char(0xFF));
        qint64 rest = qint64(flashSize) - total;
        while (rest > 0) {
            if (stopped)
                return giveUp();
            const qint64 n = std::min<qint64>(rest, erased.size());
            crc = Crc32Update(reinterpret_cast<const uint8_t*>(erased.constData()), uint32_t(n), crc);
            rest -= n;
        }
    }
    qDebug() << "Final CRC:" << QString::number(crc, 16);
    emit FileSendBar(100);
    return true;
}

void PX4Bootloader::StepVerify()
{
    qDebug() << "Should be verifing";
    char reply[6];
    if (!Query(Request({kGetCrc, kEndOfCommand}), reply, 6))
        return;
    const uint32_t boardCrc = LittleEndian32(reply);
    qDebug() << "file crc:" << crc << "get crc:" << boardCrc;
    if (boardCrc != crc) {
        qDebug() << "Firmware verify invalid!";
        Fail();
        return;
    }
    qDebug() << "board verify okay!";
    Enter(BL_REBOOT, timings.stageLimitMs);
}

void PX4Bootloader::StepReboot()
{
    qDebug() << "Should be rebooting";
    // The reboot request goes out once. If the board stays silent or answers without OK, no retry
    // is scheduled, and only the stage limit ends the run.
    SendRequest(Request({kReboot, kEndOfCommand}));
    char reply[2];
    if (!ReadBytes(reply, 2, timings.replyWaitMs)) {
        qDebug() << state << "Read timeout";
        return;   // overallTimer decides
    }
    if (!StatusOk(reply))
        return;
    qDebug() << "board reboot okay!";
    // BL_DONE and Finish come before stop, so receivers learn of success while the port is still
    // open.
    changeState(BL_DONE);
    emit Finish(firmwarePath);
    stop();
}
