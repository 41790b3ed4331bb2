/*
 * Times the DSP units one by one on a synthetic voice and prints each one's cost as a share of
 * real time. printUnitTable walks the rows, and for each run measureUnit has the row's factory
 * build a unit, warms it up and then times it block after block. The factories wrap differing
 * process signatures in one Process type, so the timing loop treats all units alike. Unit and
 * signal are both built anew for each run, which keeps the runs comparable.
 */
#include "UnitBenchmarks.h"

#include "VoiceLikeSignal.h"

#include "dsp/AiDenoiser.h"
#include "dsp/CharacterEq.h"
#include "dsp/CurveCompressor.h"
#include "dsp/DeEsser.h"
#include "dsp/EchoDelay.h"
#include "dsp/ExpanderGate.h"
#include "dsp/LinearPhaseEqualizer.h"
#include "dsp/OutputLimiter.h"
#include "dsp/PitchCorrector.h"
#include "dsp/ReverbCore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// AiDenoiser becomes ready only at 48 kHz; at another rate its process returns at once and its row
// would time nothing but that return.
constexpr double deviceRate = 48000.0;
constexpr int deviceBlock = 128;
constexpr double seconds = 10.0;

// A unit set up for one row: processes one block in place. The block runs at the unit's own rate
// (twice the device rate for the Control units, which live inside the oversampler).
using Process = std::function<void (juce::AudioBuffer<float>&)>;

struct UnitRow
{
    const char* name;
    int rateFactor; // 2 for the oversampled Control units
    std::function<Process (double rate, int blockSize)> make;
};

// Setters are called on the returned unit, after prepare. The shared pointer lets a copyable
// std::function keep the unit alive through its lambda.
template <typename Unit>
std::shared_ptr<Unit> prepared (double rate)
{
    auto unit = std::make_shared<Unit>();
    unit->prepare (rate);
    return unit;
}

// Units that take two channel pointers, as the processor's Control stage calls them.
template <typename Unit>
Process pairwise (std::shared_ptr<Unit> unit)
{
    // Channels 0 and 1 are taken without a check, which holds because measureUnit passes a
    // two-channel block.
    return [unit] (juce::AudioBuffer<float>& b) {
        unit->process (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples());
    };
}

template <typename Unit>
Process blockwise (std::shared_ptr<Unit> unit)
{
    return [unit] (juce::AudioBuffer<float>& b) { unit->process (b); };
}

// A new unit is one more row here.
std::vector<UnitRow> unitRows()
{
    return {
        { "AiDenoiser (strength 100)", 1, [] (double rate, int) {
              auto u = prepared<AiDenoiser> (rate);
              u->setStrength (100.0f);
              return blockwise (u); } },
        { "ExpanderGate (amount 60)", 2, [] (double rate, int) {
              auto u = prepared<ExpanderGate> (rate);
              u->setAmount (60.0f);
              return pairwise (u); } },
        { "CurveCompressor (Polish, 50, colour 100)", 2, [] (double rate, int) {
              auto u = prepared<CurveCompressor> (rate);
              u->setMacroAmount (50.0f);
              u->setColor (100.0f);
              // The curve is chosen again before each block, so that call is part of the measured
              // time; both lambdas hold the same unit.
              return Process ([u, inner = pairwise (u)] (juce::AudioBuffer<float>& b) { u->setCurve (0); inner (b); }); } },
        { "CurveCompressor (Amber Punch, 100, colour 200)", 2, [] (double rate, int) {
              auto u = prepared<CurveCompressor> (rate);
              u->setMacroAmount (100.0f);
              u->setColor (200.0f);
              return Process ([u, inner = pairwise (u)] (juce::AudioBuffer<float>& b) { u->setCurve (5); inner (b); }); } },
        { "DeEsser (amount 80)", 2, [] (double rate, int) {
              auto u = prepared<DeEsser> (rate);
              u->setAmount (80.0f);
              return blockwise (u); } },
        { "CharacterEq (Clarity, knobs moving)", 1, [] (double rate, int) {
              auto u = prepared<CharacterEq> (rate);
              u->setVoicing (2);
              // The phase sits behind a pointer because the lambda's own captures are const. At
              // 0.01 per block the gain swings between -6 and 6 once in about 628 blocks, some 1.7
              // s.
              auto phase = std::make_shared<float> (0.0f);
              return Process ([u, phase] (juce::AudioBuffer<float>& b) {
                  *phase += 0.01f;
                  u->setLowGain (6.0f * std::sin (*phase));
                  u->process (b); }); } },
        { "LinearPhaseEqualizer", 1, [] (double rate, int blockSize) {
              auto eq = std::make_shared<CharacterEq>();
              eq->prepare (rate);
              auto u = std::make_shared<LinearPhaseEqualizer>();
              // The source is connected before prepare. The lambda captures eq only to keep it
              // alive as long as the unit that was given a reference to it.
              u->setSource (*eq);
              u->prepare (rate, blockSize);
              return Process ([u, eq] (juce::AudioBuffer<float>& b) { u->process (b); }); } },
        { "PitchCorrector (C major, speed 72)", 1, [] (double rate, int) {
              auto u = prepared<PitchCorrector> (rate);
              u->setEnabled (true);
              u->setKey (0);
              u->setScale (1);
              u->setRetuneSpeed (72.0f);
              u->setCorrectionAmount (100.0f);
              return blockwise (u); } },
        { "ReverbCore (decay 1.8 s)", 1, [] (double rate, int) {
              auto u = prepared<ReverbCore> (rate);
              u->setDecayTime (1.8f);
              return blockwise (u); } },
        { "EchoDelay (1/8 at 120 BPM, ping-pong)", 1, [] (double rate, int) {
              auto u = prepared<EchoDelay> (rate);
              // An eighth note at 120 BPM is half of a 500 ms beat, hence 250 ms.
              u->setDelayMs (250.0f);
              u->setPingPong (true);
              return blockwise (u); } },
        { "OutputLimiter", 1, [] (double rate, int) { return blockwise (prepared<OutputLimiter> (rate)); } },
    };
}
} // namespace

