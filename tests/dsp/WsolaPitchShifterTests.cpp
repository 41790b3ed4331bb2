/*
 * Feeds known signals through the shifter and judges what comes back: exact sample equality where
 * the buffer must pass or repeat, measured frequency where the pitch must move, and the position
 * of the first non-zero sample where delay matters. Many tests take a shifter from makeShifter
 * that already sits at its target ratio, while those that study the ratio's path or the prepared
 * sizes set up their own. A shifter carries state from one call to the next, so comparisons that
 * must not influence each other build a new one per case.
 */
#include "AllocationCounter.h"
#include "dsp/BlockRunner.h"
#include "PitchTestSignals.h"
#include "dsp/WsolaPitchShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using namespace velmor::test::pitch;

constexpr double rate = 48000.0;

using velmor::test::blocks::run;

// The reset has to follow the setters. A new target alone is only glided to, so the ratio would
// start at 1 and the onset checks would measure the glide as well.
WsolaPitchShifter makeShifter (float semitones, float mix = 100.0f)
{
    WsolaPitchShifter shifter;
    shifter.prepare (rate);
    shifter.setSemitones (semitones);
    shifter.setMix (mix);
    shifter.reset(); // start at the target ratio
    return shifter;
}
} // namespace

// At 48 samples per millisecond these are a 10 ms glide, a 20 ms window and 400 ms of dry delay.
TEST (WsolaPitchShifter, SizesAtFortyEightKilohertz)
{
    WsolaPitchShifter shifter;
    shifter.prepare (rate);
    EXPECT_EQ (shifter.getGlideLength(), 480);
    EXPECT_EQ (shifter.getWindow(), 960);
    EXPECT_EQ (shifter.getDryDelaySize(), 19200);
}

TEST (WsolaPitchShifter, RatioOneAndMixZeroLeaveTheBufferUntouched)
{
    const auto tone = harmonicTone (220.0, rate, 9000);
    // Each pair isolates one way to pass through: no shift with a fully wet mix, then a real shift
    // with no wet signal. The comparison is exact, so even a delay of one sample fails.
    for (const auto& [semitones, mix] : { std::pair { 0.0f, 100.0f }, std::pair { 7.0f, 0.0f } })
    {
        auto shifter = makeShifter (semitones, mix);
        EXPECT_EQ (run (shifter, tone), tone) << semitones << " st, mix " << mix;
    }
}

TEST (WsolaPitchShifter, HarmonicToneLandsOnTheShiftedPitch)
{
    const double f0 = 220.0;
    const auto tone = harmonicTone (f0, rate, (int) rate * 2);

    // The smallest shift, 0.07 semitones, is 7 cents. The 5 cent tolerance is tighter than that,
    // so a tone left unshifted fails here too.
    for (float semitones : { 12.0f, -12.0f, 7.0f, -5.0f, 0.07f, -0.15f })
    {
        auto shifter = makeShifter (semitones);
        const auto out = run (shifter, tone);
        const double expected = f0 * std::pow (2.0, semitones / 12.0);
        const double measured = peakFrequencyNear (out.data(), (int) rate, 32768, rate, expected, -30.0, 30.0);
        EXPECT_NEAR (cents (measured, expected), 0.0, 5.0) << semitones << " st";

        // The third harmonic moves by the same ratio.
        const double third = peakFrequencyNear (out.data(), (int) rate, 32768, rate, 3.0 * expected, -30.0, 30.0);
        EXPECT_NEAR (cents (third, 3.0 * expected), 0.0, 5.0) << semitones << " st, third harmonic";
    }
}

