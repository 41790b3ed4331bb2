#include "dsp/EchoDelay.h"

#include "AllocationCounter.h"
#include "ClickMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

// Takes the buffer by value, so a caller's named input would stay intact while the echo is written
// over the copy. State in `echo` carries from block to block, which is what lets an echo cross
// block borders.
juce::AudioBuffer<float> run (EchoDelay& echo, juce::AudioBuffer<float> buffer, int blockSize = 480)
{
    juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // Wraps the samples already in `buffer` without copying, so process() writes straight into
        // the result. The jmin shortens the last block when the length is no multiple of
        // blockSize.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (blockSize, buffer.getNumSamples() - start));
        echo.process (block);
    }
    return buffer;
}

juce::AudioBuffer<float> impulse (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // A new AudioBuffer holds undefined samples; without the clear, stray values would count as
    // input.
    buffer.clear();
    buffer.setSample (0, 0, left);
    buffer.setSample (1, 0, right);
    return buffer;
}

// The feedback path's band limit, designed independently: an impulse through 540 Hz high-pass, 2 kHz low-pass.
std::vector<float> bandLimitedImpulse (int numSamples, float amplitude)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // Both filters start with zero state, and because they are linear the output simply scales
    // with `amplitude`.
    juce::dsp::IIR::Filter<float> highPass (Coefficients::makeHighPass (fs, 540.0f, 0.7071f));
    juce::dsp::IIR::Filter<float> lowPass (Coefficients::makeLowPass (fs, 2000.0f, 0.7071f));
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = lowPass.processSample (highPass.processSample (i == 0 ? amplitude : 0.0f));
    return out;
}

// Compares with exact zero, so even a tiny leak ahead of the echo is found. Returns -1 for a
// silent channel.
int firstNonZero (const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            return i;
    return -1;
}
} // namespace

TEST (EchoDelay, LinesHoldTheLongestEchoTheTempoCanAsk)
{
    struct Case { double rate; float ms; int samples; };
    const Case cases[] = {
        { 48000.0, 250.0f, 12000 },
        { 48000.0, 3000.0f, 144000 },  // two beats at 40 BPM, not held short
        { 44100.0, 3000.0f, 132300 },
        { 44100.0, 62.5f, 2756 },      // 2756.25 rounds down
        { 48000.0, 10000.0f, 144002 }, // beyond the line: its size minus 2
        { 48000.0, 0.0f, 1 },
        { 48000.0, -20.0f, 1 },
        { 48000.0, 0.001f, 1 },        // rounds to 0
        { 48000.0, 0.015f, 1 },        // 0.72 rounds to 1
    };

    for (const auto& c : cases)
    {
        EchoDelay echo;
        echo.prepare (c.rate);
        // At 48 kHz this is 144004, which gives the 144002 limit in the table and leaves room for
        // the full 144000 samples of 3 s.
        EXPECT_EQ (echo.getLineSize(), 4 + (int) (3.0 * c.rate));
        echo.setDelayMs (c.ms);
        EXPECT_EQ (echo.getDelaySamples(), c.samples) << c.rate << " Hz, " << c.ms << " ms";
    }

    // A new rate keeps the delay in samples.
    EchoDelay echo;
    echo.prepare (48000.0);
    echo.setDelayMs (100.0f);
    // Recomputing 100 ms at 44.1 kHz would give 4410 instead of 4800.
    echo.prepare (44100.0);
    EXPECT_EQ (echo.getDelaySamples(), 4800);
}

TEST (EchoDelay, NormalModeRepeatsTheBandLimitedMonoSum)
{
    const int d = 4800;
    EchoDelay echo;
    echo.prepare (fs);
    echo.setDelayMs (100.0f);
    ASSERT_EQ (echo.getDelaySamples(), d);

    // Four delays long: one silent window, then three repeats to compare.
    const auto out = run (echo, impulse (4 * d, 1.0f, 0.6f));
    const auto reference = bandLimitedImpulse (d, 0.8f); // (1 + 0.6)·0.5

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (firstNonZero (out, ch), d); // no dry signal, nothing before one delay
        for (int j = 0; j < d; ++j)
            ASSERT_NEAR (out.getSample (ch, d + j), 1.43f * reference[(size_t) j], 1.0e-6f) << ch << " @" << j;

        // Each repeat is at most 0.22 of the one before (the band limit takes a little more).
        const float first = out.getMagnitude (ch, d, d), second = out.getMagnitude (ch, 2 * d, d),
                    third = out.getMagnitude (ch, 3 * d, d);
        // The lower bound matters because silence would satisfy the upper bounds.
        EXPECT_GT (second, 0.05f * first);
        EXPECT_LE (second, 0.22f * first);
        EXPECT_LE (third, 0.22f * second);
    }

    for (int i = 0; i < 4 * d; ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i));
}

