/*
 * Checks three effect units, a saturator, a band-limiting voice filter and a stereo widener,
 * against formulas and signals whose right answer can be worked out by hand. The helpers build a
 * stereo buffer, run it through a unit in place and turn the output power into a gain in dB, which
 * is held against an analogue Butterworth response. A later test chains the three units and
 * compares runs with different block sizes bit for bit, so the units have to carry their state
 * from one block to the next. The last test hands factories and setting changes to stepRatio and
 * puts a limit on the ratio it returns.
 */
#include "AllocationCounter.h"
#include "PitchTestSignals.h"
#include "SettingChange.h"
#include "dsp/LoFiVoiceFilter.h"
#include "dsp/Saturator.h"
#include "dsp/StereoWidener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace velmor::test::pitch;

constexpr double rate = 48000.0;

// The buffer takes its length from left, so right must not be longer. A shorter right would leave
// the end of channel 1 undefined, since a new AudioBuffer is not cleared.
juce::AudioBuffer<float> stereo (const std::vector<float>& left, const std::vector<float>& right)
{
    juce::AudioBuffer<float> buffer (2, (int) left.size());
    buffer.copyFrom (0, 0, left.data(), (int) left.size());
    buffer.copyFrom (1, 0, right.data(), (int) right.size());
    return buffer;
}

// Steady-state gain in dB of a unit at one frequency, for a small sine on both channels.
template <typename Unit>
double gainDb (Unit& unit, double frequency, float amplitude = 0.001f)
{
    // Half a second at 48 kHz. The sums below skip the first 12000 samples, so the start-up
    // transient of the filters does not count.
    const int length = 24000;
    const auto input = sine (frequency, rate, length, amplitude);
    // process overwrites the buffer, so the input vector is kept as the reference. Both channels
    // carry the same sine and channel 0 alone is measured.
    auto buffer = stereo (input, input);
    unit.process (buffer);
    double in = 0.0, out = 0.0;
    for (int i = length / 2; i < length; ++i)
    {
        in += (double) input[(size_t) i] * input[(size_t) i];
        out += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    }
    // A ratio of powers, hence 10 and not 20: an output of twice the input amplitude gives out /
    // in = 4, which is 6.02 dB.
    return 10.0 * std::log10 (out / in);
}

// |H| of an analogue Butterworth section pair, n-th order overall.
double butterworthDb (double f, double corner, int order, bool highPass)
{
    // x grows towards the stop band in both cases. For a high-pass at 500 Hz and f = 150 Hz it is
    // 3.33, and order 4 gives about −41.8 dB. At the corner x is 1 and the result is −3.01 dB
    // whatever the order.
    const double x = highPass ? corner / f : f / corner;
    return -10.0 * std::log10 (1.0 + std::pow (x, 2.0 * order));
}
} // namespace

//==============================================================================
TEST (Saturator, TransferCurvesOfTheFourVoicings)
{
    struct Case
    {
        int voicing;
        float drive; // 0 … 100
        // The sign matters: for the same voicing and drive, the expected k is smaller for negative
        // inputs than for positive ones.
        float x;
        double expected;
    };
    // Dividing by tanh(k) pins the curve to ±1 at x = ±1 whatever k is. Voicing 0 at drive 50 has
    // k = 2 for positive inputs, so 0.5 comes out as 0.790. Its negative half has k = 1.7, so −0.5
    // comes out as −0.739.
    auto shaped = [] (double k, double x) { return std::tanh (k * x) / std::tanh (k); };
    const Case cases[] = {
        { 2, 100.0f, 1.0f, 1.0 },
        { 2, 100.0f, -1.0f, -1.0 },
        { 2, 100.0f, 0.5f, std::tanh (4.0) / std::tanh (8.0) },
        { 2, 100.0f, -0.5f, -shaped (5.6, 0.5) },
        { 0, 50.0f, 0.5f, shaped (2.0, 0.5) },
        { 0, 50.0f, -0.5f, -shaped (1.7, 0.5) },
        { 1, 100.0f, 0.3f, shaped (3.0, 0.3) },
        { 1, 100.0f, -0.3f, -shaped (2.85, 0.3) },
        { 3, 25.0f, 0.8f, shaped (1.4, 0.8) },
        { 3, 25.0f, -0.8f, -shaped (1.12, 0.8) },
        { 9, 50.0f, -0.5f, -shaped (1.7, 0.5) }, // unknown voicings fall back to voicing 0
        { 0, 0.0f, 0.5f, shaped (0.2, 0.5) },    // drive 0: the k floor, nearly linear
    };

    for (const auto& c : cases)
    {
        // A fresh saturator for each row, so no setting is left over from the row before. The
        // buffer holds a single sample, so the settings have to apply from the very first one.
        Saturator saturator;
        saturator.setVoicing (c.voicing);
        saturator.setDrive (c.drive);
        // Fully wet, so the output sample is the curve itself with no dry share.
        saturator.setMix (100.0f);
        juce::AudioBuffer<float> buffer (1, 1);
        buffer.setSample (0, 0, c.x);
        saturator.process (buffer);
        EXPECT_NEAR (buffer.getSample (0, 0), c.expected, 2.0e-6) << "voicing " << c.voicing << ", drive " << c.drive
                                                                  << ", x " << c.x;
    }
}

