#pragma once

#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"
#include "ui/look/RotaryKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The shared body of the Motion and Power panels: an intensity knob, an output knob and two radio
// buttons choosing between two routings, of which only the second is bound to its switch
// parameter. Message thread only.
class RoutedEffectContent : public juce::Component,
                            private juce::ChangeListener
{
public:
    struct Setup
    {
        juce::String intensityParamID, outputParamID, routingParamID;
        juce::String firstButtonText, secondButtonText;
        juce::Colour themeColour;
        juce::String intensityHover, outputHover, firstButtonHover, secondButtonHover;
    };

    ~RoutedEffectContent() override;

    // Knobs side by side (desktop) or one above the other (compact).
    void setKnobsSideBySide (bool sideBySide);
    bool areKnobsSideBySide() const noexcept { return knobsSideBySide; }

    void resized() override;

    RotaryKnob intensityKnob { "Intensity", false };
    RotaryKnob outputKnob { "Output", false };

protected:
    RoutedEffectContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state, const Setup& setup);

    RightPressSafeTextButton firstButton, secondButton;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();
    void followSecondButton();

    const juce::Colour themeColour;
    bool knobsSideBySide = false;

    std::unique_ptr<HoverInfoAttachment> intensityHover, outputHover, firstButtonHover, secondButtonHover;
    std::unique_ptr<RightClickReset> intensityReset, outputReset;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> intensityAttachment, outputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> routingAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutedEffectContent)
};
