#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Power "Stage Width": the right channel gets half of itself through a slowly modulated 7 ms delay.
class StereoWidener
{
public:
    void prepare (double rate);
    void reset() noexcept;

    void setEnabled (bool on) noexcept { enabled = on; }
    void setMix (float amount) noexcept;   // 0 … 100
    void setDepth (float amount) noexcept; // 0 … 100 → 0 … 6 ms either side of 7 ms

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getDepthMs() const noexcept { return depth; }
    int getBufferSize() const noexcept { return (int) buffer.size(); }


private:
    double sampleRate = 44100.0;
    bool enabled = false;
    float mix = 1.0f;
    std::vector<float> buffer;
    int writePosition = 0;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float depth = 0.0f;
};
