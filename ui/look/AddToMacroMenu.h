#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MacroEngine;

// The menus that link a control's parameters to one of the twelve macros: a small menu with
// "Add to Macro..." and the macros that already hold the control, and the picker of the macro.
// Both open in a call-out box at the control, recorded with the editor that holds it; their
// actions do nothing once the control is gone. Message thread only.

// The small menu; nothing opens for an empty ID list.
void showAddToMacroMenu (juce::Component& control, const juce::StringArray& paramIDs, MacroEngine& macroEngine);
// The picker; nothing opens for an empty ID list.
void showMacroPicker (juce::Component& control, const juce::StringArray& paramIDs, MacroEngine& macroEngine);

// The names of the macros that link at least one of the IDs, in macro order, joined by ", ".
juce::String describeMacroMembership (const juce::StringArray& paramIDs, const MacroEngine& macroEngine);

// The two menus' contents without a call-out box, as the functions above build them (tests).
std::unique_ptr<juce::Component> createAddMenuContent (juce::Component& control, const juce::StringArray& paramIDs,
                                                       MacroEngine& macroEngine);
std::unique_ptr<juce::Component> createPickerContent (juce::Component& control, const juce::StringArray& paramIDs,
                                                      MacroEngine& macroEngine);