TEST (Saturator, MixBlendsAndZeroIsBitIdentical)
{
    Saturator saturator;
    saturator.setVoicing (2);
    // Full drive, so that any shaped signal leaking through at mix 0 would show.
    saturator.setDrive (100.0f);
    const auto input = whiteNoise (512, 1, 0.9f);

    auto untouched = stereo (input, input);
    saturator.process (untouched); // mix 0 at construction
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (untouched.getSample (0, i), input[(size_t) i]);

    saturator.setMix (50.0f);
    auto half = stereo (input, input);
    saturator.process (half);
    // The reference comes from shapeSample with the same voicing and drive, so this checks the
    // blend and not the curve. The new mix has to hold from sample 0, with no glide from the mix
    // of 0 used before.
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (half.getSample (1, i), 0.5f * input[(size_t) i] + 0.5f * saturator.shapeSample (input[(size_t) i]), 1.0e-6f);
}

//==============================================================================
TEST (LoFiVoiceFilter, TelephoneAndMegaphoneResponses)
{
    struct Case
    {
        bool telephone;
        float amount;
        double frequency;
        double expectedDb;
        double toleranceDb;
    };
    // Small-signal gain of the megaphone's drive: tanh(5x)/tanh(5) ≈ 5x/tanh(5).
    const double megaphoneDriveDb = 20.0 * std::log10 (5.0 / std::tanh (5.0));
    // Away from the corners the fourth-order formula describes the telephone band closely enough
    // for the tolerances. At 500 and 5500 Hz the rows give −6.02 dB directly, which is what two
    // second-order Butterworth sections in series make, where the formula would say −3.01.
    auto telephoneBand = [] (double f) { return butterworthDb (f, 500.0, 4, true) + butterworthDb (f, 5500.0, 4, false); };
    auto megaphoneBand = [] (double f) { return butterworthDb (f, 500.0, 2, true) + butterworthDb (f, 3000.0, 2, false); };
    // Full amount adds the whole peak gain at the peak's own frequency: 28 dB at 2445 Hz for the
    // telephone, 9 dB at 1800 Hz for the megaphone. The amount scales the gain in dB, so 50 gives
    // the telephone 14 dB.
    const Case cases[] = {
        { true, 0.0f, 1500.0, telephoneBand (1500.0), 0.2 },
        { true, 0.0f, 500.0, -6.02, 0.3 },
        { true, 0.0f, 5500.0, -6.02, 0.5 },
        { true, 0.0f, 150.0, telephoneBand (150.0), 1.0 },
        { true, 100.0f, 2445.0, 28.0 + telephoneBand (2445.0), 0.3 },
        { true, 50.0f, 2445.0, 14.0 + telephoneBand (2445.0), 0.3 },
        { false, 0.0f, 1000.0, megaphoneDriveDb + megaphoneBand (1000.0), 0.2 },
        { false, 0.0f, 3000.0, megaphoneDriveDb - 3.01, 0.4 },
        { false, 100.0f, 1800.0, megaphoneDriveDb + 9.0 + megaphoneBand (1800.0), 0.3 },
    };

    for (const auto& c : cases)
    {
        LoFiVoiceFilter filter;
        filter.prepare (rate);
        if (c.telephone)
            filter.setTelephone();
        else
            filter.setMegaphone();
        // Has to come after the voicing, since setAmount is what takes over the peak gain of the
        // voicing. In the other order the row would run with the gain that belonged to the earlier
        // voicing.
        filter.setAmount (c.amount);
        filter.setEnabled (true);
        filter.setMix (100.0f);
        EXPECT_NEAR (gainDb (filter, c.frequency), c.expectedDb, c.toleranceDb)
            << (c.telephone ? "telephone" : "megaphone") << ", amount " << c.amount << ", " << c.frequency << " Hz";
    }
}

