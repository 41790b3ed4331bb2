#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Motion doubler ("Twin Voice", "Wild Motion"). Passes audio unchanged until its algorithm lands.
class VoiceDoubler
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void process (juce::AudioBuffer<float>&) noexcept {}

    void setMix (float) {}
    void setAmount (float) {}

    void setTwinVoice() {}
    void setWildMotion() {}

private:
    double sampleRate = 44100.0;
};
