#include "dsp/InstrumentPreamp.h"

#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmor::test::tone;

namespace
{
constexpr double fs = 48000.0;

// The default amplitude is small enough for the drive curve to act as a straight line, so the
// result shows filters and level only. It reads channel 1, which covers the right-hand filters.
double gainDbAt (InstrumentPreamp& preamp, double frequency, float amplitude = 0.01f)
{
    const int length = (int) fs;
    juce::AudioBuffer<float> buffer (2, length);
    fillSine (buffer, frequency, fs, amplitude);
    // Clears filter state left by an earlier measurement; settings must survive it, as callers
    // make them before this call.
    preamp.reset();
    preamp.process (buffer);
    return toDb (amplitudeAt (buffer, 1, frequency, fs, length / 2, length / 2) / amplitude);
}
} // namespace

// Small signals pass at unity whatever the drive; a full-scale input is held at ±tanh(k)/k with
// k = 1 + 14·drive/100, so drive 100 peaks near ±1/15.
TEST (InstrumentPreamp, DriveCurveKeepsSmallSignalsAndLimitsThePeak)
{
    for (float drive : { 0.0f, 25.0f, 50.0f, 100.0f })
    {
        InstrumentPreamp preamp;
        preamp.prepare (fs);
        preamp.setDrive (drive);
        // Drive 25 gives k = 4.5 and drive 100 gives k = 15.
        const float k = 1.0f + drive / 100.0f * 14.0f;

        EXPECT_NEAR (gainDbAt (preamp, 1000.0, 1.0e-4f), 0.0, 0.01) << drive;

        juce::AudioBuffer<float> square (1, 2000);
        // Each half cycle lasts 500 samples, so samples 499 and 999 are the last of the first
        // positive and negative halves, where the filters have settled.
        for (int i = 0; i < 2000; ++i)
            square.setSample (0, i, (i / 500) % 2 == 0 ? 1.0f : -1.0f);
        preamp.reset();
        preamp.process (square);
        // Drive 0 must skip the curve altogether: k would be 1 there, and tanh(1) would hold the
        // peak at about 0.76 instead of 1.
        const float expected = drive > 0.0f ? std::tanh (k) / k : 1.0f;
        EXPECT_NEAR (square.getSample (0, 499), expected, 1.0e-4f) << drive;
        EXPECT_NEAR (square.getSample (0, 999), -expected, 1.0e-4f) << drive;
    }

    InstrumentPreamp preamp;
    preamp.setDrive (250.0f);
    EXPECT_EQ (preamp.getDrive(), 100.0f);
    preamp.setDrive (-3.0f);
    EXPECT_EQ (preamp.getDrive(), 0.0f);
    // The second argument is k itself, not the drive in percent.
    EXPECT_NEAR (InstrumentPreamp::shapeSample (1.0f, 15.0f), 1.0f / 15.0f, 1.0e-6f);
}

// Bass: low shelf at 150 Hz; mid: peak at 900 Hz; treble: high shelf at 4500 Hz.
TEST (InstrumentPreamp, ToneStackBendsItsThreeBands)
{
    struct Case { float bass, mid, treble; double frequency, expectedDb, tolerance; };
    // Tolerances are tight at a centre or corner, where the gain is exact, and wider far out,
    // where a shelf is still approaching its full gain.
    const Case cases[] = {
        { 12.0f, 0.0f, 0.0f, 30.0, 12.0, 0.8 },
        { 12.0f, 0.0f, 0.0f, 150.0, 6.0, 0.1 },
        { 12.0f, 0.0f, 0.0f, 8000.0, 0.0, 0.2 },
        { -12.0f, 0.0f, 0.0f, 30.0, -12.0, 0.8 },
        { 0.0f, 12.0f, 0.0f, 900.0, 12.0, 0.05 },
        { 0.0f, -12.0f, 0.0f, 900.0, -12.0, 0.05 },
        { 0.0f, 12.0f, 0.0f, 60.0, 0.0, 0.5 },
        { 0.0f, 0.0f, 12.0f, 4500.0, 6.0, 0.1 },
        { 0.0f, 0.0f, 12.0f, 18000.0, 12.0, 1.0 },
        { 0.0f, 0.0f, 12.0f, 200.0, 0.0, 0.2 },
        { 0.0f, 0.0f, 0.0f, 1000.0, 0.0, 0.01 },
    };

    for (const auto& c : cases)
    {
        InstrumentPreamp preamp;
        preamp.prepare (fs);
        preamp.setBass (c.bass);
        preamp.setMid (c.mid);
        preamp.setTreble (c.treble);
        EXPECT_NEAR (gainDbAt (preamp, c.frequency), c.expectedDb, c.tolerance)
            << c.bass << "/" << c.mid << "/" << c.treble << " dB at " << c.frequency << " Hz";
    }
}

