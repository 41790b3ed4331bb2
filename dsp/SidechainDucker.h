#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

#include "GainRamp.h"

// Lowers a target buffer while a key buffer is loud: no ducking below −50 dB, full depth from −6 dB up.
class SidechainDucker
{
public:
    // A new depth glides there over this time; prepare takes the depth as set at once.
    static constexpr double depthGlideSeconds = 0.02;

    SidechainDucker() noexcept { depth.setTargetAndSnap (0.0f); }

    void prepare (double rate);
    void updateCoefficients();
    void reset() noexcept { envelopeDb = -100.0f; }

    // 0 … 100 %.
    void setDepth (float amount) noexcept;

    // Ducks channels 0 and 1 of the target, sample by sample, by the level of the key.
    void process (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& target) noexcept;

    // The depth as set, 0 … 1.
    float getDepth() const noexcept { return depth.getTarget(); }
    float getEnvelopeDb() const noexcept { return envelopeDb; }

private:
    double sampleRate = 44100.0;
    GainRamp depth;
    float envelopeDb = -100.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;

public:
    // The smallest gain of the last block in dB (−24 … 0), polled by the editor.
    std::atomic<float> duckGainDb { 0.0f };
};
