#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Motion "Sweep" phaser. Passes audio unchanged until its algorithm lands.
class Phaser
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void process (juce::AudioBuffer<float>&) noexcept {}

    void setMix (float) {}
    void setFeedback (float) {}

private:
    double sampleRate = 44100.0;
};
