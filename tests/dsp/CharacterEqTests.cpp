/*
 * Checks a character equaliser, made of a low cut, a high cut, three peak bands and a drive stage,
 * against biquads computed separately in double precision. A Setting goes through apply into the
 * unit and through referenceDb into the reference, and the two responses are compared, either from
 * sines run through process or from getMagnitudeAt. Further tests cover the voicing table, the
 * clamping and return values of the setters, the static response curve, extreme input, decay to
 * silence and gliding between settings. Units are prepared with their sample rate before settings
 * are applied.
 */
#include "common/HighBand.h"
#include "dsp/CharacterEq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// For amplitude ratios. The energy ratio in the glide test goes through the function of the same
// name in band instead.
double toDb (double gain) { return 20.0 * std::log10 (gain); }

// Independent reference: the cookbook biquads in double precision, evaluated on the unit circle.
struct Reference
{
    // The coefficients are not divided by a0; magnitudeAt takes the ratio of the full polynomials,
    // so a common factor cancels out.
    double b0, b1, b2, a0, a1, a2;

    // Puts z⁻¹ = e^(−j2πf/fs) into the transfer function. At 0 Hz z⁻¹ is 1 and the high pass
    // numerator sums to zero, so its magnitude there is 0.
    double magnitudeAt (double f, double fs) const
    {
        const auto z1 = std::polar (1.0, -2.0 * pi * f / fs);
        return std::abs ((b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1));
    }

    // Keeps design frequencies below Nyquist: at 22050 Hz the limit is 9922.5 Hz. At 48 kHz it is
    // 21600 Hz, above every frequency the voicing table or a cut asks for in these tests.
    static double designHz (double f, double fs) { return std::min (f, 0.45 * fs); }

    static Reference peak (double f0, double q, double dB, double fs)
    {
        // The 40 in the exponent makes a the square root of the linear gain, because at the centre
        // the response is (alpha · a) / (alpha / a) = a². For 6 dB a is about 1.41 and the gain
        // about 2.
        const double w = 2.0 * pi * designHz (f0, fs) / fs, alpha = std::sin (w) / (2.0 * q);
        const double a = std::pow (10.0, dB / 40.0);
        return { 1 + alpha * a, -2 * std::cos (w), 1 - alpha * a, 1 + alpha / a, -2 * std::cos (w), 1 - alpha / a };
    }

