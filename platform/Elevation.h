#pragma once

#include <memory>

// Whether the program runs with administrator rights, and restarting it with
// them. On Linux "elevated" means effective uid 0; there is no elevation
// prompt to restart through, so the restart reports NotAvailable.
enum class ElevatedRestart
{
    Started,      // a new elevated instance runs; this one should end
    Refused,      // the user declined the prompt
    Failed,       // the start failed for another reason
    NotAvailable, // this system has no such service
};

class ElevationService
{
public:
    virtual ~ElevationService() = default;
    virtual bool IsElevated() const = 0;
    virtual ElevatedRestart RestartElevated() = 0;
};

class LinuxElevation : public ElevationService
{
public:
    bool IsElevated() const override;
    ElevatedRestart RestartElevated() override;
};

std::shared_ptr<ElevationService> CurrentElevationService();
void SetElevationService(std::shared_ptr<ElevationService> service);
