#include "dsp/ExpanderGate.h"

#include "FormComparison.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 88200.0; // the gate runs inside the 2x oversampler

int samples (double seconds) { return static_cast<int> (seconds * rate); }

float toDb (float gain) { return 20.0f * std::log10 (gain); }

// Feeds a constant stereo level; returns the gain in dB the last sample pair received.
float settledGainDb (ExpanderGate& gate, float levelDb, double seconds)
{
    const float in = std::pow (10.0f, levelDb / 20.0f);
    float left = in, right = in;
    for (int i = 0; i < samples (seconds); ++i)
    {
        left = in;
        right = -in;
        gate.process (left, right);
    }
    return toDb (left / in);
}
} // namespace

TEST (ExpanderGate, AttenuationFollowsLevelAndAmount)
{
    struct Case
    {
        float amount, levelDb, expectedGainDb;
    };
    // Below the threshold −70 + 40·x the gain falls by (1 − 1/(1 + 9·x)) dB per dB.
    const Case cases[] {
        { 0.0f, -90.0f, 0.0f },     { 0.0f, -40.0f, 0.0f },     { 50.0f, -40.0f, 0.0f },
        { 50.0f, -60.0f, -8.182f }, { 50.0f, -80.0f, -24.545f }, { 100.0f, -20.0f, 0.0f },
        { 100.0f, -30.5f, -0.45f }, { 100.0f, -40.0f, -9.0f },   { 100.0f, -60.0f, -27.0f },
        { 150.0f, -60.0f, -27.0f }, { -10.0f, -90.0f, 0.0f },    { 25.0f, -70.0f, -6.923f },
    };

    for (const auto& c : cases)
    {
        ExpanderGate gate;
        gate.prepare (rate);
        gate.setAmount (c.amount);
        EXPECT_NEAR (settledGainDb (gate, c.levelDb, 2.0), c.expectedGainDb, 0.02)
            << "amount " << c.amount << ", level " << c.levelDb << " dB";
    }
}

TEST (ExpanderGate, AmountZeroLeavesEverySampleUntouched)
{
    ExpanderGate gate;
    gate.prepare (rate);
    gate.setAmount (0.0f);

    juce::Random random (7);
    for (int i = 0; i < samples (0.5); ++i)
    {
        // Noise that swings from silence to full scale in bursts.
        const float scale = (i / 4410) % 2 == 0 ? 1.0e-4f : 1.0f;
        const float inL = scale * (random.nextFloat() * 2.0f - 1.0f);
        const float inR = scale * (random.nextFloat() * 2.0f - 1.0f);
        float left = inL, right = inR;
        gate.process (left, right);
        ASSERT_EQ (left, inL);
        ASSERT_EQ (right, inR);
    }
}

TEST (ExpanderGate, SilenceIsAttenuatedBy63DbButNeverMuted)
{
    ExpanderGate gate;
    gate.prepare (rate);
    gate.setAmount (100.0f);

    for (int i = 0; i < samples (3.0); ++i)
    {
        float left = 0.0f, right = 0.0f;
        gate.process (left, right);
    }
    EXPECT_NEAR (gate.getGainDb(), -63.0f, 0.01f);
}

TEST (ExpanderGate, OpensWithin150MsTimeConstantAfterSilence)
{
    ExpanderGate gate;
    gate.prepare (rate);
    gate.setAmount (100.0f);

    for (int i = 0; i < samples (3.0); ++i)
    {
        float left = 0.0f, right = 0.0f;
        gate.process (left, right);
    }

    // A burst at −6 dBFS, well above the −30 dB threshold: the gain climbs from −63 dB with 150 ms.
    const float in = 0.5f;
    float gainAt150Ms = 0.0f, gainAt1s = 0.0f;
    for (int i = 1; i <= samples (1.0); ++i)
    {
        float left = in, right = in;
        gate.process (left, right);
        if (i == samples (0.15))
            gainAt150Ms = toDb (left / in);
        if (i == samples (1.0))
            gainAt1s = toDb (left / in);
    }

    EXPECT_NEAR (gainAt150Ms, -63.0f * std::exp (-1.0f), 1.0f);
    EXPECT_NEAR (gainAt1s, -63.0f * std::exp (-1.0f / 0.15f), 0.1f);
}

TEST (ExpanderGate, ClosesFastBehindTheFallingEnvelope)
{
    ExpanderGate gate;
    gate.prepare (rate);
    gate.setAmount (100.0f);
    settledGainDb (gate, -6.0f, 1.0);

    // From −6 dB to −60 dB: the envelope falls with 150 ms and the gain follows it within about 1 ms,
    // so after 300 ms the gain is the static gain of the envelope at that moment.
    const float gain = settledGainDb (gate, -60.0f, 0.3);
    const float envelope = -60.0f + 54.0f * std::exp (-0.3f / 0.15f);
    EXPECT_NEAR (gain, 0.9f * (envelope + 30.0f), 0.5f);
}

TEST (ExpanderGate, NonFiniteInputDoesNotStickInTheEnvelope)
{
    ExpanderGate gate;
    gate.prepare (rate);
    gate.setAmount (100.0f);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        float left = bad, right = 0.1f;
        gate.process (left, right);
        EXPECT_TRUE (std::isfinite (left));
        EXPECT_TRUE (std::isfinite (right));
    }

    // Silence afterwards closes the gate as usual.
    EXPECT_NEAR (settledGainDb (gate, -60.0f, 2.0), -27.0f, 0.05f);
}

TEST (ExpanderGate, BlockFormMatchesThePairByPairForm)
{
    using velmor::test::forms::differenceDb;

    struct Case
    {
        float amount, inputGain;
        std::vector<int> blockSizes; // taken in turn
        int poisonEvery;
    };
    // The benchmark's row, a voice quiet enough to be gated hard, the knob at its ends, odd blocks and
    // non-finite samples.
    const Case cases[] {
        { 60.0f, 1.0f, { 256 }, 0 },       { 100.0f, 0.003f, { 256, 37, 1 }, 0 }, { 0.0f, 1.0f, { 100 }, 0 },
        { 35.0f, 0.05f, { 64, 65 }, 1013 }, { 100.0f, 1.0f, { 1 }, 0 },
    };

    for (const auto& c : cases)
    {
        const auto input = velmor::test::forms::voice (rate, 3.0, c.inputGain, c.poisonEvery);
        auto reference = input, blocks = input;
        ExpanderGate pairByPair, blockwise;
        pairByPair.prepare (rate);
        blockwise.prepare (rate);
        pairByPair.setAmount (c.amount);
        blockwise.setAmount (c.amount);

        for (size_t start = 0, b = 0; start < input.left.size(); ++b)
        {
            const int n = (int) std::min ((size_t) c.blockSizes[b % c.blockSizes.size()], input.left.size() - start);
            for (int i = 0; i < n; ++i)
                pairByPair.process (reference.left[start + (size_t) i], reference.right[start + (size_t) i]);
            blockwise.process (blocks.left.data() + start, blocks.right.data() + start, n);
            start += (size_t) n;
        }

        EXPECT_LE (differenceDb (reference, blocks), -100.0) << "amount " << c.amount << ", gain " << c.inputGain;
        EXPECT_EQ (pairByPair.getGainDb(), blockwise.getGainDb()) << "amount " << c.amount << ", gain " << c.inputGain;
    }
}
