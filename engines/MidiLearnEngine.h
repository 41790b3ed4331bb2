#pragma once

#include "Bindings.h"

#include <atomic>
#include <vector>

struct MidiBinding
{
    BindingType type = BindingType::parameter;
    int channel = 0;          // 1..16, 0 = any channel
    bool isNoteOn = false;    // notes, else control changes
    int ccOrNote = 0;
    juce::String paramID;     // empty for a pad binding
    int padIndex = -1;        // -1 for a parameter binding
};

// Binds incoming control changes and notes to parameters and pads, and learns new bindings from
// the next event after arming. processMidi runs on the audio thread, everything else on the
// message thread; the bindings and the learn target are shared under one lock.
class MidiLearnEngine : private juce::Timer
{
public:
    MidiLearnEngine();
    ~MidiLearnEngine() override;

    void setSoundboard (SoundboardEngine* engine) noexcept;
    // Pad bindings act on this instead of the soundboard (tests).
    void setPadControl (PadControl* control) noexcept { pads = control; }
    void setHoldPredicate (HoldPredicate predicate) { holdPredicate = std::move (predicate); }

    // Audio thread: learns from or dispatches every event of the block.
    void processMidi (const juce::MidiBuffer& midi, juce::AudioProcessorValueTreeState& tree);

    void startLearningParameter (const juce::String& paramID);
    void startLearningPad (int padIndex);
    bool isLearning() const noexcept { return learning.load(); }

    void removeParameterBindings (const juce::String& paramID);
    void removePadBindings (int padIndex);

    juce::String getParameterBindingText (const juce::String& paramID) const;
    juce::String getPadBindingText (int padIndex) const;

    std::vector<MidiBinding> getBindings() const;

    void loadBindings();
    bool saveBindings();
    static juce::File getMidiBindingsFile();

    // The 500 ms save tick.
    void timerCallback() override;

private:
    void learn (const uint8_t* data, int numBytes);
    void dispatch (const uint8_t* data, int numBytes, juce::AudioProcessorValueTreeState& tree);

    juce::CriticalSection lock;
    std::vector<MidiBinding> bindings;
    std::atomic<bool> learning { false };
    BindingType learnType = BindingType::parameter;
    juce::String learnParamID;
    int learnPadIndex = -1;
    std::atomic<bool> dirty { false };
    SoundboardPadControl soundboardPads;
    PadControl* pads = nullptr;
    HoldPredicate holdPredicate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnEngine)
};
