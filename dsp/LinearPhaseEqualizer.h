#pragma once

#include "CharacterEq.h"
#include "IntegerDelay.h"

#include <atomic>

// Studio-mode Character EQ. Until its filter design lands it is a pure delay of its latency,
// so that studio mode already reports and has the delay it will have.
class LinearPhaseEqualizer
{
public:
    static constexpr int latencySamples = 511;

    void setSource (CharacterEq& eq) { source = &eq; }
    void prepare (double rate, int maximumBlockSize);
    void reset() { delay.reset(); }
    void process (juce::AudioBuffer<float>& block);

    void requestRebuild() noexcept { rebuildRequested.store (true); }
    bool isRebuildRequested() const noexcept { return rebuildRequested.load(); }
    int getLatencySamples() const noexcept { return latencySamples; }

private:
    CharacterEq* source = nullptr;
    double sampleRate = 44100.0;
    bool prepared = false;
    std::atomic<bool> rebuildRequested { true };
    IntegerDelay delay;
};