TEST (EchoDelay, PingPongAlternatesBetweenTheSides)
{
    const int d = 2400;
    EchoDelay echo;
    echo.prepare (fs);
    echo.setDelayMs (50.0f);
    echo.setPingPong (true);

    const auto out = run (echo, impulse (5 * d, 1.0f, 0.0f));
    // Only the left input carries the impulse, so the mono sum is (1 + 0)·0.5.
    const auto reference = bandLimitedImpulse (d, 0.5f);

    EXPECT_EQ (firstNonZero (out, 0), d);
    EXPECT_EQ (firstNonZero (out, 1), 2 * d);
    for (int j = 0; j < d; ++j)
        ASSERT_NEAR (out.getSample (0, d + j), 1.43f * reference[(size_t) j], 1.0e-6f) << j;

    // Right repeats left one delay later at 0.7; left comes back at 0.3 of that, band-limited again.
    for (int t = 0; t < 4 * d; ++t)
        ASSERT_NEAR (out.getSample (1, t + d), 0.7f * out.getSample (0, t), 1.0e-6f) << t;

    const float right = out.getMagnitude (1, 2 * d, d), leftAgain = out.getMagnitude (0, 3 * d, d);
    EXPECT_GT (leftAgain, 0.02f * right);
    EXPECT_LE (leftAgain, 0.3f * right);
}

TEST (EchoDelay, ModeSwitchKeepsTheTailAndMonoBuffersGetTheRightOutput)
{
    EchoDelay echo;
    echo.prepare (fs);
    echo.setDelayMs (20.0f);
    auto first = impulse (480, 1.0f, 1.0f);
    echo.process (first);
    echo.setPingPong (true);
    juce::AudioBuffer<float> later (2, 960);
    later.clear();
    echo.process (later);
    // 20 ms is 960 samples and 480 have already passed, so the echo arrives at index 480 here.
    EXPECT_GT (later.getMagnitude (0, 480, 480), 0.01f); // the echo written in normal mode still arrives

    EchoDelay stereo, mono;
    for (auto* unit : { &stereo, &mono })
    {
        unit->prepare (fs);
        unit->setDelayMs (5.0f);
    }
    juce::AudioBuffer<float> both (2, 2000), single (1, 2000);
    // With equal channels the halved sum is x again, so both units receive the same signal.
    for (int i = 0; i < 2000; ++i)
    {
        const float x = std::sin (0.07f * (float) i);
        both.setSample (0, i, x);
        both.setSample (1, i, x);
        single.setSample (0, i, x);
    }
    stereo.process (both);
    mono.process (single);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (single.getSample (0, i), both.getSample (1, i));
}

TEST (EchoDelay, UnpreparedOrEmptyBuffersAreLeftAlone)
{
    EchoDelay echo;
    echo.setDelayMs (10.0f);
    auto buffer = impulse (64, 0.5f, 0.25f);
    echo.process (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 0), 0.25f);

    echo.prepare (fs);
    // No channels and no samples: the call just has to return.
    juce::AudioBuffer<float> empty (0, 0);
    echo.process (empty);
}

TEST (EchoDelay, ProcessingAndSettersDoNotAllocate)
{
    EchoDelay echo;
    echo.prepare (fs);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();

    // Starts after prepare() and the block's own allocation, so neither is counted.
    ScopedAllocationCounter allocations;
    for (int i = 0; i < 20; ++i)
    {
        // Sweeps from 50 to 1950 ms, within the 3 s line, while the mode flips on each pass.
        echo.setDelayMs (50.0f + 100.0f * (float) i);
        echo.setPingPong (i % 2 == 0);
        echo.process (block);
    }
    EXPECT_EQ (allocations.get(), 0);
}