// The curve depends on the voicing and not on the sample rate, so the filter is used here without
// prepare. An input of 0.5 comes out as about 0.987.
TEST (LoFiVoiceFilter, MegaphoneDriveCurve)
{
    LoFiVoiceFilter filter;
    filter.setMegaphone();
    for (float x : { -1.0f, -0.3f, 0.05f, 0.5f, 1.0f })
        EXPECT_NEAR (filter.applyDrive (x), std::tanh (5.0 * x) / std::tanh (5.0), 1.0e-6) << x;
    // The telephone voicing has no drive, so the value must come back unchanged to the last bit.
    filter.setTelephone();
    EXPECT_EQ (filter.applyDrive (0.37f), 0.37f);
}

TEST (LoFiVoiceFilter, DisabledLeavesTheBufferAndVoicingsKeepThePeakGain)
{
    LoFiVoiceFilter filter;
    filter.prepare (rate);
    filter.setTelephone();
    const auto input = whiteNoise (1024, 2);
    auto buffer = stereo (input, input);
    // The filter has not been enabled, so process must leave the samples bit for bit as they were.
    filter.process (buffer);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input[(size_t) i]);

    // At full amount getPeakGainDb reports the whole peak gain of the voicing. After the switch to
    // the megaphone the same 100 is set again, so setAmount must not skip its work because the
    // value is unchanged.
    filter.setAmount (100.0f);
    EXPECT_FLOAT_EQ (filter.getPeakGainDb(), 28.0f);
    filter.setMegaphone(); // the peak gain follows at the next setAmount
    EXPECT_FLOAT_EQ (filter.getPeakGainDb(), 28.0f);
    filter.setAmount (100.0f);
    EXPECT_FLOAT_EQ (filter.getPeakGainDb(), 9.0f);
}

TEST (LoFiVoiceFilter, AmountChangesEveryBlockRedesignInPlaceWithoutAllocating)
{
    LoFiVoiceFilter filter;
    filter.prepare (rate);
    filter.setTelephone();
    filter.setEnabled (true);
    // Taken before the loop and compared after it: a redesign has to write into the same
    // coefficient objects, not put new ones in their place.
    const auto objects = filter.getCoefficientObjects();
    juce::AudioBuffer<float> block (2, 17);
    const auto input = whiteNoise (17, 3);

    int allocations = 0;
    for (int b = 0; b < 200; ++b)
    {
        // process works in place, so without this refill the filter would be fed its own output.
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input.data(), 17);
        // Starts after the refill, so the count covers just the two setters and process.
        ScopedAllocationCounter counter;
        filter.setMix ((float) (b % 100));
        // Runs through 0, 7, 14 … 98, 4 and so on. The amount differs from the previous block's
        // each time, so there is always a new peak gain to design for.
        filter.setAmount ((float) ((b * 7) % 101));
        filter.process (block);
        allocations += counter.get();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (filter.getCoefficientObjects(), objects);
}

TEST (LoFiVoiceFilter, OnlyTheFirstTwoChannelsAreFiltered)
{
    LoFiVoiceFilter filter;
    filter.prepare (rate);
    filter.setMegaphone();
    filter.setEnabled (true);
    const auto input = whiteNoise (512, 4);
    juce::AudioBuffer<float> buffer (3, 512);
    for (int ch = 0; ch < 3; ++ch)
        buffer.copyFrom (ch, 0, input.data(), 512);
    filter.process (buffer);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (2, i), input[(size_t) i]);
    // Shows that the filter was at work, without which the untouched third channel would prove
    // nothing. No mix is set in this test, so the default mix has to let filtered signal through.
    EXPECT_NE (buffer.getSample (1, 100), input[100]);
}

