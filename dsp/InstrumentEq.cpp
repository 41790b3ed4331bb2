#include "InstrumentEq.h"

#include "DspMath.h"

#include <cmath>

InstrumentEq::InstrumentEq()
{
    for (auto& band : bands)
    {
        band.filterL.coefficients = dspmath::makeBiquadCoefficients();
        band.filterR.coefficients = band.filterL.coefficients;
    }
}

void InstrumentEq::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    for (auto& band : bands)
        band.dirty = true;
    reset();
}

void InstrumentEq::reset()
{
    for (auto& band : bands)
    {
        band.filterL.reset();
        band.filterR.reset();
    }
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
    if (isBandIndex (band))
        bands[(size_t) band].enabled = enabled;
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

void InstrumentEq::updateBand (int band) noexcept
{
    if (! isBandIndex (band))
        return;

    auto& b = bands[(size_t) band];
    // A gain that is not a number would poison the filter for good; it counts as flat.
    const float gainDb = std::isfinite (b.gain) ? b.gain : 0.0f;

    // Peaks floor their factor at −100 dB (a factor of 0 divides by zero in their design); shelves take 0.
    if (b.type == 1)
        *b.filterL.coefficients = dspmath::makeLowShelf (sampleRate, b.frequency, b.q, dspmath::dbToGain (gainDb));
    else if (b.type == 2)
        *b.filterL.coefficients = dspmath::makeHighShelf (sampleRate, b.frequency, b.q, dspmath::dbToGain (gainDb));
    else
        *b.filterL.coefficients = dspmath::makePeak (sampleRate, b.frequency, b.q, gainDb);

    b.dirty = false;
}

void InstrumentEq::process (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int i = 0; i < numBands; ++i)
        if (bands[(size_t) i].enabled && bands[(size_t) i].dirty)
            updateBand (i);

    const int numSamples = buffer.getNumSamples();

    // Band after band over the whole channel gives the same numbers as band after band per sample.
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (auto& band : bands)
        {
            if (! band.enabled)
                continue;

            auto& filter = ch == 0 ? band.filterL : band.filterR;
            filter.process (samples, numSamples);
            filter.snapToZero();
        }
    }
}
