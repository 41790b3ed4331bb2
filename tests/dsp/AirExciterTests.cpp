/*
 * Checks what an exciter with two high-passed bands adds to a signal, mostly by running whole
 * signals through it and subtracting the input from the output. The units come from one shared
 * configure step, after which a test sets band amounts, since an amount left alone stays at zero
 * and adds nothing. Level tests measure the added part against the band's own high-passed input in
 * dB. The other tests demand exact equality wherever nothing may change: below the noise floor,
 * when idle, and across block sizes and channel counts. The last one holds the block form against
 * the sample-by-sample form.
 */
#include "AllocationCounter.h"
#include "dsp/BlockRunner.h"
#include "PitchTestSignals.h"
#include "dsp/AirExciter.h"
#include "FormComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using namespace velmor::test::pitch;

constexpr double rate = 48000.0;

// The processor's two bands.
void configure (AirExciter& air)
{
    // The band figures reappear in the expected gains below: band 0 has its threshold at −31.4 dB,
    // ratio 2.7 and boost 12.65 dB; band 1 has −41 dB, 4.6 and 20.5 dB.
    air.prepare (rate);
    air.configureBand (0, 2100.0f, 0.32f, -31.4f, 2.7f, 12.65f, 2.5f, 100.0f);
    air.configureBand (1, 8550.0f, 0.64f, -41.0f, 4.6f, 20.5f, 2.5f, 100.0f);
    air.reset();
}

using velmor::test::blocks::run;

// The band's high-passed input, as the exciter's own filter computes it.
std::vector<float> highPassed (const AirExciter& air, int band, const std::vector<float>& input)
{
    // Takes the coefficients of a configured exciter but keeps its own state, so it starts from
    // zero and leaves the exciter's filter where it was. Call configure first, or there is no band
    // design to take.
    juce::dsp::IIR::Filter<float> filter (air.getBand (band).highPass[0].coefficients);
    std::vector<float> out (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        out[i] = filter.processSample (input[i]);
    return out;
}

// Mean level from sample start onwards, which leaves the settling part out. The tiny term keeps
// silence at −300 dB instead of minus infinity; start must lie below x.size(), or the mean divides
// by zero.
double rmsDb (const std::vector<float>& x, size_t start)
{
    double sum = 0.0;
    for (size_t i = start; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (x.size() - start) + 1.0e-30);
}
} // namespace

// Below the threshold the band adds its full boost, above it the compression takes some back, and
// the amount scales the result: 0.5 costs 6.02 dB, 0.25 costs 12.04 dB.
TEST (AirExciter, AddedBandFollowsBoostCompressionFadeAndKnob)
{
    struct Case
    {
        int band;
        double frequency;
        double bandLevelDb; // peak of the band's high-passed signal
        float amount;
        double expectedGainDb; // added signal over the high-passed signal
    };
    // Not the ratios themselves but the dB of gain lost per dB above the threshold: 1 − 1/2.7 ≈
    // 0.63. At −21.4 dB band 0 is 10 dB over, so 12.65 − 6.3 ≈ 6.35 dB remain.
    const double ratio0 = 1.0 - 1.0 / 2.7, ratio1 = 1.0 - 1.0 / 4.6;
    const Case cases[] = {
        { 0, 3000.0, -45.0, 1.0f, 12.65 },
        { 0, 3000.0, -45.0, 0.5f, 12.65 - 6.02 },
        { 0, 3000.0, -45.0, 0.25f, 12.65 - 12.04 },
        { 0, 3000.0, -31.4, 1.0f, 12.65 },
        { 0, 3000.0, -21.4, 1.0f, 12.65 - ratio0 * 10.0 },
        { 0, 3000.0, -6.0, 1.0f, 12.65 - ratio0 * 25.4 },
        // Half-way up the fade, which at 15 dB wide magnifies the follower's sampled-peak shortfall (~0.3 dB).
        { 0, 3000.0, -77.5, 1.0f, 12.65 - 6.02 - 0.4 },
        { 1, 12000.0, -50.0, 1.0f, 20.5 },
        { 1, 12000.0, -21.0, 0.5f, 20.5 - ratio1 * 20.0 - 6.02 },
    };

    for (const auto& c : cases)
    {
        AirExciter air;
        configure (air);
        air.setBandTargetAmount (c.band, c.amount);

        // A full-scale probe finds the filter's gain at this frequency, read after 1000 samples so
        // that the start-up transient is gone. Dividing by it makes the band's peak, not the
        // input's, land on bandLevelDb.
        const auto probe = sine (c.frequency, rate, 2000, 1.0f);
        const auto probeBand = highPassed (air, c.band, probe);
        const float bandGain = *std::max_element (probeBand.begin() + 1000, probeBand.end());
        const auto input = sine (c.frequency, rate, 24000, (float) std::pow (10.0, c.bandLevelDb / 20.0) / bandGain);

        const auto band = highPassed (air, c.band, input);
        const auto out = run (air, input);
        std::vector<float> added (out.size());
        // The output is the input plus what the bands add, so the difference isolates the tested
        // band; the other one still has amount zero.
        for (size_t i = 0; i < out.size(); ++i)
            added[i] = out[i] - input[i];

        // Both levels come from the second half, after 250 ms for the envelope and the smoothed
        // amount to settle. The high-passed input is the reference because the filter's own loss
        // must not count as missing boost.
        EXPECT_NEAR (rmsDb (added, 12000) - rmsDb (band, 12000), c.expectedGainDb, 0.25)
            << "band " << c.band << " at " << c.bandLevelDb << " dB, amount " << c.amount;
    }
}

