#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "DspMath.h"

// Drive (a tanh curve that also lowers the peak to ±1/k), a three-band tone stack and an output level.
class InstrumentPreamp
{
public:
    InstrumentPreamp();

    void prepare (double rate);
    void reset();

    void setDrive (float amount) noexcept; // 0 … 100
    void setBass (float dB) noexcept;
    void setMid (float dB) noexcept;
    void setTreble (float dB) noexcept;
    void setLevel (float dB) noexcept;

    void updateBassFilter() noexcept;
    void updateMidFilter() noexcept;
    void updateTrebleFilter() noexcept;

    static float shapeSample (float x, float k) noexcept { return k > 0.0f ? dspmath::fastTanh (k * x) / k : x; }

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getDrive() const noexcept { return drive; }
    float getLevel() const noexcept { return level; }

private:
    double sampleRate = 44100.0;
    float drive = 0.0f;
    float bass = 0.0f;
    float mid = 0.0f;
    float treble = 0.0f;
    float level = 1.0f;
    dspmath::IirFilter bassL, bassR, midL, midR, trebleL, trebleR;

    // Copies would share the coefficient objects.
    JUCE_DECLARE_NON_COPYABLE (InstrumentPreamp)
};
