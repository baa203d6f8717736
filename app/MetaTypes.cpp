#include "MetaTypes.h"

#include "DeviceHttp.h"
#include "DeviceRecords.h"
#include "DeviceRegistry.h"
#include "MavLogGetter.h"
#include "Mavlink.h"
#include "TCPClient.h"
#include "YModem.h"

#include <QMetaType>
#include <QVector>

void RegisterMetaTypes()
{
    // Each link library registers the types its own signals and slots spell,
    // including the integer typedef names that slots such as
    // DeleteFileByIndex(uint8_t) are invoked by.
    RegisterMavlinkMetaTypes();
    RegisterDeviceRecordMetaTypes();
    RegisterLinkMetaTypes();
    RegisterFirmwareInfoMetaType();
    qRegisterMetaType<E_OVUDevice>("E_OVUDevice");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<T_LogDataStruct>("T_LogDataStruct");
    // Not invoked by the main window, but carried by the YModem engine's slots.
    RegisterYModemMetaTypes();
}