// Both bands are fully up, yet the output must equal the input bit for bit: under the fade the
// gain has to be exactly zero, not merely small.
TEST (AirExciter, NothingIsAddedBelowTheNoiseFloor)
{
    AirExciter air;
    configure (air);
    air.setBandTargetAmount (0, 1.0f);
    air.setBandTargetAmount (1, 1.0f);
    const auto input = sine (5000.0, rate, 8000, 2.0e-5f); // about −94 dB
    EXPECT_EQ (run (air, input), input);
}

TEST (AirExciter, SettledKnobsAtZeroLeaveTheSignalUntouched)
{
    AirExciter air;
    configure (air);
    const auto input = sine (6000.0, rate, 24000, 0.3f);

    // This first run only brings the amount up to 1, so its output is dropped; without it there
    // would be nothing to fade out.
    air.setBandTargetAmount (0, 1.0f);
    run (air, input);

    // Knob back to 0: the air fades with the 10 ms smoothing, then the exciter idles and passes exactly.
    air.setBandTargetAmount (0, 0.0f);
    const auto fading = run (air, input);
    // Sample 10 is about 0.2 ms after the knob change, so the fade must still be audible there. An
    // exciter that cut off at once would fail here.
    EXPECT_NE (fading[10], input[10]);
    // 12000 samples are 250 ms, 25 times the smoothing time. Exact equality holds only if the tiny
    // remainder of the amount is dropped at some point.
    EXPECT_EQ (std::vector<float> (fading.begin() + 12000, fading.end()),
               std::vector<float> (input.begin() + 12000, input.end()));
    EXPECT_TRUE (air.isIdle());
}

// Turned up from idle, the filters start from zero and the amount glides up from zero with the 10 ms
// smoothing, so that the start is not a click.
TEST (AirExciter, KnobTurnedUpFromIdleGlidesUpFromZero)
{
    AirExciter air;
    configure (air);
    // 100 ms is ten times the smoothing time, enough for the amount to come within 0.001 of its
    // 0.6 target. The first run, with the knobs at zero, establishes the idle state.
    const auto input = sine (6000.0, rate, (int) (0.1 * rate), 0.3f);
    run (air, input);
    ASSERT_TRUE (air.isIdle());

    air.setBandTargetAmount (0, 0.6f);
    const auto output = run (air, input);
    EXPECT_NEAR (air.getBand (0).amount, 0.6f, 1.0e-3f);

    // What the band adds grows from nothing: over the first cycle it stays far below the 0.17 that a jump to
    // the target added at once.
    float added = 0.0f;
    // Eight samples are one cycle of 6 kHz at 48 kHz.
    for (size_t i = 0; i < 8; ++i)
        added = std::max (added, std::abs (output[i] - input[i]));
    EXPECT_LT (added, 0.02f);
}

// The result must be the same bit for bit with one channel or two, so processing may not depend on
// a second channel being there.
TEST (AirExciter, OneChannelBufferProcessesChannelZeroAlone)
{
    AirExciter mono, stereo;
    configure (mono);
    configure (stereo);
    mono.setBandTargetAmount (0, 1.0f);
    stereo.setBandTargetAmount (0, 1.0f);
    const auto input = sine (4000.0, rate, 4800, 0.05f);
    EXPECT_EQ (run (mono, input, 512, 1), run (stereo, input, 512, 2));
}

