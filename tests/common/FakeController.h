#pragma once

#include "ControllerCalls.h"
#include "DeviceController.h"
#include "DeviceRecords.h"
#include "MavLogGetter.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>

// A device controller for tests: a DeviceController that offers every group's
// calls the window makes on whatever the device registry holds, records each
// call made on it (the accessors read directly are not recorded), and reports
// the state a test sets. It emits nothing: tests emit on the window's own
// wired controllers instead. Calls arrive in the fake's own thread when it
// has one, as they do for real controllers; every accessor is thread-safe.
// The slots keep their names, so a call by name reaches them too.
class FakeController : public DeviceController,
                       public OnlineUpgradeCalls,
                       public LogCalls,
                       public MemoryCalls,
                       public MediaCalls,
                       public SerialConnectCalls,
                       public TransportModeCalls,
                       public FlightLogCalls
{
    Q_OBJECT

public:
    explicit FakeController(QObject* parent = nullptr);

    T_OvuGeneralStruct GeneralInfo() const;
    void SetGeneral(const T_OvuGeneralStruct& general);

    Q_INVOKABLE bool UpgradingStatus() const override
    {
        Record(QStringLiteral("UpgradingStatus"));
        return upgrading_;
    }
    void SetUpgrading(bool upgrading) { upgrading_ = upgrading; }

    Q_INVOKABLE qlonglong MemoryLeftStatus() const override
    {
        Record(QStringLiteral("MemoryLeftStatus"));
        return memoryLeft_;
    }
    void SetMemoryLeft(qlonglong bytes) { memoryLeft_ = bytes; }

    // Accepts no file name unless a test gives it a rule, so that no fake
    // ever takes a command-line upgrade by chance.
    Q_INVOKABLE bool CheckFirmwarePattern(QString fileName) const
    {
        Record(QStringLiteral("CheckFirmwarePattern"), fileName);
        QMutexLocker locker(&mutex_);
        return firmwareRule_ ? firmwareRule_(fileName) : false;
    }
    // The window's typed form of the same question.
    bool AcceptsFirmwareName(const QString& fileName) const override { return CheckFirmwarePattern(fileName); }
    void SetFirmwareRule(std::function<bool(const QString&)> rule)
    {
        QMutexLocker locker(&mutex_);
        firmwareRule_ = std::move(rule);
    }
    // Takes firmware names by the rule of another controller (a model's
    // own).
    void UseFirmwareRuleOf(QObject* controller);

    // The direct accessors that some models offer (transport mode, serial
    // answer window, OV300's flags). They are not part of the meta-object:
    // a test binds them where the code under test expects a model's own.
    // Their calls are recorded like the others.
    void ResetTransportMode() { Record(QStringLiteral("ResetTransportMode")); }
    void ClearTrying() { Record(QStringLiteral("ClearTrying")); }
    void ClearDownloadingLogs() { Record(QStringLiteral("ClearDownloadingLogs")); }
    void ClearRebooting() { Record(QStringLiteral("ClearRebooting")); }
    bool IsDownloadingLogs() const { return downloadingLogs_; }
    bool IsReceivingLogList() const { return receivingLogList_; }
    void SetDownloadingLogs(bool on) { downloadingLogs_ = on; }
    void SetReceivingLogList(bool on) { receivingLogList_ = on; }

    // Calls received, each as "Name" or "Name:argument".
    QStringList Calls() const;
    int CallCount(const QString& name) const;
    void ClearCalls();
    // Returns once every call queued to the fake before has run.
    void Flush();
    // When each call named `name` arrived, in Now() milliseconds, in order.
    QList<qint64> CallTimes(const QString& name) const;
    // A monotonic clock in milliseconds, the one CallTimes() uses.
    static qint64 Now();

public slots:
    void Detacting() override { Record(QStringLiteral("Detacting")); }
    void GetGeneral() override { Record(QStringLiteral("GetGeneral")); }
    void ClearGeneral() override;
    void GetMemoryLeft() override { Record(QStringLiteral("GetMemoryLeft")); }
    void StopProcess(QString message) override { Record(QStringLiteral("StopProcess"), message); }
    void GetTransportMode() override { Record(QStringLiteral("GetTransportMode")); }
    bool TrySerialConnect(QString port) override
    {
        Record(QStringLiteral("TrySerialConnect"), port);
        return false;
    }
    void StartGetLog(QString folder) override { Record(QStringLiteral("StartGetLog"), folder); }
    void OnlineLogUpload(QString path) override { Record(QStringLiteral("OnlineLogUpload"), path); }
    // Recorded as "StartDownloadLogList:<folder>|id,size,time|id,size,time...".
    void StartDownloadLogList(QList<T_MavLogInfo> infos, QString saveDir) override;
    void StartGetLogList() override { Record(QStringLiteral("StartGetLogList")); }
    void StopProcessLog() override { Record(QStringLiteral("StopProcessLog")); }
    void DeleteAllLog() override { Record(QStringLiteral("DeleteAllLog")); }
    void StartSendFirmwareOnetime(QString path) override { Record(QStringLiteral("StartSendFirmwareOnetime"), path); }
    void StartSendFirmware(QString path) override { Record(QStringLiteral("StartSendFirmware"), path); }
    void StartGetList() override { Record(QStringLiteral("StartGetList")); }
    void DeleteFileByIndex(uint8_t index) override
    {
        Record(QStringLiteral("DeleteFileByIndex"), QString::number(index));
    }
    // Recorded as "StartSendMusicList:<path>|<path>...".
    void StartSendMusicList(QStringList paths) override
    {
        Record(QStringLiteral("StartSendMusicList"), paths.join(QLatin1Char('|')));
    }
    // Recorded as "OnlineUpdate:<version>|<firmwareUrl>".
    void OnlineUpdate(QString version, QString firmwareUrl) override
    {
        Record(QStringLiteral("OnlineUpdate"), version + QLatin1Char('|') + firmwareUrl);
    }

protected:
    // No device behind it: the link is never up and nothing goes out.
    bool IsLinkConnected() const override { return false; }
    void RequestIdentity() override {}
    void RequestGeneral() override {}
    void StartFirmwareTransfer(const QString&, const QString&) override {}

private:
    void Record(const QString& name, const QString& argument = QString()) const;

    mutable QMutex mutex_;
    T_OvuGeneralStruct general_;
    mutable QStringList calls_;
    mutable QList<qint64> callTimes_;
    std::atomic<bool> upgrading_{false};
    std::atomic<qlonglong> memoryLeft_{0};
    std::atomic<bool> downloadingLogs_{false};
    std::atomic<bool> receivingLogList_{false};
    std::function<bool(const QString&)> firmwareRule_;
};

// Puts a FakeController into the device registry under a device index for
// its own lifetime, then puts the previous entry back (or an empty one when
// the previous controller is gone). With `ownThread` the fake runs in a
// thread of its own, as controllers do, so that the window's blocking calls work.
class ScopedFakeDevice
{
public:
    explicit ScopedFakeDevice(int index, bool ownThread = true);
    ~ScopedFakeDevice();
    ScopedFakeDevice(const ScopedFakeDevice&) = delete;
    ScopedFakeDevice& operator=(const ScopedFakeDevice&) = delete;

    FakeController* get() const { return fake_; }
    FakeController* operator->() const { return fake_; }
    int index() const { return index_; }

private:
    int index_;
    FakeController* fake_;
    QThread* thread_ = nullptr;
    QPointer<DeviceController> previousDevice_;
    std::function<void(T_OvuGeneralStruct&)> previousGeneral_;
};
