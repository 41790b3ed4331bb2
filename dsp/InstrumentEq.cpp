#include "InstrumentEq.h"

#include "DspMath.h"

#include <cmath>

void InstrumentEq::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    for (auto& band : bands)
    {
        band.filter.prepare (sampleRate);
        band.dirty = true;
    }
    reset();
}

void InstrumentEq::reset()
{
    for (auto& band : bands)
    {
        band.filter.reset();
        band.running = band.enabled;
    }
    fresh = true;
}

void InstrumentEq::setBandGain (int band, float gainDb) noexcept
{
    if (! isBandIndex (band))
        return;

    auto& b = bands[(size_t) band];
    if (b.gain != gainDb) // exact on purpose: also true when either is NaN
    {
        b.gain = gainDb;
        b.dirty = true;
    }
}

void InstrumentEq::setBandEnabled (int band, bool enabled) noexcept
{
    if (! isBandIndex (band))
        return;

    auto& b = bands[(size_t) band];
    if (enabled == b.enabled)
        return;

    b.enabled = enabled;
    if (fresh)
    {
        b.running = enabled;
        b.filter.reset();
        return;
    }

    if (enabled && ! b.running)
    {
        b.filter.startFlat(); // its old state is from before it stopped
        b.running = true;
    }
    b.dirty = true;
}

void InstrumentEq::setBand (int band, float frequency, float q, int type) noexcept
{
    if (! isBandIndex (band))
        return;

    auto& b = bands[(size_t) band];
    if (b.frequency == frequency && b.q == q && b.type == type)
        return;

    b.frequency = frequency;
    b.q = q;
    b.type = type;
    b.dirty = true;
}

dspmath::Biquad InstrumentEq::designBand (const InstrumentEqBand& b) const noexcept
{
    // A gain that is not a number would poison the filter for good; it counts as flat.
    const float gainDb = std::isfinite (b.gain) ? b.gain : 0.0f;

    // Peaks floor their factor at −100 dB (a factor of 0 divides by zero in their design); shelves take 0.
    if (b.type == 1)
        return dspmath::makeLowShelf (sampleRate, b.frequency, b.q, dspmath::dbToGain (gainDb));
    if (b.type == 2)
        return dspmath::makeHighShelf (sampleRate, b.frequency, b.q, dspmath::dbToGain (gainDb));
    return dspmath::makePeak (sampleRate, b.frequency, b.q, gainDb);
}

void InstrumentEq::updateBand (int band) noexcept
{
    if (! isBandIndex (band))
        return;

    auto& b = bands[(size_t) band];
    if (! b.enabled)
        b.filter.glideToFlat();
    else if (fresh)
        b.filter.snapTo (designBand (b));
    else
        b.filter.glideTo (designBand (b));
    b.dirty = false;
}

void InstrumentEq::process (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int i = 0; i < numBands; ++i)
        if (bands[(size_t) i].running && bands[(size_t) i].dirty)
            updateBand (i);
    fresh = false;

    const int numSamples = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    if (channels == 0)
        return;

    // Band after band over the whole channel gives the same numbers as band after band per sample.
    auto* left = buffer.getWritePointer (0);
    auto* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (auto& band : bands)
    {
        if (! band.running)
            continue;

        band.filter.process (left, right, numSamples);
        if (! band.enabled && band.filter.isFlat())
            band.running = false;
    }
}
