#pragma once

#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"
#include "ui/look/RotaryKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The Air card's content: the two exciter bands, two slots A and B to compare two settings, and the
// box of Air presets, which the main view fills and applies. The shown slot's values are always
// air_mid and air_high; the other slot waits in air_other_mid and air_other_high, and air_slot_b
// says which one is shown. Switching slots swaps the pairs. Message thread, except parameterChanged.
class AirContent : public juce::Component,
                   private juce::ChangeListener,
                   private juce::AudioProcessorValueTreeState::Listener,
                   private juce::AsyncUpdater
{
public:
    static constexpr juce::uint32 themeColour = 0xff2ed3b7;

    AirContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state);
    ~AirContent() override;

    bool isSlotBActive() const;
    // Shows slot B (true) or A; swaps the two pairs only when the other slot is asked for.
    void selectSlot (bool slotB);

    void resized() override;

    RotaryKnob midAirKnob { "Mid Air", false };
    RotaryKnob highAirKnob { "High Air", false };
    RightPressSafeTextButton slotAButton { "A" };
    RightPressSafeTextButton slotBButton { "B" };
    juce::ComboBox presetBox;
    juce::Label presetLabel { {}, "Preset" };
    juce::Label slotLabel { {}, "A/B" };

private:
    void setupKnob (RotaryKnob& knob, const juce::String& paramID,
                    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                    std::unique_ptr<RightClickReset>& rightClick, const juce::String& hoverText,
                    HoverInfoTarget& hoverTarget);
    void showSlotState();
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();

    juce::AudioProcessorValueTreeState& state;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> midAttachment, highAttachment;
    std::unique_ptr<RightClickReset> midReset, highReset;
    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AirContent)
};
