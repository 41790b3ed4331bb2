#pragma once

#include "GainRamp.h"
#include "SwitchFade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Power drive presets: an asymmetric tanh waveshaper, normalised so that ±1 maps to ±1. The shaper has no
// memory: switched on from rest (mix above 0) it takes its settings at once and fades in over
// switchFadeSeconds, except at its first block after a preparation, which starts with the audio and is no
// switch; switched off (mix 0) it fades out with its last mix, then rests. While it runs, a new mix, drive
// or voicing glides over GainRamp's time. Without a preparation every setting applies at once.
class Saturator
{
public:
    static constexpr double switchFadeSeconds = 0.01;

    void prepare (double rate) noexcept;
    // At rest; the next start fades in.
    void reset() noexcept;

    void setDrive (float amount) noexcept;   // 0 … 100 → drive 0 … 2
    void setVoicing (int voicing) noexcept;  // 0 … 3; any other index gives voicing 0
    void setMix (float amount) noexcept;     // 0 … 100 → wet share 0 … 1

    // The curve as it stands now (the settings' curve once a glide is over).
    float shapeSample (float x) const noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isFull() const noexcept { return fade.isFull(); }
    float getMix() const noexcept { return mix; }
    float getDrive() const noexcept { return drive; }
    float getPositiveK() const noexcept { return positiveK; }
    float getNegativeK() const noexcept { return negativeK; }


private:
    void updateK() noexcept;
    void snapToSettings() noexcept;
    bool isSettled() const noexcept;

    float mix = 0.0f;
    float drive = 1.0f;
    float positiveFactor = 2.0f;
    float negativeFactor = 1.7f;
    float positiveK = 2.0f;
    float negativeK = 1.7f;
    // 1 / tanh(k) of each side, so that full scale stays full scale.
    float positiveNormaliser = 1.0f / std::tanh (2.0f), negativeNormaliser = 1.0f / std::tanh (1.7f);

    // The curve and the mix in use: each k and its normaliser glide together, so the curve moves smoothly
    // between two settings and is exact at both ends.
    GainRamp mixNow, positiveKNow, negativeKNow, positiveNormaliserNow, negativeNormaliserNow;
    SwitchFade fade;
    bool startsWithTheAudio = true;
};
