#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class SoundboardEngine;

// Hotkey bindings and the global keyboard hook. Holds no bindings until hotkeys land.
class HotkeyLearnEngine
{
public:
    using HoldPredicate = std::function<bool (const juce::String&)>;

    void setSoundboard (SoundboardEngine* engine) { soundboard = engine; }
    void setParameterTree (juce::AudioProcessorValueTreeState* tree) { apvts = tree; }
    void setHoldPredicate (HoldPredicate predicate) { isHoldParam = std::move (predicate); }

    void setGlobalHookEnabled (bool shouldBeEnabled) { hookEnabled = shouldBeEnabled; }
    bool isGlobalHookEnabled() const noexcept { return hookEnabled; }

private:
    SoundboardEngine* soundboard = nullptr;
    juce::AudioProcessorValueTreeState* apvts = nullptr;
    HoldPredicate isHoldParam;
    bool hookEnabled = false;
};