namespace
{
// One block through a row's unit; kept out of line so that a profiler can count exactly this
// (valgrind --tool=callgrind --toggle-collect='*processUnitBlock*').
[[gnu::noinline]] void processUnitBlock (const Process& process, juce::AudioBuffer<float>& block)
{
    process (block);
}

struct UnitResult
{
    double meanSeconds = 0.0, p99Seconds = 0.0;
};

UnitResult measureUnit (const UnitRow& row)
{
    const double rate = deviceRate * row.rateFactor;
    const int blockSize = deviceBlock * row.rateFactor;
    auto process = row.make (rate, blockSize);

    VoiceLikeSignal voice (rate);
    juce::AudioBuffer<float> block (2, blockSize);
    // Counted in device blocks, so each row gets 10 * 48000 / 128 = 3750 timed blocks after 375
    // untimed ones, whatever its rate factor.
    const int numBlocks = static_cast<int> (seconds * deviceRate / deviceBlock);
    for (int i = 0; i < numBlocks / 10; ++i) // warm-up
    {
        voice.render (block, blockSize);
        processUnitBlock (process, block);
    }

    std::vector<double> times (static_cast<size_t> (numBlocks));
    double sum = 0.0;
    for (auto& t : times)
    {
        // Rendering stays outside the timed span and refreshes the block, which the unit has
        // overwritten in place.
        voice.render (block, blockSize);
        const auto start = std::chrono::steady_clock::now();
        processUnitBlock (process, block);
        t = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        sum += t;
    }
    std::sort (times.begin(), times.end());
    // After the ascending sort this reads index 3712 of 3750 (0.99 * 3750 = 3712.5, cut down),
    // with 37 entries above it.
    return { sum / numBlocks, times[(size_t) (0.99 * numBlocks)] };
}
} // namespace

void printUnitTable (const char* onlyUnit, int repeats)
{
    std::printf ("\nPer unit at %.0f Hz in %d-sample device blocks (the Control units run at twice the rate on "
                 "twice the samples), best of %d runs; %% of the device block's real-time budget.\n\n",
                 deviceRate, deviceBlock, repeats);
    std::printf ("| Unit | Rate (Hz) | Mean µs per block | Mean %% | p99 %% |\n|---|---:|---:|---:|---:|\n");

    // About 2.67 ms, so a mean of 26.7 µs prints as 1.00 %. It fits the doubled rows too, as 256
    // samples at 96 kHz last just as long.
    const double budget = deviceBlock / deviceRate;
    for (const auto& row : unitRows())
    {
        // The match is case-sensitive and may fall anywhere in the name; an empty string matches
        // every row.
        if (onlyUnit != nullptr && std::strstr (row.name, onlyUnit) == nullptr)
            continue;

        UnitResult best;
        for (int run = 0; run < repeats; ++run)
        {
            const auto attempt = measureUnit (row);
            // The first run is taken unconditionally, since best starts at a mean of 0 that no run
            // could undercut. The p99 comes from the run with the lowest mean, so it need not be
            // the lowest p99.
            if (run == 0 || attempt.meanSeconds < best.meanSeconds)
                best = attempt;
        }

        std::printf ("| %s | %.0f | %.1f | %.2f | %.2f |\n", row.name, deviceRate * row.rateFactor,
                     best.meanSeconds * 1.0e6, 100.0 * best.meanSeconds / budget, 100.0 * best.p99Seconds / budget);
        std::fflush (stdout);
    }
}
