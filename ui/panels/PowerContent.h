#pragma once

#include "ui/panels/RoutedEffectContent.h"

// The Texture card's content: intensity and output of the chosen Power preset, processed before or
// after reverb and delay.
class PowerContent : public RoutedEffectContent
{
public:
    static constexpr juce::uint32 themeColour = 0xffcc823d;

    PowerContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state);

    juce::TextButton& preButton = firstButton;
    juce::TextButton& postButton = secondButton;
};
