#include "dsp/SidechainDucker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double fs = 48000.0;

juce::AudioBuffer<float> constant (int channels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
    return buffer;
}
} // namespace

TEST (SidechainDucker, DepthZeroLeavesEverythingAlone)
{
    SidechainDucker ducker;
    ducker.prepare (fs);
    ducker.setDepth (50.0f);
    const auto key = constant (2, 4800, 1.0f);
    auto target = constant (2, 4800, 0.5f);
    ducker.process (key, target);
    EXPECT_LT (ducker.duckGainDb.load(), -1.0f);

    // The depth glides to 0 within the next block; from then on nothing is touched.
    ducker.setDepth (0.0f);
    target = constant (2, 4800, 0.5f);
    ducker.process (key, target);
    const float envelope = ducker.getEnvelopeDb();
    target = constant (2, 4800, 0.5f);
    ducker.process (key, target);
    EXPECT_EQ (ducker.duckGainDb.load(), 0.0f);
    EXPECT_EQ (ducker.getEnvelopeDb(), envelope);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (target.getMagnitude (ch, 0, 4800), 0.5f);

    ducker.setDepth (-10.0f);
    EXPECT_EQ (ducker.getDepth(), 0.0f);
    ducker.setDepth (250.0f);
    EXPECT_EQ (ducker.getDepth(), 1.0f);
}

// Settled gain 1 − clamp((key dB + 50)/44, 0, 1)·depth, and the published gain in dB with its −24 dB floor.
TEST (SidechainDucker, GainFollowsTheKeyLevel)
{
    struct Case { float keyDb, depth, gain; };
    const Case cases[] = {
        { -28.0f, 50.0f, 0.75f },
        { 0.0f, 100.0f, 0.0f },
        { -6.0f, 30.0f, 0.7f },
        { -17.0f, 100.0f, 0.25f },
        { -50.0f, 100.0f, 1.0f },
        { -70.0f, 100.0f, 1.0f },
        { -39.0f, 80.0f, 0.8f },
    };

    for (const auto& c : cases)
    {
        SidechainDucker ducker;
        ducker.prepare (fs);
        ducker.setDepth (c.depth);
        const auto key = constant (2, 4800, std::pow (10.0f, c.keyDb / 20.0f));
        for (int block = 0; block < 10; ++block) // half a second: the 10 ms attack has settled
        {
            auto target = constant (2, 4800, 1.0f);
            ducker.process (key, target);
            if (block == 9)
            {
                EXPECT_NEAR (target.getSample (0, 4799), c.gain, 1.0e-3f) << c.keyDb << " dB, depth " << c.depth;
                EXPECT_NEAR (target.getSample (1, 4799), c.gain, 1.0e-3f);
            }
        }

        const float expectedDb = c.gain > 0.0f ? juce::jmax (-24.0f, 20.0f * std::log10 (c.gain)) : -24.0f;
        EXPECT_NEAR (ducker.duckGainDb.load(), expectedDb, 0.02f) << c.keyDb << " dB, depth " << c.depth;
    }
}

TEST (SidechainDucker, AttackAndReleaseTimes)
{
    SidechainDucker ducker;
    ducker.prepare (fs);
    ducker.setDepth (100.0f);

    // From −100 dB towards a −6 dB key: after 10 ms the envelope is 1/e of the way short.
    auto target = constant (2, 480, 1.0f);
    ducker.process (constant (2, 480, 0.5011872f), target);
    EXPECT_NEAR (ducker.getEnvelopeDb(), -6.0f - 94.0f * std::exp (-1.0f), 0.1f);

    auto settle = constant (2, 48000, 1.0f);
    ducker.process (constant (2, 48000, 0.5011872f), settle);

    // Silence: the envelope falls towards −100 dB with 300 ms.
    auto release = constant (2, 14400, 1.0f);
    ducker.process (constant (2, 14400, 0.0f), release);
    EXPECT_NEAR (ducker.getEnvelopeDb(), -100.0f + 94.0f * std::exp (-1.0f), 0.1f);
    // The smallest gain of the block is at its start, the published value.
    EXPECT_NEAR (ducker.duckGainDb.load(), -24.0f, 0.01f);
    EXPECT_GT (release.getSample (0, 14399), release.getSample (0, 0));
}

