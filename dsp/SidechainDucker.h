#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// Ducks a send by the dry voice. Leaves the send unchanged until its algorithm lands.
class SidechainDucker
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() { duckGainDb.store (0.0f); }
    void setDepth (float) {}
    void process (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&, int) noexcept {}

    // The published ducking gain in dB (floor −24 dB), polled by the editor.
    std::atomic<float> duckGainDb { 0.0f };

private:
    double sampleRate = 44100.0;
};
