#pragma once

#include "ui/panels/RoutedEffectContent.h"

// The Motion card's content: intensity and output of the chosen Motion preset, blended into the
// voice ("Blend") or layered on top of it ("Bus Mix").
class MotionContent : public RoutedEffectContent
{
public:
    static constexpr juce::uint32 themeColour = 0xff9b5de5;

    MotionContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state);

    juce::TextButton& blendButton = firstButton;
    juce::TextButton& busMixButton = secondButton;
};
