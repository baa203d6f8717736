#pragma once

// What sets the nineteen models apart as the main window sees them (their
// interface group, page word, media slot, transport-mode steps, serial
// signature) is in the model table; the window's sources name it by this
// older name.
#include "ModelTable.h"

using DeviceTraits = ModelFacts;

inline const DeviceTraits* FindDeviceTraits(int index)
{
    return FindModel(index);
}
