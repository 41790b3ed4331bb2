/*
 * Feeds known signals through three modulation effects, a voice doubler, a stereo chorus and a
 * phaser, and measures what comes out. The usual path is to prepare a unit at 48 kHz, set its
 * controls and pass a vector of samples through run in blocks; the result is then compared sample
 * for sample or reduced to a pitch, a delay or a level. Tests share no units: each builds its own,
 * so delay lines and LFO phase start from a known state. The last test covers all three units at
 * once, changing one setting during playback.
 */
#include "AllocationCounter.h"
#include "dsp/BlockRunner.h"
#include "PitchTestSignals.h"
#include "SettingChange.h"
#include "dsp/Phaser.h"
#include "dsp/StereoChorus.h"
#include "dsp/VoiceDoubler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace velmor::test::pitch;

constexpr double rate = 48000.0;

using velmor::test::blocks::run;

// Settings go in after prepare and before the first sample, so a test starts at its values rather
// than moving towards them in mid-signal. The default mix of 100 leaves the amount as the one
// thing to vary.
std::unique_ptr<VoiceDoubler> makeDoubler (bool wild, float amount, float mix = 100.0f)
{
    auto doubler = std::make_unique<VoiceDoubler>();
    doubler->prepare (rate);
    if (wild)
        doubler->setWildMotion();
    else
        doubler->setTwinVoice();
    doubler->setAmount (amount);
    doubler->setMix (mix);
    return doubler;
}

// A unit played, paused through its mix and brought back: it starts again from empty lines and
// stages, so silence in gives exact silence out, nothing of what it held before the pause.
template <typename Unit>
void expectNoReplayAfterAPause (Unit& unit, const std::vector<float>& played, int pauseSamples, int checkedSamples)
{
    // Expects a prepared unit already at full mix. The pause is itself fed with silence, so sound
    // in the last run can only be something kept from before it. A failing assertion leaves this
    // helper only; the calling test goes on.
    run (unit, played);
    unit.setMix (0.0f);
    run (unit, std::vector<float> ((size_t) pauseSamples, 0.0f));
    unit.setMix (100.0f);
    for (float v : run (unit, std::vector<float> ((size_t) checkedSamples, 0.0f)))
        ASSERT_EQ (v, 0.0f);
}

// Short-window envelope in dB, one value per millisecond.
std::vector<double> envelopeDb (const std::vector<float>& x, int windowSamples)
{
    // The hop is 48 samples, 1 ms at 48 kHz, so entry i starts at i ms whatever the window length,
    // and longer windows overlap. A last window that would pass the end is dropped, and input
    // shorter than one window gives an empty result. The added 1e-20 keeps the logarithm finite:
    // pure silence reads -200 dB.
    std::vector<double> out;
    for (size_t start = 0; start + (size_t) windowSamples <= x.size(); start += 48)
    {
        double sum = 0.0;
        for (int i = 0; i < windowSamples; ++i)
            sum += (double) x[start + (size_t) i] * x[start + (size_t) i];
        out.push_back (10.0 * std::log10 (sum / windowSamples + 1.0e-20));
    }
    return out;
}
} // namespace

//==============================================================================
TEST (VoiceDoubler, TwinVoiceIsTwoCopiesDetunedByDepthTimesSevenCents)
{
    const double f = 1000.0;
    const auto tone = sine (f, rate, (int) (3.5 * rate), 0.4f);

    for (float amount : { 25.0f, 50.0f, 100.0f })
    {
        auto doubler = makeDoubler (false, amount);
        const auto out = run (*doubler, tone);
        // Amount 50 is the nominal depth of 1: 25 gives 3.5 cents, 50 gives 7 and 100 gives 14.
        const double detune = amount / 50.0 * 7.0;
        // The two searches cover opposite sides of f and leave out the middle, so neither can pick
        // the other copy. Both ranges reach 30 cents, well past the largest expected shift of 14.
        const double up = peakFrequencyNear (out.data(), (int) rate, 2 * (int) rate, rate, f, 0.5, 30.0);
        const double down = peakFrequencyNear (out.data(), (int) rate, 2 * (int) rate, rate, f, -30.0, -0.5);
        EXPECT_NEAR (cents (up, f), detune, 1.0) << amount;
        EXPECT_NEAR (cents (down, f), -detune, 1.0) << amount;
    }
}

