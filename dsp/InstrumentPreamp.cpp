/*
 * Shapes an instrument signal in place: each sample passes an optional tanh curve, then the bass
 * shelf, the mid peak and the treble shelf, and last the output gain. Left and right filters share
 * one coefficient object per band, so a design written through the left filter serves both. A tone
 * setter redesigns only its own band, while prepare redesigns all three because the designs depend
 * on the sample rate.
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
} // namespace

InstrumentPreamp::InstrumentPreamp()
{
    // The update functions assign into this shared object and never replace it; pointing bassL at
    // a new one would leave the right channel on the old curve.
    bassL.coefficients = dspmath::makeBiquadCoefficients();
    bassR.coefficients = bassL.coefficients;
    midL.coefficients = dspmath::makeBiquadCoefficients();
    midR.coefficients = midL.coefficients;
    trebleL.coefficients = dspmath::makeBiquadCoefficients();
    trebleR.coefficients = trebleL.coefficients;
}

void InstrumentPreamp::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    updateBassFilter();
    updateMidFilter();
    updateTrebleFilter();
    reset();
}

void InstrumentPreamp::reset()
{
    for (auto* filter : { &bassL, &bassR, &midL, &midR, &trebleL, &trebleR })
        filter->reset();
}

void InstrumentPreamp::setDrive (float amount) noexcept
{
    drive = juce::jlimit (0.0f, 100.0f, amount);
}

void InstrumentPreamp::setBass (float dB) noexcept
{
    // An unchanged gain returns before the redesign, so a repeated call costs one comparison.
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
    level = dspmath::dbToGain (dB);
}

void InstrumentPreamp::updateBassFilter() noexcept
{
    *bassL.coefficients = dspmath::makeLowShelf (sampleRate, bassHz, bassQ, dspmath::dbToGain (bass));
}

void InstrumentPreamp::updateMidFilter() noexcept
{
    // A peak's factor floors at −100 dB: its design divides by the factor.
    *midL.coefficients = dspmath::makePeak (sampleRate, midHz, midQ, mid);
}

void InstrumentPreamp::updateTrebleFilter() noexcept
{
    *trebleL.coefficients = dspmath::makeHighShelf (sampleRate, trebleHz, trebleQ, dspmath::dbToGain (treble));
}

void InstrumentPreamp::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Drive 50 gives k = 1 + 0.5 · 14 = 8, so peaks level off near 1/8.
    const float k = 1.0f + drive / 100.0f * maxDriveFactor;
    // At drive 0, k is 1 and the curve would still bend loud samples, so it is skipped.
    const bool driven = drive > 0.0f;
    const int numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        auto& b = ch == 0 ? bassL : bassR;
        auto& m = ch == 0 ? midL : midR;
        auto& t = ch == 0 ? trebleL : trebleR;

        for (int i = 0; i < numSamples; ++i)
        {
            float x = samples[i];
            if (driven)
                x = shapeSample (x, k);
            samples[i] = t.processSample (m.processSample (b.processSample (x))) * level;
        }

        b.snapToZero();
        m.snapToZero();
        t.snapToZero();
    }
}
