#pragma once
// Fixed 40th-order Butterworth high-pass cascades at 16000 Hz, written by
// DRC/tools/make_butterworth_tables.py.

#include <cstdint>

struct ButterworthTable
{
    // One output scale per section (each section has unity gain at 8000 Hz);
    // only the first kButterworthHpSections slots are used, the rest are 0.
    float scale[24];
    // b0, b1, b2, a0, a1, a2 per section, a0 = 1.
    float rows[20][6];
};

extern const std::uint8_t kButterworthHpSections;
extern const ButterworthTable kButterworthHp400;
extern const ButterworthTable kButterworthHp300;
