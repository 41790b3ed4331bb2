#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Stereo WSOLA pitch shifter. Placeholder until the real unit lands: it keeps the settings and passes the
// audio through unchanged, as the real one does at ratio 1.
class WsolaPitchShifter
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() noexcept { currentRatio = targetRatio; }

    void setSemitones (float semitones) noexcept
    {
        const float r = std::pow (2.0f, semitones / 12.0f);
        if (! juce::approximatelyEqual (r, targetRatio))
            targetRatio = r;
    }

    void setMix (float percent) noexcept { mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f; }

    void process (juce::AudioBuffer<float>&) noexcept {}

private:
    double sampleRate = 44100.0;
    float mix = 0.0f;
    float currentRatio = 1.0f;
    float targetRatio = 1.0f;
};