TEST (VoiceDoubler, AmountZeroOrMixZeroLeaveTheVoice)
{
    const auto tone = harmonicTone (200.0, rate, 20000);
    // At amount 0 the mix is still 100, so the signal goes through the effect and only has to
    // match within rounding. At mix 0 below, it has to match exactly.
    auto still = makeDoubler (true, 0.0f);
    const auto out = run (*still, tone);
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_NEAR (out[i], tone[i], 1.0e-6f);

    auto dry = makeDoubler (false, 50.0f, 0.0f);
    EXPECT_EQ (run (*dry, tone), tone);
}

TEST (VoiceDoubler, WildMotionSwingsEightCentsTimesDepthAtAQuarterHertz)
{
    // The three voices (+15, -15, 0 cents) swing together, so the power centroid of the group follows the
    // LFO. Quarter-second windows of a 2 kHz tone over one period.
    const double f = 2000.0;
    // 4.8 s holds one full 4 s LFO period and some spare, so the maximum and the minimum each
    // occur once.
    const auto tone = sine (f, rate, (int) (4.8 * rate), 0.4f);
    auto doubler = makeDoubler (true, 50.0f);
    const auto out = run (*doubler, tone);

    const int window = 12000;
    // The starting values lie outside the -40 to 40 cents a centroid can reach, so the first
    // window replaces both. That is also why the two comparisons below are separate and not an
    // else branch.
    double highest = -100.0, lowest = 100.0, highestAt = 0.0, lowestAt = 0.0;
    // Windows overlap by half, which gives a reading every 0.125 s, finer than the 0.2 s allowed
    // on the times. The first quarter second is skipped.
    for (int start = (int) rate / 4; start + window <= (int) out.size(); start += window / 2)
    {
        double weighted = 0.0, total = 0.0;
        // The outer voices sit at 15 cents and swing by 8, so they reach 23 cents at most, inside
        // the 40 scanned on each side.
        for (double c = -40.0; c <= 40.0; c += 1.0)
        {
            const double power = std::pow (lineMagnitude (out.data(), start, window, f * std::pow (2.0, c / 1200.0), rate), 2.0);
            weighted += c * power;
            total += power;
        }
        const double centre = weighted / total;
        // A reading belongs to the middle of its window: the one starting at sample 42000 is
        // centred on 48000, which is 1.0 s, where the maximum is due.
        const double t = (start + window / 2) / rate;
        if (centre > highest)
        {
            highest = centre;
            highestAt = t;
        }
        if (centre < lowest)
        {
            lowest = centre;
            lowestAt = t;
        }
    }
    EXPECT_NEAR (highest, 8.0, 1.5);
    EXPECT_NEAR (lowest, -8.0, 1.5);
    // Maximum a quarter period in, minimum three quarters in: 4 s per period.
    EXPECT_NEAR (highestAt, 1.0, 0.2);
    EXPECT_NEAR (lowestAt, 3.0, 0.2);
}

TEST (VoiceDoubler, RunsAgainWithoutReplayingOldAudio)
{
    auto doubler = makeDoubler (false, 100.0f);

    // A pause through the mix, then through the stage not calling it at all (it resets the doubler then).
    expectNoReplayAfterAPause (*doubler, harmonicTone (200.0, rate, 20000), 2048, 8000);

    // The helper left the mix at 100, so this run fills the lines again and reset alone has to
    // empty them.
    run (*doubler, harmonicTone (200.0, rate, 20000));
    doubler->reset();
    for (float v : run (*doubler, std::vector<float> (8000, 0.0f)))
        ASSERT_EQ (v, 0.0f);
}

TEST (VoiceDoubler, BlockSizesIncludingLongerThanTheScratch)
{
    const auto tone = harmonicTone (150.0, rate, 30000);
    auto reference = makeDoubler (false, 80.0f, 70.0f);
    const auto expected = run (*reference, tone, 2048);
    // Each size gets a new doubler and must match the 2048-sample reference bit for bit. Anything
    // advanced per block instead of per sample would show up here.
    for (int blockSize : { 1, 17, 20000 })
    {
        auto doubler = makeDoubler (false, 80.0f, 70.0f);
        EXPECT_EQ (run (*doubler, tone, blockSize), expected) << blockSize;
    }

    // run returns the left channel, so a one-channel buffer has to give the same samples as the
    // left of a stereo one.
    auto mono = makeDoubler (false, 80.0f, 70.0f);
    EXPECT_EQ (run (*mono, tone, 2048, 1), expected);
}

