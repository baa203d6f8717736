/*
 * Keeps the elevation service in a slot whose default, made on first use, judges rights by
 * effective uid.
 */
#include "Elevation.h"

#include "ServiceSlot.h"

#include <unistd.h>

namespace {

ServiceSlot<ElevationService>& Slot()
{
    static ServiceSlot<ElevationService> slot([] { return std::make_shared<LinuxElevation>(); });
    return slot;
}

} // namespace

bool LinuxElevation::IsElevated() const
{
    // Effective, not real, uid: a setuid-root run counts as elevated.
    return geteuid() == 0;
}

ElevatedRestart LinuxElevation::RestartElevated()
{
    return ElevatedRestart::NotAvailable;
}

std::shared_ptr<ElevationService> CurrentElevationService()
{
    return Slot().Get();
}

void SetElevationService(std::shared_ptr<ElevationService> service)
{
    Slot().Set(std::move(service));
}
