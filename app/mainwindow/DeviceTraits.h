#pragma once

// What sets the nineteen models apart as the main window sees them: which
// signals and page widgets a model has (its interface group) and which steps
// of the connect and disconnect handling and of the detection poll apply to
// it. Only the main window's own sources use this.

enum class InterfaceGroup {
    Music,      // logs, free memory, media list, music upload
    Plain,      // logs
    MemoryOnly, // logs, free memory
    Serial,     // serial connect result, detection item; no logs
    FlightUnit, // OV300: serial connect, detection item, flight-log list
};

struct DeviceTraits
{
    int index;
    // Lower-case model word of the page's widget names ("rx40k4").
    const char* word;
    InterfaceGroup group;
    // Place of the model's media list in MainWindow::mediaFileLists, -1 for
    // models without one.
    int mediaSlot;
    bool resetsTransportMode;   // transport mode back to 1 at connect
    bool queriesTransportMode;  // asked for its transport mode after connect
    bool serial;                // answer window cleared at connect
};

// The model of a device index; null for any other number.
const DeviceTraits* FindDeviceTraits(int index);
