#pragma once
// Small numeric helpers shared by the reader, the writer and the stages.

#include <cmath>
#include <cstdint>
#include <vector>

// Level in dB of a value, full scale 1.0; silence gives about -1100 dB rather
// than minus infinity.
inline float LevelDb(float x)
{
    return float(20.0 * std::log10(std::fabs(double(x)) + 1e-55));
}

// Linear gain of a level in dB.
inline float GainOfDb(float db)
{
    return float(std::pow(10.0, double(db / 20.0f)));
}

// Truncation toward zero to 32 bits. NaN and values outside the 32-bit range
// give INT32_MIN, as the x86 conversion does, instead of undefined behaviour;
// its low 16 bits are 0.
inline std::int32_t TruncateToInt32(float x)
{
    if (!(x > -2147483904.0f && x < 2147483648.0f))
        return INT32_MIN;
    return std::int32_t(x);
}

// Empties a buffer and gives its memory back (clear() alone keeps it).
template <typename T>
inline void Release(std::vector<T>& buffer)
{
    std::vector<T>().swap(buffer);
}
