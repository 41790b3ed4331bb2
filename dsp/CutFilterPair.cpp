#include "CutFilterPair.h"

#include "DspMath.h"

#include <cmath>

CutFilterPair::CutFilterPair()
{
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
    return 20.0f * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, knob));
}

void CutFilterPair::prepare (double rate)
{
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

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        highPass[(size_t) ch].process (samples, numSamples);
        lowPass[(size_t) ch].process (samples, numSamples);
    }
}