TEST (SidechainDucker, KeyAndTargetChannels)
{
    // The louder key channel counts; a one-channel key serves as both.
    for (int keyChannels : { 1, 2 })
    {
        SidechainDucker ducker;
        ducker.prepare (fs);
        ducker.setDepth (100.0f);
        juce::AudioBuffer<float> key (keyChannels, 24000);
        key.clear();
        juce::FloatVectorOperations::fill (key.getWritePointer (keyChannels - 1), 0.1f, 24000); // −20 dB
        auto target = constant (3, 24000, 1.0f);
        ducker.process (key, target);

        const float expected = 1.0f - 30.0f / 44.0f;
        EXPECT_NEAR (target.getSample (0, 23999), expected, 1.0e-3f) << keyChannels;
        EXPECT_NEAR (target.getSample (1, 23999), expected, 1.0e-3f) << keyChannels;
        EXPECT_EQ (target.getSample (2, 23999), 1.0f); // further channels are left as they are
    }

    // No key channels: a silent key, nothing ducked. A one-channel target: channel 0 is ducked.
    SidechainDucker ducker;
    ducker.prepare (fs);
    ducker.setDepth (100.0f);
    juce::AudioBuffer<float> noKey (0, 0);
    auto target = constant (2, 512, 1.0f);
    ducker.process (noKey, target);
    EXPECT_EQ (target.getSample (0, 511), 1.0f);
    EXPECT_EQ (ducker.duckGainDb.load(), 0.0f);

    auto mono = constant (1, 48000, 1.0f);
    ducker.process (constant (2, 48000, 1.0f), mono);
    EXPECT_NEAR (mono.getSample (0, 47999), 0.0f, 1.0e-3f);
}

// A new depth glides over 20 ms: on a steady key (an envelope that has settled on it) the gain moves in equal
// steps from the old settled gain to the new one, each about a 960th of the distance, and then stays there.
TEST (SidechainDucker, DepthGlides)
{
    struct Case { float keyDb, fromDepth, toDepth; };
    const Case cases[] = {
        { -6.0f, 20.0f, 100.0f },
        { -6.0f, 100.0f, 0.0f },
        { -28.0f, 30.0f, 80.0f },
        { -17.0f, 90.0f, 10.0f },
    };

    for (const auto& c : cases)
    {
        SidechainDucker ducker;
        ducker.setDepth (c.fromDepth);
        ducker.prepare (fs);
        const auto key = constant (2, 24000, std::pow (10.0f, c.keyDb / 20.0f));
        auto settle = constant (2, 24000, 1.0f);
        ducker.process (key, settle); // the envelope settles on the key

        ducker.setDepth (c.toDepth);
        auto target = constant (2, 4800, 1.0f);
        ducker.process (key, target);

        const float slope = juce::jlimit (0.0f, 1.0f, (c.keyDb + 50.0f) / 44.0f);
        const float fromGain = 1.0f - slope * c.fromDepth / 100.0f, toGain = 1.0f - slope * c.toDepth / 100.0f;
        EXPECT_NEAR (settle.getSample (0, 23999), fromGain, 1.0e-3f);

        float largestStep = std::abs (target.getSample (0, 0) - settle.getSample (0, 23999));
        for (int i = 1; i < 4800; ++i)
            largestStep = juce::jmax (largestStep, std::abs (target.getSample (0, i) - target.getSample (0, i - 1)));
        EXPECT_LT (largestStep, 1.05f * std::abs (toGain - fromGain) / 960.0f) << c.keyDb << " dB, " << c.fromDepth << " to " << c.toDepth;
        EXPECT_NEAR (target.getSample (0, 959), toGain, 1.0e-3f);
        EXPECT_NEAR (target.getSample (1, 4799), toGain, 1.0e-3f);
        EXPECT_EQ (ducker.getDepth(), c.toDepth / 100.0f);
    }
}
