/*
 * Turns a stereo pair down while its level sits below a threshold, with one gain for both channels
 * so their balance holds. A smoothed level envelope sets a target in dB, and a second smoother
 * moves the gain towards it. Call prepare first, since both smoothers use its coefficients.
 */
#include "ExpanderGate.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr double attackSeconds = 0.001;
constexpr double releaseSeconds = 0.15;
} // namespace

void ExpanderGate::prepare (double rate)
{
    sampleRate = rate;
    updateCoefficients();
    reset();
}

void ExpanderGate::updateCoefficients()
{
    attackCoef = dspmath::onePoleCoefficient (attackSeconds, sampleRate);
    releaseCoef = dspmath::onePoleCoefficient (releaseSeconds, sampleRate);
}

void ExpanderGate::reset()
{
    envelopeDb = dspmath::silenceDb;
    gainDb = 0.0f;
}

void ExpanderGate::setAmount (float amount)
{
    const float x = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
    // Amount 50 gives a threshold of -50 dB and a ratio of 5.5.
    thresholdDb = -70.0f + 40.0f * x;
    ratio = 1.0f + 9.0f * x;
}

void ExpanderGate::process (float& left, float& right) noexcept
{
    // A NaN would otherwise persist in the recursive envelope and gain.
    left = dspmath::finiteOrZero (left);
    right = dspmath::finiteOrZero (right);

    const float level = dspmath::pairLevelDb (left, right);
    dspmath::onePoleStep (envelopeDb, level, level > envelopeDb ? attackCoef : releaseCoef);

    // Below the threshold the gain falls (1 − 1/ratio) dB per dB; at ratio 1 it stays at exactly 0 dB.
    const float target = thresholdDb > envelopeDb ? (1.0f - 1.0f / ratio) * (envelopeDb - thresholdDb) : 0.0f;
    // Falling gain takes the attack and rising gain the release, the reverse of the envelope
    // above.
    dspmath::onePoleStep (gainDb, target, gainDb > target ? attackCoef : releaseCoef);

    const float gain = dspmath::dbToGain (gainDb);
    left *= gain;
    right *= gain;
}

void ExpanderGate::process (float* left, float* right, int numSamples) noexcept
{
    // The target's factor, as process works it out on every pair.
    const float depth = 1.0f - 1.0f / ratio;
    const float threshold = thresholdDb;

    // At amount 100, an envelope of -40 dB gives a target of 0.9 * (-40 + 30) = -9 dB.
    dspmath::linkedGainBlock (
        left, right, numSamples, envelopeDb, gainDb, attackCoef, releaseCoef,
        [depth, threshold] (float envelope) { return threshold > envelope ? depth * (envelope - threshold) : 0.0f; },
        [] (float& l, float& r, float gain)
        {
            l *= gain;
            r *= gain;
        });
}
