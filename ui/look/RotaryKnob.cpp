/*
 * Lays out a slider with a caption under it and prints that caption shrunk to its width. The
 * slider fills the whole component; a property on it carries the height of the caption band, so
 * that its face leaves that strip free. A theme change comes in through the listener that the
 * constructor adds and the destructor removes, and it repeats the layout before repainting.
 */
#include "RotaryKnob.h"

#include "ui/look/ControlProperties.h"
#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"
#include "ui/look/Vodovev3E.h"

namespace
{
const juce::Identifier knobBottomPad ("knobBottomPad");
}

juce::Font PrintedLabel::getPrintFont() const
{
    // Only the height comes from the label's own font: 10 becomes 11.5, while 9 would give 10.35
    // and is raised to 11.
    auto printFont = getUiFont (juce::jmax (getFont().getHeight() * 1.15f, 11.0f), bold);
    printFont.setExtraKerningFactor (0.03f);

    // Text 60 wide in a label 50 wide has 48 to fill, so a height of 11.5 becomes 9.2. In a label
    // under 2 pixels wide the available width is negative, and the lower limit keeps the height
    // above zero.
    const float available = (float) getWidth() - 2.0f;
    const float textWidth = printFont.getStringWidthFloat (getText());
    if (textWidth > available && textWidth > 0.0f)
        printFont.setHeight (juce::jlimit (0.1f, 10000.0f, printFont.getHeight() * available / textWidth));

    return printFont;
}

void PrintedLabel::paint (juce::Graphics& g)
{
    if (getText().isEmpty())
        return;

    g.setFont (getPrintFont());
    g.setColour (getLegibleOnCard (*this, getCardTextColour (*this)));
    g.drawText (getText(), getLocalBounds().toFloat(), juce::Justification::centred, false);
}

RotaryKnob::RotaryKnob (const juce::String& caption, bool largeLabelIn)
    : largeLabel (largeLabelIn)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0, 0.0);
    slider.setValue (0.5, juce::dontSendNotification);
    addAndMakeVisible (slider);
    enablePercentagePopup (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (largeLabel ? 12.0f : 10.0f));
    // The caption is part of the knob: a press on it reaches the slider and its right-click menu.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    addThemeListener (this);
}

RotaryKnob::~RotaryKnob()
{
    removeThemeListener (this);
}

void RotaryKnob::setLabelText (const juce::String& caption)
{
    label.setText (caption, juce::dontSendNotification);
    // A caption that becomes empty, or stops being so, changes the slider's bottom pad.
    resized();
}

void RotaryKnob::setLabelFontHeight (float height)
{
    label.setFont (juce::Font (height));
}

void RotaryKnob::setFillColour (juce::Colour colour)
{
    if (colour.getAlpha() > 0)
        slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    else
        slider.removeColour (juce::Slider::rotarySliderFillColourId);

    slider.repaint();
    repaint();
}

void RotaryKnob::resized()
{
    // The caption band stays free under the face, which the look-and-feel centres above it.
    if (label.getText().isNotEmpty())
    {
        const int band = largeLabel ? largeCaptionBand : smallCaptionBand;
        slider.getProperties().set (knobBottomPad, band);
        slider.setBounds (getLocalBounds());
        // A component lower than the band gives the caption its whole height, so the label's top
        // never goes negative.
        const int captionHeight = juce::jmin (getHeight(), band);
        label.setBounds (0, getHeight() - captionHeight, getWidth(), captionHeight);
    }
    else
    {
        slider.getProperties().remove (knobBottomPad);
        slider.setBounds (getLocalBounds());
    }

    slider.repaint();
}

void RotaryKnob::changeListenerCallback (juce::ChangeBroadcaster*)
{
    resized();
    repaint();
}
