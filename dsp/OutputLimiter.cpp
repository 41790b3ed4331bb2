#include "OutputLimiter.h"

#include "DspMath.h"

namespace
{
constexpr double attackSeconds = 0.0003;
constexpr double releaseSeconds = 0.1;
} // namespace

void OutputLimiter::prepare (double rate)
{
    sampleRate = rate;
    updateCoefficients();
    reset();
}

void OutputLimiter::updateCoefficients()
{
    attackCoef = dspmath::onePoleCoefficient (attackSeconds, sampleRate);
    releaseCoef = dspmath::onePoleCoefficient (releaseSeconds, sampleRate);
}

void OutputLimiter::reset()
{
    envelopeDb = dspmath::silenceDb;
    gainDb = 0.0f;
}

void OutputLimiter::processSample (float& left, float& right) noexcept
{
    // One NaN or Inf in the envelope would hold the gain at its floor for good.
    left = dspmath::finiteOrZero (left);
    right = dspmath::finiteOrZero (right);

    const float level = dspmath::pairLevelDb (left, right);
    dspmath::onePoleStep (envelopeDb, level, level > envelopeDb ? attackCoef : releaseCoef);

    const float target = juce::jmin (ceilingDb - envelopeDb, 0.0f);
    dspmath::onePoleStep (gainDb, target, gainDb > target ? attackCoef : releaseCoef);

    const float gain = dspmath::dbToGain (gainDb);
    left = juce::jlimit (-clipLevel, clipLevel, left * gain);
    right = juce::jlimit (-clipLevel, clipLevel, right * gain);
}

void OutputLimiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (channels >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
            processSample (left[i], right[i]);
    }
    else if (channels == 1)
    {
        auto* mono = buffer.getWritePointer (0);
        for (int i = 0; i < numSamples; ++i)
        {
            float copy = mono[i];
            processSample (mono[i], copy);
        }
    }
}
