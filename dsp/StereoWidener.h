#pragma once

#include "GainRamp.h"
#include "SwitchFade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Power "Stage Width": the right channel gets half of itself through a slowly modulated 7 ms delay.
//
// Enabled from rest, the line starts empty and the voice passes unchanged until it holds the longest delay,
// then the widened voice fades in over switchFadeSeconds; at its first block after a preparation it starts
// with the audio, which is no switch. Disabled, it fades out over the same time, then the widener rests.
// While it runs, a new mix glides over GainRamp's time and a new depth over depthGlideSeconds, so the delay
// never jumps.
class StereoWidener
{
public:
    static constexpr double switchFadeSeconds = 0.01;
    static constexpr double depthGlideSeconds = 0.05;

    void prepare (double rate);
    // Empties the line and rests; the next start fills and fades in.
    void reset() noexcept;

    void setEnabled (bool on) noexcept { enabled = on; }
    void setMix (float amount) noexcept;   // 0 … 100
    void setDepth (float amount) noexcept; // 0 … 100 → 0 … 6 ms either side of 7 ms

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isFull() const noexcept { return fade.isFull(); }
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
    GainRamp mixNow, depthNow;
    SwitchFade fade;
    int filled = 0, fillSamples = 0;
    bool startsWithTheAudio = true;
};
