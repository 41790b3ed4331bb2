#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class SoundboardEngine;

// MIDI bindings and MIDI learn. Holds no bindings until MIDI learn lands; the chain already calls it.
class MidiLearnEngine
{
public:
    using HoldPredicate = std::function<bool (const juce::String&)>;

    void setSoundboard (SoundboardEngine* engine) { soundboard = engine; }
    void setHoldPredicate (HoldPredicate predicate) { isHoldParam = std::move (predicate); }
    void processMidi (const juce::MidiBuffer&, juce::AudioProcessorValueTreeState&) {}

private:
    SoundboardEngine* soundboard = nullptr;
    HoldPredicate isHoldParam;
};
