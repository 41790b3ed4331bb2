/*
 * Checks a compressor with seven selectable curves, an amount knob, a colour stage and, on one
 * curve, saturation. Helpers build a unit, push signals through it pair by pair and read single
 * frequencies from the result, while the unit's getters expose the reduction and the interpolated
 * curve point. The amount set through setMacroAmount glides as pairs are processed, so tests let
 * it arrive before measuring settled behaviour. The last test runs the block form beside the pair
 * form, with the same knobs set at the same sample positions.
 */
#include "dsp/CurveCompressor.h"

#include "FormComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 88200.0; // the compressor runs inside the 2x oversampler

// The order is the index that setCurve takes, from polish at 0 to silk at 6; moving a name would
// pair it with another curve's numbers.
enum Curve
{
    polish,
    snap,
    blendGlue,
    dualDrive,
    frontLine,
    amberPunch,
    silk
};

int samples (double seconds) { return static_cast<int> (seconds * rate); }

float toDb (float gain) { return 20.0f * std::log10 (gain); }

// The amount is only a target at this point: a new unit starts at 0 and needs 20 ms of processed
// pairs to reach it. A test that reads settled values has to process at least that much first.
CurveCompressor makeCompressor (int curve, float amount, float color)
{
    CurveCompressor compressor;
    compressor.prepare (rate);
    compressor.setCurve (curve);
    compressor.setMacroAmount (amount);
    compressor.setColor (color);
    return compressor;
}

// Runs a stereo signal through the compressor; calls setCurve every 512 pairs as the processor does.
std::vector<float> run (CurveCompressor& compressor, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (i % 512 == 0)
            compressor.setCurve (compressor.getCurve());
        // The one input feeds both sides and only the left output is kept. The compressor is taken
        // by reference, so the caller can read its meters afterwards.
        float left = input[i], right = input[i];
        compressor.process (left, right);
        output[i] = left;
    }
    return output;
}

std::vector<float> sine (double frequency, float amplitude, double seconds)
{
    std::vector<float> signal ((size_t) samples (seconds));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / rate));
    return signal;
}

// Amplitude of one frequency over the last `seconds` of a signal (a whole number of cycles).
float amplitudeAt (const std::vector<float>& signal, double frequency, double seconds)
{
    const size_t n = (size_t) samples (seconds);
    // The signal must be at least as long as the window, since this unsigned subtraction would
    // otherwise wrap. Reading from the end leaves the start for ramps and filters to settle.
    const size_t start = signal.size() - n;
    std::complex<double> sum;
    // The phase uses the position in the whole signal; the offset only turns the sum, and the
    // absolute value below removes that.
    for (size_t i = 0; i < n; ++i)
        sum += (double) signal[start + i]
               * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * (double) (start + i) / rate);
    return static_cast<float> (2.0 * std::abs (sum) / (double) n);
}
} // namespace