TEST (InstrumentPreamp, LevelScalesAndSilencesAtMinus100)
{
    InstrumentPreamp preamp;
    preamp.prepare (fs);
    preamp.setLevel (-6.0f);
    EXPECT_NEAR (gainDbAt (preamp, 1000.0), -6.0, 0.01);
    preamp.setLevel (-100.0f);
    // getLevel returns the linear factor, and −100 dB must give exactly 0 rather than 0.00001.
    EXPECT_EQ (preamp.getLevel(), 0.0f);

    // A peak of −100 dB must not divide by zero in its design.
    preamp.setLevel (0.0f);
    preamp.setMid (-100.0f);
    preamp.setBass (-100.0f);
    juce::AudioBuffer<float> buffer (2, 4800);
    // 900 Hz is the centre of the mid band, where its cut is deepest.
    fillSine (buffer, 900.0, fs, 0.5f);
    preamp.process (buffer);
    EXPECT_TRUE (allFinite (buffer));
}

// One channel runs the left filters; further channels are left alone.
TEST (InstrumentPreamp, ChannelsBeyondTheSecondAreUntouched)
{
    InstrumentPreamp preamp;
    preamp.prepare (fs);
    // Drive and treble would both change the signal, so an identical third channel shows that it
    // was not processed.
    preamp.setDrive (80.0f);
    preamp.setTreble (6.0f);
    juce::AudioBuffer<float> buffer (3, 480);
    fillSine (buffer, 3000.0, fs, 0.8f);
    juce::AudioBuffer<float> original;
    original.makeCopyOf (buffer);
    preamp.process (buffer);
    for (int i = 0; i < 480; ++i)
    {
        EXPECT_EQ (buffer.getSample (2, i), original.getSample (2, i));
        // Both sides get the same input from the same cleared state, so their filters must agree
        // bit for bit.
        EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
    }
}

// A setting changed between blocks glides there: in the 50 ms after it no sample steps further from the one
// before than in the steady signal on either side (a jump of the gain, the curve or a filter's design would).
TEST (InstrumentPreamp, SettingsGlideInsteadOfStepping)
{
    using Setting = std::function<void (InstrumentPreamp&)>;
    struct Case { const char* name; double frequency; Setting before, change; };
    const Case cases[] = {
        { "drive leaves 0", 220.0, {}, [] (auto& p) { p.setDrive (30.0f); } },
        { "drive", 220.0, [] (auto& p) { p.setDrive (10.0f); }, [] (auto& p) { p.setDrive (100.0f); } },
        { "mid", 900.0, [] (auto& p) { p.setMid (12.0f); }, [] (auto& p) { p.setMid (-12.0f); } },
        { "treble", 6000.0, [] (auto& p) { p.setTreble (-12.0f); }, [] (auto& p) { p.setTreble (12.0f); } },
        { "level", 220.0, [] (auto& p) { p.setLevel (-12.0f); }, [] (auto& p) { p.setLevel (12.0f); } },
    };

    for (const auto& c : cases)
    {
        InstrumentPreamp preamp;
        preamp.prepare (fs);
        if (c.before)
            c.before (preamp);
        EXPECT_LT (stepAcrossChange (preamp, c.frequency, fs, c.change), 1.25f) << c.name;
    }
}
