#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Air exciter. Passes audio unchanged until its bands land.
class AirExciter
{
public:
    void prepare (double rate) { sampleRate = rate > 0.0 ? rate : 44100.0; reset(); }
    void reset() {}
    void setBandTargetAmount (int, float) {}
    void process (juce::AudioBuffer<float>&) noexcept {}

private:
    double sampleRate = 44100.0;
};
