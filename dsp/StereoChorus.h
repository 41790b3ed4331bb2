#pragma once

#include "GainRamp.h"
#include "SwitchFade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Motion "Shimmer": each channel through a 12 ms delay swung by a 0.6 Hz LFO, the two in quadrature.
class StereoChorus
{
public:
    void prepare (double rate);
    // Switched on from rest (mix above 0), the voice passes unchanged until the lines have filled, then the
    // chorus fades in over switchFadeSeconds; switched off (mix 0), it fades out over the same time. While it
    // runs, a new mix glides over GainRamp's time and a new depth over depthGlideSeconds, so the delays never
    // jump.
    static constexpr double switchFadeSeconds = 0.01;
    static constexpr double depthGlideSeconds = 0.05;

    // Empties the lines; the Motion stage calls it when the chorus runs again after blocks without it.
    void reset() noexcept;

    void setDepth (float amount) noexcept; // 0 … 100 → 0 … 10 ms
    void setMix (float amount) noexcept;   // 0 … 100

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isAtRest() const noexcept { return fade.isAtRest(); }
    bool isFull() const noexcept { return fade.isFull(); }
    float getDepthMs() const noexcept { return depth; }
    int getLineSize() const noexcept { return (int) lineL.size(); }


private:
    float readLine (const std::vector<float>& line, int writePosition, float delayMs) const noexcept;
    void clearLines() noexcept;

    double sampleRate = 44100.0;
    float mix = 0.0f;
    std::vector<float> lineL, lineR;
    int writePositionL = 0, writePositionR = 0;
    float lfoPhaseL = 0.0f, lfoPhaseR = 0.0f;
    float lfoIncrement = 0.0f;
    float depth = 5.0f;
    // Where the output stands between the input and the chorus, and the mix in use while it fades out. After
    // a pause the lines start empty instead of replaying what they held.
    SwitchFade fade;
    GainRamp runningMix, runningDepth;
    int filled = 0;
};
