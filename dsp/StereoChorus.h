#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Motion "Shimmer" chorus. Passes audio unchanged until its algorithm lands.
class StereoChorus
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void process (juce::AudioBuffer<float>&) noexcept {}

    void setMix (float) {}
    void setDepth (float) {}

private:
    double sampleRate = 44100.0;
};
