#pragma once

#include "NetworkController.h"

#include <atomic>

// A network controller whose device reports its free memory: the 0x95 query
// and its text, the count the main window reads (MemoryLeftStatus), its reset
// on link loss, and where the model asks for it, the check of a firmware
// file against it before anything is prepared.
class MemoryController : public NetworkController, public MemoryCalls
{
    Q_OBJECT
public:
    using NetworkController::NetworkController;

    // Free bytes last reported, 0 while unknown or without a link; safe from
    // any thread.
    Q_INVOKABLE qlonglong MemoryLeftStatus() const override { return memoryLeft_.load(); }

    // The free-memory text of a byte count: two decimals and GB, MB or KB
    // from 1024 on (by size, whatever the sign), else the count and "byte"
    // (1048575 gives "1024.00 KB", -2048 "-2.00 KB").
    static QString MemoryText(qint64 bytes);

signals:
    void UpdateMemory(QString);
    void StartGettingList();
    void MemoryError();

public slots:
    // Asks the device 500 ms later; every call asks once.
    void GetMemoryLeft() override;

protected:
    bool FirmwareFitsDevice(const QString& path) override;
    bool HandleOtherCommand(const T_kolpCmd& frame) override;
    void OnLinkLost() override;

    // Whether a file of this size fits the reported free memory.
    bool Fits(qint64 size) const { return size < memoryLeft_.load(); }
    // A file that does not fit: the snackbar and status texts, MemoryError.
    void ReportMemoryShortage();

private:
    std::atomic<qint64> memoryLeft_{0};
};