TEST (CurveCompressor, StaticCurveOfEveryCurveOnSteadyLevels)
{
    struct Case
    {
        int curve;
        float amount, inputDb, reductionDb, outputDb;
    };
    // Settled on a constant level, all three followers agree, so the reduction is the soft-knee curve
    // of the interpolated point, capped at the curve's maximum; output = input + make-up − reduction
    // (Amber Punch then saturates).
    const Case cases[] {
        { polish, 100, -30, 13.331f, -9.331f },     { polish, 100, -10, 30.802f, -6.802f },
        { polish, 100, 12, 40.0f, 6.0f },           { polish, 55, -30, 1.912f, -11.492f },
        { polish, 55, 0, 24.92f, -4.5f },           { snap, 100, -60, 0.0f, -39.52f },
        { snap, 100, -30, 2.804f, -12.324f },       { snap, 100, -10, 16.159f, -5.679f },
        { snap, 100, 12, 24.0f, 8.48f },            { snap, 55, -10, 9.628f, -7.148f },
        { blendGlue, 100, -30, 4.806f, -4.216f },   { blendGlue, 100, -10, 16.457f, 4.133f },
        { blendGlue, 100, 12, 24.0f, 18.59f },      { blendGlue, 55, 0, 15.685f, -0.705f },
        { dualDrive, 100, -30, 13.098f, -9.098f },  { dualDrive, 100, -10, 30.435f, -6.435f },
        { dualDrive, 100, 12, 40.0f, 6.0f },        { dualDrive, 55, -30, 2.659f, -13.189f },
        { frontLine, 100, -60, 0.786f, -26.786f },  { frontLine, 100, -30, 21.842f, -17.842f },
        { frontLine, 100, 0, 49.797f, -15.797f },   { frontLine, 100, 12, 50.0f, -4.0f },
        { frontLine, 55, -10, 18.257f, -8.507f },   { amberPunch, 100, -60, 0.004f, -26.013f },
        { amberPunch, 100, -30, 19.237f, -15.34f }, { amberPunch, 100, 0, 45.0f, -11.27f },
        { amberPunch, 55, -10, 16.814f, -7.447f },  { silk, 100, -60, 0.144f, -26.144f },
        { silk, 100, -30, 18.784f, -14.784f },      { silk, 100, 12, 44.0f, 2.0f },
        { silk, 55, 0, 25.964f, -6.344f },
    };

    // Example, polish at 100 and −30 dB: the threshold is −45.26, so the level is 15.26 dB over; a
    // slope of about 0.8736 gives 13.33 dB of reduction, and 34 dB of make-up brings the output to
    // −9.33. At +12 dB the same slope would give about 50 dB, so the cap of 40 applies.
    for (const auto& c : cases)
    {
        auto compressor = makeCompressor (c.curve, c.amount, 0.0f);
        const std::vector<float> level ((size_t) samples (1.0), std::pow (10.0f, c.inputDb / 20.0f));
        const auto output = run (compressor, level);

        EXPECT_NEAR (compressor.getGainReductionDb(), c.reductionDb, 0.02f)
            << "curve " << c.curve << ", amount " << c.amount << ", input " << c.inputDb << " dB";
        EXPECT_NEAR (toDb (output.back()), c.outputDb, 0.02f)
            << "curve " << c.curve << ", amount " << c.amount << ", input " << c.inputDb << " dB";
    }
}

TEST (CurveCompressor, FollowerTimesShapeTheAttackAndRelease)
{
    struct Case
    {
        int curve;
        float after5Ms, after20Ms, release200Ms;
    };
    // Amount 100, a step from silence to 0 dBFS for 0.5 s, then −60 dBFS: reduction in dB 5 and 20 ms
    // after the step and 200 ms after its end.
    const Case cases[] {
        { polish, 2.88f, 13.63f, 13.9f },    { snap, 17.75f, 21.82f, 0.31f },    { blendGlue, 0.95f, 5.19f, 7.76f },
        { dualDrive, 19.64f, 27.86f, 12.32f }, { frontLine, 37.87f, 47.99f, 4.22f }, { amberPunch, 26.75f, 37.22f, 10.81f },
        { silk, 7.43f, 16.64f, 21.87f },
    };

    for (const auto& c : cases)
    {
        auto compressor = makeCompressor (c.curve, 100.0f, 0.0f);
        // The 0.1 s of silence before the step outlasts the 20 ms knob ramp, so the attack is
        // measured with the curve already at amount 100.
        const int onset = samples (0.1), end = onset + samples (0.5);
        float at5 = 0, at20 = 0, at200 = 0;

        // The upper end is inclusive because the last reading is taken at exactly that index.
        for (int i = 0; i <= end + samples (0.2); ++i)
        {
            float left = i < onset ? 0.0f : (i < end ? 1.0f : 0.001f), right = left;
            compressor.process (left, right);
            if (i == onset + samples (0.005))
                at5 = compressor.getGainReductionDb();
            if (i == onset + samples (0.02))
                at20 = compressor.getGainReductionDb();
            if (i == end + samples (0.2))
                at200 = compressor.getGainReductionDb();
        }

        EXPECT_NEAR (at5, c.after5Ms, 0.3f) << "curve " << c.curve;
        // The figures tell slow followers from fast ones: polish would settle near 39.5 dB on this
        // step but has reached only 13.63 after 20 ms, while snap is already close to its cap of
        // 24.
        EXPECT_NEAR (at20, c.after20Ms, 0.3f) << "curve " << c.curve;
        EXPECT_NEAR (at200, c.release200Ms, 0.3f) << "curve " << c.curve;
    }
}

