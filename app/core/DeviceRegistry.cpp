/*
 * Keeps one record per model, keyed by the integer value of its E_OVUDevice, built once from the
 * constant table kRows. Each reader takes a shared lock and each writer an exclusive lock on
 * m_lock, so controller threads and the GUI thread can use the global deviceRegistry together.
 * attach and setEnabled only change records that already exist and return false for any other
 * index. An index not in the table reads as the default record, a single-space name, no music, a
 * null device or an empty reader. The free functions at the end forward to deviceRegistry.
 */
#include "DeviceRegistry.h"

namespace {

struct Row
{
    E_OVUDevice index;
    const char* name;
    // Copied flag for flag into DeviceRecord by the constructor, in the order given in the comment
    // above kRows.
    bool enabled, music, logUpload, firmwareCheck, memory;
};

// enabled, music, logUpload, firmwareCheck, memory
constexpr Row kRows[] = {
    {E_OVUDevice::RX55, "RX55", true, true, true, true, true},
    {E_OVUDevice::TZ30, "TZ30", true, true, true, true, true},
    {E_OVUDevice::RX40, "RX40", true, true, true, true, true},
    {E_OVUDevice::HB70, "HB70", true, false, true, true, false},
    {E_OVUDevice::HB90Mini, "HB90Mini", true, false, true, true, false},
    {E_OVUDevice::YQ6, "YQ6", true, false, true, true, false},
    {E_OVUDevice::DW51, "DW51", true, false, true, true, false},
    {E_OVUDevice::NK80, "NK80", true, false, true, true, false},
    {E_OVUDevice::DW52, "DW52", true, false, true, true, false},
    {E_OVUDevice::TZ210, "TZ210", true, true, true, true, true},
    {E_OVUDevice::HB70V2, "HB70V2", true, false, true, true, true},
    {E_OVUDevice::TZ210V, "TZ210V", true, true, true, true, true},
    {E_OVUDevice::ZE70, "ZE70", false, false, false, true, false},
    {E_OVUDevice::TZ230Pro, "TZ230Pro", true, true, true, true, true},
    {E_OVUDevice::OV300, "OV300", false, false, false, false, false},
    {E_OVUDevice::QJ70, "QJ70", false, false, false, true, false},
    {E_OVUDevice::RX40K4, "RX40-K4", false, true, true, true, true},
    {E_OVUDevice::ZOR300, "ZOR300", false, false, true, true, true},
    {E_OVUDevice::RX40K30, "RX40-K30", true, true, true, true, true},
};

} // namespace

// The one instance that GetDeviceName, ContainsDevice, IsMusicDevice, GetDeviceObject and
// CopyDeviceGeneral read.
DeviceRegistry deviceRegistry;

// Marked for the catalogue in the context "QObject"; the message translates
// them when it is shown, since no translator exists while this table is built.
const QMap<int, QString> timeoutTypeNames = {
    {1, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "固件上传"))},
    {2, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "日志获取"))},
    {3, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "发送音乐"))},
    {4, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "获取列表"))},
};

DeviceRegistry::DeviceRegistry()
{
    // No lock is taken while filling: no other thread can reach the object before its constructor
    // returns.
    for (const Row& row : kRows) {
        DeviceRecord record;
        // The display name comes from the table, not the enum, so RX40K4 shows as "RX40-K4".
        record.name = QString::fromLatin1(row.name);
        record.enabled = row.enabled;
        record.music = row.music;
        record.logUpload = row.logUpload;
        record.firmwareCheck = row.firmwareCheck;
        record.memory = row.memory;
        // Each enum value appears once in kRows, so no insert here replaces an earlier row.
        m_records.insert(int(row.index), record);
    }
}

bool DeviceRegistry::contains(int index) const
{
    QReadLocker locker(&m_lock);
    return m_records.contains(index);
}

int DeviceRegistry::size() const
{
    QReadLocker locker(&m_lock);
    return m_records.size();
}

QList<int> DeviceRegistry::keys() const
{
    QReadLocker locker(&m_lock);
    return m_records.keys();
}

// Returns a copy taken under the lock, so the caller can read it after the lock is released.
DeviceRecord DeviceRegistry::value(int index) const
{
    QReadLocker locker(&m_lock);
    return m_records.value(index, DeviceRecord());
}

QString DeviceRegistry::name(int index) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_records.constFind(index);
    // An unknown index gives a single space, not an empty string.
    return it == m_records.constEnd() ? QStringLiteral(" ") : it->name;
}

bool DeviceRegistry::isMusic(int index) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_records.constFind(index);
    return it != m_records.constEnd() && it->music;
}

QObject* DeviceRegistry::device(int index) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_records.constFind(index);
    // The pointer is only copied; attach may later set it to null, and the registry does not own
    // the object.
    return it == m_records.constEnd() ? nullptr : it->device;
}

GeneralReader DeviceRegistry::general(int index) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_records.constFind(index);
    // The reader is copied out so it can be called after the lock is released, which is how
    // CopyDeviceGeneral uses it.
    return it == m_records.constEnd() ? GeneralReader() : it->general;
}

bool DeviceRegistry::attach(int index, QObject* device, GeneralReader general,
                            const QString& minFirmwareVersion)
{
    // All three fields change under one exclusive lock, so a reader never sees a new device with
    // an old reader. Passing nullptr and an empty reader detaches the controller.
    QWriteLocker locker(&m_lock);
    const auto it = m_records.find(index);
    if (it == m_records.end())
        return false;
    it->device = device;
    it->general = std::move(general);
    it->minFirmwareVersion = minFirmwareVersion;
    return true;
}

bool DeviceRegistry::setEnabled(int index, bool enabled)
{
    QWriteLocker locker(&m_lock);
    const auto it = m_records.find(index);
    if (it == m_records.end())
        return false;
    it->enabled = enabled;
    return true;
}

QString GetDeviceName(int index)
{
    return deviceRegistry.name(index);
}

bool ContainsDevice(int index)
{
    return deviceRegistry.contains(index);
}

bool IsMusicDevice(int index)
{
    return deviceRegistry.isMusic(index);
}

QObject* GetDeviceObject(int index)
{
    return deviceRegistry.device(index);
}

bool CopyDeviceGeneral(int index, T_OvuGeneralStruct* out)
{
    if (!out)
        return false;
    // Called outside the lock: the reader may take the controller's own lock.
    const GeneralReader reader = deviceRegistry.general(index);
    // Fails for an unknown index and for a record that never had a reader attached.
    if (!reader)
        return false;
    reader(*out);
    return true;
}
