#include "dsp/CutFilterPair.h"

#include "AllocationCounter.h"
#include "ClickMeasure.h"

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
    pair.setLowCut (0.9f);

    // Long enough for the glide to the new corner and 256 samples more.
    const int n = (int) (CutFilterPair::glideSeconds * 48000.0) + 256;
    juce::AudioBuffer<float> buffer (3, n);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, 0.25f);
    pair.process (buffer);
    EXPECT_LT (std::abs (buffer.getSample (0, n - 1)), 0.01f);
    EXPECT_LT (std::abs (buffer.getSample (1, n - 1)), 0.01f);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (buffer.getSample (2, i), 0.25f);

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

// A knob moved as a controller moves it (a step every 8 ms over a second) leaves no zipper on a steady 220 Hz
// tone: no 4 ms is brighter than the tone through the filters at rest before and after by more than 0.5 dB
// (steps taken as they come make 1 to 2 dB). A jump across most of the range glides too, to within 4 dB (taken
// at once it makes 16 to 30 dB): a corner that crosses several octaves in 50 ms leaves a little transient.
TEST (CutFilterPair, KnobStepsDoNotZipper)
{
    struct Case
    {
        const char* name;
        bool lowCut;
        float from, to;
        int steps;
        double boundDb;
    };
    const Case cases[] = {
        { "low cut swept up", true, 0.0f, 0.6f, 128, 0.5 },
        { "low cut swept down", true, 0.6f, 0.0f, 128, 0.5 },
        { "high cut swept down", false, 1.0f, 0.25f, 128, 0.5 },
        { "high cut swept up", false, 0.25f, 1.0f, 128, 0.5 },
        { "low cut in one jump", true, 0.0f, 0.5f, 1, 4.0 },
        { "high cut in one jump", false, 1.0f, 0.3f, 1, 4.0 },
    };

    constexpr double rate = 48000.0;
    constexpr int blockSize = 128, moveAt = 24064, moveLength = 48000, length = 938 * blockSize;
    juce::AudioBuffer<float> tone (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate));

    for (const auto& c : cases)
    {
        CutFilterPair pair;
        auto set = [&] (float knob) { c.lowCut ? pair.setLowCut (knob) : pair.setHighCut (knob); };
        set (c.from);
        pair.prepare (rate);

        auto out = tone;
        int step = 0;
        for (int start = 0; start < length; start += blockSize)
        {
            while (step < c.steps && moveAt + step * moveLength / c.steps <= start)
            {
                ++step;
                set (c.from + (c.to - c.from) * (float) step / (float) c.steps);
            }
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, blockSize);
            pair.process (block);
        }

        EXPECT_LT (velmor::test::clicks::burstDb (out, moveAt - 12000, moveAt - 480, moveAt + moveLength + 4800,
                                                  length - 24000), c.boundDb)
            << c.name;
        EXPECT_FALSE (pair.isGliding()) << c.name;
    }
}
