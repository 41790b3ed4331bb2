#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework look of the interface: the current theme's palette on the framework's colour ids,
// and text buttons, combo boxes, labels and sliders drawn in the skin. It keeps no state: everything
// is read from the current theme and the component at draw time. After a theme change its owner
// calls applyThemeColours and then sendLookAndFeelChange.
class VelmorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VelmorLookAndFeel();

    void applyThemeColours();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    // A toggle's text is printed as the row captions beside it are: the interface font at their
    // height. The tick box keeps the framework's size, so that every toggle's box matches.
    static constexpr float toggleTextHeight = 11.0f;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY,
                       int buttonWidth, int buttonHeight, juce::ComboBox&) override;

    // Combo boxes and their menus write in the interface font, at the framework's sizes, so that
    // their texts match the captions around them.
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorLookAndFeel)
};

// The square a rotary slider's knob is drawn in, its tick ring (or a small knob's pointer glow)
// included, in the slider's own coordinates.
juce::Rectangle<float> getRotaryKnobBounds (juce::Slider& slider);
