/*
 * Implements the free-memory layer. GetMemoryLeft sends a 0x95 frame after a delay.
 * HandleOtherCommand takes the decimal text of a 0x95 reply as the byte count, stores it and emits
 * its display text; every other command goes to the network layer. The count returns to 0 on link
 * loss. Because Fits needs a size strictly below the count, the firmware check refuses any file
 * while the memory is unknown, whenever the profile turns that check on.
 */
#include "MemoryController.h"

#include "Kolp.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

namespace {

constexpr uint8_t kMemory = 0x95;
constexpr int kQueryDelayMs = 500;

} // namespace

QString MemoryController::MemoryText(qint64 bytes)
{
    constexpr double kKiB = 1024.0;
    const double value = double(bytes);
    // The unit follows the size whatever its sign: -2048 reads "-2.00 KB".
    const double size = qAbs(value);
    if (size >= kKiB * kKiB * kKiB)
        return QString::number(value / (kKiB * kKiB * kKiB), 'f', 2) + QStringLiteral(" GB");
    if (size >= kKiB * kKiB)
        return QString::number(value / (kKiB * kKiB), 'f', 2) + QStringLiteral(" MB");
    if (size >= kKiB)
        return QString::number(value / kKiB, 'f', 2) + QStringLiteral(" KB");
    // Below 1024 the count is shown whole, with no decimals: 512 gives "512 byte".
    return QString::number(bytes) + QStringLiteral(" byte");
}

void MemoryController::GetMemoryLeft()
{
    QTimer::singleShot(kQueryDelayMs, this, [this] { Write(BuildKolpFrame6(kMemory)); });
}

bool MemoryController::HandleOtherCommand(const T_kolpCmd& frame)
{
    if (frame.cmd != kMemory)
        return NetworkController::HandleOtherCommand(frame);
    bool ok = false;
    // An empty or non-numeric reply counts as 0 free bytes, so Fits then refuses every file of
    // non-negative size.
    qint64 bytes = PayloadText(frame.data, frame.len).toLongLong(&ok, 10);
    if (!ok)
        bytes = 0;
    memoryLeft_ = bytes;
    emit UpdateMemory(MemoryText(bytes));
    return true;
}

void MemoryController::OnLinkLost()
{
    memoryLeft_ = 0;
    NetworkController::OnLinkLost();
}

void MemoryController::ReportMemoryShortage()
{
    // The two texts differ in their last character, as the devices' users know them.
    emit SnakeMessage(DeviceController::tr("设备内存不足！"));
    emit StateUpdatePrint(DeviceController::tr("设备内存不足!"));
    emit MemoryError();
}

bool MemoryController::FirmwareFitsDevice(const QString& path)
{
    // A file that fits, or a profile without the check, still goes through the base class's check;
    // only a shortage stops here.
    if (!profile().firmwareMemoryCheck || Fits(QFileInfo(path).size()))
        return NetworkController::FirmwareFitsDevice(path);
    ReportMemoryShortage();
    return false;
}