    static Reference highPass (double f0, double fs)
    {
        // sin(w)/√2 is sin(w)/(2Q) with Q = 1/√2, the Butterworth case: the cut is 3.01 dB down at
        // its corner and has no resonance.
        const double w = 2.0 * pi * designHz (f0, fs) / fs, alpha = std::sin (w) / std::sqrt (2.0), c = std::cos (w);
        return { (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha };
    }

    static Reference lowPass (double f0, double fs)
    {
        // The same Butterworth Q as in highPass, with the zeros at Nyquist instead of 0 Hz.
        const double w = 2.0 * pi * designHz (f0, fs) / fs, alpha = std::sin (w) / std::sqrt (2.0), c = std::cos (w);
        return { (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha };
    }
};

// The tables below fill this by position, so the order of the fields matters. Gains are in dB
// before the voicing's factor; the cut knobs run from 0 to 1.
struct Setting
{
    int voicing;
    float lowDb, midDb, highDb, lowCutKnob, highCutKnob;
    double fs;
};

// The stages run in series, so their magnitudes multiply. The drive is left out, which makes this
// valid only for signals quiet enough to stay linear.
double referenceDb (const Setting& s, double f)
{
    // The table row comes from the unit's own code, so a wrong row would go unnoticed here; the
    // two table tests compare it with typed numbers.
    const auto v = getCharacterEqVoicing (s.voicing);
    const double cutLow = 20.0 * std::pow (1000.0, std::clamp ((double) s.lowCutKnob, 0.0, 1.0));
    const double cutHigh = 20.0 * std::pow (1000.0, std::clamp ((double) s.highCutKnob, 0.0, 1.0));
    // The knob is clamped before the voicing's factor applies, so a band can exceed 12 dB: 12 ·
    // 1.33 ≈ 16 dB for the low band of voicing 2.
    const auto clampDb = [] (float dB) { return std::clamp ((double) dB, -12.0, 12.0); };
    const Reference stages[] = { Reference::highPass (cutLow, s.fs), Reference::lowPass (cutHigh, s.fs),
                                 Reference::peak (v.lowHz, v.lowQ, clampDb (s.lowDb) * v.lowGainFactor, s.fs),
                                 Reference::peak (v.midHz, v.midQ, clampDb (s.midDb) * v.midGainFactor, s.fs),
                                 Reference::peak (v.highHz, v.highQ, clampDb (s.highDb) * v.highGainFactor, s.fs) };
    double product = 1.0;
    for (const auto& stage : stages)
        product *= stage.magnitudeAt (f, s.fs);
    return toDb (product);
}

// Calls all six setters whatever has changed. Those given their present value report no change, so
// on a running unit only the differing settings start to move.
void apply (CharacterEq& eq, const Setting& s)
{
    eq.setVoicing (s.voicing);
    eq.setLowGain (s.lowDb);
    eq.setMidGain (s.midDb);
    eq.setHighGain (s.highDb);
    eq.setLowCut (s.lowCutKnob);
    eq.setHighCut (s.highCutKnob);
}

// Steady-state gain of a quiet sine (the drive stays linear), from one DFT bin over whole cycles.
double measuredDb (CharacterEq& eq, double f, double fs, int channel)
{
    // The first half second is discarded as the filters' transient. Callers must pass whole
    // numbers of Hz: with a broken cycle in the window, the sum would no longer give the amplitude
    // exactly.
    const int settle = (int) fs / 2, length = (int) fs; // 1 s holds a whole number of cycles of any integer Hz
    constexpr float amplitude = 0.001f;
    juce::AudioBuffer<float> buffer (2, settle + length);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * pi * f * i / fs));

    // Without this the tail of the previous frequency would run into the new measurement, as
    // callers reuse one unit for several frequencies.
    eq.reset();
    eq.process (buffer);

    std::complex<double> sum;
    for (int i = settle; i < settle + length; ++i)
        sum += (double) buffer.getSample (channel, i) * std::polar (1.0, -2.0 * pi * f * i / fs);
    // Over N samples a sine of amplitude A sums to A · N/2 in its bin, hence the factor 2 and the
    // division by length. Dividing by the input amplitude leaves the gain.
    return toDb (2.0 * std::abs (sum) / length / amplitude);
}
} // namespace

TEST (CharacterEq, VoicingTableAndFallback)
{
    const auto clarity = getCharacterEqVoicing (2);
    EXPECT_FLOAT_EQ (clarity.lowHz, 192.0f);
    EXPECT_FLOAT_EQ (clarity.lowQ, 1.14f);
    EXPECT_FLOAT_EQ (clarity.lowGainFactor, 1.33f);
    EXPECT_FLOAT_EQ (getCharacterEqVoicing (7).drive, 3.0f);
    EXPECT_FLOAT_EQ (getCharacterEqVoicing (5).drive, 1.5f);

    // The table has rows 0 to 7. An index on either side must give the neutral row 0 and not read
    // outside the table.
    for (int index : { -1, 8, 100, -100000 })
    {
        const auto v = getCharacterEqVoicing (index);
        EXPECT_FLOAT_EQ (v.lowHz, 180.0f) << index;
        EXPECT_FLOAT_EQ (v.midHz, 1000.0f) << index;
        EXPECT_FLOAT_EQ (v.lowQ, 0.707f) << index;
        EXPECT_FLOAT_EQ (v.drive, 0.0f) << index;
    }
}

