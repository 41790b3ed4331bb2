#pragma once

#include "GainRamp.h"
#include "SwitchFade.h"
#include "WsolaPitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Motion "Twin Voice" and "Wild Motion": the mean of two or three pitch-detuned copies of the voice,
// mixed with the voice itself; "Wild Motion" swings the whole group with a slow LFO.
class VoiceDoubler
{
public:
    static constexpr int scratchSize = 8192; // longer blocks run in slices of this length
    // Switched on from rest (mix and amount above 0), the voice passes unchanged until every copy has had its
    // first grain and settleSeconds more, then the copies fade in over switchFadeSeconds; switched off (either of them 0), they fade
    // out over the same time with the last detune, and then the doubler rests. While it runs, a new mix
    // glides over GainRamp's time and a new detune over the shifters' glide.
    static constexpr double switchFadeSeconds = 0.01;
    static constexpr double settleSeconds = 0.02;

    void prepare (double rate);
    // Empties the voices and rests; the Motion stage calls it when the doubler runs again after blocks without it.
    void reset() noexcept;

    void setAmount (float amount) noexcept; // 0 … 100 → depth 0 … 2
    void setMix (float amount) noexcept;    // 0 … 100

    void setTwinVoice() noexcept;
    void setWildMotion() noexcept;

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isAtRest() const noexcept { return fade.isAtRest(); }
    bool isFull() const noexcept { return fade.isFull(); }
    int getVoiceCount() const noexcept { return voiceCount; }
    float getDetuneCents (int voice) const noexcept { return detuneCents[(size_t) voice]; }
    float getLfoDepthCents() const noexcept { return lfoDepth; }
    bool isLfoOn() const noexcept { return lfoOn; }

private:
    void updateDetune() noexcept;
    void clearVoices() noexcept;
    float voiceRatio (int voice, float lfoCents) const noexcept;
    void processSlice (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;

    std::array<WsolaPitchShifter, 3> voices;
    int voiceCount = 2;
    std::array<float, 3> baseCents { 7.0f, -7.0f, 0.0f };
    std::array<float, 3> detuneCents { 7.0f, -7.0f, 0.0f };
    float depth = 1.0f;
    bool lfoOn = false;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float lfoDepth = 8.0f;
    double sampleRate = 44100.0;
    float mix = 0.0f;
    juce::AudioBuffer<float> voiceBuffer;
    juce::AudioBuffer<float> sumBuffer;
    // Where the output stands between the input and the doubled voice, with the mix and depth in use while it
    // fades out. After a pause the voices start empty instead of replaying old audio.
    SwitchFade fade;
    GainRamp runningMix;
    float runningDepth = 0.0f;
    int filled = 0, fillSamples = 0;
};
