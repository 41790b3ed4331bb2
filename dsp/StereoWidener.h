#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Power "Stage Width". Passes audio unchanged until its algorithm lands.
class StereoWidener
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void process (juce::AudioBuffer<float>&) noexcept {}

    void setEnabled (bool) {}
    void setMix (float) {}
    void setDepth (float) {}

private:
    double sampleRate = 44100.0;
};
