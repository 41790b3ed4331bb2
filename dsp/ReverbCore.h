#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The one stereo reverb engine (Atmosphere, the Stage reverbs, the instrument reverb). Passes audio unchanged until its algorithm lands.
class ReverbCore
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void process (juce::AudioBuffer<float>&) noexcept {}

    void setRoomSize (float) {}
    void setDamping (float) {}
    void setWidth (float) {}

private:
    double sampleRate = 44100.0;
};
