/*
 * Limits a channel pair with one shared gain, so the stereo image does not shift when one side is
 * louder. The pair's level drives a smoothed envelope in dB, the excess over the ceiling becomes a
 * target gain, and a second smoother moves the applied gain towards it. A hard clip catches peaks
 * that arrive before the gain has fallen. Envelope and gain persist between blocks, and prepare
 * must set the coefficients first.
 */
#include "OutputLimiter.h"

#include "DspMath.h"

#include <cmath>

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

    // An envelope of 5.7 dB asks for −6 dB of gain; one of −20 dB would ask for +19.7, which the
    // zero limit turns into no change.
    const float target = juce::jmin (ceilingDb - envelopeDb, 0.0f);
    // A falling gain uses the fast attack, a recovering one the slow release.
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
        process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else if (channels == 1)
        process (buffer.getWritePointer (0), buffer.getWritePointer (0), numSamples);
}

void OutputLimiter::process (float* left, float* right, int numSamples) noexcept
{
    dspmath::linkedGainBlock (
        left, right, numSamples, envelopeDb, gainDb, attackCoef, releaseCoef,
        [] (float envelope) { return juce::jmin (ceilingDb - envelope, 0.0f); },
        [] (float& l, float& r, float gain)
        {
            // Both products first: in a mono buffer the two are one sample.
            const float a = l * gain, b = r * gain;
            // With a mono sample of 0.8 and a gain of 0.5, writing before the second product would
            // give 0.2 instead of 0.4.
            l = juce::jlimit (-clipLevel, clipLevel, a);
            r = juce::jlimit (-clipLevel, clipLevel, b);
        });
}
