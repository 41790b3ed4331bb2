#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Power drive presets: an asymmetric tanh waveshaper, normalised so that ±1 maps to ±1. No memory, so it
// needs no preparation and no reset.
class Saturator
{
public:
    void setDrive (float amount) noexcept;   // 0 … 100 → drive 0 … 2
    void setVoicing (int voicing) noexcept;  // 0 … 3; any other index gives voicing 0
    void setMix (float amount) noexcept;     // 0 … 100 → wet share 0 … 1

    float shapeSample (float x) const noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getMix() const noexcept { return mix; }
    float getDrive() const noexcept { return drive; }
    float getPositiveK() const noexcept { return positiveK; }
    float getNegativeK() const noexcept { return negativeK; }


private:
    void updateK() noexcept;

    float mix = 0.0f;
    float drive = 1.0f;
    float positiveFactor = 2.0f;
    float negativeFactor = 1.7f;
    float positiveK = 2.0f;
    float negativeK = 1.7f;
    // 1 / tanh(k) of each side, so that full scale stays full scale.
    float positiveNormaliser = 1.0f / std::tanh (2.0f), negativeNormaliser = 1.0f / std::tanh (1.7f);
};
