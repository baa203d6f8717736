#pragma once

#include <QFile>
#include <QMetaType>
#include <QObject>
#include <QSerialPort>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>

// Stage of the bootloader client; also what stageChange and errorStage carry.
enum E_BL_STATE {
    BL_FIND_PORT = 1,
    BL_SYNC = 2,
    BL_GET_BOARD_ID = 3,
    BL_GET_FLASH_SIZE = 4,
    BL_ERASE = 5,
    BL_PROGRAM = 6,
    BL_VERIFY = 7,
    BL_REBOOT = 8,
    BL_DONE = 9,
    BL_OPEN_FAILED = 10,
};
Q_DECLARE_METATYPE(E_BL_STATE)

// Flashes a firmware image through a PX4-style serial bootloader.
//
// Waits for a serial port with the given USB VID/PID to appear, opens it and
// walks the stages, one step per expiry of stepTimer:
//
//   FIND_PORT -> SYNC -> GET_BOARD_ID -> GET_FLASH_SIZE -> ERASE -> PROGRAM
//             -> VERIFY -> REBOOT -> DONE
//   FIND_PORT -> OPEN_FAILED (port found but it would not open)
//
// Requests end with 0x20; replies end with 0x12 0x10 (in sync, OK); values
// are little-endian. Each stage has its own overall limit (overallTimer);
// its expiry, a wrong answer where no retry is allowed or a port error fail
// the stage: errorStage(stage), then stop().
//
// The image is opened and measured before the board is erased, so a missing
// or oversized image never costs the board its firmware.
//
// Steps block the client's thread while they wait for the board (up to 25 s
// for the erase, the whole programming stage); the owner ends such a wait
// from its own thread by setting `stopped`.
class PX4Bootloader : public QObject
{
    Q_OBJECT
public:
    // Waits and limits; the defaults are the protocol's. Tests shorten them.
    struct Timings
    {
        int startDelayMs = 300;
        int stepDelayMs = 100;
        int restartPauseMs = 500;
        int openRetryPauseMs = 100;
        int stageLimitMs = 10000;
        int eraseStageLimitMs = 26000;
        int replyWaitMs = 1000;
        int eraseReplyWaitMs = 25000;
        int pieceWaitMs = 500;
        int pieceWaits = 11;
    };

    static constexpr int kPieceSize = 252;
    static constexpr int kBaudRate = 57600;

    PX4Bootloader(QString vid, QString pid, QObject* parent = nullptr);
    ~PX4Bootloader() override;

    // Reflected CRC-32 (polynomial 0xEDB88320) without the usual inversions:
    // what the bootloader reports for its flash when started from 0.
    static uint32_t Crc32Update(const uint8_t* data, uint32_t length, uint32_t crc);

    QString firmwarePath;              // set by the owner before start
    std::atomic<bool> stopped{true};   // the owner may set it from any thread
    Timings timings;

signals:
    void stageChange(E_BL_STATE state);
    void errorStage(E_BL_STATE state);
    void Finish(QString path);
    void FileSendBar(int percent);

public slots:
    void start(uint32_t timeout_ms);
    void stop();

private slots:
    bool flashing();
    void CommonHandler();
    void changeState(E_BL_STATE state);

private:
    bool ReadBytes(char* buffer, qint64 count, int timeout_ms);
    bool Query(const QByteArray& request, char* reply, qint64 count);
    void SendRequest(const QByteArray& request, bool flushFirst = true);
    void Enter(E_BL_STATE stage, int overallMs);
    void GoAgain();
    void Fail();
    void OnPortError(QSerialPort::SerialPortError error);

    void StepFindPort();
    void StepSync();
    void StepBoardId();
    void StepFlashSize();
    void StepErase();
    void StepProgram();
    void StepVerify();
    void StepReboot();

    QSerialPort serialPort;
    QString vid;
    QString pid;
    int state = BL_FIND_PORT;
    uint32_t crc = 0;
    uint32_t flashSize = 0;
    QSet<QString> triedPorts;
    QTimer* overallTimer = nullptr;
    QTimer* stepTimer = nullptr;
    QFile image;                // open from the size check to the end of programming
    bool failureReported = false;
};
