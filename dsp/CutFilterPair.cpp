#include "CutFilterPair.h"

#include "DspMath.h"

#include <algorithm>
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

    lowCutKnob.setTargetAndSnap (0.0f);
    highCutKnob.setTargetAndSnap (1.0f);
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
    sampleRate = rate > 0.0 ? rate : 44100.0;
    lowCutKnob.prepare (sampleRate, glideSeconds);
    highCutKnob.prepare (sampleRate, glideSeconds);
    reset();
}

void CutFilterPair::reset()
{
    lowCutKnob.snap();
    highCutKnob.snap();
    updateHighPass();
    updateLowPass();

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
    lowCutKnob.setTarget (juce::jlimit (0.0f, 1.0f, knob));
}

void CutFilterPair::setHighCut (float knob)
{
    const float f = normalisedToCutoffHz (knob);
    if (juce::approximatelyEqual (f, highCutHz))
        return;

    highCutHz = f;
    highCutKnob.setTarget (juce::jlimit (0.0f, 1.0f, knob));
}

// Both design helpers hold the corner at or below 0.45·fs, where a 20 kHz corner would break at low rates.
// Settled, the knob is exactly the one set, so the design is the set corner's.
void CutFilterPair::updateHighPass()
{
    *highPass[0].coefficients = dspmath::makeHighPass (sampleRate, normalisedToCutoffHz (lowCutKnob.getCurrent()));
}

void CutFilterPair::updateLowPass()
{
    *lowPass[0].coefficients = dspmath::makeLowPass (sampleRate, normalisedToCutoffHz (highCutKnob.getCurrent()));
}

void CutFilterPair::processStretch (float* left, float* right, int numChannels, int numSamples) noexcept
{
    if (numChannels >= 2)
    {
        dspmath::IirFilter* const stages[2][2] { { &highPass[0], &highPass[1] }, { &lowPass[0], &lowPass[1] } };
        dspmath::IirFilter::processPairCascade (stages, left, right, numSamples);
    }
    else if (numChannels == 1)
    {
        highPass[0].process (left, numSamples);
        lowPass[0].process (left, numSamples);
    }
}

void CutFilterPair::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numChannels == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    if (! isGliding())
    {
        processStretch (left, right, numChannels, numSamples);
        return;
    }

    // Between two designs the coefficients move sample by sample: a step of them, however small, would let
    // a little of what the filter holds back (the voice, for a high low cut) through as a click.
    for (int start = 0; start < numSamples; start += redesignSamples)
    {
        const int n = juce::jmin (redesignSamples, numSamples - start);

        for (auto* knob : { &lowCutKnob, &highCutKnob })
        {
            auto& stage = knob == &lowCutKnob ? highPass : lowPass;
            float from[5];
            std::copy_n (stage[0].coefficients->getRawCoefficients(), 5, from);

            if (! knob->isSettled())
            {
                for (int i = 0; i < n; ++i)
                    knob->next();
                if (knob == &lowCutKnob)
                    updateHighPass();
                else
                    updateLowPass();
            }

            stage[0].processRamped (from, left + start, n);
            if (right != nullptr)
                stage[1].processRamped (from, right + start, n);
        }
    }
}
