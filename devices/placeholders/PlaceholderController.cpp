#include "PlaceholderController.h"

#include <QMutexLocker>

PlaceholderController::PlaceholderController(QObject* parent)
    : QObject(parent)
{
}

T_OvuGeneralStruct PlaceholderController::GeneralInfo() const
{
    QMutexLocker locker(&generalMutex_);
    return general_;
}

bool PlaceholderController::UpgradingStatus() const
{
    return upgrading_.load();
}

void PlaceholderController::ClearGeneral()
{
    QMutexLocker locker(&generalMutex_);
    // Reset under the same lock GeneralInfo takes, so a reader gets either the old record or an
    // empty one, never a mix.
    general_ = T_OvuGeneralStruct();
}
