#pragma once
// Every test program runs the event loops of its threads as the program does
// (ChooseEventDispatchers in program/EventDispatchers.h), chosen before main
// and so before any thread starts. cmake/OvuHelpers.cmake puts this header in
// front of every ovu_test source.

#include "EventDispatchers.h"

namespace TestProgramEventLoops {
inline const bool chosen = (ChooseEventDispatchers(), true);
} // namespace TestProgramEventLoops
