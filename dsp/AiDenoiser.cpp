#include "AiDenoiser.h"

#include <cmath>

void AiDenoiser::prepare (double rate)
{
    sampleRate = rate;
    ready = juce::approximatelyEqual (rate, 48000.0);
    updateSmoothing();

    // The network is made once, at the first preparation at 48 kHz, and kept until releaseState.
    if (ready && ! rnnoise.isValid())
        ready = rnnoise.create();

    reset();
}

void AiDenoiser::updateSmoothing()
{
    const double product = 0.02 * sampleRate;
    smoothing = product > 0.0 ? static_cast<float> (std::exp (-1.0 / product)) : 0.0f;
}

void AiDenoiser::reset()
{
    frameFill = 0;
    ringWrite = 0;
    energySlot = 0;
    framesSeen = 0;
    frame.fill (0.0f);
    dryRing.fill (0.0f);
    inputEnergy.fill (0.0);
    strength = targetStrength;
    gain = targetGain;
}

void AiDenoiser::setStrength (float amount) noexcept
{
    targetStrength = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
}

void AiDenoiser::releaseState()
{
    rnnoise.destroy();
    ready = false;
}

void AiDenoiser::process (juce::AudioBuffer<float>& block) noexcept
{
    const int numSamples = block.getNumSamples();
    const int channels = block.getNumChannels();
    if (! ready || numSamples == 0 || channels == 0)
        return;

    auto* left = block.getWritePointer (0);
    auto* right = channels > 1 ? block.getWritePointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float mono = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];

        dryRing[(size_t) ringWrite] = mono;
        ringWrite = (ringWrite + 1) & (ringSize - 1);

        frame[(size_t) frameFill] = mono;
        if (++frameFill == frameSize)
        {
            processFrame();
            frameFill = 0;
        }

        strength = targetStrength + smoothing * (strength - targetStrength);
        gain = targetGain + smoothing * (gain - targetGain);

        // The sample latencySamples ago: the first sample of the frame whose gain just arrived.
        const float dry = dryRing[(size_t) ((ringWrite - 1 - latencySamples) & (ringSize - 1))];
        const float out = dry * (1.0f + (gain - 1.0f) * strength);
        left[i] = out;
        if (right != nullptr)
            right[i] = out;
    }
}

void AiDenoiser::processFrame() noexcept
{
    double energyIn = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        scaledIn[(size_t) i] = frame[(size_t) i] * 32768.0f;
        energyIn += (double) scaledIn[(size_t) i] * scaledIn[(size_t) i];
    }

    if (! rnnoise.processFrame (scaledIn.data(), scaledOut.data()))
    {
        // The module trapped: from now on the voice passes as when the denoiser is not ready.
        ready = false;
        targetGain = 1.0f;
        return;
    }

    double energyOut = 0.0;
    for (float s : scaledOut)
        energyOut += (double) s * s;

    inputEnergy[(size_t) energySlot] = energyIn;
    // This output belongs to the frame outputLagFrames back, which sits in the slot after this one (the ring
    // holds one frame more than the lag); before that many frames it is the first frame, in slot 0.
    const int sourceSlot = framesSeen < RnnoiseModule::outputLagFrames ? 0 : (energySlot + 1) % energySlots;
    const double energyOfSource = inputEnergy[(size_t) sourceSlot];
    energySlot = (energySlot + 1) % energySlots;
    framesSeen = juce::jmin (framesSeen + 1, RnnoiseModule::outputLagFrames);

    targetGain = energyOfSource > 1.0e-6 ? juce::jlimit (0.0f, 1.0f, (float) std::sqrt (energyOut / energyOfSource))
                                         : 1.0f;
}
