#pragma once

// Stand-ins for device controllers that are not built yet. Each model's
// stand-in offers that model's signals, slots and invokable methods under the
// names and signatures the main window uses, and does nothing: it never
// talks to a device, never emits and reports an empty, idle device. They let
// the main window be built, wired and tested before the real controllers
// exist; a model's real controller replaces its stand-in file by file.
//
// The interface sets stack up by inheritance (a signal or slot of a base
// class is found by name like one of the class itself):
//   PlaceholderController      base set of every model
//   PlaceholderLogController   + log fetch, log upload, online upgrade, frames
//   PlaceholderTransferModeController  + transport-mode query
//   PlaceholderMemoryController        + free memory
//   PlaceholderAudioController         + music and media list

#include "DeviceRecords.h"
#include "FirmwarePattern.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

class PlaceholderController : public QObject
{
    Q_OBJECT

public:
    explicit PlaceholderController(QObject* parent = nullptr);

    // Safe from any thread: a consistent copy of the general information.
    T_OvuGeneralStruct GeneralInfo() const;

    // The upgrading flag; invoked by name with a blocking call, or read
    // directly. Never set by a stand-in.
    Q_INVOKABLE bool UpgradingStatus() const;

signals:
    void FirmwareUpgradeFinished(QString targetversion);
    void FirmwareUpgradeFailed(QString targetversion, QString curversion);
    void ConnectStatus(bool, QString, QString);
    void StartProcessing(QString);
    void StopProcessing(QString);
    void StateUpdatePrint(QString);
    void FileSendBar(int percent);
    void FileSendFinished(QString);
    void OnlineDownloadBar(int percent);
    void FirmwareTransmissionFinished();
    void FirmwareProcessingError();
    void TimeoutError(int type);
    void PrintBar(QString str, int ms);
    void SnakeMessage(QString str);

public slots:
    void Detacting() {}
    void GetGeneral() {}
    void ClearGeneral();
    void StopProcess(QString) {}
    void StartSendFirmware(QString) {}

private:
    mutable QMutex generalMutex_;
    T_OvuGeneralStruct general_;
    std::atomic<bool> upgrading_{false};
};

class PlaceholderLogController : public PlaceholderController
{
    Q_OBJECT

public:
    using PlaceholderController::PlaceholderController;

    // The connect guard of the link: a stand-in never connects.
    Q_INVOKABLE static bool CheckBeforeConnect() { return false; }

signals:
    void LogRecvBar(int percent);
    void LogRecvFinished(QString);
    void OnlineUploadBar(int percent);
    void OnlineUploadFinished(QString url);

public slots:
    void StartGetLog(QString) {}
    void OnlineUpdate(QString version, QString firmwareUrl)
    {
        Q_UNUSED(version)
        Q_UNUSED(firmwareUrl)
    }
    void OnlineLogUpload(QString filePath) { Q_UNUSED(filePath) }
    void OnlineSaveLogData(QString url) { Q_UNUSED(url) }

private slots:
    void Handle(T_kolpCmd) {}
};

class PlaceholderTransferModeController : public PlaceholderLogController
{
    Q_OBJECT

public:
    using PlaceholderLogController::PlaceholderLogController;

public slots:
    void GetTransportMode() {}
};

class PlaceholderMemoryController : public PlaceholderLogController
{
    Q_OBJECT

public:
    using PlaceholderLogController::PlaceholderLogController;

    // Free memory in bytes, 0 while unknown; invoked by name with a blocking
    // call, or read directly.
    Q_INVOKABLE qlonglong MemoryLeftStatus() const { return 0; }

signals:
    void UpdateMemory(QString);
    void StartGettingList();
    void MemoryError();

public slots:
    void GetMemoryLeft() {}
};

class PlaceholderAudioController : public PlaceholderMemoryController
{
    Q_OBJECT

public:
    using PlaceholderMemoryController::PlaceholderMemoryController;

signals:
    void MusicProcessing(int percent);
    void MediaListBar(int percent);
    void MediaListRecvFinished(QString);
    void Finished_DeleteMusicList(QString);
    void MusicProcessingError();
    void AddMusic(QString);
    void DelMusic(uint8_t);

public slots:
    void DeleteFileByIndex(uint8_t) {}
    void StartGetList() {}
    void StartSendMusicList(QStringList) {}
    void StartSendMusic(QString) {}

private slots:
    void CheckSendMusicList() {}
    void GetListFromFile(QString) {}
};
