#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Stereo pitch shifter without a change of duration: the input is resampled at the pitch ratio, and
// waveform-similarity overlap-add (grains aligned by normalised cross-correlation, raised-cosine
// crossfades) brings it back to real time. Ratio changes glide linearly over 10 ms. The output never runs
// dry once it has started: a grain that would come late is taken from the latest input instead. Used by the
// voice doubler and by the instrument reverb's Shimmer.
class WsolaPitchShifter
{
public:
    void prepare (double rate);
    // Empties every buffer and jumps to the target ratio.
    void reset() noexcept;

    void setSemitones (float semitones) noexcept;
    // Glides to a new ratio over the glide length; an unchanged ratio leaves a running glide alone.
    void setTargetRatio (float ratio) noexcept;
    void setMix (float percent) noexcept; // 0 … 100
    void setWetMix (float fraction) noexcept { mix = juce::jlimit (0.0f, 1.0f, fraction); }

    // Channel 0 left, channel 1 right; a one-channel buffer is shifted as left = right.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isPrepared() const noexcept { return window > 0 && ! inputL.empty(); }
    // After a reset its output is silent until the first grain: the samples that takes at a ratio (at most).
    int getFillSamples (float ratio) const noexcept
    {
        return (int) std::ceil ((float) (window + window / 4) * juce::jmax (0.0f, ratio)) + 4;
    }
    float getCurrentRatio() const noexcept { return currentRatio; }
    float getTargetRatio() const noexcept { return targetRatio; }
    int getGlideLength() const noexcept { return glideLength; }
    int getWindow() const noexcept { return window; }
    int getDryDelaySize() const noexcept { return dryDelaySize; }

private:
    bool isBypassed() const noexcept;
    // One grain when its search has come in, or, outputDry, the latest grain that has.
    bool grainStep (bool outputDry) noexcept;
    void emit (float left, float right) noexcept;

    double sampleRate = 44100.0;
    float mix = 0.0f;
    float currentRatio = 1.0f;
    float targetRatio = 1.0f;
    int glideLength = 441;
    int glideRemaining = 0;
    float glideStep = 0.0f;
    float windowTimeMs = 20.0f;
    int window = 882;
    int maximumGrain = 0;
    std::vector<float> searchSpan; // scratch of the grain search, sized in prepare
    int tailCapacity = 0;
    int margin = 0;

    // Rings addressed by running 64-bit counts; their sizes are powers of two, so indexes are masks.
    std::vector<float> inputL, inputR;
    int inputRingSize = 0;
    std::int64_t inputCount = 0;
    double readPosition = 0.0;

    std::vector<float> resampledL, resampledR;
    int resampledRingSize = 0;
    std::int64_t resampledCount = 0;
    double analysisPosition = 0.0;

    bool hasTail = false;
    std::vector<float> tailL, tailR;
    int tailLength = 0;
    double tailEnergy = 0.0;

    std::vector<float> outputL, outputR;
    int outputRingSize = 0;
    std::int64_t outputWriteCount = 0;
    std::int64_t outputReadCount = 0;

    std::vector<float> dryL, dryR;
    int dryDelaySize = 1;
    int dryPosition = 0;

    // Whether the last block ran the shifter: a resume after a bypass starts from empty buffers instead of
    // replaying what they held when the bypass began.
    bool running = false;
};
