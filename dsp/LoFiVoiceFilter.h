#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Band-limited voice filter (Power "Telephone", Stage megaphone and telephone). Passes audio unchanged until its algorithm lands.
class LoFiVoiceFilter
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void process (juce::AudioBuffer<float>&) noexcept {}

    void setEnabled (bool) {}
    void setMix (float) {}
    void setAmount (float) {}

    void setTelephone() {}
    void setMegaphone() {}

private:
    double sampleRate = 44100.0;
};
