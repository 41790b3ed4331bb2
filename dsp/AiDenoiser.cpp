#include "AiDenoiser.h"

void AiDenoiser::prepare (double rate)
{
    sampleRate = rate;
    ready = juce::approximatelyEqual (rate, 48000.0);
    frameDelay.prepare (frameSize);
    reset();
}

void AiDenoiser::process (juce::AudioBuffer<float>& block)
{
    if (! ready || block.getNumSamples() == 0)
        return;

    frameDelay.process (block, block.getNumSamples(), frameSize);
}
