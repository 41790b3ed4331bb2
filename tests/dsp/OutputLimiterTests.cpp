/*
 * Checks a two-channel peak limiter by feeding it generated sines, noise, impulses and voice, then
 * reading the buffers it has changed in place and its final gain. A limiter must be prepared with
 * the sample rate before it processes, and it carries its envelope from one call to the next, so
 * unrelated signals get fresh instances. Signals mostly pass through one helper that slices a
 * buffer into small blocks, so gain has to stay continuous across block edges. The last test uses
 * the per-pair call as the reference for the block call.
 */
#include "dsp/OutputLimiter.h"

#include "FormComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
// About −0.31 dB. Some tests compare against it with exact equality, so every digit counts.
constexpr float ceiling = 0.9647819f;

// The channel index is added to the phase in radians, so the channels of one buffer peak at
// different moments.
juce::AudioBuffer<float> makeSine (int channels, double frequency, float amplitude, double seconds)
{
    juce::AudioBuffer<float> buffer (channels, static_cast<int> (seconds * rate));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi
                                                                                 * frequency * i / rate + ch)));
    return buffer;
}

// Runs a buffer through the limiter in blocks of an odd size.
void runInBlocks (OutputLimiter& limiter, juce::AudioBuffer<float>& buffer, int blockSize = 17)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        // The view refers to the buffer's own samples, so limiting it changes the caller's data.
        // The last block may be shorter: 24000 samples in blocks of 17 leave 13.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        limiter.process (view);
    }
}

float maxMagnitude (const juce::AudioBuffer<float>& buffer, int startSample = 0)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = startSample; i < buffer.getNumSamples(); ++i)
            peak = juce::jmax (peak, std::abs (buffer.getSample (ch, i)));
    return peak;
}
} // namespace

TEST (OutputLimiter, NothingExceedsTheClipLevelUpTo24DbOver)
{
    // The fixed seed makes runs repeatable. Declared outside the loop, it gives every level a
    // different stretch of noise.
    juce::Random random (3);

    for (float levelDb : { 0.0f, 6.0f, 12.0f, 24.0f })
    {
        // Decibels to linear amplitude: 24 dB gives 10^1.2, about 15.8.
        const float amplitude = std::pow (10.0f, levelDb / 20.0f);

        for (double frequency : { 50.0, 1000.0, 15000.0 })
        {
            OutputLimiter limiter;
            limiter.prepare (rate);
            auto buffer = makeSine (2, frequency, amplitude, 0.5);
            runInBlocks (limiter, buffer);
            EXPECT_LE (maxMagnitude (buffer), ceiling) << levelDb << " dB sine at " << frequency << " Hz";
        }

        OutputLimiter limiter;
        limiter.prepare (rate);
        juce::AudioBuffer<float> noise (2, static_cast<int> (0.5 * rate));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
        runInBlocks (limiter, noise);
        EXPECT_LE (maxMagnitude (noise), ceiling) << levelDb << " dB noise";

        // Isolated impulses of both signs, some on one channel only.
        OutputLimiter impulseLimiter;
        impulseLimiter.prepare (rate);
        juce::AudioBuffer<float> impulses (2, static_cast<int> (0.5 * rate));
        impulses.clear();
        // 1231 is odd, so channel and sign alternate together: index 100 puts a positive impulse
        // on channel 0, index 1331 a negative one on channel 1.
        for (int i = 100; i < impulses.getNumSamples(); i += 1231)
            impulses.setSample ((i / 1231) % 2, i, (i % 2 == 0 ? 1.0f : -1.0f) * amplitude);
        runInBlocks (impulseLimiter, impulses, 1);
        EXPECT_LE (maxMagnitude (impulses), ceiling) << levelDb << " dB impulses";
    }
}

TEST (OutputLimiter, SustainedOverloadSettlesAtTheCeiling)
{
    struct Case
    {
        float levelDb, expectedGainDb;
    };
    // The expected gain is −0.3 dB minus the overload: a 12 dB sine needs −12.3 dB.
    for (const auto& c : { Case { 0.0f, -0.3f }, Case { 12.0f, -12.3f }, Case { 24.0f, -24.3f } })
    {
        OutputLimiter limiter;
        limiter.prepare (rate);
        auto buffer = makeSine (2, 1000.0, std::pow (10.0f, c.levelDb / 20.0f), 1.0);
        runInBlocks (limiter, buffer, 512);

        // The envelope ripples a little between peaks; the gain holds the peaks near −0.3 dB.
        EXPECT_NEAR (limiter.getGainDb(), c.expectedGainDb, 0.3f) << c.levelDb << " dB";
        // Only the second half is measured, after the gain has settled. The lower bound catches a
        // limiter that turns the signal down too far.
        EXPECT_GT (maxMagnitude (buffer, buffer.getNumSamples() / 2), 0.9f);
    }
}

TEST (OutputLimiter, SingleHotSampleAfterSilenceLeavesAtTheClipLevel)
{
    OutputLimiter limiter;
    limiter.prepare (rate);

    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    // The hot pair is the last sample of the block, so nothing after it can help the limiter
    // prepare. Reading the result at the same index also requires that the output is not delayed.
    buffer.setSample (0, 999, 4.0f);
    buffer.setSample (1, 999, -4.0f);
    limiter.process (buffer);

    EXPECT_EQ (buffer.getSample (0, 999), ceiling);
    EXPECT_EQ (buffer.getSample (1, 999), -ceiling);
}

