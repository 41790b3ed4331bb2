#include "LinearPhaseEqualizer.h"

void LinearPhaseEqualizer::prepare (double rate, int)
{
    sampleRate = rate;
    delay.prepare (latencySamples);
    prepared = true;
    rebuildRequested.store (true);
}

void LinearPhaseEqualizer::process (juce::AudioBuffer<float>& block)
{
    if (prepared)
        delay.process (block, block.getNumSamples(), latencySamples);
}
