#include "PlaceholderController.h"

#include <QMutexLocker>
#include <QRegularExpression>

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
    general_ = T_OvuGeneralStruct();
}

bool PlaceholderController::MatchesFirmwarePattern(const QString& prefix, const QString& fileName)
{
    const QRegularExpression pattern(
        QStringLiteral("^%1(\\d{2})(?:\\.\\d{2}){3}\\%2$")
            .arg(QRegularExpression::escape(prefix), QStringLiteral(".bin")));
    return pattern.match(fileName).hasMatch();
}
