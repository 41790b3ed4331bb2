#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Spectral voice shifter (male to female, female to male, spooky). Passes audio unchanged until its algorithm lands.
class SpectralVoiceShifter
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void process (juce::AudioBuffer<float>&) noexcept {}

    void setPitchSemitones (float) {}
    void setFormantSemitones (float) {}
    void setMix (float) {}

private:
    double sampleRate = 44100.0;
};