TEST (CurveCompressor, CurvePointInterpolatesAlongTheKnob)
{
    CurveCompressor compressor;
    compressor.prepare (rate);
    compressor.setCurve (polish);

    // setAmount takes effect at once, without processing. 5.5 is halfway between the columns at 0
    // and 11, so the threshold is halfway between 0 and −7.01.
    compressor.setAmount (5.5f);
    EXPECT_NEAR (compressor.getThresholdDb(), -3.505f, 1.0e-4f);
    EXPECT_NEAR (compressor.getRatio(), 1.92f, 1.0e-4f);
    EXPECT_NEAR (compressor.getKneeDb(), 10.37f, 1.0e-4f);
    EXPECT_NEAR (toDb (compressor.getMakeupGain()), 1.44f, 1.0e-4f);

    // Exactly on a breakpoint gives that column, from either side of it.
    compressor.setAmount (11.0f);
    EXPECT_FLOAT_EQ (compressor.getThresholdDb(), -7.01f);
    compressor.setAmount (70.0f);
    EXPECT_FLOAT_EQ (compressor.getRatio(), 5.82f);

    // Out-of-range amounts and curve indexes clamp.
    compressor.setAmount (140.0f);
    EXPECT_FLOAT_EQ (compressor.getThresholdDb(), -45.26f);
    // Index 9 lands on the last curve, silk, and −3 below on the first, polish; the thresholds
    // read afterwards show which column was used.
    compressor.setCurve (9);
    compressor.setAmount (100.0f);
    EXPECT_FLOAT_EQ (compressor.getThresholdDb(), -51.6f);
    compressor.setCurve (-3);
    compressor.setAmount (-5.0f);
    EXPECT_FLOAT_EQ (compressor.getThresholdDb(), 0.0f);
    EXPECT_FLOAT_EQ (compressor.getRatio(), 1.0f);
    EXPECT_EQ (compressor.getCurve(), polish);
    // Comparing addresses proves that both indexes return the same table entry, not merely equal
    // values.
    EXPECT_EQ (&getCompressorTimingProfile (-1), &getCompressorTimingProfile (0));
    EXPECT_EQ (&getCompressorColorProfile (12), &getCompressorColorProfile (6));
}

TEST (CurveCompressor, KnobRampsOver20MsAndRestartsFromWhereItIs)
{
    auto compressor = makeCompressor (polish, 100.0f, 100.0f);
    const int ramp = static_cast<int> (std::floor (0.02 * rate));

    // Silence is enough here: each processed pair advances the ramp, and the curve point does not
    // depend on the signal.
    auto step = [&compressor] (int count) {
        for (int i = 0; i < count; ++i)
        {
            float left = 0.0f, right = 0.0f;
            compressor.process (left, right);
        }
    };

    // Halfway through the ramp the knob is at 50: two thirds of the way from the 40 to the 55 column.
    step (ramp / 2);
    EXPECT_NEAR (compressor.getThresholdDb(), -23.45f + (2.0f / 3.0f) * (-31.31f + 23.45f), 0.01f);

    // A nearly equal target does not restart the ramp.
    compressor.setMacroAmount (std::nextafter (100.0f, 200.0f));
    // nextafter moves the target by the smallest possible float step. If that restarted the 20 ms
    // ramp, the remaining half would end short of 100 and the exact threshold below would not be
    // reached.
    step (ramp - ramp / 2);
    EXPECT_FLOAT_EQ (compressor.getThresholdDb(), -45.26f);

    // A new target ramps from the current value over the full length again.
    compressor.setMacroAmount (40.0f);
    step (ramp / 2);
    // Halfway from 100 down to 40 is 70, which is a breakpoint, so the expected value is that
    // column's threshold.
    EXPECT_NEAR (compressor.getThresholdDb(), -37.27f, 0.01f); // the knob at 70
    step (ramp - ramp / 2);
    EXPECT_FLOAT_EQ (compressor.getThresholdDb(), -23.45f);
}