// Rows of the voicing table as the module's description gives them: the response display and the
// linear-phase filter read the same table.
TEST (CharacterEq, VoicingRowsAsDescribed)
{
    // Voicings 2 and 5 are missing from these rows; the test above checks some of their values.
    struct Row { int index; float lowHz, midHz, highHz, lowQ, midQ, highQ, drive, lowGain, midGain, highGain; };
    const Row rows[] = {
        { 0, 180, 1000, 5000, 0.707f, 0.7f, 0.7f, 0, 1, 1, 1 },
        { 1, 356, 5374, 8146, 0.45f, 0.17f, 0.29f, 0, 1.01f, 0.74f, 0.75f },
        { 3, 230, 4839, 10211, 0.35f, 0.77f, 0.93f, 0, 0.84f, 1.14f, 1.26f },
        { 4, 86, 1016, 7125, 0.48f, 0.22f, 0.35f, 0, 0.97f, 0.44f, 0.9f },
        { 6, 180, 5568, 17809, 0.27f, 0.19f, 0.12f, 0, 1.01f, 0.89f, 1.33f },
        { 7, 40, 8869, 9888, 0.12f, 0.49f, 0.15f, 3.0f, 0.85f, 0.72f, 0.71f },
    };

    for (const auto& r : rows)
    {
        const auto v = getCharacterEqVoicing (r.index);
        // Both arrays list the values in the same order, so the column number in a failure message
        // points to the same field in each.
        const float typed[] = { r.lowHz, r.midHz, r.highHz, r.lowQ, r.midQ, r.highQ, r.drive, r.lowGain, r.midGain, r.highGain };
        const float read[] = { v.lowHz, v.midHz, v.highHz, v.lowQ, v.midQ, v.highQ, v.drive, v.lowGainFactor, v.midGainFactor, v.highGainFactor };
        for (size_t i = 0; i < std::size (typed); ++i)
            EXPECT_FLOAT_EQ (read[i], typed[i]) << "voicing " << r.index << ", column " << i;
    }
}

TEST (CharacterEq, CutKnobMapsLogarithmicallyAndClamps)
{
    // The knob covers three decades, hz = 20 · 1000^knob: 0.25 gives 20 · 5.623 = 112.468 Hz.
    // Values outside 0 to 1 end at the nearest limit. The tolerance is relative, so 20 Hz is
    // checked as tightly as 20 kHz.
    const std::pair<float, double> rows[] = { { 0.0f, 20.0 },     { 0.25f, 112.468 }, { 0.5f, 632.456 },
                                              { 1.0f, 20000.0 },  { -0.5f, 20.0 },    { 3.0f, 20000.0 } };
    for (const auto& [knob, hz] : rows)
        EXPECT_NEAR (normalisedToCharacterCutHz (knob), hz, hz * 1e-5) << knob;
}

// Every voicing, measured with sines through both channels, against the reference filters.
TEST (CharacterEq, VoicingResponsesMatchTheReferenceFilters)
{
    // The voicing here is a placeholder that the loop overwrites. The second setting also moves
    // the cuts, to about 159 Hz and 7.1 kHz, so 50 Hz and 15 kHz are measured on their slopes.
    const Setting settings[] = {
        { 0, 6.0f, -6.0f, 9.0f, 0.0f, 1.0f, 48000.0 },
        { 0, -12.0f, 12.0f, -3.0f, 0.3f, 0.85f, 48000.0 },
    };

    for (int voicing = 0; voicing < 8; ++voicing)
    {
        for (auto setting : settings)
        {
            setting.voicing = voicing;
            CharacterEq eq;
            eq.prepare (setting.fs);
            apply (eq, setting);

            const auto v = getCharacterEqVoicing (voicing);
            // The table's centres are rounded because measuredDb needs whole numbers of Hz.
            for (double f : { 50.0, (double) std::round (v.lowHz), (double) std::round (v.midHz),
                              (double) std::round (v.highHz), 15000.0 })
            {
                const double expected = referenceDb (setting, f);
                // Even frequencies read the left channel, odd ones the right: 5374 Hz uses channel
                // 0 and 8869 Hz channel 1.
                const int channel = (int) f % 2;
                EXPECT_NEAR (measuredDb (eq, f, setting.fs, channel), expected, 0.1)
                    << "voicing " << voicing << " at " << f << " Hz, channel " << channel;
                // The computed response has no measurement error, so it gets a tolerance ten times
                // tighter than the sine.
                EXPECT_NEAR (toDb (eq.getMagnitudeAt (f)), expected, 0.01) << "voicing " << voicing << " at " << f;
            }
        }
    }
}