// A new echo time or mode while a steady tone echoes leaves no click, across the change and the echo of it:
// no 4 ms window is brighter than the steady echo before or after by more than 1.5 dB. (Two taps far apart in
// phase dip the level for a moment as they crossfade, which lifts the share a little; a jump between them,
// or of what the lines are fed, lifts it by 9 to 20 dB.)
TEST (EchoDelayChanges, NewTimesAndModesDoNotClick)
{
    struct Case
    {
        const char* name;
        float fromMs, toMs;
        bool fromPingPong, toPingPong;
    };
    const Case cases[] = {
        { "1/8 to 1/2 at 120 BPM", 250.0f, 1000.0f, false, false },
        { "40 to 240 BPM at 1/8", 750.0f, 125.0f, false, false },
        { "1/16 to 1/8, ping-pong", 125.0f, 250.0f, true, true },
        { "normal to ping-pong", 125.0f, 125.0f, false, true },
        { "ping-pong to normal", 125.0f, 125.0f, true, false },
        { "both at once", 250.0f, 62.5f, true, false },
    };

    // A tone whose period divides none of the times, so that no jump between two taps lands in phase.
    constexpr int blockSize = 128, changeAt = 96000, length = changeAt + 192000;
    juce::AudioBuffer<float> tone (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1234.5 * i / fs));

    for (const auto& c : cases)
    {
        EchoDelay echo;
        echo.prepare (fs);
        echo.setDelayMs (c.fromMs);
        echo.setPingPong (c.fromPingPong);

        auto out = tone;
        for (int start = 0; start < length; start += blockSize)
        {
            if (start == changeAt)
            {
                echo.setDelayMs (c.toMs);
                echo.setPingPong (c.toPingPong);
            }
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, blockSize);
            echo.process (block);
        }

        // Around: the change and two echoes of it. Steady: the second before, and the last half second.
        const int changed = changeAt + 2 * echo.getDelaySamples() + 12000;
        EXPECT_LT (velmor::test::clicks::burstDb (out, changeAt - 48000, changeAt - 480, changed, length - 24000), 1.5)
            << c.name;
        EXPECT_EQ (echo.getTapDelaySamples(), echo.getDelaySamples()) << c.name;
    }
}

// A controller moving the tempo from 40 to 240 BPM in one second (a step every 8 ms, 1/8) while a tone
// echoes: the taps follow in crossfades, each change waiting for the one before, without a click, and end on
// the last time asked for; an echo sent then arrives exactly there.
TEST (EchoDelayChanges, TempoSweepGlidesAndEndsOnTheLastTime)
{
    EchoDelay echo;
    echo.prepare (fs);
    echo.setDelayMs (750.0f);

    constexpr int blockSize = 128, sweepAt = 96000, sweepBlocks = 3 * 128, length = sweepAt + 2 * 96000;
    juce::AudioBuffer<float> out (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            out.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1234.5 * i / fs));

    for (int start = 0; start < length; start += blockSize)
    {
        const int step = (start - sweepAt) / blockSize;
        if (start >= sweepAt && step < sweepBlocks && step % 3 == 0)
            echo.setDelayMs (30000.0f / (40.0f + 200.0f * (float) (step / 3) / 127.0f));
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, blockSize);
        echo.process (view);
    }

    EXPECT_LT (velmor::test::clicks::burstDb (out, sweepAt - 48000, sweepAt - 480, length - 48000, length - 24000), 1.5);
    ASSERT_EQ (echo.getDelaySamples(), 6000);
    EXPECT_EQ (echo.getTapDelaySamples(), 6000);

    // A second of silence later the tone has died far below the echo of an impulse, whose first sample is
    // where 125 ms says.
    juce::AudioBuffer<float> silence (2, blockSize);
    for (int i = 0; i < 375; ++i)
    {
        silence.clear();
        echo.process (silence);
    }
    const auto echoed = run (echo, impulse (8000, 1.0f, 1.0f), blockSize);
    int first = -1;
    for (int i = 0; i < 8000 && first < 0; ++i)
        if (std::abs (echoed.getSample (0, i)) > 1.0e-3f)
            first = i;
    EXPECT_LT (echoed.getMagnitude (0, 0, 6000), 1.0e-4f);
    EXPECT_EQ (first, 6000);
}

TEST (EchoDelayChanges, UntilSoundArrivesChangesTakeEffectAtOnce)
{
    EchoDelay echo;
    echo.prepare (fs);
    echo.setDelayMs (250.0f);
    echo.setDelayMs (100.0f);
    EXPECT_EQ (echo.getTapDelaySamples(), 4800);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    echo.process (silence);
    echo.setDelayMs (50.0f);
    EXPECT_EQ (echo.getTapDelaySamples(), 2400); // silence put nothing in the lines

    auto sound = impulse (512, 0.5f, 0.5f);
    echo.process (sound);
    echo.setDelayMs (20.0f);
    EXPECT_EQ (echo.getTapDelaySamples(), 2400); // now it crossfades
    echo.reset();
    EXPECT_EQ (echo.getTapDelaySamples(), 960);
}
