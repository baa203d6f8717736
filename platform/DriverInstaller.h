#pragma once

#include <QString>
#include <memory>

// Installing a device driver from a driver package. Linux has no such step for
// the USB network adapters (the kernel's modules drive them), so the Linux
// implementation reports NotAvailable and starts nothing.
enum class DriverUpdate
{
    Updated,
    Failed,
    NotAvailable,
};

class DriverInstaller
{
public:
    virtual ~DriverInstaller() = default;
    virtual DriverUpdate UpdateDriver(const QString& toolPath, const QString& infPath, const QString& hardwareId) = 0;
};

class LinuxDriverInstaller : public DriverInstaller
{
public:
    DriverUpdate UpdateDriver(const QString& toolPath, const QString& infPath, const QString& hardwareId) override;
};

std::shared_ptr<DriverInstaller> CurrentDriverInstaller();
void SetDriverInstaller(std::shared_ptr<DriverInstaller> installer);