TEST (WsolaPitchShifter, RatioGlidesOverTenMilliseconds)
{
    WsolaPitchShifter shifter;
    shifter.prepare (rate);
    shifter.setMix (100.0f);
    shifter.setSemitones (12.0f);
    EXPECT_FLOAT_EQ (shifter.getTargetRatio(), 2.0f);
    EXPECT_FLOAT_EQ (shifter.getCurrentRatio(), 1.0f);

    // The glide advances per resampled sample: half-way after 240 of them, at the target after 480.
    juce::AudioBuffer<float> block (2, 1);
    // One-sample blocks let the ratio be read after every input sample. Going up an octave, a
    // resampled sample uses between one and two input samples, so the 480-sample glide spans
    // roughly 720 entries here.
    std::vector<float> ratios;
    for (int n = 0; n < 6000 && ratios.size() < 2000; ++n)
    {
        block.setSample (0, 0, 0.1f);
        block.setSample (1, 0, 0.1f);
        shifter.process (block);
        ratios.push_back (shifter.getCurrentRatio());
    }
    EXPECT_FLOAT_EQ (ratios.back(), 2.0f);
    const auto firstAtTarget = std::find (ratios.begin(), ratios.end(), 2.0f) - ratios.begin();
    EXPECT_GT (firstAtTarget, 100); // not a jump
}

TEST (WsolaPitchShifter, FirstWetSampleAfterAboutOneAndAQuarterWindowsOfResampledSignal)
{
    for (float semitones : { 3.0f, -5.0f })
    {
        auto shifter = makeShifter (semitones);
        const auto out = run (shifter, std::vector<float> (6000, 0.25f));
        const auto first = std::find_if (out.begin(), out.end(), [] (float v) { return v != 0.0f; }) - out.begin();
        // Resampling uses up input in proportion to the ratio. With a window of 960, 1.25 windows
        // are 1200 resampled samples: about 1427 input samples at 3 semitones and 899 at -5. The
        // constant input makes the first non-zero output the first wet sample.
        const double inputNeeded = 1.25 * shifter.getWindow() * std::pow (2.0, semitones / 12.0);
        EXPECT_NEAR ((double) first, inputNeeded, 8.0) << semitones << " st";
    }
}

TEST (WsolaPitchShifter, WetPathLagIsAboutOneAndAQuarterWindows)
{
    // A slightly detuned noise burst: where its onset lands gives the wet path's lag.
    auto shifter = makeShifter (0.01f);
    std::vector<float> input (24000, 0.0f);
    const auto noise = whiteNoise (4000, 7);
    std::copy (noise.begin(), noise.end(), input.begin() + 10000);
    const auto out = run (shifter, input);
    // The search begins 1000 samples before the burst, so output that came too early would give a
    // negative lag instead of being missed.
    const auto onset = std::find_if (out.begin() + 9000, out.end(), [] (float v) { return std::abs (v) > 1.0e-3f; }) - out.begin();
    const int lag = (int) onset - 10000;
    // 1.25 windows until the first grain, plus up to the search radius (a quarter window) of alignment.
    EXPECT_GE (lag, 1150);
    // 1200 samples to the first grain plus at most 240 of alignment make 1440; the bounds leave a
    // small margin on both sides.
    EXPECT_LE (lag, 1500);
    RecordProperty ("lagSamples", lag);
}

// Once the first grain is out, every output sample is wet: a grain that would come late, because the ratio
// fell or a hop rounded the wrong way, is taken from the latest input instead of leaving a gap. On a tone
// riding on an offset, a gap shows as a sample near 0.
TEST (WsolaPitchShifter, OutputNeverRunsDry)
{
    // 96000 samples are exactly 750 blocks of 128. The loop below copies whole blocks, so a length
    // that is not a multiple of 128 would read past the input.
    const int length = 2 * (int) rate;
    std::vector<float> input ((size_t) length);
    for (int n = 0; n < length; ++n)
        input[(size_t) n] = 0.5f + 0.125f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * n / rate);

    struct Case
    {
        const char* name;
        std::function<float (int)> centsAt; // the target at each block start
    };
    // The low targets are 0.01 cents rather than 0, which keeps the ratio off exactly one, where
    // the buffer passes untouched. 19200 samples are 0.4 s. The sweep moves every 375 samples,
    // from 14.01 cents down to 0.01 at step 128 and back up.
    const Case cases[] = {
        { "7 cents", [] (int) { return 7.0f; } },
        { "octave up and back every 0.4 s", [] (int n) { return (n / 19200) % 2 == 0 ? 0.01f : 1200.0f; } },
        { "octave down and back every 0.4 s", [] (int n) { return (n / 19200) % 2 == 0 ? 0.01f : -1200.0f; } },
        { "a doubler's detune swept in 128 steps", [] (int n) { return 14.0f * (float) std::abs (((n / 375) % 256) - 128) / 128.0f + 0.01f; } },
    };

    for (const auto& c : cases)
    {
        WsolaPitchShifter shifter;
        shifter.prepare (rate);
        shifter.setMix (100.0f);
        shifter.setTargetRatio (std::pow (2.0f, c.centsAt (0) / 1200.0f));
        shifter.reset();

        std::vector<float> out;
        juce::AudioBuffer<float> block (2, 128);
        for (int start = 0; start < length; start += 128)
        {
            shifter.setTargetRatio (std::pow (2.0f, c.centsAt (start) / 1200.0f));
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input.data() + start, 128);
            shifter.process (block);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 128);
        }

        const auto first = std::find_if (out.begin(), out.end(), [] (float v) { return v != 0.0f; });
        ASSERT_NE (first, out.end()) << c.name;
        // The input stays between 0.375 and 0.625, so 0.3 leaves room for small interpolation and
        // crossfade errors yet catches a gap. The silent lead-in before the first grain is
        // skipped.
        EXPECT_GT (*std::min_element (first, out.end()), 0.3f) << c.name;
    }
}

