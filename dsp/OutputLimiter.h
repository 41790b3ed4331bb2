#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Last stage of the chain: holds the voice and pads below −0.3 dB with a fast envelope and clips what
// slips through at a level a little under that ceiling.
class OutputLimiter
{
public:
    static constexpr float ceilingDb = -0.3f;
    static constexpr float clipLevel = 0.9647819f;

    void prepare (double rate);
    void updateCoefficients();
    void reset();

    // One sample pair in place: the reference form, which process follows exactly.
    void processSample (float& left, float& right) noexcept;
    // Channels 0 and 1 as a linked pair; a mono buffer as a pair of identical channels. The same result
    // as processSample on each pair in turn, with levels and gains worked out over stretches of samples.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getGainDb() const noexcept { return gainDb; }

private:
    // left and right may be the same channel.
    void process (float* left, float* right, int numSamples) noexcept;

    double sampleRate = 44100.0;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float envelopeDb = -100.0f;
    float gainDb = 0.0f;
};
