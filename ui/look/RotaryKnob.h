#pragma once

#include "ui/look/RightPressSafe.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A caption printed on the panel: the interface font, shrunk to fit its width, in the card's text
// colour, never cut short with an ellipsis.
class PrintedLabel : public juce::Label
{
public:
    // The panels set it for a caption in the bold face.
    bool bold = false;

    // The font the text is printed in at the label's current width.
    juce::Font getPrintFont() const;

    void paint (juce::Graphics&) override;
};

// The knob of every card, panel and bar: a rotary slider filling the component with its caption
// printed under the face. The owning panel attaches, ranges and right-click-enables the slider
// itself; the knob only lays out, captions and recolours. Message thread only.
class RotaryKnob : public juce::Component, private juce::ChangeListener
{
public:
    static constexpr int smallCaptionBand = 14;
    static constexpr int largeCaptionBand = 20;

    RotaryKnob (const juce::String& caption, bool largeLabel);
    ~RotaryKnob() override;

    void setLabelText (const juce::String& caption);
    void setLabelFontHeight (float height);
    // A transparent colour gives the knob back the theme's accent.
    void setFillColour (juce::Colour colour);

    void resized() override;

    // A right press is left to the control's right-click listener.
    RightPressSafeSlider slider;
    PrintedLabel label;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    const bool largeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};
