#pragma once

#include "ui/panels/InstrumentContent.h"
#include "ui/panels/InstrumentEqView.h"
#include "ui/panels/InstrumentPreampView.h"
#include "ui/panels/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class HoverInfoTarget;
class HotkeyLearnEngine;
class MidiLearnEngine;
class RightClickReset;

// The page of the second input channel: the macro buttons' area and the channel panel on the
// left, the instrument EQ and preamp cards on the right. It draws nothing itself; the main view
// places the macro buttons in its slots. Message thread only.
class InstrumentPage : public juce::Component
{
public:
    // The tree, the hover target and the engines must outlive the page.
    InstrumentPage (juce::AudioProcessorValueTreeState& tree, HoverInfoTarget& hoverTarget,
                    MidiLearnEngine& midiLearn, HotkeyLearnEngine& hotkeys);
    ~InstrumentPage() override;

    void resized() override;

    // Where macro button index (0–11) goes while the page is shown; empty for any other index.
    juce::Rectangle<int> getMacroSlotBounds (int index) const;
    juce::Rectangle<int> getMacroAreaBounds() const noexcept { return macroAreaBounds; }

    // The cards' own colours (the main view sets them in the theme that has card colours).
    void setCardHighlight (bool highlighted);

    static constexpr juce::uint32 eqCardColour = 0xffcc823d;
    static constexpr juce::uint32 preampCardColour = 0xff9b5de5;

    InstrumentEqView eqView;
    ModuleFrame eqCard;
    InstrumentPreampView preampView;
    ModuleFrame preampCard;
    InstrumentContent channelPanel;

private:
    // The key's macro ID and its right-click menu, whose reset switches the key on.
    void bindPowerKey (ModuleFrame& card, const juce::String& paramID, MidiLearnEngine& midiLearn,
                       HotkeyLearnEngine& hotkeys);

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> eqPowerAttachment, preampPowerAttachment;
    std::vector<std::unique_ptr<RightClickReset>> resetHandlers;
    juce::Rectangle<int> macroAreaBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentPage)
};