// Numbers straight from the voicing table, and design frequencies clamped below Nyquist at a low rate.
TEST (CharacterEq, PeakGainsAtTheCentresAndClampedDesigns)
{
    struct Row
    {
        Setting setting;
        // A tolerance of 0 marks a row without a typed result: the expected value then comes from
        // referenceDb, with 0.1 dB allowed.
        double frequency, expectedDb, tolerance;
    };
    const Row rows[] = {
        { { 2, 6.0f, 0.0f, 0.0f, 0.0f, 1.0f, 48000.0 }, 192.0, 7.98, 0.05 },   // Clarity low: 6 · 1.33
        { { 4, 0.0f, -12.0f, 0.0f, 0.0f, 1.0f, 48000.0 }, 1016.0, -5.28, 0.05 }, // Contour mid: −12 · 0.44
        { { 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 48000.0 }, 1000.0, 0.0, 0.01 },   // flat
        { { 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 48000.0 }, 20.0, -3.01, 0.05 },   // low cut sits at 20 Hz
        // At 22050 Hz the 17809 Hz peak and the 20 kHz cut are designed at 0.45 · fs.
        { { 6, 0.0f, 0.0f, 12.0f, 0.0f, 1.0f, 22050.0 }, 9922.0, 0.0, 0.0 },
        { { 2, 0.0f, 0.0f, 12.0f, 0.0f, 1.0f, 22050.0 }, 9922.0, 0.0, 0.0 },
    };

    for (const auto& row : rows)
    {
        CharacterEq eq;
        eq.prepare (row.setting.fs);
        apply (eq, row.setting);
        const double expected = row.tolerance > 0.0 ? row.expectedDb : referenceDb (row.setting, row.frequency);
        EXPECT_NEAR (measuredDb (eq, row.frequency, row.setting.fs, 0), expected, row.tolerance > 0 ? row.tolerance : 0.1)
            << "voicing " << row.setting.voicing << " at " << row.frequency << " Hz";
        // Nyquist is where the high cut has its zeros, so the magnitude may be zero there but must
        // not turn into NaN or infinity.
        EXPECT_TRUE (std::isfinite (eq.getMagnitudeAt (row.setting.fs / 2)));
    }
}

TEST (CharacterEq, DriveSaturatesOnlyTheDrivenVoicings)
{
    EXPECT_NEAR (applyDrive (1.0f, 3.0f), std::tanh (3.0) / 3.0, 1e-6);
    EXPECT_NEAR (applyDrive (1.0f, 3.0f), 0.332, 0.001);
    // With drive 0 the formula tanh(drive)/drive would be 0/0, so this case has to return the
    // sample unchanged, bit for bit.
    EXPECT_EQ (applyDrive (0.7f, 0.0f), 0.7f);

    // A full-scale 1 kHz sine with flat bands: its peak leaves as tanh(drive)/drive.
    const std::pair<int, double> rows[] = { { 0, 1.0 }, { 3, 1.0 }, { 5, std::tanh (1.5) / 1.5 }, { 7, std::tanh (3.0) / 3.0 } };
    for (const auto& [voicing, expectedPeak] : rows)
    {
        CharacterEq eq;
        eq.prepare (48000.0);
        eq.setVoicing (voicing);
        juce::AudioBuffer<float> buffer (2, 48000);
        // 1 kHz at 48 kHz has 48 samples per cycle, so sample 12 of each cycle falls right on the
        // crest and the sampled peak is the true one.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (float) std::sin (2.0 * pi * 1000.0 * i / 48000.0));
        eq.process (buffer);
        // Only the second half counts, so the filters' start-up cannot raise the peak.
        EXPECT_NEAR (buffer.getMagnitude (0, 24000, 24000), expectedPeak, 0.01) << voicing;
        EXPECT_NEAR (buffer.getMagnitude (1, 24000, 24000), expectedPeak, 0.01) << voicing;
    }
}

