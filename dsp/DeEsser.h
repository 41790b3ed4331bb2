#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Control de-esser. Passes audio unchanged until its algorithm lands.
class DeEsser
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void setAmount (float) {}
    void setFrequency (float) {}
    void setListen (bool) {}
    void process (juce::AudioBuffer<float>&) noexcept {}

private:
    double sampleRate = 44100.0;
};
