#pragma once

#include "MavLogGetter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>

// The calls the main window makes on the controllers of one interface group,
// beyond the base set every controller has (DeviceController's virtual
// slots). The window holds a DeviceController* and reaches a group's calls
// through its interface (GroupCalls<...>), so the compiler checks every
// call; the tests' stand-in controller offers all of them. The controllers
// keep these as slots or invokables under the same names, so they may still
// be invoked by name.

// Every KOLP controller: the upgrade from the firmware server.
class OnlineUpgradeCalls
{
public:
    virtual ~OnlineUpgradeCalls() = default;
    virtual void OnlineUpdate(QString version, QString firmwareUrl) = 0;
};

// The network controllers: the device's log archive and its upload.
class LogCalls
{
public:
    virtual ~LogCalls() = default;
    virtual void StartGetLog(QString folder) = 0;
    virtual void OnlineLogUpload(QString filePath) = 0;
};

// The controllers that report free memory.
class MemoryCalls
{
public:
    virtual ~MemoryCalls() = default;
    virtual void GetMemoryLeft() = 0;
    virtual qlonglong MemoryLeftStatus() const = 0;
};

// The audio payloads: media list, deletion and the music batch.
class MediaCalls
{
public:
    virtual ~MediaCalls() = default;
    virtual void StartGetList() = 0;
    virtual void DeleteFileByIndex(uint8_t index) = 0;
    virtual void StartSendMusicList(QStringList files) = 0;
};

// The serial models: the port serial detection found, handed over.
class SerialConnectCalls
{
public:
    virtual ~SerialConnectCalls() = default;
    virtual bool TrySerialConnect(QString port) = 0;
};

// The models that negotiate their transport mode at connect.
class TransportModeCalls
{
public:
    virtual ~TransportModeCalls() = default;
    virtual void GetTransportMode() = 0;
};

// OV300's flight logs and its one-time upgrade.
class FlightLogCalls
{
public:
    virtual ~FlightLogCalls() = default;
    virtual void StartGetLogList() = 0;
    virtual void StopProcessLog() = 0;
    virtual void DeleteAllLog() = 0;
    virtual void StartSendFirmwareOnetime(QString path) = 0;
    virtual void StartDownloadLogList(QList<T_MavLogInfo> infos, QString saveDir) = 0;
};

// A controller's calls of one group; null when its model has none.
template <class Calls, class Controller>
Calls* GroupCalls(Controller* controller)
{
    return dynamic_cast<Calls*>(controller);
}