//==============================================================================
TEST (StereoWidener, DelaySwingsSevenMillisecondsPlusMinusDepthAtPointThreeHertz)
{
    // A ramp passes linear interpolation exactly: the delayed copy tells its own delay.
    const int length = (int) (4.0 * rate);
    // This is 2 to the power −18, so n · slope is exact in a float and the ramp ends near 0.73
    // after 192000 samples.
    const double slope = 1.0 / 262144.0;
    std::vector<float> ramp ((size_t) length);
    for (int n = 0; n < length; ++n)
        ramp[(size_t) n] = (float) (n * slope);

    for (float depthAmount : { 100.0f, 50.0f })
    {
        StereoWidener widener;
        widener.prepare (rate);
        widener.setEnabled (true);
        widener.setMix (100.0f);
        widener.setDepth (depthAmount);
        auto buffer = stereo (ramp, ramp);
        widener.process (buffer);

        double lowest = 1.0e9, highest = -1.0e9;
        int highestAt = 0;
        // At full depth the delay reaches 13 ms, or 624 samples. From sample 1000 on, the delayed
        // read lies inside the ramp and not in the empty delay line before it.
        for (int n = 1000; n < length; ++n)
        {
            ASSERT_EQ (buffer.getSample (0, n), ramp[(size_t) n]);
            // At full mix the right output is the mean of the dry and the delayed signal, so
            // doubling it and taking off the dry sample leaves the delayed one. At n = 10000 and a
            // delay of 7 ms that is the ramp at 9664, and the next line turns the 336 samples
            // between them back into 7 ms.
            const double delayed = 2.0 * buffer.getSample (1, n) - ramp[(size_t) n];
            const double delayMs = (n - delayed / slope) / rate * 1000.0;
            lowest = std::min (lowest, delayMs);
            // The sine's second maximum would fall at 4.17 s, after the 4 s run, so highestAt can
            // be compared with the first one at 0.83 s.
            if (delayMs > highest)
            {
                highest = delayMs;
                highestAt = n;
            }
        }
        // Depth 50 swings by 3 ms and depth 100 by 6 ms, so the delay runs from 4 to 10 ms or from
        // 1 to 13 ms.
        const double depthMs = depthAmount / 50.0 * 3.0;
        EXPECT_NEAR (lowest, 7.0 - depthMs, 0.05) << depthAmount;
        EXPECT_NEAR (highest, 7.0 + depthMs, 0.05) << depthAmount;
        // The first maximum of a 0.3 Hz sine.
        EXPECT_NEAR (highestAt / rate, 1.0 / (4.0 * 0.3), 0.05) << depthAmount;
    }
}

TEST (StereoWidener, OneChannelOrDisabledDoesNothing)
{
    const auto input = whiteNoise (1024, 6);
    StereoWidener widener;
    widener.prepare (rate);
    // Full mix and depth, so that any effect getting through would be plain in the comparison.
    widener.setMix (100.0f);
    widener.setDepth (100.0f);

    auto disabled = stereo (input, input);
    widener.process (disabled);
    widener.setEnabled (true);
    // With one channel there is no right side to delay, so even the enabled widener has to leave
    // the buffer alone.
    juce::AudioBuffer<float> mono (1, 1024);
    mono.copyFrom (0, 0, input.data(), 1024);
    widener.process (mono);
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_EQ (disabled.getSample (1, i), input[(size_t) i]);
        ASSERT_EQ (mono.getSample (0, i), input[(size_t) i]);
    }
}

TEST (PowerUnits, BlockSizesAllocationAndBadInput)
{
    const auto input = whiteNoise (4096, 8, 0.8f);

    // Runs the same noise through a fresh chain in blocks of the given size and returns the right
    // channel. Allocations are added to the caller's count, so one total covers the three runs.
    auto runAll = [&] (int blockSize, int& allocations) {
        Saturator saturator;
        saturator.setVoicing (1);
        saturator.setDrive (70.0f);
        saturator.setMix (60.0f);
        LoFiVoiceFilter filter;
        filter.prepare (rate);
        filter.setTelephone();
        filter.setEnabled (true);
        filter.setAmount (80.0f);
        filter.setMix (90.0f);
        StereoWidener widener;
        widener.prepare (rate);
        widener.setEnabled (true);
        widener.setDepth (70.0f);
        widener.setMix (100.0f);

        std::vector<float> out;
        for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
        {
            // The last block may be shorter: blocks of 17 leave 16 samples at the end of the 4096.
            const int n = (int) std::min ((size_t) blockSize, input.size() - start);
            juce::AudioBuffer<float> block (2, n);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input.data() + start, n);
            // A NaN that got into a filter's feedback would stay there, so one at the very start
            // has the whole run to show itself.
            if (start == 0)
                block.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
            ScopedAllocationCounter counter;
            saturator.process (block);
            filter.process (block);
            widener.process (block);
            // Read before the push_back calls below, which may allocate as out grows.
            allocations += counter.get();
            for (int i = 0; i < n; ++i)
                out.push_back (block.getSample (1, i));
        }
        return out;
    };

    int allocations = 0;
    const auto expected = runAll (2048, allocations);
    for (float v : expected)
        ASSERT_TRUE (std::isfinite (v));
    // Equality is exact, so nothing that shapes the sound may advance once per block instead of
    // once per sample. A NaN in the output would fail here too, as it is not equal to itself.
    EXPECT_EQ (runAll (1, allocations), expected);
    EXPECT_EQ (runAll (17, allocations), expected);
    EXPECT_EQ (allocations, 0);
}

