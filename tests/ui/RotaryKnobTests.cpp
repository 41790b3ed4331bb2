/*
 * Checks a rotary knob with a caption under its face: starting state, layout, painted pixels and
 * colours. Some tests read the properties and bounds of the knob's slider and label; others paint
 * the knob, or the label alone, into an image and compare or count pixels. The caption's height
 * links the two sides: it is stored on the slider as a property, the slider still fills the whole
 * knob, and the face is drawn in what the caption band leaves. The colour tests select the theme
 * before they build the knob.
 */
#include "ui/look/RotaryKnob.h"

#include "ui/look/ControlProperties.h"
#include "ui/look/Vodovev3E.h"
#include "ui/WidgetTestHelpers.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{
class RotaryKnobTest : public ThemeTest {};

bool hasBottomPad (const RotaryKnob& knob)
{
    return knob.slider.getProperties().contains ("knobBottomPad");
}

// Gives -1 when the property is missing, a value no band height can take, so a table row can ask
// for "no pad".
int bottomPad (const RotaryKnob& knob)
{
    return (int) knob.slider.getProperties().getWithDefault ("knobBottomPad", -1);
}
} // namespace

TEST_F (RotaryKnobTest, StartsAsAHalfwayRotaryWithAPercentagePopupAndACentredCaption)
{
    for (const bool large : { false, true })
    {
        SCOPED_TRACE (large ? "large caption" : "small caption");
        RotaryKnob knob ("Drive", large);
        EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob.slider.getMinimum(), 0.0);
        EXPECT_EQ (knob.slider.getMaximum(), 1.0);
        EXPECT_EQ (knob.slider.getInterval(), 0.0);
        EXPECT_EQ (knob.slider.getValue(), 0.5);
        EXPECT_TRUE (hasPercentageText (knob.slider));
        EXPECT_EQ (knob.slider.getTextFromValue (0.25), "25%");
        EXPECT_EQ (knob.label.getText(), "Drive");
        EXPECT_EQ (knob.label.getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (knob.label.getFont().getHeight(), large ? 12.0f : 10.0f);
        EXPECT_TRUE (knob.slider.isVisible());
        EXPECT_TRUE (knob.label.isVisible());
    }
}

TEST_F (RotaryKnobTest, CaptionBandSitsUnderTheFace)
{
    // The band is cut from the bottom, 14 high for a small caption and 20 for a large one: 60 - 14
    // = 46 and 60 - 20 = 40. A knob lower than its band gives the label all its height from y = 0,
    // but the pad keeps its full 14 or 20. Without a caption the label gets no bounds.
    const struct
    {
        const char* what;
        bool large;
        int width, height;
        const char* caption;
        int pad;  // -1: no pad property
        juce::Rectangle<int> label;
    } cases[] = {
        { "60-px knob, small caption", false, 56, 60, "Gain", 14, { 0, 46, 56, 14 } },
        { "60-px knob, large caption", true, 56, 60, "Gain", 20, { 0, 40, 56, 20 } },
        { "lower than its band", false, 40, 10, "Gain", 14, { 0, 0, 40, 10 } },
        { "large, lower than its band", true, 40, 18, "Gain", 20, { 0, 0, 40, 18 } },
        { "no caption", false, 56, 60, "", -1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RotaryKnob knob (c.caption, c.large);
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.slider.getBounds(), knob.getLocalBounds());
        EXPECT_EQ (bottomPad (knob), c.pad);
        EXPECT_EQ (knob.label.getBounds(), c.label);
    }

    // A caption that goes away takes the pad with it and leaves the label where it was; one that
    // comes back brings the pad back.
    RotaryKnob knob ("Mix", false);
    knob.setSize (56, 60);
    // getComponentAt() finds only visible components, so the check at the end needs this. Its
    // point 28, 52 lies in the caption band, which runs from y = 46 to 60.
    knob.setVisible (true);
    knob.setLabelText ({});
    EXPECT_FALSE (hasBottomPad (knob));
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 46, 56, 14));
    knob.setLabelText ("Wet");
    EXPECT_EQ (bottomPad (knob), 14);
    EXPECT_EQ (knob.label.getText(), "Wet");

    // The caption is part of the knob: a press on it reaches the slider.
    EXPECT_EQ (knob.getComponentAt (28, 52), &knob.slider);
}

TEST_F (RotaryKnobTest, FaceIsCentredAboveTheCaptionBand)
{
    // The face of a 60-px knob with its caption is the face of a 46-px knob without one.
    RotaryKnob captioned ("Tone", false), bare ("", false);
    captioned.slider.setValue (0.7, juce::dontSendNotification);
    bare.slider.setValue (0.7, juce::dontSendNotification);
    // 60 less the 14 of the caption band is 46, so both faces get the same room. They also need
    // the same value, 0.7, or the pixels could differ for that reason.
    Host withCaption (captioned, 56, 60), without (bare, 56, 46);

    const auto a = withCaption.snapshot(), b = without.snapshot();
    int differing = 0;
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 56; ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // The caption band holds the printed caption.
    EXPECT_GT (countPixels (a, { 0, 46, 56, 14 }, [] (juce::Colour c) { return c.getBrightness() > 0.5f; }), 10);
}

