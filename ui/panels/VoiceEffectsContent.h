#pragma once

#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MidiLearnEngine;
class HotkeyLearnEngine;

// One row of the voice-effects panel: the effect's switch above its amount slider.
struct VocalEffectDef
{
    juce::String name;
    juce::String onParamId, amountParamId;
    juce::String hoverText;
    // The slider moves the voice's formants with its centre at 50, rather than setting a wet amount.
    bool isFormant = false;
};

// One column of the stage page's voice effects: the character effects, or the voice shifters with a
// quick Motion row below them. Every control follows its parameter through its attachment. Reads
// the current theme when it paints. Message thread only.
class VocalEffectsContent : public juce::Component
{
public:
    enum Variant { characterEffects = 0, voiceShifters = 1 };

    VocalEffectsContent (Variant variant, HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state,
                         MidiLearnEngine* midiLearn, HotkeyLearnEngine* hotkeys);
    ~VocalEffectsContent() override;

    static std::vector<VocalEffectDef> getEffectDefs (Variant variant);

    void resized() override;
    void paint (juce::Graphics&) override;

    Variant getVariant() const noexcept { return variant; }
    int getMotionRowTop() const noexcept { return motionRowTop; }

    const Variant variant;
    juce::OwnedArray<juce::TextButton> effectButtons;
    juce::OwnedArray<juce::Slider> effectSliders;

    // Built in both variants, shown and bound only with the voice shifters.
    RightPressSafeTextButton motionButton { "Motion" };
    juce::ComboBox motionPresetBox;
    RightPressSafeSlider motionIntensitySlider, motionDryWetSlider;
    juce::Label motionIntensityLabel { {}, "Intensity" };
    juce::Label motionDryWetLabel { {}, "Dry/Wet" };

private:
    void buildMotionRow (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state,
                         MidiLearnEngine* midiLearn, HotkeyLearnEngine* hotkeys);

    // Declared after every control they refer to, so that they go first.
    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;
    juce::OwnedArray<RightClickReset> rightClickHandlers;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> motionButtonAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> motionPresetAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> motionIntensityAttachment,
        motionDryWetAttachment;
    int motionRowTop = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VocalEffectsContent)
};

// The stage page's "Voice Effects" card content: the two columns side by side.
class VoiceEffectsContent : public juce::Component
{
public:
    VoiceEffectsContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state,
                         MidiLearnEngine* midiLearn, HotkeyLearnEngine* hotkeys);

    void resized() override;
    void paint (juce::Graphics&) override;

    VocalEffectsContent leftPanel, rightPanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceEffectsContent)
};
