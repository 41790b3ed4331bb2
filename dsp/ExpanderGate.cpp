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
    thresholdDb = -70.0f + 40.0f * x;
    ratio = 1.0f + 9.0f * x;
}

void ExpanderGate::process (float& left, float& right) noexcept
{
    left = dspmath::finiteOrZero (left);
    right = dspmath::finiteOrZero (right);

    const float level = dspmath::pairLevelDb (left, right);
    dspmath::onePoleStep (envelopeDb, level, level > envelopeDb ? attackCoef : releaseCoef);

    // Below the threshold the gain falls (1 − 1/ratio) dB per dB; at ratio 1 it stays at exactly 0 dB.
    const float target = thresholdDb > envelopeDb ? (1.0f - 1.0f / ratio) * (envelopeDb - thresholdDb) : 0.0f;
    dspmath::onePoleStep (gainDb, target, gainDb > target ? attackCoef : releaseCoef);

    const float gain = dspmath::dbToGain (gainDb);
    left *= gain;
    right *= gain;
}

void ExpanderGate::process (float* left, float* right, int numSamples) noexcept
{
    constexpr int stretch = 64;
    float linear[stretch], dB[stretch]; // levels, then gains

    // The target's factor, as process works it out on every pair.
    const float depth = 1.0f - 1.0f / ratio;
    const float threshold = thresholdDb, attack = attackCoef, release = releaseCoef;

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = juce::jmin (stretch, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < n; ++i)
        {
            const float a = dspmath::finiteOrZero (l[i]), b = dspmath::finiteOrZero (r[i]);
            l[i] = a;
            r[i] = b;
            linear[i] = juce::jmax (std::abs (a), std::abs (b));
        }
        dspmath::gainToDb (linear, dB, n);

        float envelope = envelopeDb, gain = gainDb;
        for (int i = 0; i < n; ++i)
        {
            const float x = dB[i];
            envelope = x + (x > envelope ? attack : release) * (envelope - x);
            const float target = threshold > envelope ? depth * (envelope - threshold) : 0.0f;
            gain = target + (gain > target ? attack : release) * (gain - target);
            dB[i] = gain;
        }
        envelopeDb = envelope;
        gainDb = gain;

        dspmath::dbToGain (dB, linear, n);
        for (int i = 0; i < n; ++i)
        {
            l[i] *= linear[i];
            r[i] *= linear[i];
        }
    }
}