TEST (VoiceDoubler, ProcessAllocatesNothingAndStaysFinite)
{
    auto doubler = makeDoubler (true, 100.0f, 80.0f);
    auto noise = whiteNoise (2048, 9, 1.0f);
    // One NaN near the start of every block, in both channels. It must neither come out nor stay
    // in the delay lines, where it would spoil later blocks.
    noise[5] = std::numeric_limits<float>::quiet_NaN();
    juce::AudioBuffer<float> block (2, 2048);
    int allocations = 0;
    for (int b = 0; b < 20; ++b)
    {
        // process works in place, so the block has to be refilled each round.
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise.data(), 2048);
        {
            // The counter lives only around the setter and process, so allocations by the test's
            // own checks are not counted. The amount moves from 0 to 95 in steps of 5, so changing
            // it is covered too.
            ScopedAllocationCounter counter;
            doubler->setAmount ((float) (b * 5));
            doubler->process (block);
            allocations += counter.get();
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
    }
    EXPECT_EQ (allocations, 0);
}

//==============================================================================
TEST (StereoChorus, DelaysSwingInQuadratureAroundTwelveMillisecondsAtPointSixHertz)
{
    // Two seconds reach past the right channel's peak at 1.667 s but end before the left's second
    // one at 2.083 s, so each channel has a single highest point to find.
    const int length = (int) (2.0 * rate);
    // A power of two, 2^-17: every ramp value n / 131072 is exact in a float and stays below 1, as
    // n ends at 95999.
    const double slope = 1.0 / 131072.0;
    std::vector<float> ramp ((size_t) length);
    for (int n = 0; n < length; ++n)
        ramp[(size_t) n] = (float) (n * slope);

    for (float depthAmount : { 100.0f, 30.0f })
    {
        StereoChorus chorus;
        chorus.prepare (rate);
        chorus.setMix (100.0f);
        chorus.setDepth (depthAmount);
        std::vector<float> right;
        auto left = run (chorus, ramp, 512, 2, &right);

        // Depth 100 swings by 10 ms, from 2 to 22 ms; depth 30 swings by 3 ms, from 9 to 15 ms.
        const double depthMs = depthAmount / 50.0 * 5.0;
        for (const auto* channel : { &left, &right })
        {
            double lowest = 1.0e9, highest = -1.0e9, highestAt = 0.0;
            // The longest delay, 22 ms, is 1056 samples. Before that the line still reads silence
            // from ahead of the ramp, which would look like a wrong delay. Starting late also
            // leaves out the right channel's peak at time 0.
            for (int n = 2000; n < length; ++n)
            {
                // On a ramp the output value tells which input sample is being read. With a 12 ms
                // delay, sample n carries (n - 576) * slope, so dividing by the slope and
                // subtracting from n gives 576 samples.
                const double delayMs = (n - (*channel)[(size_t) n] / slope) / rate * 1000.0;
                lowest = std::min (lowest, delayMs);
                if (delayMs > highest)
                {
                    highest = delayMs;
                    highestAt = n / rate;
                }
            }
            const bool isLeft = channel == &left;
            EXPECT_NEAR (lowest, 12.0 - depthMs, 0.05) << depthAmount << (isLeft ? " left" : " right");
            EXPECT_NEAR (highest, 12.0 + depthMs, 0.05) << depthAmount << (isLeft ? " left" : " right");
            // Left peaks a quarter of a 0.6 Hz period in; right, a quarter ahead, peaks a full period in.
            EXPECT_NEAR (highestAt, isLeft ? 0.25 / 0.6 : 1.0 / 0.6, 0.02) << depthAmount;
        }
    }
}

TEST (StereoChorus, MixZeroAndOneChannel)
{
    const auto input = whiteNoise (4096, 12);
    StereoChorus chorus;
    chorus.prepare (rate);
    EXPECT_EQ (run (chorus, input), input); // mix 0 at construction

    chorus.setMix (50.0f);
    StereoChorus stereoChorus;
    stereoChorus.prepare (rate);
    stereoChorus.setMix (50.0f);
    // The first unit has already run at mix 0 and the second is new. They agree exactly only if
    // time spent at mix 0 leaves no trace in the LFO or the delay line.
    EXPECT_EQ (run (chorus, input, 512, 1), run (stereoChorus, input, 512, 2));
}

TEST (StereoChorus, RunsAgainWithoutReplayingOldAudio)
{
    StereoChorus chorus;
    chorus.prepare (rate);
    chorus.setMix (100.0f);
    expectNoReplayAfterAPause (chorus, whiteNoise (4096, 14), 512, 2048);
}

