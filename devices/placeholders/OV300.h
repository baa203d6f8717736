#pragma once

// Stand-in for the OV300 flight-control controller until the real one is
// built; see PlaceholderController.h. The members that carry flight-log and
// MAVLink records (AddLog, StartGettingLog, StartDownloadLogList, Handle) are
// left out until those record types exist.

#include "PlaceholderController.h"

class OV300 : public PlaceholderController
{
    Q_OBJECT

public:
    explicit OV300(QObject* parent = nullptr)
        : PlaceholderController(parent)
    {
    }

    // Every file name is accepted.
    Q_INVOKABLE static bool CheckFirmwarePattern(QString fileName)
    {
        Q_UNUSED(fileName)
        return true;
    }

    // Flags read and reset from the GUI thread.
    bool IsDownloadingLogs() const { return false; }
    bool IsReceivingLogList() const { return false; }
    bool IsRebooting() const { return false; }
    void ClearDownloadingLogs() {}
    void ClearRebooting() {}
    void ClearTrying() {}

signals:
    void SerialConnectCallback(bool);
    void StartGettingLogList();
    void LoglistRecvFinished(uint16_t count);
    void LoglistRecvError();
    void LogRecvBar(double percent);
    void LogRecvFinished(QString, int cur, int total);
    void OnetimeUpgrade();

public slots:
    bool TrySerialConnect(QString port)
    {
        Q_UNUSED(port)
        return false;
    }
    void StopProcessLog() {}
    void Reboot() {}
    void StartSendFirmwareOnetime(QString) {}
    void StartGetLogList() {}
    void DeleteAllLog() {}
};
