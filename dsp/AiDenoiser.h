#pragma once

#include "RnnoiseModule.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// The Control gate's AI mode: RNNoise measures, frame by frame, how much of the voice is noise; that
// becomes one broadband gain, smoothed and applied to the dry mono voice. RNNoise's own output is not played.
class AiDenoiser
{
public:
    static constexpr int frameSize = RnnoiseModule::frameSize;
    // The gain measured on a frame arrives outputLagFrames frames later (the network's own lag), so the dry
    // path waits for it: one frame to collect, plus the lag, minus the sample in hand.
    static constexpr int latencySamples = (RnnoiseModule::outputLagFrames + 1) * frameSize - 1;

    void prepare (double rate);
    void updateSmoothing();
    void reset();
    void setStrength (float amount) noexcept;
    void process (juce::AudioBuffer<float>& block) noexcept;
    void releaseState();

    bool isReady() const noexcept { return ready.load(); }
    float getTargetGain() const noexcept { return targetGain; }

private:
    void processFrame() noexcept;

    static constexpr int ringSize = 2048; // a power of two above latencySamples
    static_assert (ringSize > latencySamples);
    static constexpr int energySlots = RnnoiseModule::outputLagFrames + 1;

    double sampleRate = 44100.0;
    // Set by prepare on a host thread, cleared by the audio thread when the network traps, read by both.
    std::atomic<bool> ready { false };
    RnnoiseModule rnnoise;
    std::array<float, frameSize> frame {};
    int frameFill = 0;
    std::array<float, ringSize> dryRing {};
    int ringWrite = 0;
    // Input energy of the last frames, so each output energy is paired with the frame it belongs to.
    std::array<double, energySlots> inputEnergy {};
    int energySlot = 0;  // where this frame's input energy goes
    int framesSeen = 0;  // counts up to the network's lag and stays there, so a long session never overflows it
    float targetStrength = 0.0f, strength = 0.0f, smoothing = 0.0f;
    float targetGain = 1.0f, gain = 1.0f;
    std::array<float, frameSize> scaledIn {}, scaledOut {};
};