//==============================================================================
TEST (Phaser, FeedbackSetting)
{
    Phaser phaser;
    // The setting is amount / 100 held between 0 and 0.9, so 90, 95 and 100 all give 0.9 and -20
    // gives 0. The cap below 1 keeps the loop from sustaining itself.
    for (const auto& [amount, expected] : { std::pair { 100.0f, 0.9f }, std::pair { 95.0f, 0.9f }, std::pair { 90.0f, 0.9f },
                                            std::pair { 50.0f, 0.5f }, std::pair { 0.0f, 0.0f }, std::pair { -20.0f, 0.0f } })
    {
        phaser.setFeedback (amount);
        EXPECT_FLOAT_EQ (phaser.getFeedback(), expected) << amount;
    }
}

TEST (Phaser, NotchAtOneKilohertzFollowsTheSweepFromThreeHundredToThreeThousandHertz)
{
    // With no feedback and an even mix the notch at f sits where the allpass corner passes f: here when
    // 300 + 1350·(sin + 1) = 1000, twice per 1/0.3 s period.
    Phaser phaser;
    phaser.prepare (rate);
    phaser.setMix (50.0f);
    phaser.setFeedback (0.0f);
    const auto out = run (phaser, sine (1000.0, rate, (int) (7.0 * rate), 0.5f));
    // 96 samples are two whole periods of the 1 kHz tone, so the envelope does not ripple with the
    // waveform.
    const auto env = envelopeDb (out, 96);

    // A notch is a local minimum below -35 dB, against a full level of about -9 dB. Using <= on
    // one side and < on the other counts two equal lowest values once. Adding 48 samples moves the
    // time to the middle of the window.
    std::vector<double> notchTimes;
    for (size_t i = 1; i + 1 < env.size(); ++i)
        if (env[i] < -35.0 && env[i] <= env[i - 1] && env[i] < env[i + 1])
            notchTimes.push_back ((i * 48 + 48) / rate);

    const double s = std::asin ((1000.0 - 300.0) / 1350.0 - 1.0); // negative
    const double twoPiRate = 2.0 * juce::MathConstants<double>::pi * 0.3;
    // The sweep starts at 1650 Hz going up, so it first meets 1000 Hz on the way down. The times
    // are about 1.93, 3.07, 5.27 and 6.40 s; the next would be 8.60 s, after the 7 s signal.
    const std::vector<double> expected = { (juce::MathConstants<double>::pi - s) / twoPiRate,
                                           (2.0 * juce::MathConstants<double>::pi + s) / twoPiRate,
                                           (3.0 * juce::MathConstants<double>::pi - s) / twoPiRate,
                                           (4.0 * juce::MathConstants<double>::pi + s) / twoPiRate };
    ASSERT_EQ (notchTimes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (notchTimes[i], expected[i], 0.01) << i;

    // Away from the notches the sum is at full level.
    EXPECT_NEAR (*std::max_element (env.begin() + 100, env.end()), 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 0.3);
}

TEST (Phaser, FullMixIsAllpassUntilFeedbackMakesItResonate)
{
    // 4 s covers a whole 3.33 s sweep, so the tone meets every corner frequency. At amplitude 0.1
    // even a tenfold resonance stays near 1.
    const auto input = sine (1000.0, rate, (int) (4.0 * rate), 0.1f);
    const double inputDb = 20.0 * std::log10 (0.1 / std::sqrt (2.0));

    // The two limits change meaning with the feedback. Without it the level must stay between
    // them; with it the level must go beyond both. The theoretical extremes at 0.9 are 20 dB and
    // -5.6 dB, so 14 and -5 leave some margin.
    for (const auto& [feedback, lowestDb, highestDb] : { std::tuple { 0.0f, -0.2, 0.2 }, std::tuple { 100.0f, -5.0, 14.0 } })
    {
        Phaser phaser;
        phaser.prepare (rate);
        phaser.setMix (100.0f);
        phaser.setFeedback (feedback);
        const auto env = envelopeDb (run (phaser, input), 480);
        const double highest = *std::max_element (env.begin() + 100, env.end()) - inputDb;
        const double lowest = *std::min_element (env.begin() + 100, env.end()) - inputDb;
        if (feedback == 0.0f)
        {
            EXPECT_GT (lowest, lowestDb);
            EXPECT_LT (highest, highestDb);
        }
        else
        {
            EXPECT_GT (highest, highestDb) << "resonance"; // up to 1/(1 - 0.9)
            EXPECT_LT (lowest, lowestDb) << "anti-resonance"; // 1/(1 + 0.9) at best
        }
    }
}

TEST (Phaser, MixZeroOneChannelBlockSizesAllocation)
{
    const auto input = whiteNoise (6000, 13, 0.7f);
    Phaser idle;
    idle.prepare (rate);
    EXPECT_EQ (run (idle, input), input);

    // Each run needs a new phaser, because one that has already played would start at another
    // point of its sweep and could not match the reference.
    auto make = [] {
        auto phaser = std::make_unique<Phaser>();
        phaser->prepare (rate);
        phaser->setMix (60.0f);
        phaser->setFeedback (80.0f);
        return phaser;
    };
    auto reference = make();
    const auto expected = run (*reference, input, 2048);
    for (int blockSize : { 1, 17 })
    {
        auto phaser = make();
        EXPECT_EQ (run (*phaser, input, blockSize), expected) << blockSize;
    }
    auto mono = make();
    EXPECT_EQ (run (*mono, input, 2048, 1), expected);

    auto phaser = make();
    StereoChorus chorus;
    chorus.prepare (rate);
    chorus.setMix (70.0f);
    chorus.setDepth (100.0f);
    juce::AudioBuffer<float> block (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom (ch, 0, input.data(), 2048);
    block.setSample (1, 7, std::numeric_limits<float>::infinity());
    // Counting starts only now, since building the units and the buffer allocates.
    ScopedAllocationCounter counter;
    phaser->process (block);
    chorus.process (block);
    EXPECT_EQ (counter.get(), 0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
}

TEST (Phaser, RunsAgainWithoutReplayingOldAudio)
{
    // With feedback the stages would ring on with what they held when the mix went to 0.
    Phaser phaser;
    phaser.prepare (rate);
    phaser.setMix (100.0f);
    phaser.setFeedback (100.0f);
    expectNoReplayAfterAPause (phaser, whiteNoise (4096, 15), 1024, 4096);
}

//==============================================================================
// A setting moved or a unit switched while it plays: the output glides or fades, never steps.
TEST (MotionUnits, ChangesWhilePlayingNeverStepTheOutput)
{
    using velmor::test::change::stepRatio;
    const auto tone = sine (220.0, rate, velmor::test::change::changeLength, 0.5f);
    const auto voiced = harmonicTone (220.0, rate, velmor::test::change::changeLength);

    // These helpers give stepRatio a factory for a unit at its starting settings, a signal and the
    // change to make. The order here is mix, then amount, while makeDoubler takes amount first.
    auto doubler = [&] (float mix, float amount, std::function<void (VoiceDoubler&)> change)
    {
        return stepRatio ([=] { return makeDoubler (false, amount, mix); }, voiced, change);
    };
    auto chorus = [&] (float mix, float depth, std::function<void (StereoChorus&)> change)
    {
        return stepRatio ([=] {
            auto unit = std::make_unique<StereoChorus>();
            unit->prepare (rate);
            unit->setMix (mix);
            unit->setDepth (depth);
            return unit;
        }, tone, change);
    };
    auto phaser = [&] (float mix, float feedback, std::function<void (Phaser&)> change)
    {
        return stepRatio ([=] {
            auto unit = std::make_unique<Phaser>();
            unit->prepare (rate);
            unit->setMix (mix);
            unit->setFeedback (feedback);
            return unit;
        }, tone, change);
    };

    // The ratio is a function, so a case is rendered only when the loop below calls it, and the
    // name identifies it in a failure.
    struct Case
    {
        const char* name;
        std::function<double()> ratio;
    };
    const Case cases[] = {
        { "doubler mix", [&] { return doubler (20.0f, 20.0f, [] (VoiceDoubler& u) { u.setMix (100.0f); }); } },
        { "chorus mix", [&] { return chorus (20.0f, 60.0f, [] (StereoChorus& u) { u.setMix (100.0f); }); } },
        { "chorus depth", [&] { return chorus (100.0f, 0.0f, [] (StereoChorus& u) { u.setDepth (100.0f); }); } },
        { "phaser mix", [&] { return phaser (20.0f, 60.0f, [] (Phaser& u) { u.setMix (100.0f); }); } },
        { "phaser feedback", [&] { return phaser (100.0f, 0.0f, [] (Phaser& u) { u.setFeedback (100.0f); }); } },
        { "phaser on", [&] { return phaser (0.0f, 80.0f, [] (Phaser& u) { u.setMix (100.0f); }); } },
        { "phaser off", [&] { return phaser (100.0f, 80.0f, [] (Phaser& u) { u.setMix (0.0f); }); } },
    };

    for (const auto& c : cases)
        EXPECT_LT (c.ratio(), 1.2) << c.name;
}
