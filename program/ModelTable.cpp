/*
 * Holds one constant row of facts per payload model, indexes 2 to 20 in ascending order, and
 * answers lookups over it. FindModel scans the rows for a device index, and AllModels hands out
 * the whole array as a range, so every reader sees the same static rows, which are never written.
 * Media slots 0 to 7 go one each to the eight music models. About ranks 1 to 14 each appear once,
 * and the three models with a minimum firmware version take ranks 1 to 3.
 */
#include "ModelTable.h"

#include <iterator>

namespace {

using G = InterfaceGroup;
// Y and N keep each row's flags one letter wide, so every row fits the two lines the layout key
// below describes.
constexpr bool Y = true;
constexpr bool N = false;
// A baud of 0 makes isSerial() false, so every row using this is a network model; ZE70, OV300 and
// QJ70 give their own signatures instead.
constexpr SerialSignature kNetwork{};

// The music pages' variants.
constexpr PageVariant kStandard{};
// Only RX55 widens the spacer to 100 and the caption and value stretch to 2 and 9, and it alone
// shows the audio-memory caption.
constexpr PageVariant kRx55Page{100, 2, 9, 10, 10, true, false, false};
// TZ30 keeps the standard sizes and differs only by the taller list bar; TZ210's variant below
// likewise differs only by the shorter list buttons.
constexpr PageVariant kTz30Page{50, 1, 5, 10, 10, false, true, false};
constexpr PageVariant kTz210Page{50, 1, 5, 10, 10, false, false, true};
// Zero margins on both sides, otherwise standard; RX40-K4 and RX40-K30 share it, along with RX40's
// background picture.
constexpr PageVariant kK4Page{50, 1, 5, 0, 0, false, false, false};

// Per row, two lines:
//   index, name, word, | enabled, music, log upload, firmware check, memory | group, media slot,
//   address, port, guard, | serial-number code, firmware prefix, log archive, minimum version,
//   | resets mode, queries mode, serial signature,
//   page name, page variant, background, | keeps media rows, activation time, root login,
//   configuration page, extended-test-mode enabling, About rank
constexpr ModelFacts kModels[] = {
    {2, "RX55", "rx55", Y, Y, Y, Y, Y, G::Music, 0,
     "169.254.37.5", 8305, "169.254", "5QWE", "RX55_V", "rx55log.tar", "", N, N, kNetwork,
     "page_3", kRx55Page, "bg_rx55.png", Y, Y, N, nullptr, N, 4},
    {3, "TZ30", "tz30", Y, Y, Y, Y, Y, G::Music, 1,
     "169.254.37.6", 8308, "169.254", "4QYH", "TZ30_V", "tz30log.tar", "", Y, Y, kNetwork,
     "page_5", kTz30Page, "bg_tz30.png", N, Y, N, nullptr, N, 5},
    {4, "RX40", "rx40", Y, Y, Y, Y, Y, G::Music, 2,
     "169.254.37.7", 24999, "169.254", "4QYE", "RX40_V", "rx40log.tar", "", N, N, kNetwork,
     "page_6", kStandard, "bg_rx40.png", N, Y, Y, nullptr, N, 6},
    {5, "HB70", "hb70", Y, N, Y, Y, N, G::Plain, -1,
     "169.254.37.3", 8310, "169.254", "3QWC", "HB70_V", "hb70log.tar", "02.04.01.00", Y, Y, kNetwork,
     "page_7", kStandard, "bg_hb70.png", N, Y, Y, nullptr, N, 1},
    {6, "HB90Mini", "hb90mini", Y, N, Y, Y, N, G::Plain, -1,
     "169.254.37.4", 8311, "169.254", "8QWD", "HB90Mini_V", "hb90minilog.tar", "01.03.01.00", N, N, kNetwork,
     "page_8", kStandard, "bg_hb90mini.png", N, Y, Y, nullptr, N, 2},
    {7, "YQ6", "yq6", Y, N, Y, Y, N, G::Plain, -1,
     "169.254.37.8", 8315, "169.254", "", "YQ6_V", "yq6_log.tar", "", N, Y, kNetwork,
     "page_9", kStandard, "bg_yq6.png", N, Y, Y, nullptr, N, 10},
    {8, "DW51", "dw51", Y, N, Y, Y, N, G::Plain, -1,
     "169.254.37.9", 8319, "169.254", "3QKB", "DW51_V", "dw51log.tar", "", Y, Y, kNetwork,
     "page_10", kStandard, "bg_dw51.png", N, Y, N, nullptr, N, 11},
    {9, "NK80", "nk80", Y, N, Y, Y, N, G::Plain, -1,
     "169.254.37.10", 8320, "169.254", "8QWA", "NK80_V", "nk80log.tar", "", Y, Y, kNetwork,
     "page_12", kStandard, "bg_nk80.png", N, N, N, nullptr, N, 13},
    {10, "DW52", "dw52", Y, N, Y, Y, N, G::Plain, -1,
     "169.254.37.11", 8321, "169.254", "4QKB", "DW52_V", "dw52log.tar", "", Y, Y, kNetwork,
     "page_13", kStandard, "bg_dw51.png", N, N, N, "", N, 12},
    {11, "TZ210", "tz210", Y, Y, Y, Y, Y, G::Music, 3,
     "192.168.88.1", 25001, "192.168.88", "4KWG", "TZ210_V", "OVU_LOG_TZ210.tar", "01.00.02.11", N, N, kNetwork,
     "page_14", kTz210Page, "bg_tz210.png", N, N, Y, "/mode.html", N, 3},
    {12, "HB70V2", "hb70v2", Y, N, Y, Y, Y, G::MemoryOnly, -1,
     "169.254.37.112", 25003, "169.254", "5QWC", "HB70V2_V", "hb70v2log.tar", "", N, N, kNetwork,
     "page_15", kStandard, "bg_hb70v2.png", N, N, Y, "", N, 14},
    {13, "TZ210V", "tz210v", Y, Y, Y, Y, Y, G::Music, 4,
     "169.254.37.113", 25004, "169.254", "4QWH", "TZ210V_V", "OVU_LOG_TZ210V.tar", "", N, N, kNetwork,
     "page_16", kStandard, "bg_tz210v.png", N, N, N, nullptr, N, 8},
    {14, "ZE70", "ze70", N, N, N, Y, N, G::Serial, -1,
     "", 0, "", "Q3QF", "ZE70_V", "", "", N, N, {115200, "10C4", "EA60", 0},
     "page_4", kStandard, nullptr, N, N, N, nullptr, N, 0},
    {15, "TZ230Pro", "tz230pro", Y, Y, Y, Y, Y, G::Music, 5,
     "169.254.37.114", 25005, "169.254", "5KSJ", "TZ230Pro_V", "tz230prolog.tar", "", N, N, kNetwork,
     "page_11", kStandard, "bg_tz230pro.png", N, N, Y, "/mode.html", N, 9},
    {16, "OV300", "ov300", N, N, N, N, N, G::FlightUnit, -1,
     "", 0, "", "", nullptr, "", "", N, N, {57600, "3163", "004C", 500},
     "page_17", kStandard, nullptr, N, N, N, nullptr, N, 0},
    {17, "QJ70", "qj70", N, N, N, Y, N, G::Serial, -1,
     "", 0, "", "6QWC", "QJ70_V", "", "", N, N, {921600, "303A", "4001", 1000},
     "page_18", kStandard, "bg_qj70.png", N, N, N, nullptr, N, 0},
    {18, "RX40-K4", "rx40k4", N, Y, Y, Y, Y, G::Music, 6,
     "169.254.37.115", 25006, "169.254", "4Q6E", "RX40-K4_V", "rx40k4log.tar", "", N, N, kNetwork,
     "page_19", kK4Page, "bg_rx40.png", N, N, Y, nullptr, N, 0},
    {19, "ZOR300", "zor300", N, N, Y, Y, Y, G::MemoryOnly, -1,
     "192.168.16.160", 25007, "192.168.16", "ZOR300TEST", "ZOR300_V", "zor300log.tar", "", N, N, kNetwork,
     "page_20", kStandard, nullptr, N, N, Y, nullptr, Y, 0},
    {20, "RX40-K30", "rx40k30", Y, Y, Y, Y, Y, G::Music, 7,
     "169.254.37.116", 25008, "169.254", "4Q5E", "RX40-K30_V", "rx40k30log.tar", "", N, N, kNetwork,
     "page_21", kK4Page, "bg_rx40.png", N, N, Y, nullptr, N, 7},
};

} // namespace

// Linear scan of the nineteen rows, returning the first whose index matches; indexes are distinct,
// so it is the only one. Any number outside 2 to 20, such as 0 or 21, gives null, which callers
// must check.
const ModelFacts* FindModel(int index)
{
    for (const ModelFacts& model : kModels) {
        if (model.index == index)
            return &model;
    }
    return nullptr;
}

// The range points into the static array, so its pointers stay valid for the program's life and
// run in table order, RX55 first and RX40-K30 last.
ModelRange AllModels()
{
    return {std::begin(kModels), std::end(kModels)};
}
