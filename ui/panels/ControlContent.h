#pragma once

#include "ui/look/DragValueBox.h"
#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"
#include "ui/look/RotaryKnob.h"
#include "ui/look/Switches.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The Control card's panel: the gate (or AI denoiser) slider with its mode switch and LEDs, the
// one-knob compressor with its colour amount, and the de-esser with its frequency and listen key.
// The two value boxes follow their parameters on a 66 ms timer. Message thread only.
class ControlContent : public juce::Component,
                       private juce::Timer,
                       private juce::ChangeListener
{
public:
    ControlContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters);
    ~ControlContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Point<float> getGateLedCentre() const noexcept { return gateLedCentre; }
    juce::Point<float> getAiLedCentre() const noexcept { return aiLedCentre; }

    // Brings the boxes to their parameters now, as the timer does.
    void timerCallback() override;

    RightPressSafeSlider gateSlider;
    AirCharacterSwitch gateModeSwitch;
    RotaryKnob compressorKnob { "Compressor", true };
    DragValueBox colorBox { DragValueBox::numberMode };
    RotaryKnob deesserKnob { "De-esser", false };
    DragValueBox freqBox { DragValueBox::numberMode };
    RightPressSafeTextButton listenButton { "L" };
    juce::Label gateLabel, gateModeLabel, aiModeLabel;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();

    juce::Point<float> gateLedCentre, aiLedCentre;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gateAttachment, compressorAttachment,
        deesserAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> listenAttachment, gateModeAttachment;
    juce::RangedAudioParameter* colorParam = nullptr;
    juce::RangedAudioParameter* freqParam = nullptr;
    std::vector<std::unique_ptr<HoverInfoAttachment>> hoverAttachments;
    std::vector<std::unique_ptr<RightClickReset>> resetListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlContent)
};
