#pragma once

#include <vector>

// Stereo 2x up- and down-sampling through the framework's polyphase allpass half-band filters (its
// maximum-quality design for one stage, with its whole-sample latency compensation), computing exactly
// what juce::dsp::Oversampling computes with those settings. The framework runs each channel and each
// allpass path as its own serial loop and indexes its compensating delay with divisions; here both
// channels' two paths share the lanes of one register, and the compensating delay runs in the same loop.
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    // Sizes the buffer for blocks of up to maxBlockSize samples at the device rate, and resets.
    void prepare (int maxBlockSize);
    void reset() noexcept;

    // Whole samples at the device rate, the filters' delay and the compensation together.
    float getLatencyInSamples() const noexcept { return latency; }

    // Upsamples numSamples (at most the prepared block size) of each channel into the buffer, whose
    // two channels the caller then works on in place; returns their length, 2 * numSamples.
    int processUp (const float* left, const float* right, int numSamples) noexcept;
    float* getLeft() noexcept { return upLeft.data(); }
    float* getRight() noexcept { return upRight.data(); }

    // Downsamples the buffer's 2 * numSamples back into numSamples of each channel.
    void processDown (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int maxStages = 16;

    struct Filter
    {
        // Lanes: left direct path, left delayed path, right direct path, right delayed path. The direct
        // path may have one section more, last: it runs on every lane, its delayed lanes (coefficient 0)
        // thrown away.
        alignas (16) float coefficients[maxStages + 1][4] {};
        alignas (16) float state[maxStages + 1][4] {};
        int pairedStages = 0;
        bool hasExtraStage = false;
    };

    static void design (Filter& filter, float transitionWidth, float stopbandDb, double& delayOut);
    static void snapStatesToZero (Filter& filter) noexcept;
    template <int stages, bool extra>
    void upKernel (const float* left, const float* right, int numSamples) noexcept;
    template <int stages, bool extra>
    void downKernel (float* left, float* right, int numSamples) noexcept;
    void upAnyStages (const float* left, const float* right, int numSamples) noexcept;
    void downAnyStages (float* left, float* right, int numSamples) noexcept;

    Filter up, down;
    std::vector<float> upLeft, upRight;

    // Lanes as in Filter: the delayed path's last output (lanes 1 and 3), and the compensating delay's
    // last input and output (lanes 0 and 2).
    alignas (16) float downDelayed[4] {};
    alignas (16) float thiranInput[4] {};
    alignas (16) float thiranOutput[4] {};

    // The fractional delay that brings the latency to whole samples: a first-order Thiran allpass, whose
    // delay the framework keeps between 0.618 and 1.618 samples, so between this sample and the last.
    float latency = 0.0f;
    bool compensating = false;
    float thiranAlpha = 0.0f;
};
