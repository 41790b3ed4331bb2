#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Last stage of the chain. Passes audio unchanged until its algorithm lands.
class OutputLimiter
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void processSample (float&, float&) noexcept {}
    void process (juce::AudioBuffer<float>&) noexcept {}

private:
    double sampleRate = 44100.0;
};
