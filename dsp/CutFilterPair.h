#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "DspMath.h"
#include "GainRamp.h"

// Low cut (Butterworth high-pass) then high cut (Butterworth low-pass) on two channels, set by knobs on a
// logarithmic 20 Hz to 20 kHz scale. A knob moved glides there over glideSeconds (on the knob's scale, so
// evenly in octaves), the filters redesigned every redesignSamples on the way and their coefficients moving
// sample by sample in between, so that a step of the knob never reaches the output as a step.
class CutFilterPair
{
public:
    static constexpr double glideSeconds = 0.05;
    static constexpr int redesignSamples = 32;

    CutFilterPair();

    // 20·1000^knob Hz, the knob clamped to 0 … 1.
    static float normalisedToCutoffHz (float knob) noexcept;

    void prepare (double rate);
    void reset();

    // The knobs as set; prepare and reset take the filters straight there.
    void setLowCut (float knob);
    void setHighCut (float knob);
    // Design the filters where the glides stand now.
    void updateHighPass();
    void updateLowPass();

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getLowCutHz() const noexcept { return lowCutHz; }
    float getHighCutHz() const noexcept { return highCutHz; }
    bool isGliding() const noexcept { return ! (lowCutKnob.isSettled() && highCutKnob.isSettled()); }

private:
    double sampleRate = 44100.0;
    std::array<dspmath::IirFilter, 2> highPass;
    std::array<dspmath::IirFilter, 2> lowPass;
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;
    GainRamp lowCutKnob, highCutKnob; // the knobs on their way, 0 … 1

    void processStretch (float* left, float* right, int numChannels, int numSamples) noexcept;

    // Copies would share the coefficient objects.
    JUCE_DECLARE_NON_COPYABLE (CutFilterPair)
};
