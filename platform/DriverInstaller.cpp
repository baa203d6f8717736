/*
 * Keeps the program's driver installer in a slot that makes the Linux one on first use; that one
 * ignores its arguments and answers NotAvailable.
 */
#include "DriverInstaller.h"

#include "ServiceSlot.h"

namespace {

ServiceSlot<DriverInstaller>& Slot()
{
    static ServiceSlot<DriverInstaller> slot([] { return std::make_shared<LinuxDriverInstaller>(); });
    return slot;
}

} // namespace

DriverUpdate LinuxDriverInstaller::UpdateDriver(const QString&, const QString&, const QString&)
{
    return DriverUpdate::NotAvailable;
}

std::shared_ptr<DriverInstaller> CurrentDriverInstaller()
{
    return Slot().Get();
}

void SetDriverInstaller(std::shared_ptr<DriverInstaller> installer)
{
    // nullptr restores the default.
    Slot().Set(std::move(installer));
}
