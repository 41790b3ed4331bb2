#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Power drive presets. Passes audio unchanged until its algorithm lands.
class Saturator
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void process (juce::AudioBuffer<float>&) noexcept {}

    void setVoicing (int) {}
    void setMix (float) {}
    void setDrive (float) {}

private:
    double sampleRate = 44100.0;
};
