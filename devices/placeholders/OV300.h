#pragma once

// Stand-in for the OV300 flight-control controller until the real one is
// built; see PlaceholderController.h.

#include "MavLogGetter.h"
#include "Mavlink.h"
#include "PlaceholderController.h"

#include <QList>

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

    // The serial detection probe: a stand-in recognises no device.
    static QByteArray BuildHandshake() { return QByteArray(); }
    static int CheckHandshake(const mavlink_message_t& message, bool* ok)
    {
        Q_UNUSED(message)
        Q_UNUSED(ok)
        return 0;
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
    void AddLog(T_LogDataStruct entry);
    void LoglistRecvFinished(uint16_t count);
    void LoglistRecvError();
    void StartGettingLog(T_MavLogInfo info, int cur, int total);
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
    void StartDownloadLogList(QList<T_MavLogInfo> infos, QString saveDir)
    {
        Q_UNUSED(infos)
        Q_UNUSED(saveDir)
    }

private slots:
    void Handle(mavlink_message_t) {}
};
