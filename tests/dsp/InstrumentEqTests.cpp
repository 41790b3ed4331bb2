#include "dsp/InstrumentEq.h"
#include "dsp/InstrumentEqCategories.h"

#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmor::test::tone;

namespace
{
constexpr double fs = 48000.0;

void loadCategory (InstrumentEq& eq, int index)
{
    const auto& bands = getInstrumentEqCategories()[(size_t) index].bands;
    for (int i = 0; i < InstrumentEq::numBands; ++i)
        eq.setBandEnabled (i, i < (int) bands.size());
    for (size_t i = 0; i < bands.size(); ++i)
        eq.setBand ((int) i, bands[i].frequency, bands[i].q, bands[i].type);
}

// Gain in dB of the EQ for a steady sine, measured after the filters have settled.
double gainDbAt (InstrumentEq& eq, double frequency, double rate = fs)
{
    const int length = (int) rate; // one second
    juce::AudioBuffer<float> buffer (2, length);
    fillSine (buffer, frequency, rate, 0.1f);
    eq.reset();
    eq.process (buffer);
    const int settle = length / 2;
    return toDb (amplitudeAt (buffer, 0, frequency, rate, settle, length - settle) / 0.1);
}
} // namespace

TEST (InstrumentEqCategories, TableHoldsSixCategoriesInOrder)
{
    const auto& categories = getInstrumentEqCategories();
    ASSERT_EQ (categories.size(), 6u);

    const char* names[] = { "General", "Acoustic Guitar", "Piano", "Keyboards", "Bass", "Guitar" };
    const size_t counts[] = { 6, 6, 5, 3, 7, 7 };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (categories[i].name, names[i]);
        EXPECT_EQ (categories[i].bands.size(), counts[i]) << names[i];
    }

    EXPECT_EQ (&categories, &getInstrumentEqCategories());
    EXPECT_EQ (categories[2].bands[0].name, "Rumble");
    EXPECT_EQ (categories[2].bands[0].type, 0); // a peak, not a shelf
    EXPECT_EQ (categories[5].bands[6].name, "Brightness");
    EXPECT_FLOAT_EQ (categories[5].bands[6].q, 4.32f);
}

// Bands of the category table as the instrument EQ's description gives them, and each one bends the
// response at the frequency given there (+12 dB at a peak, half of it at a shelf's corner).
TEST (InstrumentEqCategories, BandsAsDescribed)
{
    constexpr int peak = 0, lowShelf = 1, highShelf = 2;
    struct Row { int category, band; const char* name; float hz, q; int type; };
    const Row rows[] = {
        { 0, 0, "Sub Bass", 60, 0.65f, lowShelf },      { 0, 4, "Presence", 6010, 2.87f, peak },
        { 0, 5, "High", 7056, 0.65f, highShelf },       { 1, 0, "Rumble", 55, 0.65f, lowShelf },
        { 1, 2, "Body", 250, 1.71f, peak },             { 1, 3, "Quake", 1192, 0.27f, peak },
        { 1, 5, "Refreshment", 10157, 0.65f, highShelf }, { 2, 0, "Rumble", 101, 0.65f, peak },
        { 2, 4, "Brilliance", 10172, 2.87f, highShelf }, { 3, 1, "Funky", 901, 2.58f, peak },
        { 3, 2, "Presence", 4022, 0.97f, peak },        { 4, 3, "Fretness", 851, 2.87f, peak },
        { 4, 6, "Buzz", 3839, 1.6f, peak },             { 5, 3, "Singing", 806, 0.19f, peak },
        { 5, 5, "High", 6019, 4.32f, peak },
    };

    const auto& categories = getInstrumentEqCategories();
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.category) + "/" + r.name);
        const auto& spec = categories[(size_t) r.category].bands[(size_t) r.band];
        EXPECT_EQ (spec.name, r.name);
        EXPECT_FLOAT_EQ (spec.frequency, r.hz);
        EXPECT_FLOAT_EQ (spec.q, r.q);
        EXPECT_EQ (spec.type, r.type);

        InstrumentEq eq;
        eq.prepare (fs);
        loadCategory (eq, r.category);
        eq.setBandGain (r.band, 12.0f);
        EXPECT_NEAR (gainDbAt (eq, r.hz), r.type == peak ? 12.0 : 6.0, 0.1);
    }
}

// +12 dB on one band: a peak gives +12 dB at its centre, a shelf half of it at its corner, and the other bands
// at 0 dB add nothing.
TEST (InstrumentEq, EveryBandOfEveryCategoryBendsAtItsFrequency)
{
    const auto& categories = getInstrumentEqCategories();
    for (size_t c = 0; c < categories.size(); ++c)
        for (size_t b = 0; b < categories[c].bands.size(); ++b)
        {
            const auto& spec = categories[c].bands[b];
            InstrumentEq eq;
            eq.prepare (fs);
            loadCategory (eq, (int) c);
            eq.setBandGain ((int) b, 12.0f);

            const double expected = spec.type == 1 || spec.type == 2 ? 6.0 : 12.0;
            EXPECT_NEAR (gainDbAt (eq, spec.frequency), expected, 0.1) << categories[c].name << " / " << spec.name;

            if (spec.type == 1)
                EXPECT_NEAR (gainDbAt (eq, spec.frequency / 8.0), 12.0, 1.0) << spec.name;
            if (spec.type == 2)
                EXPECT_NEAR (gainDbAt (eq, juce::jmin (spec.frequency * 2.0, 0.45 * fs)), 12.0, 1.5) << spec.name;
        }
}

