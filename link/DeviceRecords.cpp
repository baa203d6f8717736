/*
 * Converts device data into Qt values. A protobuf reply is parsed field by field into
 * T_OvuGeneralStruct. Version texts are compared part by part, and a firmware file name is cut
 * down to its version text. RegisterDeviceRecordMetaTypes must run before queued connections carry
 * these record types or the integer typedef names.
 */
#include "DeviceRecords.h"

#include "OvuGeneral.pb.h"

#include <QDebug>
#include <QStringList>

bool T_OvuGeneralStruct::FromProtoBuf(const void* data, int size)
{
    // A negative size, or bytes with no data, is refused. Size 0 with null data is still handed to
    // the parser as an empty message.
    if (size < 0 || (size > 0 && data == nullptr))
        return false;
    OvuGeneralProtoBuf message;
    // Parsing into a local message first means a failed parse leaves every member as it was.
    if (!message.ParseFromArray(data, size))
        return false;
    // The explicit length keeps a NUL byte inside a field from cutting the text short.
    auto text = [](const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); };
    model = text(message.model());
    sn = text(message.sn());
    software_version = text(message.software_version());
    hardware_version = text(message.hardware_version());
    manufacturer = text(message.manufacturer());
    card_number = text(message.card_number());
    link_number = text(message.link_number());
    activation_timestamp = text(message.activation_timestamp());
    delivery_timestamp = text(message.delivery_timestamp());
    description = text(message.description());
    alias = text(message.alias());
    device_id = message.device_id();
    device_class = message.device_class();
    return true;
}

bool VersionLessOrEqual(const QString& a, const QString& b)
{
    qDebug() << "前：" << a << "  后：" << b;
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // Only the parts both texts share are compared. "1.2" against "1.2.5" and "1.2.5" against
    // "1.2" both give true.
    const int n = qMin(pa.size(), pb.size());
    for (int i = 0; i < n; ++i) {
        // toLongLong keeps long digit runs from wrapping; non-numbers read as 0.
        const qlonglong va = pa.at(i).toLongLong();
        const qlonglong vb = pb.at(i).toLongLong();
        if (va < vb)
            return true;
        if (va > vb)
            return false;
    }
    // Every shared part is equal, so a is not newer.
    return true;
}

QString VersionFromFirmwareName(const QString& fileName)
{
    // indexOf gives -1 without '_', so such a name is read from its second
    // character on.
    const QString rest = fileName.mid(fileName.indexOf(QLatin1Char('_')) + 2);
    const int dot = rest.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? rest : rest.left(dot);
}

void RegisterDeviceRecordMetaTypes()
{
    // The integer typedef names appear in signatures that cross threads
    // (DelMusic(uint8_t), DeleteFileByIndex(uint8_t), the MAVLink results).
    qRegisterMetaType<uint8_t>("uint8_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<T_kolpCmd>("T_kolpCmd");
    qRegisterMetaType<T_OvuGeneralStruct>("T_OvuGeneralStruct");
}
