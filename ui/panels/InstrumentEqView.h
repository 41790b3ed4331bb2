#pragma once

#include "engines/InstrumentEqPresetStore.h"
#include "ui/look/DesktopServices.h"
#include "ui/look/RightPressSafe.h"
#include "ui/look/RotaryKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class RightClickReset;

// The instrument EQ: a category box, one gain knob per band of the category, the channel's output
// volume and the category's saved presets. Leaving a category stores its gains, entering one
// restores them; when the category parameter changes elsewhere the view follows it and stores
// nothing. Built with the parameter tree alone: its knobs reset and join macros but learn nothing.
// Message thread only.
class InstrumentEqView : public juce::Component
{
public:
    static const std::array<juce::String, numInstrumentEqPresetBands>& instrumentEqBandParamIDs();

    explicit InstrumentEqView (juce::AudioProcessorValueTreeState& tree);
    ~InstrumentEqView() override;

    void resized() override;
    void paint (juce::Graphics&) override {}

    // The band knobs of a category; an index outside the table changes nothing.
    void rebuildForCategory (int categoryIndex);
    // The preset box shows the category's presets, none selected, "DELETE" hidden.
    void refreshPresetList (int categoryIndex);
    // Writes all seven band gains (dB).
    void applyBandGains (const InstrumentEqGains& gains);

    // Handlers of the boxes and buttons.
    void onCategoryChanged();
    void applySelectedPreset();
    void showSavePresetDialog();
    void deleteSelectedPreset();

    int getCurrentCategory() const noexcept { return currentCategory; }
    int getNumBandKnobs() const noexcept { return (int) bandKnobs.size(); }
    RotaryKnob& getBandKnob (int index) { return *bandKnobs[(size_t) index]; }
    const std::vector<InstrumentEqPreset>& getPresets() const noexcept { return presets; }

    juce::ComboBox categoryBox;
    RotaryKnob outputKnob { "Output Volume", true };
    juce::ComboBox presetBox;
    RightPressSafeTextButton saveButton { "+" };
    RightPressSafeTextButton deleteButton { "DELETE" };

private:
    // The save dialog's answer; only the dialog still held may act.
    void savePresetAs (int dialogSerial, int result, const juce::String& typedName);
    // The category parameter moved: show that category, store nothing.
    void followCategoryParameter (float plainValue);
    InstrumentEqGains readBandGains() const;
    void removeBandControls();

    std::vector<std::unique_ptr<RotaryKnob>> bandKnobs;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> bandAttachments;
    std::vector<std::unique_ptr<RightClickReset>> bandResetHandlers;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;
    std::unique_ptr<RightClickReset> outputResetHandler;

    std::unique_ptr<DesktopServices::Pending> saveDialog;
    int saveDialogSerial = 0;

    std::vector<InstrumentEqPreset> presets;
    std::vector<int> shownPresetIndexes;
    int currentCategory = -1;
    bool writingCategory = false;

    juce::AudioProcessorValueTreeState& tree;

    // Last, so that it stops calling back before anything it touches goes.
    std::unique_ptr<juce::ParameterAttachment> categoryFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentEqView)
};