TEST (CurveCompressor, AmountZeroIsTransparentWhateverTheColour)
{
    juce::Random random (11);
    std::vector<float> noise ((size_t) samples (0.2));
    for (auto& x : noise)
        x = random.nextFloat() * 2.0f - 1.0f;

    for (int curve = 0; curve < CurveCompressor::numCurves; ++curve)
        for (float color : { 0.0f, 100.0f, 200.0f })
        {
            auto compressor = makeCompressor (curve, 0.0f, color);
            const auto output = run (compressor, noise);
            // Compared bit for bit: at amount 0 even a multiplication that rounds would fail, so
            // reduction, make-up, colour and saturation all have to drop out.
            ASSERT_EQ (output, noise) << "curve " << curve << ", colour " << color;
            EXPECT_FALSE (compressor.isColorActive());
        }
}

TEST (CurveCompressor, ColourFiltersShapeTheToneByTheKnobs)
{
    struct Case
    {
        int curve;
        float color, amount;
        double frequency;
        float expectedDb;
    };
    // Gain of the colour stage alone (against colour 0 at the same amount) on a quiet tone that the
    // compressor leaves alone. Colour 100 gives half the peaks and no shelf, colour 200 everything;
    // the amount fades the colour in up to 40.
    const Case cases[] {
        { polish, 100, 40, 250.0, 2.452f },  { polish, 200, 40, 250.0, 4.902f },   { polish, 200, 20, 250.0, 2.451f },
        { polish, 200, 40, 20000.0, -6.543f }, { polish, 150, 40, 20000.0, -2.093f }, { silk, 100, 100, 4120.0, -6.991f },
        { silk, 200, 100, 4120.0, -14.038f }, { frontLine, 200, 100, 250.0, 0.0f }, { frontLine, 200, 100, 4000.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        // 1e-4 is −80 dBFS, under the thresholds of these curves, so the reduction does not mix
        // with the colour being measured.
        const auto tone = sine (c.frequency, 1.0e-4f, 0.5);
        auto flat = makeCompressor (c.curve, c.amount, 0.0f);
        auto coloured = makeCompressor (c.curve, c.amount, c.color);
        const float reference = amplitudeAt (run (flat, tone), c.frequency, 0.1);
        const float measured = amplitudeAt (run (coloured, tone), c.frequency, 0.1);

        // Dividing by the run with colour 0 cancels the make-up gain. In dB the fade is linear:
        // polish at 250 Hz gives 4.902 at amount 40 and 2.451 at amount 20.
        EXPECT_NEAR (toDb (measured / reference), c.expectedDb, 0.05f)
            << "curve " << c.curve << ", colour " << c.color << ", amount " << c.amount << ", " << c.frequency << " Hz";
        // Front Line reports no active colour even at 200, matching its two 0 dB rows.
        EXPECT_EQ (coloured.isColorActive(), c.curve != frontLine);
    }
}

TEST (CurveCompressor, OnlyAmberPunchSaturatesAddingOddHarmonics)
{
    // Amount 11, a −30 dBFS tone below every knee: no gain riding, only make-up and (for Amber Punch)
    // the tanh stage at full blend, which adds a third harmonic at −73.6 dB and no even ones.
    const double f = 440.0;
    const float amplitude = std::pow (10.0f, -30.0f / 20.0f);
    const auto tone = sine (f, amplitude, 0.5);

    for (int curve = 0; curve < CurveCompressor::numCurves; ++curve)
    {
        auto compressor = makeCompressor (curve, 11.0f, 0.0f);
        const auto output = run (compressor, tone);
        const float fundamental = amplitudeAt (output, f, 0.1);
        const float second = amplitudeAt (output, 2.0 * f, 0.1);
        const float third = amplitudeAt (output, 3.0 * f, 0.1);

        EXPECT_EQ (compressor.getGainReductionDb(), 0.0f) << "curve " << curve;
        // tanh is symmetric about zero, so it bends both half waves alike and even harmonics
        // cancel; the −100 dB limit leaves room for rounding.
        EXPECT_LT (toDb (second / fundamental), -100.0f) << "curve " << curve;
        if (curve == amberPunch)
        {
            EXPECT_FLOAT_EQ (compressor.getSaturationBlend(), 1.0f);
            EXPECT_NEAR (toDb (third / fundamental), -73.57f, 0.1f);
            EXPECT_NEAR (toDb (fundamental / amplitude), 3.215f, 0.01f);
        }
        else
        {
            EXPECT_EQ (compressor.getSaturationBlend(), 0.0f);
            EXPECT_LT (toDb (third / fundamental), -100.0f) << "curve " << curve;
        }
    }

    // Below amount 11 the blend grows with the knob.
    auto compressor = makeCompressor (amberPunch, 5.5f, 0.0f);
    // Processing has to come first, as the blend follows the ramped knob. Once the knob is at 5.5
    // the blend is 5.5 / 11 = 0.5.
    run (compressor, tone);
    EXPECT_NEAR (compressor.getSaturationBlend(), 0.5f, 1.0e-4f);
}

TEST (CurveCompressor, SilenceSettlesWithoutReduction)
{
    auto compressor = makeCompressor (silk, 100.0f, 200.0f);
    run (compressor, sine (1000.0, 1.0f, 0.3));
    // Confirms that the colour filters are running, since otherwise the decay checked below would
    // say nothing about their state.
    ASSERT_TRUE (compressor.isColorActive());
    const auto output = run (compressor, std::vector<float> ((size_t) samples (2.0), 0.0f));

    EXPECT_NEAR (compressor.getGainReductionDb(), 0.0f, 1.0e-3f);
    for (auto x : output)
        ASSERT_TRUE (std::isfinite (x));
    // A small bound instead of exact zero: the filters may still be decaying, but 1e-20 is far
    // below audibility and still well above the denormal range of float, which starts near
    // 1.2e-38.
    EXPECT_LT (std::abs (output.back()), 1.0e-20f);
}

TEST (CurveCompressor, NonFiniteInputIsSilencedAndForgotten)
{
    auto compressor = makeCompressor (polish, 100.0f, 200.0f);
    // Fills the followers and filters with a real signal first, so the bad samples meet a unit in
    // use.
    run (compressor, sine (1000.0, 0.01f, 0.2));

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // The sample counts as silence; what comes out is the colour filters' ringing.
        float left = bad, right = bad;
        compressor.process (left, right);
        EXPECT_TRUE (std::isfinite (left));
        EXPECT_LT (std::abs (left), 1.0f);
    }

    // A NaN that got into a filter or follower would persist from sample to sample, so a full
    // second of normal signal is checked afterwards.
    const auto output = run (compressor, sine (1000.0, 0.01f, 1.0));
    for (auto x : output)
        ASSERT_TRUE (std::isfinite (x));
    // 40 dB is the cap of polish. A follower still holding infinity would sit on it, while this
    // −40 dBFS tone needs only a few dB; a NaN fails the comparison too.
    EXPECT_LT (compressor.getGainReductionDb(), 40.0f);
}

