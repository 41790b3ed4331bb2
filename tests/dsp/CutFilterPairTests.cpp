/*
 * Checks a low cut and a high cut in series on audio buffers, from knob position to corner
 * frequency to measured gain. The gain cases go through one helper that plays a sine through a
 * newly prepared pair and reads its settled level; the other tests drive a pair directly. In each
 * test that processes audio, prepare comes before the knobs and the first block.
 */
#include "dsp/CutFilterPair.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Steady-state gain in dB of a sine through a fresh pair (both channels must agree).
double sineGainDb (double rate, float lowKnob, float highKnob, double frequency)
{
    CutFilterPair pair;
    pair.prepare (rate);
    pair.setLowCut (lowKnob);
    pair.setHighCut (highKnob);

    const int n = (int) rate; // one second; the last quarter is measured
    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
    {
        const float x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }
    pair.process (buffer);

    // The first three quarters let the filters' start-up transient die away. At 48 kHz the peak is
    // taken over samples 36000 to 47999, and a peak of 0.5, the input amplitude, reads as 0 dB.
    const float left = buffer.getMagnitude (0, 3 * n / 4, n / 4), right = buffer.getMagnitude (1, 3 * n / 4, n / 4);
    EXPECT_EQ (left, right);
    return 20.0 * std::log10 (left / 0.5);
}
} // namespace

TEST (CutFilterPair, KnobsMapLogarithmicallyAndClamp)
{
    EXPECT_FLOAT_EQ (CutFilterPair::normalisedToCutoffHz (0.0f), 20.0f);
    EXPECT_NEAR (CutFilterPair::normalisedToCutoffHz (1.0f), 20000.0f, 0.01f);
    // Halfway is the geometric mean of the ends: 20 · 1000^0.5 = 632.456 Hz.
    EXPECT_NEAR (CutFilterPair::normalisedToCutoffHz (0.5f), 632.456f, 0.01f);
    EXPECT_FLOAT_EQ (CutFilterPair::normalisedToCutoffHz (-2.0f), 20.0f);
    EXPECT_NEAR (CutFilterPair::normalisedToCutoffHz (4.0f), 20000.0f, 0.01f);

    CutFilterPair pair;
    // Before prepare and any knob move, both corners already sit at their open ends.
    EXPECT_FLOAT_EQ (pair.getLowCutHz(), 20.0f);
    EXPECT_FLOAT_EQ (pair.getHighCutHz(), 20000.0f);
    pair.prepare (48000.0);
    pair.setLowCut (0.5f);
    pair.setHighCut (-1.0f);
    EXPECT_NEAR (pair.getLowCutHz(), 632.456f, 0.01f);
    EXPECT_FLOAT_EQ (pair.getHighCutHz(), 20.0f);
}

TEST (CutFilterPair, ButterworthCornersAndSlopes)
{
    struct Case { double rate; float low, high; double frequency, expectedDb, tolerance; };
    const Case cases[] = {
        { 48000.0, 0.0f, 1.0f, 1000.0, 0.0, 0.05 },     // open: flat in the voice band
        { 48000.0, 0.5f, 1.0f, 632.456, -3.01, 0.1 },   // low cut corner
        { 48000.0, 0.5f, 1.0f, 63.2456, -40.0, 0.5 },   // a decade below: 12 dB per octave
        { 48000.0, 0.0f, 0.5f, 632.456, -3.01, 0.1 },   // high cut corner
        { 48000.0, 0.0f, 0.5f, 6324.56, -40.0, 1.0 },
        { 44100.0, 0.0f, 1.0f, 10000.0, 0.0, 0.3 },     // 20 kHz corner held at 0.45·fs
        { 32000.0, 0.0f, 1.0f, 1000.0, 0.0, 0.05 },     // a 20 kHz corner above Nyquist would be unstable
    };

    for (const auto& c : cases)
    {
        const double gain = sineGainDb (c.rate, c.low, c.high, c.frequency);
        // Silence would give log10 (0), minus infinity; the assertion ends the test there.
        ASSERT_TRUE (std::isfinite (gain)) << c.rate;
        EXPECT_NEAR (gain, c.expectedDb, c.tolerance) << c.rate << " Hz, knobs " << c.low << "/" << c.high << " at " << c.frequency;
    }
}

TEST (CutFilterPair, OnlyTheFirstTwoChannelsAreFiltered)
{
    CutFilterPair pair;
    pair.prepare (48000.0);
    // Corner at 20 · 1000^0.9, about 10 kHz, so the constant input below decays well within 256
    // samples.
    pair.setLowCut (0.9f);

    juce::AudioBuffer<float> buffer (3, 256);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, 0.25f);
    pair.process (buffer);
    EXPECT_LT (std::abs (buffer.getSample (0, 255)), 0.01f);
    EXPECT_LT (std::abs (buffer.getSample (1, 255)), 0.01f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (2, i), 0.25f);

    // With a single channel there is no second one to filter; the call only has to return
    // normally.
    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    pair.process (mono);
}

TEST (CutFilterPair, KnobMovesDoNotAllocate)
{
    CutFilterPair pair;
    pair.prepare (44100.0);
    juce::AudioBuffer<float> block (2, 128);
    block.clear();

    // Counting starts after prepare and the buffer's own allocation, so only knob moves and
    // processing are counted.
    ScopedAllocationCounter allocations;
    // The knobs sweep in opposite directions and cross at 0.5, so the later steps have the low cut
    // above the high cut.
    for (int i = 0; i <= 100; ++i)
    {
        pair.setLowCut ((float) i / 100.0f);
        pair.setHighCut (1.0f - (float) i / 100.0f);
        pair.process (block);
    }
    EXPECT_EQ (allocations.get(), 0);
}
