#pragma once

#include "GainRamp.h"
#include "SwitchFade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Motion "Sweep": six first-order allpass stages per channel with feedback, their corner swept from
// 300 Hz to 3 kHz by a 0.3 Hz LFO shared by both channels.
//
// Switched on from rest (mix above 0), the stages start empty and the voice passes unchanged for fillSeconds
// (their start-up ringing), then the phaser fades in over switchFadeSeconds; switched off (mix 0), it fades
// out with its last mix, then rests. While it runs, a new mix and a new feedback glide over GainRamp's time.
class Phaser
{
public:
    static constexpr int numStages = 6;
    static constexpr double switchFadeSeconds = 0.01;
    static constexpr double fillSeconds = 0.01;

    void prepare (double rate);
    // Empties the stages and rests; the Motion stage calls it when the phaser runs again after blocks without it.
    void reset() noexcept;

    void setFeedback (float amount) noexcept; // 0 … 100 → 0 … 0.9 (90 and above give 0.9)
    void setMix (float amount) noexcept;      // 0 … 100

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isAtRest() const noexcept { return fade.isAtRest(); }
    bool isFull() const noexcept { return fade.isFull(); }
    float getFeedback() const noexcept { return feedback; }


private:
    float feedback = 0.5f;
    std::array<float, 2 * numStages> states {};
    float lastOutputL = 0.0f, lastOutputR = 0.0f;
    double sampleRate = 44100.0;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float mix = 0.0f;
    GainRamp mixNow, feedbackNow;
    SwitchFade fade;
    int filled = 0, fillSamples = 0;
};
