#pragma once
// The dynamics pass as a whole: a WAV file in, a WAV file out at 16000 Hz,
// 16-bit mono, high-passed, peak-normalised and limited at the level of the
// chosen parameter set. Runs in the caller's thread with the whole file in
// memory.

#include "WavFile.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The caller's control block.
struct DrcControl
{
    int type = 0; // parameter set, 1 to 3
    int mode = 0; // 0: no automatic-gain stage (the only mode there is)
    // 1 while a pass runs; the chain reads it before every stage, so another
    // thread may clear it to stop the pass between two stages.
    std::atomic<int> running { 0 };
};

// One parameter set. The chain reads limitDb, loudDb and bandHz; the other
// values belong to stages this program does not run.
struct DrcParams
{
    std::int16_t agcTarget;
    float limitDb; // limiter threshold, dBFS
    float loudDb; // loudness-check level, dBFS
    float auxDb1;
    float bandHz; // steep high-pass corner; the first high-pass sits 50 Hz below
    float auxDb2;
    float auxDb3;
};

// The parameter set of `type` (1 to 3); null for any other type.
std::unique_ptr<DrcParams> DrcParamsForType(int type);

// DrcChain results.
enum DrcChainResult {
    DrcChainDone = 0,
    DrcChainStopped = -1,
};

// Runs the thirteen stages over `wav` (read by WavRead). Returns DrcChainDone,
// or DrcChainStopped when `running` was 0 before a stage; the record's audio
// and header buffers are then released.
int DrcChain(WavAudio& wav, const DrcParams& params, DrcControl& control);

// Reads `inputPath`, runs the chain with the set control.type and writes
// `outputPath`. The output exists afterwards exactly when the input was read,
// the type names a set, the chain ran to its end and the file was written;
// the result says the same. Paths are 8-bit file-system names.
bool DrcProcessFile(const char* inputPath, const char* outputPath, DrcControl& control);
