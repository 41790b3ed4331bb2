#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Atmosphere tempo-synced delay. Passes audio unchanged until its algorithm lands.
class EchoDelay
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void process (juce::AudioBuffer<float>&) noexcept {}

private:
    double sampleRate = 44100.0;
};
