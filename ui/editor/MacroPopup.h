#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class HotkeyLearnEngine;
class MacroEngine;
class MidiLearnEngine;

// What a right-click on a macro button shows: "Rename...", Toggle or Hold, the switch's MIDI and
// hotkey bindings, and the macro's linked settings with a "Delete" for each. The call-out box that
// shows it owns it; it draws with the framework's default look, as it has no parent in the editor.
// onRename runs when "Rename..." is clicked, before the popup closes.
std::unique_ptr<juce::Component> createMacroPopupContent (std::function<void()> onRename,
                                                          MidiLearnEngine& midiLearnEngine,
                                                          HotkeyLearnEngine& hotkeyLearnEngine,
                                                          MacroEngine& macroEngine,
                                                          int macroIndex,
                                                          const juce::String& switchParamID);
