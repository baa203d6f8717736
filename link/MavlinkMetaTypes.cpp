#include "Mavlink.h"

void RegisterMavlinkMetaTypes()
{
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
}
