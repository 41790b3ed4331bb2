/*
 * Shapes the instrument in place: each sample passes a tanh curve, a bass shelf, a mid peak, a
 * treble shelf and an output level, in that order. The setters hand targets to ramps and filters;
 * process() moves towards them sample by sample while anything still glides, and takes a shorter
 * path with fixed factors once all has settled. Until the first process() after prepare() or
 * reset(), the fresh flag makes settings take effect at once, as there is no sound to glide from.
 */
#include "InstrumentPreamp.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr float bassHz = 150.0f, bassQ = 0.707f;
constexpr float midHz = 900.0f, midQ = 0.7f;
constexpr float trebleHz = 4500.0f, trebleQ = 0.707f;
constexpr float maxDriveFactor = 14.0f; // k runs from 1 to 15
constexpr int rampChunk = 64;

// Drive 0 gives k = 1, 50 gives 1 + 0.5 · 14 = 8 and 100 gives 15. With the drive clamped, k stays
// above 0, as the division in shapeSample() needs.
float driveFactor (float drive) noexcept
{
    return 1.0f + drive / 100.0f * maxDriveFactor;
}
} // namespace

void InstrumentPreamp::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    for (auto* filter : { &bassFilter, &midFilter, &trebleFilter })
        filter->prepare (sampleRate);
    for (auto* ramp : { &driveRamp, &shapeRamp, &levelRamp })
        ramp->prepare (sampleRate);
    // Set before the designs below, so that they snap to the new rate's coefficients instead of
    // gliding from those of the old one.
    fresh = true;
    updateBassFilter();
    updateMidFilter();
    updateTrebleFilter();
    reset();
}

void InstrumentPreamp::reset()
{
    for (auto* filter : { &bassFilter, &midFilter, &trebleFilter })
        filter->reset();
    for (auto* ramp : { &driveRamp, &shapeRamp, &levelRamp })
        ramp->snap();
    fresh = true;
}

void InstrumentPreamp::setDrive (float amount) noexcept
{
    drive = juce::jlimit (0.0f, 100.0f, amount);
    driveRamp.setTarget (driveFactor (drive));
    // At drive 0 the factor is still 1, and tanh (x) is not x, so the factor alone can't take the
    // curve out; this second ramp fades it.
    shapeRamp.setTarget (drive > 0.0f ? 1.0f : 0.0f);
    if (fresh)
    {
        driveRamp.snap();
        shapeRamp.snap();
    }
}

void InstrumentPreamp::setBass (float dB) noexcept
{
    if (juce::approximatelyEqual (dB, bass))
        return;
    bass = dB;
    updateBassFilter();
}

void InstrumentPreamp::setMid (float dB) noexcept
{
    if (juce::approximatelyEqual (dB, mid))
        return;
    mid = dB;
    updateMidFilter();
}

void InstrumentPreamp::setTreble (float dB) noexcept
{
    if (juce::approximatelyEqual (dB, treble))
        return;
    treble = dB;
    updateTrebleFilter();
}

void InstrumentPreamp::setLevel (float dB) noexcept
{
    levelRamp.setTarget (dspmath::dbToGain (dB));
    if (fresh)
        levelRamp.snap();
}

void InstrumentPreamp::glideTo (InstrumentBiquad& filter, const dspmath::Biquad& design) noexcept
{
    if (fresh)
        filter.snapTo (design);
    else
        filter.glideTo (design);
}

void InstrumentPreamp::updateBassFilter() noexcept
{
    // Shelf designs take a linear factor, hence the conversion; the mid peak is given its gain in
    // dB.
    glideTo (bassFilter, dspmath::makeLowShelf (sampleRate, bassHz, bassQ, dspmath::dbToGain (bass)));
}

void InstrumentPreamp::updateMidFilter() noexcept
{
    // A peak's factor floors at −100 dB: its design divides by the factor.
    glideTo (midFilter, dspmath::makePeak (sampleRate, midHz, midQ, mid));
}

void InstrumentPreamp::updateTrebleFilter() noexcept
{
    glideTo (trebleFilter, dspmath::makeHighShelf (sampleRate, trebleHz, trebleQ, dspmath::dbToGain (treble)));
}

bool InstrumentPreamp::isSettled() const noexcept
{
    return driveRamp.isSettled() && shapeRamp.isSettled() && levelRamp.isSettled() && bassFilter.isSettled()
        && midFilter.isSettled() && trebleFilter.isSettled();
}

void InstrumentPreamp::process (juce::AudioBuffer<float>& buffer) noexcept
{
    fresh = false;
    const int channels = juce::jmin (2, buffer.getNumChannels());
    if (! isSettled())
    {
        processMoving (buffer, channels);
        return;
    }

    const float k = driveRamp.getCurrent();
    // With the ramps at rest the curve is either fully in or fully out, so the drive setting alone
    // decides.
    const bool driven = drive > 0.0f;
    const float level = levelRamp.getCurrent();
    const int numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            float x = samples[i];
            if (driven)
                x = shapeSample (x, k);
            samples[i] = trebleFilter.processSample (ch, midFilter.processSample (ch, bassFilter.processSample (ch, x))) * level;
        }
    }

    for (auto* filter : { &bassFilter, &midFilter, &trebleFilter })
        filter->snapToZero();
}

// Sample by sample, both channels on the same gliding settings.
void InstrumentPreamp::processMoving (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    float k[rampChunk], shape[rampChunk], level[rampChunk];
    float* samples[2] = { channels > 0 ? buffer.getWritePointer (0) : nullptr,
                          channels > 1 ? buffer.getWritePointer (1) : nullptr };

    for (int start = 0; start < buffer.getNumSamples(); start += rampChunk)
    {
        const int n = juce::jmin (rampChunk, buffer.getNumSamples() - start);
        // One set of values per chunk serves both channels; filling inside the channel loop would
        // move the ramps twice.
        driveRamp.fill (k, n);
        shapeRamp.fill (shape, n);
        levelRamp.fill (level, n);

        for (int i = 0; i < n; ++i)
        {
            // Stepped once per frame, ahead of both channels, so left and right run on the same
            // coefficients.
            bassFilter.step();
            midFilter.step();
            trebleFilter.step();
            for (int ch = 0; ch < channels; ++ch)
            {
                const float x = samples[ch][start + i];
                // Moves from the plain to the shaped sample: x = 0.8, a shaped value of 0.4 and
                // shape 0.25 give 0.8 − 0.1 = 0.7.
                const float shaped = x + shape[i] * (shapeSample (x, k[i]) - x);
                const float y = trebleFilter.processSample (ch, midFilter.processSample (ch, bassFilter.processSample (ch, shaped)));
                samples[ch][start + i] = y * level[i];
            }
        }
    }

    for (auto* filter : { &bassFilter, &midFilter, &trebleFilter })
        filter->snapToZero();
}
