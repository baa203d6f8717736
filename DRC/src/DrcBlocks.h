#pragma once
// Stages of the dynamics pass and the helpers they share. Every stage works in
// place on the mono samples of one WavAudio and keeps nothing between calls.
// Levels are dB relative to full scale (1.0 for float samples).
//
// The pass moves the audio through these buffers:
//   pcm --DrcPcmToFloat--> samples --DrcFloatToInt16--> samples16
//       --DrcResample--> samples16 --DrcInt16ToFloat--> samples --DrcFloatToPcm--> pcm

#include "WavFile.h"

#include <cstddef>

enum BiquadKind {
    LowPass = 0,
    HighPass = 1,
};

// Design of a second-order section (Audio EQ Cookbook low- and high-pass).
struct BiquadSpec
{
    float sampleRate;
    float freqHz;
    float q;
    int kind; // a BiquadKind
    int sections; // identical sections in the cascade
};

// A designed section, normalised so that a0 is 1.
struct BiquadCoeffs
{
    float a1;
    float a2;
    float b0;
    float b1;
    float b2;
    float sections;
};

// Rates shared by the anti-alias and resampling stages of one pass. DrcResample
// sets ratio to 1 after a downward conversion so a later DrcAntiAlias on the
// same record does nothing.
struct DrcRates
{
    float inputRate;
    float targetRate; // always 16000
    float ratio; // targetRate / inputRate
};

// Sample conversions.
void DrcPcmToFloat(WavAudio& wav); // first channel of pcm to samples; header to mono 16-bit
void DrcFloatToInt16(WavAudio& wav); // samples to samples16, wrapping, no saturation
void DrcInt16ToFloat(WavAudio& wav); // samples16 to samples
void DrcFloatToPcm(WavAudio& wav); // samples to pcm, 16-bit little-endian, in pcm's own memory

// The same two conversions with the audio bytes in a file instead of pcm, a
// piece at a time: DrcPcmToFloatFrom reads `bytes` from where `file` stands
// (after WavReadHeaderStream); DrcFloatToPcmInto writes them after
// WavWriteHeadStream and is false when a write fails.
void DrcPcmToFloatFrom(std::FILE* file, std::uint64_t bytes, WavAudio& wav);
bool DrcFloatToPcmInto(std::FILE* file, const WavAudio& wav);

// The 16-bit part of the pass without a buffer of its own: the same values as
// DrcFloatToInt16, DrcResample and DrcInt16ToFloat give, kept in `samples`.
// Between the first and the last of these each sample holds a whole 16-bit
// value as a float.
void DrcFloatToInt16InPlace(WavAudio& wav);
void DrcResampleInPlace(WavAudio& wav, DrcRates& rates); // a new buffer only to convert upward
void DrcInt16ToFloatInPlace(WavAudio& wav);

// Filters.
BiquadCoeffs BiquadDesign(const BiquadSpec& spec);
void BiquadRunDf2(WavAudio& wav, const BiquadCoeffs& coeffs);
void BiquadRunTdf2(WavAudio& wav, const BiquadCoeffs& coeffs);
void DrcHighPass(WavAudio& wav, float freqHz); // one section, q 0.8, at the header's rate
void DrcAntiAlias(WavAudio& wav, const DrcRates& rates); // six low-pass sections, q 0.75
void DrcSteepHighPass(WavAudio& wav, float bandHz); // 40th-order Butterworth, 400 or 300 Hz

// Linear-interpolation resampler of samples16 to 16000 Hz.
void DrcResample(WavAudio& wav, DrcRates& rates);

// Levels.
void DrcNormalizePeak(WavAudio& wav, float targetDb);
void DrcLimiter(WavAudio& wav, float thresholdDb);
float RmsDb(const float* samples, std::size_t count);
void DrcLoudnessCheck(WavAudio& wav, float loudDb);