TEST (CurveCompressor, ColourDesignsStayStableAtLowRates)
{
    // At 16 kHz the 8 kHz peak of Amber Punch and the 14 kHz shelf of Blend Glue sit at or above Nyquist;
    // they are designed at 0.45·rate instead.
    for (int curve : { amberPunch, blendGlue, snap })
    {
        // Set up by hand because makeCompressor prepares at 88.2 kHz. At 16 kHz the design limit
        // is 0.45 · 16000 = 7200 Hz.
        CurveCompressor compressor;
        compressor.prepare (16000.0);
        compressor.setCurve (curve);
        compressor.setMacroAmount (100.0f);
        compressor.setColor (200.0f);

        juce::Random random (5);
        float peak = 0.0f;
        for (int i = 0; i < 32000; ++i)
        {
            float left = 0.1f * (random.nextFloat() * 2.0f - 1.0f), right = left;
            compressor.process (left, right);
            ASSERT_TRUE (std::isfinite (left)) << "curve " << curve;
            peak = juce::jmax (peak, std::abs (left));
        }
        // The input stays within ±0.1, so 100 allows a thousandfold gain; an unstable filter would
        // pass that within the two seconds.
        EXPECT_LT (peak, 100.0f) << "curve " << curve;
    }
}

TEST (CurveCompressor, BlockFormMatchesThePairByPairForm)
{
    using velmor::test::forms::differenceDb;

    struct Knobs
    {
        int curve;
        float amount, color;
    };
    struct Case
    {
        const char* what;
        std::vector<int> blockSizes; // taken in turn
        float inputGain;
        int poisonEvery;
        std::function<Knobs (int block)> knobs; // set at the start of each block, as the processor does
    };
    // In the third row 40 blocks span 5264 samples, about 60 ms, so each curve outlasts the knob
    // ramp. In the fourth the amount target moves every 7 blocks, about 10 ms, so ramps are cut
    // off halfway.
    const Case cases[] {
        { "the benchmark's Polish row", { 256 }, 1.0f, 0, [] (int) { return Knobs { polish, 50.0f, 100.0f }; } },
        { "the benchmark's Amber Punch row", { 256 }, 1.0f, 0, [] (int) { return Knobs { amberPunch, 100.0f, 200.0f }; } },
        { "every curve in turn, odd blocks", { 37, 256, 1, 300, 64 }, 0.5f, 0,
          [] (int b) { return Knobs { (b / 40) % 7, 80.0f, 150.0f }; } },
        { "knobs moving mid-ramp", { 256, 100, 19 }, 1.0f, 0,
          [] (int b) { return Knobs { dualDrive, 30.0f + 30.0f * (float) ((b / 7) % 3), 40.0f * (float) ((b / 11) % 6) }; } },
        { "quiet and non-finite input", { 128, 33 }, 0.01f, 997, [] (int) { return Knobs { silk, 100.0f, 200.0f }; } },
    };

    for (const auto& c : cases)
    {
        const auto input = velmor::test::forms::voice (rate, 3.0, c.inputGain, c.poisonEvery);
        // Both forms work in place, so each gets its own copy of the input.
        auto reference = input, blocks = input;
        CurveCompressor pairByPair, blockwise;
        pairByPair.prepare (rate);
        blockwise.prepare (rate);

        for (size_t start = 0, b = 0; start < input.left.size(); ++b)
        {
            const int n = (int) std::min ((size_t) c.blockSizes[b % c.blockSizes.size()], input.left.size() - start);
            const auto knobs = c.knobs ((int) b);
            // Both units get the same knobs before either processes the block, so ramps start at
            // the same sample in each.
            for (auto* unit : { &pairByPair, &blockwise })
            {
                unit->setCurve (knobs.curve);
                unit->setMacroAmount (knobs.amount);
                unit->setColor (knobs.color);
            }

            for (int i = 0; i < n; ++i)
                pairByPair.process (reference.left[start + (size_t) i], reference.right[start + (size_t) i]);
            blockwise.process (blocks.left.data() + start, blocks.right.data() + start, n);
            start += (size_t) n;
        }

        // The audio may differ by rounding, down at −100 dB, but the final reduction must be
        // identical: the block form may not take shortcuts in the level detection.
        EXPECT_LE (differenceDb (reference, blocks), -100.0) << c.what;
        EXPECT_EQ (pairByPair.getGainReductionDb(), blockwise.getGainReductionDb()) << c.what;
    }
}
