#include "DrcChain.h"

#include "DrcBlocks.h"
#include "DrcMessage.h"
#include "SampleMath.h"

#include <iterator>
#include <vector>

namespace {

constexpr float kTargetRate = 16000.0f;

// One entry of the stage table: an operation and its one parameter.
struct Stage
{
    void (*run)(WavAudio& wav, DrcRates& rates, float parameter);
    float parameter;
};

void RunHighPass(WavAudio& wav, DrcRates&, float hz) { DrcHighPass(wav, hz); }
void RunNormalizePeak(WavAudio& wav, DrcRates&, float db) { DrcNormalizePeak(wav, db); }
// The 16-bit stages keep the audio in the one float buffer the pass reads
// into; a buffer per stage would cost more than the stages themselves.
void RunFloatToInt16(WavAudio& wav, DrcRates&, float) { DrcFloatToInt16InPlace(wav); }
void RunResample(WavAudio& wav, DrcRates& rates, float) { DrcResampleInPlace(wav, rates); }
void RunInt16ToFloat(WavAudio& wav, DrcRates&, float) { DrcInt16ToFloatInPlace(wav); }
void RunAntiAlias(WavAudio& wav, DrcRates& rates, float) { DrcAntiAlias(wav, rates); }
void RunSteepHighPass(WavAudio& wav, DrcRates&, float hz) { DrcSteepHighPass(wav, hz); }
void RunLimiter(WavAudio& wav, DrcRates&, float db) { DrcLimiter(wav, db); }
void RunLoudnessCheck(WavAudio& wav, DrcRates&, float db) { DrcLoudnessCheck(wav, db); }
void RunFloatToPcm(WavAudio& wav, DrcRates&, float) { DrcFloatToPcm(wav); }

// The place of the automatic-gain stage, which no mode of this program runs.
void NoStage(WavAudio&, DrcRates&, float) {}

// Before resampling only a downward conversion needs its band limited. For an
// input below 16000 Hz the filter is designed for 16000 Hz with its corner at
// half the input rate; run over samples still at the input rate it would cut
// at a quarter of that rate and muffle the audio. Such an input is filtered
// after resampling instead, where that design fits.
void AntiAliasBeforeResample(WavAudio& wav, DrcRates& rates, float)
{
    if (rates.ratio < 1.0f)
        DrcAntiAlias(wav, rates);
}

void ReleaseAudio(WavAudio& wav)
{
    Release(wav.samples);
    Release(wav.samples16);
    Release(wav.pcm);
    Release(wav.headerBytes);
}

} // namespace

std::unique_ptr<DrcParams> DrcParamsForType(int type)
{
    //                  agcTarget limitDb  loudDb   auxDb1   bandHz   auxDb2   auxDb3
    static const DrcParams kSets[] = {
        { 12, -14.0f, -19.7f, -16.9f, 300.0f, -16.0f, -20.0f },
        { 10, -11.2f, -10.0f, -14.9f, 400.0f, -16.0f, -20.0f },
        { 2, -5.5f, 0.0f, 0.0f, 400.0f, -16.0f, -20.0f },
    };
    if (type < 1 || type > int(std::size(kSets)))
        return nullptr;
    return std::make_unique<DrcParams>(kSets[type - 1]);
}

namespace {

// The stages after the first, on audio already in `samples`. Without
// `toPcm` the last stage, the one into pcm, is left to the caller once the
// running flag has been read for it.
int RunStages(WavAudio& wav, const DrcParams& params, DrcControl& control, bool toPcm)
{
    DrcRates rates;
    rates.inputRate = float(wav.header.sample_rate);
    rates.targetRate = kTargetRate;
    rates.ratio = kTargetRate / rates.inputRate;

    const Stage stages[] = {
        { RunHighPass, params.bandHz - 50.0f },
        { AntiAliasBeforeResample, 0.0f },
        { RunNormalizePeak, params.limitDb + 4.5f },
        { RunFloatToInt16, 0.0f },
        { RunResample, 0.0f },
        { NoStage, 0.0f },
        { RunInt16ToFloat, 0.0f },
        { RunAntiAlias, 0.0f },
        { RunSteepHighPass, params.bandHz },
        { RunNormalizePeak, params.limitDb + 3.0f },
        { RunLimiter, params.limitDb },
        { RunLoudnessCheck, params.loudDb },
        { RunFloatToPcm, 0.0f },
    };
    for (const Stage& stage : stages) {
        if (control.running.load() == 0) {
            ReleaseAudio(wav);
            return DrcChainStopped;
        }
        if (!toPcm && &stage == std::end(stages) - 1)
            break;
        stage.run(wav, rates, stage.parameter);
    }
    return DrcChainDone;
}

} // namespace

int DrcChain(WavAudio& wav, const DrcParams& params, DrcControl& control)
{
    DrcPcmToFloat(wav);
    return RunStages(wav, params, control, true);
}

bool DrcProcessFile(const char* inputPath, const char* outputPath, DrcControl& control)
{
    const std::unique_ptr<DrcParams> params = DrcParamsForType(control.type);
    if (!params) {
        DrcPrint("no parameter set for type %d\n", control.type);
        return false;
    }
    if (control.mode != 0) {
        // Another mode would ask for an automatic-gain stage, which this
        // program does not have; its output would not be what was asked for.
        DrcPrint("no dynamics mode %d\n", control.mode);
        return false;
    }

    // The audio goes from the file straight into the float samples and back
    // out of them, so the file's bytes are never held as well.
    std::FILE* input = WavOpenRead(inputPath);
    if (!input)
        return false;
    std::uint64_t bytes = 0;
    std::unique_ptr<WavAudio> wav = WavReadHeaderStream(input, bytes);
    if (wav)
        DrcPcmToFloatFrom(input, bytes, *wav);
    std::fclose(input);
    if (!wav)
        return false;

    control.running.store(1);
    bool written = false;
    if (RunStages(*wav, *params, control, false) == DrcChainDone) {
        written = WavWriteFile(outputPath, [&wav](std::FILE* output) {
            return WavWriteHeadStream(output, *wav, 2 * std::uint64_t(wav->samples.size()))
                && DrcFloatToPcmInto(output, *wav);
        });
    }
    control.running.store(0);
    return written;
}
