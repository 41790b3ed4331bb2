#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MidiLearnEngine;
class HotkeyLearnEngine;

// Right-click listeners for controls. A panel creates one after its control, owns it and destroys it
// before the control. Message thread only.
//
// A right press on the control opens its menu in a call-out box at the control: "RESET"; with a
// MIDI-learn engine and a parameter ID the MIDI binding and a button to learn or remove it; with a
// hotkey engine the same for keys; and "Add to Macro..." when the control has parameter IDs and a
// MacroEngineHost among its parents. Every other press reaches the control as usual. A slider's own
// menu and double-click value are switched off. Attach sliders through attachSlider
// (ControlProperties.h) so that the attachment does not switch the double click back on.
class RightClickReset : public juce::MouseListener
{
public:
    // "RESET" and "Add to Macro..." for the IDs in the control's velmorMacroParamIDs.
    RightClickReset (juce::Component& control, std::function<void()> onReset);
    // Also MIDI learn; "Add to Macro..." for paramID.
    RightClickReset (juce::Component& control, std::function<void()> onReset, MidiLearnEngine* midiLearnEngine,
                     const juce::String& paramID);
    // Also MIDI and hotkey learn (switches and buttons).
    RightClickReset (juce::Component& control, std::function<void()> onReset, MidiLearnEngine* midiLearnEngine,
                     HotkeyLearnEngine* hotkeyLearnEngine, const juce::String& paramID);
    ~RightClickReset() override;

    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::Component& control;
    std::function<void()> onReset;
    MidiLearnEngine* midiLearnEngine = nullptr;
    HotkeyLearnEngine* hotkeyLearnEngine = nullptr;
    juce::String paramID;
    juce::Component::SafePointer<juce::Component> controlWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickReset)
};

// A two-thumb slider's listener: a right press resets the thumb nearer to the pointer to its
// default (a tie resets the lower one); Ctrl with the right press opens the small add-to-macro menu
// and resets nothing. There is no menu of resets.
class RangeSliderRightClickReset : public juce::MouseListener
{
public:
    RangeSliderRightClickReset (juce::Slider& slider, double minDefault, double maxDefault);
    ~RangeSliderRightClickReset() override;

    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::Slider& slider;
    double minDefault, maxDefault;
    juce::Component::SafePointer<juce::Slider> sliderWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeSliderRightClickReset)
};

// Marks the slider as having its own right-click listener and gives it one; the caller owns it.
std::unique_ptr<RangeSliderRightClickReset> attachRangeSliderReset (juce::Slider& slider, double minDefault,
                                                                    double maxDefault);

// The control menu's content as a right-click builds it, without a call-out box (tests). Its
// actions do nothing once the control is gone, and each closes the enclosing call-out box.
std::unique_ptr<juce::Component> createRightClickPopupContent (juce::Component& control, std::function<void()> onReset,
                                                               MidiLearnEngine* midiLearnEngine,
                                                               HotkeyLearnEngine* hotkeyLearnEngine,
                                                               const juce::String& paramID,
                                                               std::function<void()> onAddToMacro,
                                                               const juce::String& membershipText);