// A setting moved or a unit switched while it plays: the output glides or fades, never steps.
TEST (PowerUnits, ChangesWhilePlayingNeverStepTheOutput)
{
    using velmor::test::change::stepRatio;
    const int length = velmor::test::change::changeLength;
    const auto low = sine (220.0, rate, length, 0.5f);
    const auto high = sine (1000.0, rate, length, 0.5f);
    const auto quiet = sine (1000.0, rate, length, 0.05f); // in the telephone band, below the megaphone's drive

    // Each of the three helpers gives stepRatio a factory for a prepared unit in its starting
    // state, an input and the one change to make. The factory copies its settings through [=], so
    // it does not depend on the helper's parameters.
    auto saturator = [&] (float mix, float drive, int voicing, std::function<void (Saturator&)> change)
    {
        return stepRatio ([=] {
            auto unit = std::make_unique<Saturator>();
            unit->prepare (rate);
            unit->setMix (mix);
            unit->setDrive (drive);
            unit->setVoicing (voicing);
            return unit;
        }, low, change);
    };
    auto filter = [&] (bool telephone, bool on, float mix, float amount, std::function<void (LoFiVoiceFilter&)> change)
    {
        return stepRatio ([=] {
            auto unit = std::make_unique<LoFiVoiceFilter>();
            unit->prepare (rate);
            if (telephone)
                unit->setTelephone();
            else
                unit->setMegaphone();
            unit->setEnabled (on);
            unit->setMix (mix);
            unit->setAmount (amount);
            return unit;
        }, quiet, change);
    };
    auto widener = [&] (bool on, float mix, float depth, std::function<void (StereoWidener&)> change)
    {
        return stepRatio ([=] {
            auto unit = std::make_unique<StereoWidener>();
            unit->prepare (rate);
            unit->setEnabled (on);
            unit->setMix (mix);
            unit->setDepth (depth);
            return unit;
        }, high, change);
    };

    struct Case
    {
        const char* name;
        std::function<double()> ratio;
    };
    // Building the table runs nothing; the work starts when the loop below calls ratio. The rows
    // hold the helpers by reference, so the two must stay in the same scope. The saturator is
    // switched on and off through its mix, going from 0 to 100 and back.
    const Case cases[] = {
        { "saturator mix", [&] { return saturator (30.0f, 80.0f, 2, [] (Saturator& u) { u.setMix (90.0f); }); } },
        { "saturator drive", [&] { return saturator (100.0f, 20.0f, 0, [] (Saturator& u) { u.setDrive (100.0f); }); } },
        { "saturator voicing", [&] { return saturator (100.0f, 60.0f, 1, [] (Saturator& u) { u.setVoicing (2); }); } },
        { "saturator on", [&] { return saturator (0.0f, 80.0f, 2, [] (Saturator& u) { u.setMix (100.0f); }); } },
        { "saturator off", [&] { return saturator (100.0f, 80.0f, 2, [] (Saturator& u) { u.setMix (0.0f); }); } },
        { "telephone mix", [&] { return filter (true, true, 10.0f, 50.0f, [] (LoFiVoiceFilter& u) { u.setMix (100.0f); }); } },
        { "telephone peak", [&] { return filter (true, true, 100.0f, 10.0f, [] (LoFiVoiceFilter& u) { u.setAmount (100.0f); }); } },
        { "telephone on", [&] { return filter (true, false, 100.0f, 80.0f, [] (LoFiVoiceFilter& u) { u.setEnabled (true); }); } },
        { "megaphone off", [&] { return filter (false, true, 100.0f, 50.0f, [] (LoFiVoiceFilter& u) { u.setEnabled (false); }); } },
        { "widener mix", [&] { return widener (true, 20.0f, 100.0f, [] (StereoWidener& u) { u.setMix (100.0f); }); } },
        { "widener depth", [&] { return widener (true, 100.0f, 0.0f, [] (StereoWidener& u) { u.setDepth (100.0f); }); } },
        { "widener on", [&] { return widener (false, 100.0f, 100.0f, [] (StereoWidener& u) { u.setEnabled (true); }); } },
        { "widener off", [&] { return widener (true, 100.0f, 100.0f, [] (StereoWidener& u) { u.setEnabled (false); }); } },
    };

    for (const auto& c : cases)
        EXPECT_LT (c.ratio(), 1.2) << c.name;
}
