#pragma once

// Registers, under the names used in queued connections and invokeMethod
// calls, every value type that travels between the GUI thread and the
// controller threads. main() calls it once before any controller thread
// starts. A type added to those interfaces is registered here, under the
// exact name its signals and slots spell.
void RegisterMetaTypes();
