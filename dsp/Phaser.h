#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Motion "Sweep": six first-order allpass stages per channel with feedback, their corner swept from
// 300 Hz to 3 kHz by a 0.3 Hz LFO shared by both channels.
class Phaser
{
public:
    static constexpr int numStages = 6;

    void prepare (double rate);
    void reset() noexcept;

    void setFeedback (float amount) noexcept; // 0 … 100 → 0 … 0.9 (90 and above give 0.9)
    void setMix (float amount) noexcept;      // 0 … 100

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getFeedback() const noexcept { return feedback; }


private:
    float feedback = 0.5f;
    std::array<float, 2 * numStages> states {};
    float lastOutputL = 0.0f, lastOutputR = 0.0f;
    double sampleRate = 44100.0;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float mix = 0.0f;
};
