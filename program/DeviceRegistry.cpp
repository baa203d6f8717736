/*
 * Keeps one record per payload model, built once from the model table, behind a single read-write
 * lock: lookups take the read side and the two writers take the write side. Lookups use constFind
 * or value with a default, so an unknown index yields a fallback and never adds a key. The free
 * functions at the end forward to the one global instance.
 */
#include "DeviceRegistry.h"

#include "ModelTable.h"

// The single instance that every free function below reads.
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
    // No lock is taken, since the object is not shared until its constructor returns. device and
    // general stay null and empty until attach fills them, and a model whose index repeats
    // replaces the earlier record.
    for (const ModelFacts& model : AllModels()) {
        DeviceRecord record;
        record.name = QString::fromLatin1(model.name);
        record.enabled = model.enabled;
        record.music = model.music;
        record.logUpload = model.logUpload;
        record.firmwareCheck = model.firmwareCheck;
        record.memory = model.memory;
        record.minFirmwareVersion = QString::fromLatin1(model.minFirmwareVersion);
        m_records.insert(model.index, record);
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

DeviceRecord DeviceRegistry::value(int index) const
{
    QReadLocker locker(&m_lock);
    // The record is returned by value, so the caller holds a copy that later writers do not
    // change.
    return m_records.value(index, DeviceRecord());
}

QString DeviceRegistry::name(int index) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_records.constFind(index);
    // Falls back to " ", the same name a default DeviceRecord carries.
    return it == m_records.constEnd() ? QStringLiteral(" ") : it->name;
}

bool DeviceRegistry::isMusic(int index) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_records.constFind(index);
    return it != m_records.constEnd() && it->music;
}

DeviceController* DeviceRegistry::device(int index) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_records.constFind(index);
    return it == m_records.constEnd() ? nullptr : it->device;
}

GeneralReader DeviceRegistry::general(int index) const
{
    QReadLocker locker(&m_lock);
    const auto it = m_records.constFind(index);
    return it == m_records.constEnd() ? GeneralReader() : it->general;
}

bool DeviceRegistry::attach(int index, DeviceController* device, GeneralReader general)
{
    QWriteLocker locker(&m_lock);
    const auto it = m_records.find(index);
    if (it == m_records.end())
        return false;
    // Both fields change under one write lock, so value() never returns a record with only one of
    // them set.
    it->device = device;
    it->general = std::move(general);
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

DeviceController* GetDeviceObject(int index)
{
    return deviceRegistry.device(index);
}

bool CopyDeviceGeneral(int index, T_OvuGeneralStruct* out)
{
    if (!out)
        return false;
    // Called outside the lock: the reader may take the controller's own lock.
    const GeneralReader reader = deviceRegistry.general(index);
    // An empty reader means the index is unknown or its controller is not yet attached.
    if (!reader)
        return false;
    reader(*out);
    return true;
}