TEST (InstrumentEq, ZeroGainIsFlatAndDisabledBandsDoNotRun)
{
    InstrumentEq eq;
    eq.prepare (fs);
    loadCategory (eq, 4);
    for (double f : { 60.0, 471.0, 851.0, 3839.0, 12000.0 })
        EXPECT_NEAR (gainDbAt (eq, f), 0.0, 0.01) << f;

    eq.setBandGain (3, 12.0f);
    eq.setBandEnabled (3, false);
    EXPECT_NEAR (gainDbAt (eq, 851.0), 0.0, 0.01);
}

// Only the left filters run on a one-channel buffer, and the right ones keep a clean state for a later stereo
// block.
TEST (InstrumentEq, OneChannelRunsTheLeftFiltersOnly)
{
    InstrumentEq mono, stereo;
    for (auto* eq : { &mono, &stereo })
    {
        eq->prepare (fs);
        loadCategory (*eq, 0);
        eq->setBandGain (2, 9.0f);
    }

    juce::AudioBuffer<float> one (1, 4800), two (2, 4800);
    fillSine (one, 1000.0, fs, 0.3f);
    fillSine (two, 1000.0, fs, 0.3f);
    mono.process (one);
    stereo.process (two);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (one.getSample (0, i), two.getSample (0, i));

    juce::AudioBuffer<float> next (2, 64), reference (2, 64);
    fillSine (next, 1000.0, fs, 0.3f);
    reference.makeCopyOf (next);
    mono.process (next);
    InstrumentEq fresh;
    fresh.prepare (fs);
    loadCategory (fresh, 0);
    fresh.setBandGain (2, 9.0f);
    fresh.process (reference);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (next.getSample (1, i), reference.getSample (1, i)); // right filter state untouched
}

// −100 dB on every band: peaks floor their factor instead of dividing by zero, shelves cut fully; bands above
// 0.45·fs at low rates are designed at 0.45·fs; a gain that is not a number leaves the band flat.
TEST (InstrumentEq, ExtremeGainsAndLowRatesStayFinite)
{
    for (double rate : { 16000.0, 22050.0, 48000.0 })
        for (size_t c = 0; c < getInstrumentEqCategories().size(); ++c)
            for (float gain : { -100.0f, -200.0f, 12.0f })
            {
                InstrumentEq eq;
                eq.prepare (rate);
                loadCategory (eq, (int) c);
                for (int b = 0; b < InstrumentEq::numBands; ++b)
                    eq.setBandGain (b, gain);

                juce::AudioBuffer<float> buffer (2, 8000);
                fillSine (buffer, 440.0, rate, 0.5f);
                eq.process (buffer);
                EXPECT_TRUE (allFinite (buffer)) << rate << " Hz, category " << c << ", " << gain << " dB";
                EXPECT_LT (buffer.getMagnitude (0, 8000), 50.0f);
            }

    InstrumentEq eq;
    eq.prepare (fs);
    loadCategory (eq, 3);
    eq.setBandGain (1, -100.0f);
    EXPECT_LT (gainDbAt (eq, 901.0), -60.0);

    eq.setBandGain (1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR (gainDbAt (eq, 901.0), 0.0, 0.01);
}

// A band's new gain, a new category's shapes and bands switched off or on by it glide there: in the 50 ms
// after the change no sample steps further from the one before than in the steady signal on either side.
TEST (InstrumentEq, GainsAndBandShapesGlide)
{
    using Setting = std::function<void (InstrumentEq&)>;
    struct Case { const char* name; double frequency; Setting before, change; };
    const Case cases[] = {
        { "gain", 1002.0, [] (auto& eq) { loadCategory (eq, 0); eq.setBandGain (2, -12.0f); },
          [] (auto& eq) { eq.setBandGain (2, 12.0f); } },
        { "category", 220.0, [] (auto& eq) { loadCategory (eq, 0); eq.setBandGain (1, -12.0f); },
          [] (auto& eq) { loadCategory (eq, 2); } },
        { "band switched off", 3839.0, [] (auto& eq) { loadCategory (eq, 4); eq.setBandGain (6, -12.0f); },
          [] (auto& eq) { loadCategory (eq, 3); } },
        { "band switched on", 1000.0, [] (auto& eq) { loadCategory (eq, 3); eq.setBandGain (6, -12.0f); },
          [] (auto& eq) { loadCategory (eq, 4); } },
    };

    for (const auto& c : cases)
    {
        InstrumentEq eq;
        eq.prepare (fs);
        c.before (eq);
        EXPECT_LT (stepAcrossChange (eq, c.frequency, fs, c.change), 1.25f) << c.name;
    }
}
