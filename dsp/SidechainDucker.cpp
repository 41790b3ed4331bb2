/*
 * Follows the key's level in dB with a fast attack and a slow release, and turns it into a gain
 * for the target that falls as the envelope rises. The envelope carries over from block to block,
 * while the depth glides per sample after a change. process also leaves the block's deepest gain
 * in an atomic for the meter.
 */
#include "SidechainDucker.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr double attackSeconds = 0.01;
constexpr double releaseSeconds = 0.3;
constexpr float duckStartDb = -50.0f;
constexpr float duckRangeDb = 44.0f; // full depth from −6 dB up
constexpr float meterFloorDb = -24.0f;
} // namespace

void SidechainDucker::prepare (double rate)
{
    // Stored first, because both coefficients are worked out from it.
    sampleRate = rate;
    updateCoefficients();
    depth.prepare (rate, depthGlideSeconds);
    // Well below the −50 dB start, so nothing is ducked until the key has pulled the envelope up.
    envelopeDb = -100.0f;
}

void SidechainDucker::updateCoefficients()
{
    attackCoef = dspmath::onePoleCoefficient (attackSeconds, sampleRate);
    releaseCoef = dspmath::onePoleCoefficient (releaseSeconds, sampleRate);
}

void SidechainDucker::setDepth (float amount) noexcept
{
    depth.setTarget (juce::jlimit (0.0f, 100.0f, amount) / 100.0f);
}

void SidechainDucker::process (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& target) noexcept
{
    const bool settled = depth.isSettled();
    // Zero depth skips the work only once settled, so a glide down to zero still runs out. The
    // envelope stands still meanwhile.
    if (settled && depth.getCurrent() <= 0.0f)
    {
        duckGainDb.store (0.0f);
        return;
    }

    const int numSamples = target.getNumSamples();
    const int keyChannels = key.getNumChannels();
    const int keySamples = key.getNumSamples();
    jassert (keyChannels == 0 || keySamples >= numSamples);

    const float* keyLeft = keyChannels > 0 ? key.getReadPointer (0) : nullptr;
    // A mono key serves as both sides of the pair.
    const float* keyRight = keyChannels > 1 ? key.getReadPointer (1) : keyLeft;
    float* targetLeft = target.getNumChannels() > 0 ? target.getWritePointer (0) : nullptr;
    float* targetRight = target.getNumChannels() > 1 ? target.getWritePointer (1) : nullptr;

    float smallestGain = 1.0f;
    const float settledDepth = depth.getCurrent();

    for (int i = 0; i < numSamples; ++i)
    {
        const float d = settled ? settledDepth : depth.next();
        // A key shorter than the target counts as silent past its end.
        const bool hasKey = keyLeft != nullptr && i < keySamples;
        const float level = hasKey ? dspmath::pairLevelDb (keyLeft[i], keyRight[i]) : dspmath::silenceDb;

        dspmath::onePoleStep (envelopeDb, level, level > envelopeDb ? attackCoef : releaseCoef);

        // An envelope of −28 dB is 22 of the 44 dB range, so 0.5; at depth 0.8 the gain is 1 − 0.5
        // · 0.8 = 0.6.
        const float gain = 1.0f - juce::jlimit (0.0f, 1.0f, (envelopeDb - duckStartDb) / duckRangeDb) * d;
        smallestGain = juce::jmin (smallestGain, gain);

        if (targetLeft != nullptr)
            targetLeft[i] *= gain;
        if (targetRight != nullptr)
            targetRight[i] *= gain;
    }

    // At full depth the gain can reach 0, whose logarithm is minus infinity; the meter then gets
    // its floor.
    duckGainDb.store (smallestGain > 0.0f ? juce::jmax (20.0f * std::log10 (smallestGain), meterFloorDb) : meterFloorDb);
}
