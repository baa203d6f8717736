#pragma once

#include <QtGlobal>

// The facts of the nineteen payload models, each written once: the registry,
// the controllers' profiles, serial detection and the main window's wiring all
// read them from here.

// Which signals and page widgets a model has, as the main window wires them.
enum class InterfaceGroup {
    Music,      // logs, free memory, media list, music upload
    Plain,      // logs
    MemoryOnly, // logs, free memory
    Serial,     // serial connect result, detection item; no logs
    FlightUnit, // OV300: serial connect, detection item, flight-log list
};

// How serial detection recognises a model's USB serial adapter: the baud
// rate of its probe, the adapter's vendor and product ids (hex, as the port
// lister gives them) and how long the port settles after opening (ms).
struct SerialSignature
{
    int baud = 0; // 0: not a serial model
    const char* vid = "";
    const char* pid = "";
    int settleMs = 0;
};

// How a music page departs from the standard music page: spacer heights,
// stretch factors and margins, and three layout quirks.
struct PageVariant
{
    int musicSpacerHeight = 50;
    int captionStretch = 1;
    int valueStretch = 5;
    int leftTopMargin = 10;
    int rightBottomMargin = 10;
    bool audioMemoryCaption = false; // "音频剩余内存:", list bar without a maximum height
    bool tallListBar = false;        // list bar with a minimum height, Preferred upgrade buttons
    bool shortListButtons = false;   // shorter refresh button, delete button without a minimum
};

struct ModelFacts
{
    int index;          // registry key, page index, E_OVUDevice value
    const char* name;   // display name
    const char* word;   // lower-case model word of the page's widget names ("rx40k4")

    // Registry flags.
    bool enabled;       // takes part in detection
    bool music;         // accepts audio files
    bool logUpload;     // log-upload signals are wired
    bool firmwareCheck; // firmware file names must pass CheckFirmwarePattern
    bool memory;        // reports free memory

    InterfaceGroup group;
    int mediaSlot;      // place of the media list among the music pages, -1 without one

    // The network link: address, port and the prefix a local address must have
    // before a connection is tried. Empty address for serial models.
    const char* address;
    quint16 port;
    const char* guardPrefix;

    const char* snPrefix;           // identity replies begin with it (empty: the model's own rule)
    const char* firmwarePrefix;     // firmware files are "<prefix>dd.dd.dd.dd.bin" (null: the model's own rule)
    const char* logArchiveName;     // name registered with the log service
    const char* minFirmwareVersion; // lowest accepted version, empty for none

    bool resetsTransportMode;  // transport mode back to 1 at connect
    bool queriesTransportMode; // asked for its transport mode after connect

    SerialSignature serial;

    // The main window's page of the model: its object name in the page
    // stack (the page's kind follows the interface group), how it departs
    // from its kind's layout, and its background picture in :/pic_src
    // (null: a white page).
    const char* pageName;
    PageVariant page;
    const char* background;

    bool keepsMediaRows; // a connect keeps the media list's rows until the refresh replaces them
    bool activationTime; // the device information shows the activation time
    bool rootLogin;      // the test-mode terminal may log in as root
    const char* configPage; // test-mode configuration page path (null: none)
    bool extendedTestModeEnabled; // takes part in detection in the extended test mode
    // Place in the About box's list of supported models (0: not listed).
    // A model with a minimum firmware version has a line of its own; the
    // others share the line of the music models or that of the rest.
    int aboutRank;

    bool isSerial() const { return serial.baud > 0; }
};

// The model of a device index; null for any other number.
const ModelFacts* FindModel(int index);

// Every model, in registry order (ascending index), for a range-for.
struct ModelRange
{
    const ModelFacts* first;
    const ModelFacts* last;
    const ModelFacts* begin() const { return first; }
    const ModelFacts* end() const { return last; }
};
ModelRange AllModels();
