#pragma once
// WAV reader and writer of the dynamics pass, and the in-memory record that
// every stage of the pass works on. Messages go to standard output as plain
// lines; nothing here shows anything to the user.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// The fields of the canonical 44-byte header, parsed from WavAudio::headerBytes.
struct WavHeader
{
    char ChunkID[4];
    std::uint32_t ChunkSize;
    char Format[4];
    char Subchunk1ID[4];
    std::uint32_t Subchunk1Size;
    std::uint16_t AudioFormat;
    std::uint16_t channels;
    std::uint32_t sample_rate;
    std::uint32_t ByteRate;
    std::uint16_t BlockAlign;
    std::uint16_t BitsPerSample;
    char Subchunk2ID[4];
    std::uint32_t Subchunk2Size;
};

// One WAV file in memory. The stages of the dynamics pass move the audio from
// `pcm` to `samples` (float, mono) and `samples16` (int16, mono) and back.
struct WavAudio
{
    // The file from its first byte through the data chunk's size field, kept so
    // that chunks between "fmt " and "data" are written back as they came.
    std::vector<std::uint8_t> headerBytes;
    WavHeader header {};
    std::vector<std::uint8_t> pcm;
    std::vector<std::int16_t> samples16;
    std::vector<float> samples;
    std::uint64_t size_byte = 0;
    std::uint64_t size_data = 0;
};

// WavCheckHeader results.
enum WavHeaderError {
    WavHeaderOk = 0,
    WavErrorRiff = 1,
    WavErrorWave = 2,
    WavErrorFmt = 3,
    WavErrorData = 4,
    // A header that names no channels, no sample width or no sample rate
    // describes no audio that the pass could work on.
    WavErrorFormatValues = 5,
};

// Reads a WAV file; null when it cannot be opened or its header fails a check.
// Audio bytes are taken only as far as the file holds them, whatever the data
// chunk declares.
std::unique_ptr<WavAudio> WavRead(const char* path);
// Opens `path` for reading as WavRead does, saying so when it cannot.
std::FILE* WavOpenRead(const char* path);
// The same on an open stream positioned anywhere; the stream must be seekable.
std::unique_ptr<WavAudio> WavReadStream(std::FILE* file);
// Its first part: the header checked and the stream left at the first audio
// byte, pcm empty. `audioBytes` is how many the file holds for the data chunk.
std::unique_ptr<WavAudio> WavReadHeaderStream(std::FILE* file, std::uint64_t& audioBytes);

// Checks the tags of headerBytes and fills `header`; 0 or a WavHeaderError.
int WavCheckHeader(WavAudio& wav);

// Recomputes the size and rate fields from channels, BitsPerSample,
// sample_rate and size_data, writes them into headerBytes and checks again.
void WavUpdateHeader(WavAudio& wav);

// duration × 16000 samples of amplitude × sin(2π × frequency × t).
std::vector<float> MarkerTone(float frequencyHz, float amplitude, float durationSeconds);

// Writes the header, the two marker tones and pcm to `path`, then releases pcm
// and headerBytes. Returns false, leaves the record as it was and removes
// whatever it had written when the file cannot be opened or a write fails.
bool WavWrite(const char* path, WavAudio& wav);
// Writes the same bytes to an open stream; false when a write fails.
bool WavWriteStream(std::FILE* file, const WavAudio& wav);
// The header and the marker tones, sized for `audioBytes` that the caller
// writes after them.
bool WavWriteHeadStream(std::FILE* file, const WavAudio& wav, std::uint64_t audioBytes);
// Opens `path` and lets `write` fill it, as WavWrite does: false, with
// whatever was written removed, when the file cannot be opened or a write
// fails.
bool WavWriteFile(const char* path, const std::function<bool(std::FILE*)>& write);
