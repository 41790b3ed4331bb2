#include "dsp/HalfBandOversampler.h"

#include "FormComparison.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using Framework = juce::dsp::Oversampling<float>;
using velmor::test::forms::differenceDb;
using velmor::test::forms::Stereo;

std::unique_ptr<Framework> makeFramework (int maxBlock)
{
    auto framework = std::make_unique<Framework> (2, 1, Framework::filterHalfBandPolyphaseIIR, true, true);
    framework->initProcessing (static_cast<size_t> (maxBlock));
    framework->reset();
    return framework;
}

// What the Control units might do at the doubled rate: a gain that moves and a soft clip, so that
// the way down sees something other than what came up.
void shape (float* samples, int n, int& clock)
{
    for (int i = 0; i < n; ++i, ++clock)
        samples[i] = std::tanh (2.0f * samples[i]) * (0.6f + 0.3f * std::sin (0.0003f * static_cast<float> (clock)));
}

struct Run
{
    Stereo upsampled, output;
};

// Both oversamplers over the same take in blocks cycling through `blocks`, the way the Control stage
// calls them; what came up and what went down, end to end.
std::pair<Run, Run> runBoth (const Stereo& take, std::initializer_list<int> blocks)
{
    const int maxBlock = std::max (blocks);
    auto framework = makeFramework (maxBlock);
    HalfBandOversampler ours;
    ours.prepare (maxBlock);

    Run fw, own;
    juce::AudioBuffer<float> a (2, maxBlock), b (2, maxBlock);
    int clockA = 0, clockB = 0;
    auto size = blocks.begin();
    const int total = static_cast<int> (take.left.size());
    for (int start = 0; start < total;)
    {
        const int n = std::min (*size, total - start);
        if (++size == blocks.end())
            size = blocks.begin();

        for (auto* buffer : { &a, &b })
        {
            std::copy_n (take.left.data() + start, n, buffer->getWritePointer (0));
            std::copy_n (take.right.data() + start, n, buffer->getWritePointer (1));
        }

        juce::dsp::AudioBlock<float> audio (a.getArrayOfWritePointers(), 2, (size_t) n);
        auto up = framework->processSamplesUp (audio);
        const int length = ours.processUp (b.getReadPointer (0), b.getReadPointer (1), n);
        EXPECT_EQ (length, 2 * n);
        EXPECT_EQ ((int) up.getNumSamples(), length);

        float* fwUp[2] = { up.getChannelPointer (0), up.getChannelPointer (1) };
        float* ownUp[2] = { ours.getLeft(), ours.getRight() };
        for (int c = 0; c < 2; ++c)
        {
            auto& fwChannel = c == 0 ? fw.upsampled.left : fw.upsampled.right;
            auto& ownChannel = c == 0 ? own.upsampled.left : own.upsampled.right;
            fwChannel.insert (fwChannel.end(), fwUp[c], fwUp[c] + length);
            ownChannel.insert (ownChannel.end(), ownUp[c], ownUp[c] + length);
            int fwClock = clockA, ownClock = clockB;
            shape (fwUp[c], length, fwClock);
            shape (ownUp[c], length, ownClock);
            if (c == 1)
                clockA = fwClock, clockB = ownClock;
        }

        framework->processSamplesDown (audio);
        ours.processDown (b.getWritePointer (0), b.getWritePointer (1), n);
        for (int c = 0; c < 2; ++c)
        {
            auto& fwChannel = c == 0 ? fw.output.left : fw.output.right;
            auto& ownChannel = c == 0 ? own.output.left : own.output.right;
            fwChannel.insert (fwChannel.end(), a.getReadPointer (c), a.getReadPointer (c) + n);
            ownChannel.insert (ownChannel.end(), b.getReadPointer (c), b.getReadPointer (c) + n);
        }
        start += n;
    }
    return { fw, own };
}
} // namespace

TEST (HalfBandOversampler, ReportsTheFrameworksLatency)
{
    auto framework = makeFramework (128);
    HalfBandOversampler ours;
    ours.prepare (128);
    EXPECT_EQ (ours.getLatencyInSamples(), framework->getLatencyInSamples());
    EXPECT_EQ (ours.getLatencyInSamples(), std::floor (ours.getLatencyInSamples()));
}

// The two must compute the same filter, compensating delay and flushing of tiny states included: on the
// benchmark's voice, on a take quiet enough that the states flush to zero, and on one with non-finite
// samples (which the flushing clears from the states at the end of the block), in device blocks of
// several sizes.
TEST (HalfBandOversampler, ComputesWhatTheFrameworksOversamplerComputes)
{
    struct Case
    {
        const char* name;
        Stereo take;
        std::initializer_list<int> blocks;
    };
    const Case cases[] {
        { "voice, 128", velmor::test::forms::voice (48000.0, 3.0), { 128 } },
        { "voice, odd sizes", velmor::test::forms::voice (44100.0, 3.0), { 1, 7, 333, 64, 2 } },
        { "quiet voice, 32", velmor::test::forms::voice (48000.0, 2.0, 2.0e-8f), { 32 } },
        { "poisoned voice, 100", velmor::test::forms::voice (48000.0, 2.0, 1.0f, 4099), { 100 } },
    };

    for (const auto& c : cases)
    {
        const auto [fw, own] = runBoth (c.take, c.blocks);
        EXPECT_LE (differenceDb (fw.upsampled, own.upsampled), -100.0) << c.name;
        EXPECT_LE (differenceDb (fw.output, own.output), -100.0) << c.name;
        // Nothing here is done in another order: identical, not just close.
        EXPECT_EQ (differenceDb (fw.output, own.output), -400.0) << c.name;
    }
}

TEST (HalfBandOversampler, ResetStartsAgainFromSilence)
{
    const auto take = velmor::test::forms::voice (48000.0, 0.5);
    HalfBandOversampler ours;
    ours.prepare (64);

    auto runOnce = [&]
    {
        Stereo out { take.left, take.right };
        for (size_t start = 0; start < out.left.size(); start += 64)
        {
            const int n = (int) std::min<size_t> (64, out.left.size() - start);
            ours.processUp (out.left.data() + start, out.right.data() + start, n);
            ours.processDown (out.left.data() + start, out.right.data() + start, n);
        }
        return out;
    };

    const auto first = runOnce();
    ours.reset();
    EXPECT_EQ (differenceDb (first, runOnce()), -400.0);
}
