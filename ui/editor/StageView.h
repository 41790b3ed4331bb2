#pragma once

#include "SoundboardPad.h"
#include "ui/look/DesktopServices.h"
#include "ui/look/HoverInfo.h"
#include "ui/panels/ModuleFrame.h"
#include "ui/panels/VoiceEffectsContent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SoundboardEngine;
class MidiLearnEngine;
class HotkeyLearnEngine;

// The stage page: the "Voice Effects" card and the "Soundboard" card with the twelve pad tiles, and the
// places where the main view puts the Atmosphere card, the pitch card and the macro buttons while the
// page is shown. A 66 ms timer mirrors the pads' state into the tiles while the page is not hidden; the
// tiles' presses, drops and right presses become engine calls, the file chooser and the pad options.
// Draws nothing itself.
class StageView : public juce::Component,
                  private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 66;

    StageView (juce::AudioProcessorValueTreeState& state, HoverInfoTarget& hoverTarget, SoundboardEngine& soundboard,
               MidiLearnEngine& midiLearn, HotkeyLearnEngine& hotkeys);
    ~StageView() override;

    // 0 desktop (both cards), 1 voice effects only, 2 soundboard only (the compact pages).
    void setLayoutMode (int mode);
    int getLayoutMode() const noexcept { return layoutMode; }

    // Macro button index's place inside the macro area; empty for an index outside 0..11.
    juce::Rectangle<int> getMacroSlotBounds (int index) const;
    // Theme 8's card colours for the two cards, or none.
    void setCardHighlight (bool on);

    juce::Rectangle<int> getAtmosphereCardBounds() const noexcept { return atmosphereCardBounds; }
    juce::Rectangle<int> getPitchCardBounds() const noexcept { return pitchCardBounds; }
    juce::Rectangle<int> getMacroAreaBounds() const noexcept { return macroAreaBounds; }
    int getMacroColumns() const noexcept { return macroColumns; }
    int getMacroRowHeight() const noexcept { return macroRowHeight; }

    SoundboardPad& getPad (int index)
    {
        jassert (juce::isPositiveAndBelow (index, pads.size()));
        return *pads.getUnchecked (index);
    }
    ModuleFrame& getVoiceEffectsCard() noexcept { return voiceEffectsCard; }
    ModuleFrame& getSoundboardCard() noexcept { return soundboardCard; }
    juce::Component& getPadGrid() noexcept { return padGrid; }

    void resized() override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override {}

    // The tiles' only parent: no drawing and no layout of its own.
    class PadGridContent final : public juce::Component
    {
    };

private:
    void timerCallback() override;

    void importFileForPad (int pad);
    bool loadFileIntoPad (int pad, const juce::File& file);
    void loadDroppedFiles (int pad, const juce::StringArray& paths);
    // Offers the files to the pad in order until the engine takes one; those after it wait in case it fails.
    void loadFirstReadable (int pad, std::vector<juce::File> files);
    // After a failed load of a dropped file, the next one of the drop.
    void continueDrop (int pad);
    void openPadOptions (int pad);
    void layoutPadGrid();
    // Mirrors one pad's engine state into its tile.
    void mirrorPad (int pad);
    // The name the pad's tile shows: its file's, once that has loaded.
    juce::String getShownName (int pad) const;

    int layoutMode = 0;
    int macroColumns = 4;
    int macroRowHeight = 56;
    PadGridContent padGrid;
    SoundboardEngine& soundboard;
    MidiLearnEngine& midiLearn;
    HotkeyLearnEngine& hotkeys;
    juce::OwnedArray<SoundboardPad> pads;
    std::unique_ptr<DesktopServices::Pending> fileChooser;
    VoiceEffectsContent voiceEffects;
    ModuleFrame voiceEffectsCard;
    ModuleFrame soundboardCard;
    juce::Rectangle<int> atmosphereCardBounds, pitchCardBounds, macroAreaBounds;

    // The rest of a drop whose file is still being read: the engine only learns in the background
    // that a file is no audio after all.
    struct DropFallback
    {
        int request = 0;
        std::vector<juce::File> files;
    };
    std::vector<DropFallback> dropFallbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageView)
};
