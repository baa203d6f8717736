#include "DeviceRecords.h"
#include "MavLogGetter.h"
#include "Mavlink.h"
#include "PX4Bootloader.h"

void RegisterMavlinkMetaTypes()
{
    // The integer typedef names appear in signal signatures (GetLogResult).
    RegisterDeviceRecordMetaTypes();
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
    qRegisterMetaType<T_MavLogInfo>("T_MavLogInfo");
    qRegisterMetaType<QList<T_MavLogInfo>>("QList<T_MavLogInfo>");
    qRegisterMetaType<E_BL_STATE>("E_BL_STATE");
}
