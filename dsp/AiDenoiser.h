#pragma once

#include "IntegerDelay.h"

// Control gate, neural mode. Until the network lands it only lags by the frame it will need,
// so that the latency the processor reports is already the real one.
class AiDenoiser
{
public:
    static constexpr int frameSize = 480;

    void prepare (double rate);
    void reset() { frameDelay.reset(); }
    void setStrength (float) {}
    void process (juce::AudioBuffer<float>& block);
    void releaseState() {}

    bool isReady() const noexcept { return ready; }

private:
    double sampleRate = 44100.0;
    bool ready = false;
    IntegerDelay frameDelay;
};
