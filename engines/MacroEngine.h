#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The twelve macros. Holds no links until the macro engine lands.
class MacroEngine
{
public:
    void attachToState (juce::AudioProcessorValueTreeState& tree) { apvts = &tree; }
    // True only for the switch of a macro in hold mode; safe to call from the audio thread.
    bool isHoldMacroParam (const juce::String&) const noexcept { return false; }

private:
    juce::AudioProcessorValueTreeState* apvts = nullptr;
};