// Each setter compares the clamped value with the one it holds and returns true only if they
// differ. The calls build on one another, so their order matters.
TEST (CharacterEq, SettersReportOnlyRealChangesAndClamp)
{
    CharacterEq eq;
    eq.prepare (48000.0);

    // A fresh unit is already at voicing 0 with its gains at 0 dB and the cuts fully open, so
    // setting these values is no change.
    EXPECT_FALSE (eq.setVoicing (0));
    EXPECT_TRUE (eq.setVoicing (3));
    EXPECT_FALSE (eq.setVoicing (3));

    EXPECT_FALSE (eq.setLowGain (0.0f));
    EXPECT_TRUE (eq.setLowGain (3.0f));
    EXPECT_FALSE (eq.setLowGain (3.0f));
    EXPECT_TRUE (eq.setMidGain (40.0f));
    EXPECT_FALSE (eq.setMidGain (12.0f)); // clamped to the same 12 dB
    EXPECT_FLOAT_EQ (eq.getMidGainDb(), 12.0f);
    // −30 clamps to the −12 dB already held, so the second call reports no change.
    EXPECT_TRUE (eq.setHighGain (-12.0f));
    EXPECT_FALSE (eq.setHighGain (-30.0f));

    EXPECT_FALSE (eq.setLowCut (-1.0f));  // still 20 Hz
    EXPECT_FALSE (eq.setHighCut (2.0f));  // still 20 kHz
    EXPECT_TRUE (eq.setLowCut (0.5f));
    EXPECT_NEAR (eq.getLowCutHz(), 632.456f, 0.01f);
    EXPECT_FALSE (eq.setLowCut (0.5f));
    // The cuts may cross: the high cut goes to 20 Hz while the low cut stays at 632 Hz.
    EXPECT_TRUE (eq.setHighCut (0.0f));
    EXPECT_FLOAT_EQ (eq.getHighCutHz(), 20.0f);

    // A rejected value leaves the filters as they were.
    const double before = eq.getMagnitudeAt (230.0);
    // The low gain is already 3 dB, so the call does nothing and the magnitude must be identical,
    // not just close. 230 Hz is the low band's centre in voicing 3, where a change would show
    // most.
    eq.setLowGain (3.0f);
    EXPECT_EQ (eq.getMagnitudeAt (230.0), before);
}

// The static function works from bare settings, without a unit, and must draw the same response as
// a unit given those settings. No audio runs here, so getMagnitudeAt has to answer for new
// settings straight away.
TEST (CharacterEq, ResponseCurveMatchesTheUnitAndFloorsAtMinus60)
{
    const Setting setting { 3, 5.0f, -7.0f, 10.0f, 0.2f, 0.9f, 48000.0 };
    CharacterEq eq;
    eq.prepare (setting.fs);
    apply (eq, setting);

    CharacterEq::ResponseCurve frequencies {};
    // Logarithmic spacing from 20 Hz at index 0 to 20 kHz at index 159.
    for (int i = 0; i < CharacterEq::responseCurvePoints; ++i)
        frequencies[(size_t) i] = 20.0f * std::pow (1000.0f, (float) i / 159.0f);

    const auto curve = CharacterEq::computeResponseCurve (setting.voicing, setting.lowDb, setting.midDb, setting.highDb,
                                                          setting.lowCutKnob, setting.highCutKnob, setting.fs,
                                                          frequencies);
    for (size_t i = 0; i < curve.size(); ++i)
        EXPECT_NEAR (curve[i], std::max (-60.0, toDb (eq.getMagnitudeAt (frequencies[i]))), 1e-3) << frequencies[i];

    // Crossed cuts bury the low end far below the floor; at 0 Hz the low cut's magnitude is exactly 0.
    frequencies[0] = 0.0f;
    // Knob 1 puts the low cut at 20 kHz and knob 0 the high cut at 20 Hz. Point 80, near 646 Hz,
    // lies about five octaves from both; at 12 dB per octave each, that is around −120 dB. The 0
    // Hz point would be minus infinity without the floor.
    const auto buried = CharacterEq::computeResponseCurve (0, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 48000.0, frequencies);
    EXPECT_EQ (buried[0], -60.0f);
    EXPECT_EQ (buried[1], -60.0f);
    EXPECT_EQ (buried[80], -60.0f);
}

