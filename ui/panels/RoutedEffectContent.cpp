/*
 * Builds two knobs and a pair of routing buttons from a Setup and lays them out in one of two
 * forms. The knobs and the second button reach their parameters through attachments; the first
 * button is only a mirror, kept opposite by the radio group and followSecondButton. A click on the
 * first still reaches the parameter, because the group switches the second off. Theme changes
 * arrive through a listener that reapplies the colours, registered once the controls exist and
 * removed first in the destructor.
 */
#include "RoutedEffectContent.h"

#include "ui/look/ControlProperties.h"
#include "ui/look/Themes.h"

RoutedEffectContent::RoutedEffectContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state,
                                          const Setup& setup)
    : firstButton (setup.firstButtonText),
      secondButton (setup.secondButtonText),
      themeColour (setup.themeColour)
{
    auto setUpKnob = [&] (RotaryKnob& knob, const juce::String& paramID,
                          std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
    {
        knob.slider.setRange (0.0, 100.0, 0.0);
        addAndMakeVisible (knob);
        attachment = attachSlider (state, paramID, knob.slider);
        setControlParamIds (knob.slider, paramID);
        knob.label.bold = true;
        knob.label.repaint();
    };
    setUpKnob (intensityKnob, setup.intensityParamID, intensityAttachment);
    setUpKnob (outputKnob, setup.outputParamID, outputAttachment);

    intensityHover = std::make_unique<HoverInfoAttachment> (intensityKnob, hoverTarget, setup.intensityHover);
    outputHover = std::make_unique<HoverInfoAttachment> (outputKnob, hoverTarget, setup.outputHover);

    for (auto* button : { &firstButton, &secondButton })
    {
        button->setClickingTogglesState (true);
        // JUCE applies a radio group among the children of one parent, so two of these panels can
        // both use 1 without switching each other's buttons.
        button->setRadioGroupId (1);
    }
    // The right start for a parameter that is off. If it is on, the attachment below switches the
    // second button on and the group switches this one off.
    firstButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (firstButton);
    addAndMakeVisible (secondButton);

    // The radio group switches the first button off when the second goes on, but nothing switches it
    // back on when the parameter turns the second one off: it follows here, writing nothing.
    secondButton.onStateChange = [this] { followSecondButton(); };
    routingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, setup.routingParamID,
                                                                                               secondButton);
    setControlParamIds (secondButton, setup.routingParamID);
    firstButtonHover = std::make_unique<HoverInfoAttachment> (firstButton, hoverTarget, setup.firstButtonHover);
    secondButtonHover = std::make_unique<HoverInfoAttachment> (secondButton, hoverTarget, setup.secondButtonHover);

    auto zero = [] (juce::Slider& slider) { return [s = &slider] { s->setValue (0.0, juce::sendNotificationAsync); }; };
    intensityReset = std::make_unique<RightClickReset> (intensityKnob.slider, zero (intensityKnob.slider));
    outputReset = std::make_unique<RightClickReset> (outputKnob.slider, zero (outputKnob.slider));

    addThemeListener (this);
    applyThemeColours();
}

RoutedEffectContent::~RoutedEffectContent()
{
    removeThemeListener (this);
    // The members are destroyed after this body, and a state change during that must not call
    // followSecondButton.
    secondButton.onStateChange = nullptr;
}

// Equal states mean the pair is out of step: both off turns the first on, both on turns it off.
// onStateChange also fires for hovering and pressing, where the states differ and nothing is done.
void RoutedEffectContent::followSecondButton()
{
    if (firstButton.getToggleState() == secondButton.getToggleState())
        firstButton.setToggleState (! secondButton.getToggleState(), juce::dontSendNotification);
}

void RoutedEffectContent::setKnobsSideBySide (bool sideBySide)
{
    if (sideBySide == knobsSideBySide)
        return;

    knobsSideBySide = sideBySide;
    resized();
}

void RoutedEffectContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
}

void RoutedEffectContent::applyThemeColours()
{
    // The panel's own colour is used in one theme only; in the others the button takes the
    // palette's on colour.
    const bool themed = currentThemeIndex() == ThemeIndex::nubri;

    intensityKnob.setFillColour (themed ? themeColour : juce::Colours::transparentBlack);
    outputKnob.setFillColour (themed ? themeColour : juce::Colours::transparentBlack);
    firstButton.setColour (juce::TextButton::buttonOnColourId, themed ? themeColour : getThemeColour (Palette::onColour));
    repaint();
}

void RoutedEffectContent::resized()
{
    const int W = getWidth(), H = getHeight();

    const int bh = juce::jmin (H, 32);
    firstButton.setBounds (0, H - bh, W / 2, bh);
    secondButton.setBounds (W / 2, H - bh, W - W / 2, bh);

    // The gap is cut to what is left above the buttons, so A cannot fall below 0. At 300 by 232, A
    // is 190.
    const int A = (H - bh) - juce::jmin (10, H - bh);

    if (knobsSideBySide)
    {
        // Each knob centred in its half, at most its width plus room for the caption high.
        const int I = juce::jmax (0, A - 8);
        const int lw = W / 2, rw = W - lw;
        // At 300 by 232 a half is 150 wide, so the knob is 142 wide and 160 high, its width plus
        // 18, and sits at y 15.
        const int kh = juce::jmin (lw - 8 > 0 ? lw + 10 : 18, I);
        intensityKnob.setBounds (4, 4 + (I - kh) / 2, juce::jmax (0, lw - 8), kh);
        const int kh2 = juce::jmin (rw - 8 > 0 ? rw + 10 : 18, I);
        outputKnob.setBounds (lw + 4, 4 + (I - kh2) / 2, juce::jmax (0, rw - 8), kh2);
        return;
    }

    // Stacked at 300 by 232, each part is 95 high and holds a square of 91, at y 2 and 97. The
    // lower part takes the odd pixel.
    const int t = A / 2;
    const int s = juce::jmax (0, juce::jmin (t, W) - 4);
    intensityKnob.setBounds ((W - s) / 2, (t - s) / 2, s, s);
    const int b = A - t;
    const int s2 = juce::jmax (0, juce::jmin (b, W) - 4);
    outputKnob.setBounds ((W - s2) / 2, t + (b - s2) / 2, s2, s2);
}
