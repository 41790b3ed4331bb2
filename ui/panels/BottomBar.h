#pragma once

#include "ui/look/HoverInfo.h"
#include "ui/look/LevelMeter.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"
#include "ui/look/RotaryKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MidiLearnEngine;
class HotkeyLearnEngine;

// The strip along the bottom of the editor: input and output gain with their meters, the logo in
// the middle and the MUTE key that silences the voice while the soundboard plays on. The compact
// layout hides the logo and widens the key. The meters follow their sources on a 33 ms timer.
// Message thread only.
class BottomBar : public juce::Component,
                  private juce::Timer,
                  private juce::ChangeListener
{
public:
    using LevelSource = std::function<float()>;

    BottomBar (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters, LevelSource inputLevelSource,
               LevelSource outputLevelSource, MidiLearnEngine& midiLearn, HotkeyLearnEngine& hotkeys);
    ~BottomBar() override;

    void setCompact (bool shouldBeCompact);
    bool isCompact() const noexcept { return compact; }

    // Reads the level sources now, as the timer does.
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The captions above the meters.
    juce::Rectangle<int> getInputCaptionArea() const;
    juce::Rectangle<int> getOutputCaptionArea() const;
    // The logo at its own size, before it is fitted to its slot.
    const juce::Image& getLogoSource() const noexcept { return logoSource; }

    RotaryKnob inputKnob { "Input", false };
    RotaryKnob outputKnob { "Output", false };
    RightPressSafeTextButton muteButton { "MUTE" };
    juce::ImageComponent logo;
    LevelMeter inputMeter, outputMeter;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateLogoImage();

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachment;
    std::unique_ptr<RightClickReset> muteReset;
    bool compact = false;
    LevelSource inputLevelSource, outputLevelSource;
    juce::Image logoSource, fittedSource, fittedLogo;
    juce::Rectangle<int> fittedSlot;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputAttachment, outputAttachment;
    std::unique_ptr<HoverInfoAttachment> inputHover, outputHover;
    std::unique_ptr<RightClickReset> inputReset, outputReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBar)
};