// Extreme and out-of-range values at low and high rates: bounded, finite output.
TEST (CharacterEq, ExtremeSettingsStayFinite)
{
    // The fixed seed gives the same noise on each run, so a failure can be repeated. Its peaks of
    // 4 lie 12 dB above full scale.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-4.0f, 4.0f);

    for (double fs : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        for (int voicing = 0; voicing < 8; ++voicing)
        {
            // The gains of ±1000 rely on the setters' clamp; unclamped, 1000 dB would overflow a
            // float.
            for (float gain : { -12.0f, 12.0f, -1000.0f, 1000.0f })
            {
                // Cuts fully open, cuts crossed, and knobs outside their range.
                for (auto cuts : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f }, std::pair { -5.0f, 5.0f } })
                {
                    CharacterEq eq;
                    eq.prepare (fs);
                    apply (eq, { voicing, gain, -gain, gain, cuts.first, cuts.second, fs });

                    juce::AudioBuffer<float> buffer (2, 4096);
                    for (int i = 0; i < 2048; ++i)
                        for (int ch = 0; ch < 2; ++ch)
                            buffer.setSample (ch, i, noise (random));
                    // A new AudioBuffer holds undefined samples, so the second half is cleared
                    // explicitly. It shows that the filters' ringing stays bounded after the noise
                    // stops.
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.clear (ch, 2048, 2048);

                    for (int start = 0; start < 4096; start += 512)
                    {
                        // The block is a view into the larger buffer: processing happens in place,
                        // and the filter states carry over from one block to the next.
                        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 512);
                        eq.process (block);
                    }

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < buffer.getNumSamples(); ++i)
                        {
                            const float y = buffer.getSample (ch, i);
                            ASSERT_TRUE (std::isfinite (y) && std::abs (y) < 100.0f)
                                << fs << " Hz, voicing " << voicing << ", gain " << gain << ", sample " << i;
                        }
                    ASSERT_TRUE (std::isfinite (eq.getMagnitudeAt (0.25 * fs)));
                }
            }
        }
    }
}

// Without the processor's denormal flushing, the filter states still snap to zero once the input is silent.
TEST (CharacterEq, SilenceSettlesToExactZero)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int voicing = 0; voicing < 8; ++voicing)
    {
        CharacterEq eq;
        eq.prepare (48000.0);
        // The largest boosts with the cuts open give the states plenty of energy to lose.
        apply (eq, { voicing, 12.0f, 12.0f, 12.0f, 0.0f, 1.0f, 48000.0 });

        juce::AudioBuffer<float> block (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                block.setSample (ch, i, noise (random));
        eq.process (block);

        for (int b = 0; b < 200; ++b) // about 2 s
        {
            // process writes its output into the block, so it must be cleared each time, or the
            // unit would be fed its own tail.
            block.clear();
            eq.process (block);
        }
        // Only the last block is checked, and for exact zero: a recursive filter's tail would
        // otherwise shrink through ever smaller values.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (ch, i), 0.0f) << "voicing " << voicing;
    }
}

// Only two channels are processed; a third must come back as it went in. Equal input on the first
// two must also give equal output.
TEST (CharacterEq, ChannelsBeyondTheSecondAndTinyBlocksAreHandled)
{
    CharacterEq eq;
    eq.prepare (48000.0);
    eq.setMidGain (12.0f);

    juce::AudioBuffer<float> buffer (3, 17);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 17; ++i)
            buffer.setSample (ch, i, 0.5f);
    eq.process (buffer);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (buffer.getSample (2, i), 0.5f);
    EXPECT_EQ (buffer.getSample (0, 16), buffer.getSample (1, 16));

    // One sample at a time gives the same output as one block.
    CharacterEq a, b;
    // Voicing 7 has the strongest drive, so the comparison covers the saturation as well as the
    // filters.
    a.prepare (48000.0);
    b.prepare (48000.0);
    a.setVoicing (7);
    b.setVoicing (7);
    juce::AudioBuffer<float> whole (1, 64), single (1, 1);
    for (int i = 0; i < 64; ++i)
        whole.setSample (0, i, (float) std::sin (0.3 * i));
    // The copy is taken before process overwrites whole, so that the second unit gets the same
    // input sample by sample.
    juce::AudioBuffer<float> copy (whole);
    a.process (whole);
    for (int i = 0; i < 64; ++i)
    {
        single.setSample (0, 0, copy.getSample (0, i));
        b.process (single);
        EXPECT_EQ (single.getSample (0, 0), whole.getSample (0, i));
    }
}