TEST (OutputLimiter, SignalsBelowTheCeilingPassUnchanged)
{
    OutputLimiter limiter;
    limiter.prepare (rate);

    // −0.5 dB is an amplitude of about 0.944, just under the ceiling.
    auto buffer = makeSine (2, 440.0, std::pow (10.0f, -0.5f / 20.0f), 0.5);
    // A deep copy is needed because the limiter overwrites its input.
    const auto original = buffer;
    runInBlocks (limiter, buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
    EXPECT_EQ (limiter.getGainDb(), 0.0f);
}

TEST (OutputLimiter, MonoBufferBehavesAsIdenticalPair)
{
    OutputLimiter monoLimiter, stereoLimiter;
    monoLimiter.prepare (rate);
    stereoLimiter.prepare (rate);

    // Amplitude 3 is about 9.5 dB, so gain reduction is at work and the comparison is not merely
    // of untouched samples.
    auto mono = makeSine (1, 700.0, 3.0f, 0.2);
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());

    runInBlocks (monoLimiter, mono);
    runInBlocks (stereoLimiter, stereo);

    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i));
}

TEST (OutputLimiter, ChannelsBeyondTheSecondAndEmptyBuffersAreLeftAlone)
{
    OutputLimiter limiter;
    limiter.prepare (rate);

    // The third channel also peaks near 4, so any limiting applied to it would show.
    auto buffer = makeSine (3, 300.0, 4.0f, 0.05);
    const auto original = buffer;
    limiter.process (buffer);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (2, i), original.getSample (2, i));

    // These calls have no expectations; they only have to return. The first buffer has no
    // channels, the second has two channels but no samples.
    juce::AudioBuffer<float> empty;
    limiter.process (empty);
    juce::AudioBuffer<float> noSamples (2, 0);
    limiter.process (noSamples);
}

TEST (OutputLimiter, NonFiniteSampleIsSilencedAndDoesNotPoisonTheEnvelope)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        OutputLimiter limiter;
        limiter.prepare (rate);

        auto buffer = makeSine (2, 440.0, 0.5f, 0.3);
        const auto original = buffer;
        // With blocks of 64, index 100 lies inside the second block, so good samples surround the
        // bad one.
        buffer.setSample (0, 100, bad);
        runInBlocks (limiter, buffer, 64);

        EXPECT_EQ (buffer.getSample (0, 100), 0.0f);
        // The other channel's sample at the same instant must survive; only the bad value is
        // zeroed.
        EXPECT_EQ (buffer.getSample (1, 100), original.getSample (1, 100));
        // Afterwards the quiet sine passes untouched, as if the bad sample had never come.
        for (int i = 101; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i)) << "sample " << i;
        EXPECT_EQ (limiter.getGainDb(), 0.0f);
    }
}

TEST (OutputLimiter, BlockFormMatchesThePairByPairForm)
{
    using velmor::test::forms::differenceDb;

    struct Case
    {
        float inputGain;
        int channels, blockSize, poisonEvery;
    };
    // The benchmark's row, a voice driven 12 dB into the ceiling, mono, odd and single-sample blocks,
    // non-finite samples.
    const Case cases[] {
        { 1.0f, 2, 128, 0 }, { 4.0f, 2, 128, 0 }, { 4.0f, 1, 77, 0 }, { 2.0f, 2, 1, 0 }, { 3.0f, 2, 300, 499 },
    };

    for (const auto& c : cases)
    {
        const auto input = velmor::test::forms::voice (rate, 3.0, c.inputGain, c.poisonEvery);
        const int total = (int) input.left.size();
        juce::AudioBuffer<float> buffer (c.channels, total);
        buffer.copyFrom (0, 0, input.left.data(), total);
        if (c.channels > 1)
            buffer.copyFrom (1, 0, input.right.data(), total);

        OutputLimiter pairByPair, blockwise;
        pairByPair.prepare (rate);
        blockwise.prepare (rate);

        // Mono fills both sides from the left input, so reference and block result can be compared
        // as pairs.
        velmor::test::forms::Stereo reference { input.left, c.channels > 1 ? input.right : input.left };
        for (size_t i = 0; i < reference.left.size(); ++i)
        {
            if (c.channels > 1)
                pairByPair.processSample (reference.left[i], reference.right[i]);
            else
            {
                // The call writes to both arguments, so mono passes a throwaway duplicate as the
                // second channel.
                float copy = reference.left[i];
                pairByPair.processSample (reference.left[i], copy);
                reference.right[i] = reference.left[i];
            }
        }

        runInBlocks (blockwise, buffer, c.blockSize);
        const auto* out = buffer.getReadPointer (0);
        // For mono this is channel 0 again, matching the mirrored reference.
        const auto* outRight = buffer.getReadPointer (c.channels - 1);
        const velmor::test::forms::Stereo blocks { { out, out + total }, { outRight, outRight + total } };

        // Samples may differ by a tiny rounding amount, −100 dB being a ratio of 0.00001, but the
        // final gains must be identical.
        EXPECT_LE (differenceDb (reference, blocks), -100.0) << c.channels << " channels, gain " << c.inputGain;
        EXPECT_EQ (pairByPair.getGainDb(), blockwise.getGainDb()) << c.channels << " channels, gain " << c.inputGain;
    }
}
