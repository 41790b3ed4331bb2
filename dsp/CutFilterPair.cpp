/*
 * Filters audio through a high-pass and then a low-pass, with one filter per channel and type. The
 * two channels of a type share a coefficient object but keep separate states, so a redesign
 * written through channel 0 serves both. The setters redesign only when the corner moves, and
 * leave the states running.
 */
#include "CutFilterPair.h"

#include "DspMath.h"

#include <cmath>

CutFilterPair::CutFilterPair()
{
    // These stay flat until prepare or a moved knob designs them; the stored corners alone do not
    // filter.
    auto highPassCoefficients = dspmath::makeBiquadCoefficients();
    auto lowPassCoefficients = dspmath::makeBiquadCoefficients();

    for (size_t ch = 0; ch < 2; ++ch)
    {
        highPass[ch].coefficients = highPassCoefficients;
        lowPass[ch].coefficients = lowPassCoefficients;
    }

    reset();
}

float CutFilterPair::normalisedToCutoffHz (float knob) noexcept
{
    // Equal knob steps are equal frequency ratios: a third of the travel is a decade, and 0.5
    // gives 20 · 31.62 ≈ 632 Hz.
    return 20.0f * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, knob));
}

void CutFilterPair::prepare (double rate)
{
    // The rate must be stored first, because both designs read it.
    sampleRate = rate > 0.0 ? rate : 44100.0;
    updateHighPass();
    updateLowPass();
    reset();
}

void CutFilterPair::reset()
{
    for (auto& filter : highPass)
        filter.reset();
    for (auto& filter : lowPass)
        filter.reset();
}

void CutFilterPair::setLowCut (float knob)
{
    const float f = normalisedToCutoffHz (knob);
    if (juce::approximatelyEqual (f, lowCutHz))
        return;

    lowCutHz = f;
    updateHighPass();
}

void CutFilterPair::setHighCut (float knob)
{
    const float f = normalisedToCutoffHz (knob);
    if (juce::approximatelyEqual (f, highCutHz))
        return;

    highCutHz = f;
    updateLowPass();
}

// Both design helpers hold the corner at or below 0.45·fs, where a 20 kHz corner would break at low rates.
void CutFilterPair::updateHighPass()
{
    *highPass[0].coefficients = dspmath::makeHighPass (sampleRate, lowCutHz);
}

void CutFilterPair::updateLowPass()
{
    *lowPass[0].coefficients = dspmath::makeLowPass (sampleRate, highCutHz);
}

void CutFilterPair::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        // Rows are stages in processing order, columns are channels.
        dspmath::IirFilter* const stages[2][2] { { &highPass[0], &highPass[1] }, { &lowPass[0], &lowPass[1] } };
        dspmath::IirFilter::processPairCascade (stages, left, right, numSamples);
    }
    else if (buffer.getNumChannels() == 1)
    {
        auto* samples = buffer.getWritePointer (0);
        highPass[0].process (samples, numSamples);
        lowPass[0].process (samples, numSamples);
    }
}