TEST_F (RotaryKnobTest, CaptionsShrinkToFitTheirWidthAndShortOnesKeepTheirHeight)
{
    const struct
    {
        const char* caption;
        bool large;
        int width;
        bool shrinks;
    } cases[] = {
        { "Gain", false, 60, false },
        { "Gain", true, 60, false },
        { "Ducking Amount Long Caption", false, 60, true },
        { "Ducking Amount Long Caption", true, 80, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        RotaryKnob knob (c.caption, c.large);
        knob.setSize (c.width, 60);
        const auto font = knob.label.getPrintFont();
        // A small caption gives 10 * 1.15 = 11.5 and a large one 12 * 1.15 = 13.8, both above the
        // floor of 11.
        const float natural = juce::jmax ((c.large ? 12.0f : 10.0f) * 1.15f, 11.0f);
        const float width = font.getStringWidthFloat (c.caption);

        // One pixel stays free on each side, and half a pixel is allowed as tolerance: at most
        // 58.5 for a width of 60.
        EXPECT_LE (width, (float) c.width - 2.0f + 0.5f);
        if (c.shrinks)
            EXPECT_LT (font.getHeight(), natural);
        else
            EXPECT_FLOAT_EQ (font.getHeight(), natural);

        // What is printed stays inside the label, one pixel clear of each side.
        const auto ink = boundsOf (paintAlone (knob.label), isVisible);
        EXPECT_FALSE (ink.isEmpty());
        EXPECT_GE (ink.getX(), 1);
        EXPECT_LE (ink.getRight(), c.width - 1);
    }

    // A tiny font height floor keeps the arithmetic sane on a label with no room at all.
    RotaryKnob cramped ("Very long caption", false);
    // 2 pixels less the one kept free on each side leave 0 for the text.
    cramped.setSize (2, 60);
    EXPECT_GE (cramped.label.getPrintFont().getHeight(), 0.1f);

    // An empty caption prints nothing.
    RotaryKnob empty ("", false);
    empty.setSize (60, 60);
    // An empty caption leaves the label without bounds, so it gets some by hand; otherwise nothing
    // could be painted whatever the text.
    empty.label.setBounds (0, 46, 60, 14);
    EXPECT_TRUE (boundsOf (paintAlone (empty.label), isVisible).isEmpty());

    // The font height of the caption follows setLabelFontHeight.
    RotaryKnob knob ("Gain", false);
    knob.setSize (60, 60);
    // Set after the size, so the new height must take effect without another resize: 16 * 1.15 =
    // 18.4.
    knob.setLabelFontHeight (16.0f);
    EXPECT_FLOAT_EQ (knob.label.getPrintFont().getHeight(), 16.0f * 1.15f);
}

TEST_F (RotaryKnobTest, CaptionIsDarkOnALightCard)
{
    // The theme alone does not decide: Nubri appears twice, and only the card's colour changes the
    // expected text colour.
    const struct
    {
        int theme;
        juce::Colour card;
        juce::Colour text;
    } cases[] = {
        { 0, juce::Colours::transparentBlack, cardTextOnDarkCard },
        { ThemeIndex::nubri, juce::Colours::transparentBlack, cardTextOnDarkCard },
        { ThemeIndex::nubri, juce::Colour (0xffa7e00b), cardTextOnLightCard },
    };

    for (const auto& c : cases)
    {
        setCurrentTheme (c.theme);
        Card card (c.card);
        RotaryKnob knob ("GAIN", true);
        card.addAndMakeVisible (knob);
        card.setSize (80, 80);
        knob.setBounds (card.getLocalBounds());

        // The most opaque printed pixel is the text colour itself.
        const auto image = paintAlone (knob.label);
        // Starts with alpha 0, so the first printed pixel replaces it. Blended edge pixels have a
        // lower alpha and would not show the pure text colour.
        juce::Colour strongest;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);
        EXPECT_EQ (strongest.getAlpha(), 255);
        EXPECT_EQ (strongest.withAlpha ((juce::uint8) 255), c.text) << strongest.toDisplayString (true);
    }
}

TEST_F (RotaryKnobTest, FillColourIsTheKnobsOwnUntilItIsTransparent)
{
    const struct
    {
        const char* what;
        int theme;
        juce::Colour fill;
        bool specified, red;
    } cases[] = {
        { "red fill", 0, juce::Colours::red, true, true },
        { "transparent fill: the accent", 0, juce::Colours::transparentBlack, false, false },
        { "red fill in Nubri is white", ThemeIndex::nubri, juce::Colours::red, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setCurrentTheme (c.theme);
        RotaryKnob knob ("Air", false);
        knob.slider.setValue (1.0, juce::dontSendNotification);
        // Red goes in first so that the transparent case has a colour to remove; on a new knob it
        // could pass without doing anything.
        knob.setFillColour (juce::Colours::red);
        knob.setFillColour (c.fill);
        Host host (knob, 70, 80);

        EXPECT_EQ (knob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId), c.specified);
        // The fill shows as the pointer's glow.
        const auto redTinted = [] (juce::Colour p) { return p.getRed() > p.getGreen() + 40 && p.getRed() > p.getBlue() + 40; };
        // White is not counted, as 255 is not above 255 + 40; pure red is, with 255 against 0 +
        // 40.
        EXPECT_EQ (countPixels (host.snapshot(), redTinted) > 10, c.red);
    }
}
