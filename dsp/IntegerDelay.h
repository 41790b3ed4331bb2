#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A stereo delay by whole samples with a capacity fixed in prepare. Used where a path has to
// line up with a latency that another path really has (bypassed modules, frame-based units).
class IntegerDelay
{
public:
    void prepare (int maxDelaySamples);
    void reset();

    // Writes the block into the line without touching it (keeps the line current while unused).
    void write (const juce::AudioBuffer<float>& block, int numSamples);
    // Replaces the block with itself delayed by delaySamples (clamped to the capacity).
    void process (juce::AudioBuffer<float>& block, int numSamples, int delaySamples);
    // Fills the block with the last numSamples written, each delaySamples earlier: what process would have
    // given for a block that write just took. delaySamples + numSamples must not exceed the capacity.
    void readBehind (juce::AudioBuffer<float>& block, int numSamples, int delaySamples) const;
    // Copies the last numSamples written (at most the capacity), oldest first, into the first two channels.
    void copyRecent (juce::AudioBuffer<float>& destination, int numSamples) const;

    int getCapacity() const noexcept { return capacity; }

private:
    juce::AudioBuffer<float> ring;
    int capacity = 0, size = 1, writePos = 0;
};
