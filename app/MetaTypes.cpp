#include "MetaTypes.h"

#include "DeviceRecords.h"
#include "DeviceRegistry.h"
#include "MavLogGetter.h"
#include "Mavlink.h"
#include "PX4Bootloader.h"
#include "YModem.h"

#include <QAbstractSocket>
#include <QMetaType>
#include <QVector>
#include <cstdint>

void RegisterMetaTypes()
{
    // Slots such as DeleteFileByIndex(uint8_t) are invoked by name, so the
    // typedef spellings must be known to the meta-type system.
    qRegisterMetaType<uint8_t>("uint8_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
    qRegisterMetaType<T_kolpCmd>("T_kolpCmd");
    // T_FirmwareInfo: registered here once the online firmware list exists.
    qRegisterMetaType<T_OvuGeneralStruct>("T_OvuGeneralStruct");
    qRegisterMetaType<E_OVUDevice>("E_OVUDevice");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
    qRegisterMetaType<T_LogDataStruct>("T_LogDataStruct");
    qRegisterMetaType<T_MavLogInfo>("T_MavLogInfo");
    qRegisterMetaType<QList<T_MavLogInfo>>("QList<T_MavLogInfo>");
    qRegisterMetaType<E_BL_STATE>("E_BL_STATE");
    // Not invoked by the main window, but carried by the YModem engine's slots.
    RegisterYModemMetaTypes();
}
