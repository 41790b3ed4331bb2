#pragma once

#include "CharacterEq.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

// Studio-mode Character EQ: the Character EQ's magnitude response as a linear-phase FIR. The filter is
// designed on the message thread (a 100 ms timer serves rebuild requests) and handed to the audio thread,
// which alone talks to the convolution.
class LinearPhaseEqualizer : private juce::Timer
{
public:
    static constexpr int latencySamples = 511;
    // Odd length, symmetric about the reported latency: exactly linear phase with a whole-sample delay.
    static constexpr int numTaps = 2 * latencySamples + 1;
    static constexpr int fftOrder = 13;
    static constexpr int fftSize = 1 << fftOrder;

    LinearPhaseEqualizer();
    ~LinearPhaseEqualizer() override;

    void setSource (CharacterEq& eq) noexcept { source = &eq; }

    // No audio may run during prepare; the filter for the current settings is in place when it returns.
    void prepare (double rate, int maximumBlockSize);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& block) noexcept;

    // Any thread.
    void requestRebuild() noexcept { rebuildRequested.store (true); }
    bool isRebuildRequested() const noexcept { return rebuildRequested.load(); }
    int getLatencySamples() const noexcept { return latencySamples; }

    // Message thread: designs the taps for the source's current settings and queues them for the audio thread.
    void rebuild();

private:
    void timerCallback() override;
    // Caller holds designLock. Without a source the taps are a pure delay of the latency.
    void designTaps (double rate, float* taps);
    void takePendingTaps() noexcept;

    juce::dsp::Convolution convolution;
    CharacterEq* source = nullptr;
    std::atomic<double> sampleRate { 44100.0 };
    int pieceSize = 1; // samples per convolution call
    std::atomic<bool> prepared { false };
    std::atomic<bool> rebuildRequested { true };

    // Design scratch, message thread (and prepare), guarded against a prepare on another thread.
    juce::CriticalSection designLock;
    juce::dsp::FFT fft { fftOrder };
    std::vector<float> spectrum;

    // Single hand-over slot: the designing side writes only while it is empty, the audio thread takes it
    // only while it is full; the designer may take back a full slot to replace it with a newer design.
    enum SlotState { slotEmpty, slotFull, slotTaking };
    std::atomic<int> slotState { slotEmpty };
    juce::AudioBuffer<float> slotTaps;
    double slotRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (LinearPhaseEqualizer)
};