// Exact equality between blocks of 2048, 17 and 1 samples means that envelope, smoothing and
// filters advance by the sample; anything updated once per block would show up as a difference.
TEST (AirExciter, BlockSizesAllocationAndBadInput)
{
    const auto input = whiteNoise (6000, 11, 0.5f);
    AirExciter reference;
    configure (reference);
    reference.setBandTargetAmount (0, 0.7f);
    reference.setBandTargetAmount (1, 0.4f);
    const auto expected = run (reference, input, 2048);

    for (int blockSize : { 1, 17 })
    {
        AirExciter air;
        configure (air);
        air.setBandTargetAmount (0, 0.7f);
        air.setBandTargetAmount (1, 0.4f);
        EXPECT_EQ (run (air, input, blockSize), expected) << blockSize;
    }

    AirExciter air;
    configure (air);
    air.setBandTargetAmount (1, 1.0f);
    juce::AudioBuffer<float> block (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom (ch, 0, input.data(), 2048);
    // One bad sample per channel, NaN in one and infinity in the other. Either would stay in a
    // recursive filter's state for good, so the whole block is checked for finite values, these
    // two positions included.
    block.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    block.setSample (1, 20, std::numeric_limits<float>::infinity());
    // Created after the buffer, whose own allocation must not count, and read right after process.
    // Frees count too.
    ScopedAllocationCounter counter;
    air.process (block);
    EXPECT_EQ (counter.get(), 0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
}

// Two units get the same input and knob targets block by block, one through each form, and must
// agree in sound and in state.
TEST (AirExciter, BlockFormMatchesTheSampleBySampleForm)
{
    using velmor::test::forms::differenceDb;

    struct Case
    {
        const char* what;
        int channels;
        std::vector<int> blockSizes; // taken in turn
        int poisonEvery;
        std::function<std::pair<float, float> (int block)> knobs; // band targets, set at each block start
    };
    // The moving knobs step at different block counts, so the bands change at different times:
    // block 20 gives 0.25 · 2 = 0.5 and 0.2 · 1 = 0.2. The on-off case holds each position for 60
    // blocks of 256, 320 ms, which leaves time to go idle.
    const Case cases[] {
        { "the benchmark's chain settings", 2, { 128 }, 0, [] (int) { return std::pair { 0.3f, 0.4f }; } },
        { "knobs moving, odd blocks", 2, { 128, 37, 300, 1 }, 0,
          [] (int b) { return std::pair { 0.25f * (float) ((b / 9) % 5), 0.2f * (float) ((b / 13) % 6) }; } },
        { "turned off until idle, then on again", 2, { 256 }, 0,
          [] (int b) { return (b / 60) % 2 == 0 ? std::pair { 1.0f, 1.0f } : std::pair { 0.0f, 0.0f }; } },
        { "one channel", 1, { 100 }, 0, [] (int) { return std::pair { 0.6f, 0.9f }; } },
        { "non-finite input", 2, { 64 }, 211, [] (int) { return std::pair { 1.0f, 0.5f }; } },
    };

    for (const auto& c : cases)
    {
        const auto input = velmor::test::forms::voice (rate, 3.0, 0.5f, c.poisonEvery);
        AirExciter bySample, byBlock;
        configure (bySample);
        configure (byBlock);

        velmor::test::forms::Stereo reference = input, blocks = input;
        for (size_t start = 0, b = 0; start < input.left.size(); ++b)
        {
            // The last block is cut to what is left of the input.
            const int n = (int) std::min ((size_t) c.blockSizes[b % c.blockSizes.size()], input.left.size() - start);
            const auto [mid, high] = c.knobs ((int) b);
            for (auto* unit : { &bySample, &byBlock })
            {
                unit->setBandTargetAmount (0, mid);
                unit->setBandTargetAmount (1, high);
            }

            // The buffers are views into the two copies, so both forms work in place. With one
            // channel the right sides stay as they were in both copies.
            float* referenceChannels[2] = { reference.left.data() + start, reference.right.data() + start };
            float* blockChannels[2] = { blocks.left.data() + start, blocks.right.data() + start };
            juce::AudioBuffer<float> referenceView (referenceChannels, c.channels, n), blockView (blockChannels, c.channels, n);
            bySample.processSampleBySample (referenceView);
            byBlock.process (blockView);
            start += (size_t) n;
        }

        // The audio may differ by rounding, but the envelopes must be identical. NaN is unequal to
        // itself, so the non-finite case also proves that the envelope stayed a number.
        EXPECT_LE (differenceDb (reference, blocks), -100.0) << c.what;
        EXPECT_EQ (bySample.getBand (1).envelope, byBlock.getBand (1).envelope) << c.what;
        EXPECT_EQ (bySample.isIdle(), byBlock.isIdle()) << c.what;
    }
}
