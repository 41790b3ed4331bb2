#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The twelve-pad soundboard. Holds no pads until the soundboard lands; the chain already calls it.
class SoundboardEngine
{
public:
    static constexpr int numPads = 12;

    void prepareToPlay (int samplesPerBlock, double sampleRate) { preparedBlockSize = samplesPerBlock; rate = sampleRate; }
    void releaseResources() {}
    // Adds every playing pad voice into the block.
    void renderNextBlock (juce::AudioBuffer<float>&) noexcept {}
    void triggerPad (int) {}
    void releasePad (int) {}

private:
    int preparedBlockSize = 0;
    double rate = 44100.0;
};
