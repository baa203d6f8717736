/*
 * Maps a device index to a new, parentless controller of the matching model class, or to null for
 * any index the switch does not name.
 */
#include "ModelControllers.h"

#include "DeviceRegistry.h"

#include "DW51.h"
#include "DW52.h"
#include "HB70.h"
#include "HB70V2.h"
#include "HB90Mini.h"
#include "NK80.h"
#include "OV300.h"
#include "QJ70.h"
#include "RX40.h"
#include "RX55.h"
#include "TZ210.h"
#include "TZ210V.h"
#include "TZ230Pro.h"
#include "TZ30.h"
#include "YQ6.h"
#include "ZE70.h"
#include "ZOR300.h"

DeviceController* CreateModelController(int index)
{
    // The int is cast to E_OVUDevice without a range check, so a number matching no enumerator
    // simply falls out of the switch.
    switch (E_OVUDevice(index)) {
    case E_OVUDevice::RX55: return new RX55(nullptr);
    case E_OVUDevice::TZ30: return new TZ30(nullptr);
    case E_OVUDevice::RX40: return new RX40(nullptr);
    case E_OVUDevice::HB70: return new HB70(nullptr);
    case E_OVUDevice::HB90Mini: return new HB90Mini(nullptr);
    case E_OVUDevice::YQ6: return new YQ6(nullptr);
    case E_OVUDevice::DW51: return new DW51(nullptr);
    case E_OVUDevice::NK80: return new NK80(nullptr);
    case E_OVUDevice::DW52: return new DW52(nullptr);
    case E_OVUDevice::TZ210: return new TZ210(nullptr);
    case E_OVUDevice::HB70V2: return new HB70V2(nullptr);
    case E_OVUDevice::TZ210V: return new TZ210V(nullptr);
    case E_OVUDevice::ZE70: return new ZE70(nullptr);
    case E_OVUDevice::TZ230Pro: return new TZ230Pro(nullptr);
    case E_OVUDevice::OV300: return new OV300(nullptr);
    case E_OVUDevice::QJ70: return new QJ70(nullptr);
    case E_OVUDevice::RX40K4: return new RX40K4(nullptr);
    case E_OVUDevice::ZOR300: return new ZOR300(nullptr);
    case E_OVUDevice::RX40K30: return new RX40K30(nullptr);
    }
    // Reached for any index no case names; callers must test for null before moving the controller
    // into its thread.
    return nullptr;
}
