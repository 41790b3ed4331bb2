#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Zirla pitch corrector. Passes audio unchanged until its detector and shifter land.
class PitchCorrector
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}
    void setEnabled (bool on) { active = on; }
    void setKey (int) {}
    void setScale (int) {}
    void setRetuneSpeed (float) {}
    void setCorrectionAmount (float) {}
    void process (juce::AudioBuffer<float>&) noexcept {}

private:
    double sampleRate = 44100.0;
    bool active = true;
};