TEST (WsolaPitchShifter, OneChannelBufferIsShiftedOnChannelZero)
{
    const auto tone = harmonicTone (220.0, rate, (int) rate * 2);
    auto shifter = makeShifter (12.0f);
    const auto out = run (shifter, tone, 512, 1);
    EXPECT_NEAR (cents (peakFrequencyNear (out.data(), (int) rate, 32768, rate, 440.0, -30.0, 30.0), 440.0), 0.0, 5.0);
}

TEST (WsolaPitchShifter, ResumingAfterABypassReplaysNothing)
{
    auto shifter = makeShifter (12.0f);
    run (shifter, harmonicTone (220.0, rate, 20000));

    // The silent stretch runs at mix 0 while the shifter may still hold the earlier tone. Once the
    // mix is back up, the input is silent as well, so a non-zero sample could only come from that
    // old tone; maximum and minimum both at zero rule out either sign.
    shifter.setMix (0.0f);
    run (shifter, std::vector<float> (4096, 0.0f));

    shifter.setMix (100.0f);
    const auto out = run (shifter, std::vector<float> (8000, 0.0f));
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
    EXPECT_EQ (*std::min_element (out.begin(), out.end()), 0.0f);
}

TEST (WsolaPitchShifter, BlockSizeDoesNotChangeTheOutput)
{
    const auto tone = harmonicTone (180.0, rate, 12000);
    // A mix of 70 brings both the dry and the wet path into the comparison. Exact equality means
    // that grain timing and dry delay must follow the sample count, never the block boundaries.
    auto reference = makeShifter (-7.0f, 70.0f);
    const auto expected = run (reference, tone, 2048);
    for (int blockSize : { 1, 17 })
    {
        auto shifter = makeShifter (-7.0f, 70.0f);
        EXPECT_EQ (run (shifter, tone, blockSize), expected) << blockSize;
    }
}

TEST (WsolaPitchShifter, ProcessAllocatesNothingAndStaysFinite)
{
    auto shifter = makeShifter (12.0f);
    juce::AudioBuffer<float> block (2, 2048);
    auto noise = whiteNoise (2048, 3, 1.0f);
    // Both bad values return in each of the 20 blocks, on both channels. If one stayed in the
    // shifter's stored signal, it would surface in this block or a later one.
    noise[100] = std::numeric_limits<float>::quiet_NaN();
    noise[200] = std::numeric_limits<float>::infinity();

    int allocations = 0;
    for (int b = 0; b < 20; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise.data(), 2048);
        // Flipping the target by two octaves before each block makes process glide while it is
        // being counted.
        shifter.setSemitones (b % 2 == 0 ? 12.0f : -12.0f);
        {
            // The counter lives only around process, so the buffer copies and the assertions stay
            // out of the count.
            ScopedAllocationCounter counter;
            shifter.process (block);
            allocations += counter.get();
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
    }
    EXPECT_EQ (allocations, 0);
}
