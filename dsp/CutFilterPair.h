#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "DspMath.h"

// Low cut (Butterworth high-pass) then high cut (Butterworth low-pass) on two channels, set by knobs on a
// logarithmic 20 Hz to 20 kHz scale.
class CutFilterPair
{
public:
    CutFilterPair();

    // 20·1000^knob Hz, the knob clamped to 0 … 1.
    static float normalisedToCutoffHz (float knob) noexcept;

    void prepare (double rate);
    void reset();

    void setLowCut (float knob);
    void setHighCut (float knob);
    void updateHighPass();
    void updateLowPass();

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getLowCutHz() const noexcept { return lowCutHz; }
    float getHighCutHz() const noexcept { return highCutHz; }

private:
    double sampleRate = 44100.0;
    std::array<dspmath::IirFilter, 2> highPass;
    std::array<dspmath::IirFilter, 2> lowPass;
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;

    // Copies would share the coefficient objects.
    JUCE_DECLARE_NON_COPYABLE (CutFilterPair)
};
