#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

// One decoded KOLP frame. A plain value: copied whole through queued signals.
// Every byte behind the payload is zero, so a text payload can be read up to
// its first NUL.
struct T_kolpCmd
{
    uint8_t cmd = 0;
    uint8_t data[2048] = {};
    uint16_t len = 0;
};
Q_DECLARE_METATYPE(T_kolpCmd)

// A device's general information (its reply to the 0xFF request) as Qt values.
struct T_OvuGeneralStruct
{
    QString model;
    QString sn;
    QString software_version;
    QString hardware_version;
    QString manufacturer;
    QString card_number;
    QString link_number;
    QString activation_timestamp;
    QString delivery_timestamp;
    QString description;
    QString alias;
    int device_id = 0;
    int device_class = 0;

    // Parses an OvuGeneralProtoBuf message. On success every member is replaced
    // and true is returned; on failure nothing changes.
    bool FromProtoBuf(const void* data, int size);
};
Q_DECLARE_METATYPE(T_OvuGeneralStruct)

// True when version a is not newer than version b ("01.02.03.04" style texts).
// Only the leading parts both texts have are compared, numerically; a part that
// is not a decimal number counts as 0.
bool VersionLessOrEqual(const QString& a, const QString& b);

// The version a firmware file name announces: from two characters after its
// first '_' (the "V" of "NK80_V01.02.03.04.bin") to before its last '.'.
// Without '_' from the second character on; without '.' to the end.
QString VersionFromFirmwareName(const QString& fileName);

// Registers T_kolpCmd, T_OvuGeneralStruct and the integer typedef names
// uint8_t, uint16_t and uint32_t for queued connections.
void RegisterDeviceRecordMetaTypes();
