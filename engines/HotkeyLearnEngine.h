#pragma once

#include "Bindings.h"
#include "GlobalKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct HotkeyBinding
{
    BindingType type = BindingType::parameter;
    int keyCode = 0;
    int modifiers = 0;        // shift 1, ctrl 2, alt 4
    juce::String paramID;     // empty for a pad binding
    int padIndex = -1;        // -1 for a parameter binding
};

// Binds computer keys to parameters and pads. Keys arrive from the editor and, with global
// hotkeys on, from the process-wide keyboard hook while another program has the focus.
// Everything runs on the message thread.
class HotkeyLearnEngine
{
public:
    HotkeyLearnEngine();
    ~HotkeyLearnEngine();

    void setSoundboard (SoundboardEngine* engine) noexcept;
    void setPadControl (PadControl* control) noexcept { pads = control; }
    void setParameterTree (juce::AudioProcessorValueTreeState* tree) noexcept { parameterTree = tree; }
    void setHoldPredicate (HoldPredicate predicate) { holdPredicate = std::move (predicate); }

    // The editor's key presses: learns when armed, else fires; true when the key was used.
    bool handleKeyDown (const juce::KeyPress& key, juce::AudioProcessorValueTreeState& tree);
    // Any key-up or key-state change: releases held pads and switches whose keys are up.
    void handleKeyUp();

    void startLearningParameter (const juce::String& paramID);
    void startLearningPad (int padIndex);
    bool isLearning() const noexcept { return learning; }

    void removeParameterBindings (const juce::String& paramID);
    void removePadBindings (int padIndex);

    juce::String getParameterBindingText (const juce::String& paramID) const;
    juce::String getPadBindingText (int padIndex) const;
    const std::vector<HotkeyBinding>& getBindings() const noexcept { return bindings; }

    void setGlobalHookEnabled (bool shouldBeEnabled);
    bool isGlobalHookEnabled() const noexcept { return hookEnabled; }

    void loadBindings();
    void saveBindings();
    static juce::File getHotkeyBindingsFile();

    // The editor's key codes and flags in the form bindings keep (letters as capitals).
    static HotkeyCombo comboOf (const juce::KeyPress& key);

    // Where the shared hook's keyboard comes from (the desktop's by default; tests pass a fake).
    // Takes effect when no engine exists.
    static void setGlobalKeyboardFactory (std::function<std::unique_ptr<GlobalKeyboard>()> factory);
    // The shared keyboard (made on first use) while any engine exists, else null.
    static GlobalKeyboard* getGlobalKeyboard();
    // The engine that receives the hook's keys: the one that switched global hotkeys on last.
    static HotkeyLearnEngine* getHookTarget();

private:
    friend struct SharedKeyboardHook;

    bool fire (HotkeyCombo combo, juce::AudioProcessorValueTreeState& tree);
    bool isKeyDown (int keyCode) const;
    std::vector<HotkeyCombo> getBoundKeys() const;
    void bindingsChanged();

    std::vector<HotkeyBinding> bindings;
    std::vector<int> heldPadIndexes;
    std::vector<juce::String> heldParamIDs;
    HoldPredicate holdPredicate;
    bool learning = false;
    BindingType learnType = BindingType::parameter;
    juce::String learnParamID;
    int learnPadIndex = -1;
    SoundboardPadControl soundboardPads;
    PadControl* pads = nullptr;
    bool hookEnabled = false;
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotkeyLearnEngine)
};
