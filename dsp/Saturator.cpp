/*
 * Bends each sample with a tanh curve whose steepness k differs between positive and negative
 * input, then blends the result with the dry sample. Changes of drive or voicing go through
 * updateK, which derives both k values and their normalisers once, so that process and shapeSample
 * only read them. The mix needs no such update.
 */
#include "Saturator.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr float minimumK = 0.2f; // drive 0 stays nearly linear instead of dividing by tanh(0)

struct Voicing
{
    float positive, negative;
};

constexpr Voicing voicings[] = { { 2.0f, 1.7f }, { 1.5f, 1.425f }, { 4.0f, 2.8f }, { 2.8f, 2.24f } };
} // namespace

void Saturator::setDrive (float amount) noexcept
{
    drive = juce::jlimit (0.0f, 100.0f, amount) / 50.0f;
    updateK();
}

void Saturator::setVoicing (int voicing) noexcept
{
    const auto& v = voicings[voicing >= 1 && voicing <= 3 ? voicing : 0];
    positiveFactor = v.positive;
    negativeFactor = v.negative;
    updateK();
}

void Saturator::setMix (float amount) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
}

void Saturator::updateK() noexcept
{
    // At drive 2, voicing 0 gives k = 4 and 3.4. At drive 0 both sides fall to 0.2, whose
    // normaliser is 1 / 0.197, about 5.07.
    positiveK = juce::jmax (minimumK, drive * positiveFactor);
    negativeK = juce::jmax (minimumK, drive * negativeFactor);
    positiveNormaliser = 1.0f / std::tanh (positiveK);
    negativeNormaliser = 1.0f / std::tanh (negativeK);
}

float Saturator::shapeSample (float x) const noexcept
{
    return x >= 0.0f ? dspmath::fastTanh (positiveK * x) * positiveNormaliser
                     : dspmath::fastTanh (negativeK * x) * negativeNormaliser;
}

void Saturator::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (mix <= 0.0f)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Needed even at full mix, because 0 times NaN is still NaN.
            const float x = std::isfinite (data[i]) ? data[i] : 0.0f;
            data[i] = (1.0f - mix) * x + mix * shapeSample (x);
        }
    }
}