// A voicing change or a knob moved in one step glides: on a steady 220 Hz tone it adds next to nothing above
// 4 kHz (a step of the filters puts a click there), and after the glide the filters are exactly the design
// of the new settings.
TEST (CharacterEq, ChangesGlideAndLandOnTheirDesign)
{
    struct Change
    {
        const char* what;
        Setting to;
    };
    const Setting from { 2, 3.0f, -3.0f, 4.0f, 0.0f, 1.0f, 48000.0 };
    // Each row changes one thing from the starting setting. The cut knobs land at about 2047 Hz
    // for 0.67 and 390 Hz for 0.43.
    const Change changes[] = {
        { "voicing to Amber Glow", { 7, 3.0f, -3.0f, 4.0f, 0.0f, 1.0f, 48000.0 } },
        { "voicing to Contour", { 4, 3.0f, -3.0f, 4.0f, 0.0f, 1.0f, 48000.0 } },
        { "low gain across its range", { 2, -12.0f, -3.0f, 4.0f, 0.0f, 1.0f, 48000.0 } },
        { "mid gain across its range", { 2, 3.0f, 12.0f, 4.0f, 0.0f, 1.0f, 48000.0 } },
        { "low cut up to 2 kHz", { 2, 3.0f, -3.0f, 4.0f, 0.67f, 1.0f, 48000.0 } },
        { "high cut down to 400 Hz", { 2, 3.0f, -3.0f, 4.0f, 0.0f, 0.43f, 48000.0 } },
    };

    for (const auto& c : changes)
    {
        CharacterEq eq;
        eq.prepare (48000.0);
        apply (eq, from);

        // changeAt must be a multiple of blockSize, here 47 · 256, because the loop compares it
        // with block starts; otherwise the change would not be applied at all.
        const int blockSize = 256, length = 24064, changeAt = 12032;
        juce::AudioBuffer<float> audio (2, length);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, 0.3f * (float) std::sin (2.0 * pi * 220.0 * i / 48000.0));
        for (int start = 0; start < length; start += blockSize)
        {
            if (start == changeAt)
                apply (eq, c.to);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, blockSize);
            eq.process (block);
        }

        // 30 ms from the change on: the same changes made at once read −21 to −43 dBc, glided −79 to −109.
        namespace band = velmor::test::highband;
        const auto high = band::aboveFourKilohertz (audio, 48000.0);
        // 1440 samples are 30 ms at 48 kHz. The energy above 4 kHz is set against the whole energy
        // of the same stretch, so a change in the tone's level does not shift the limit.
        EXPECT_LT (band::toDb (band::energy (high, changeAt, 1440) / band::energy (audio, changeAt, 1440)), -60.0) << c.what;
        // About 250 ms of audio have followed the change, and the glide must be over by then.
        EXPECT_FALSE (eq.isGliding()) << c.what;

        CharacterEq settled;
        settled.prepare (48000.0);
        apply (settled, c.to);
        // Compared exactly with a unit that was given the target directly: the glide has to end by
        // taking over the designed values, not by stopping somewhere close to them.
        for (double f : { 60.0, 220.0, 1000.0, 5000.0, 12000.0 })
            EXPECT_EQ (eq.getMagnitudeAt (f), settled.getMagnitudeAt (f)) << c.what << " at " << f << " Hz";
    }
}
