/*
 * Draws sliders, buttons and labels through VelmorLookAndFeel and checks pixels, fonts and colours
 * in several themes. Controls are painted either as the child of a Host, which lends them its
 * look-and-feel and a plain background, or by calling a draw method on the transparent image from
 * paintInto. The current theme is global state, so the fixture resets it to 0 around each test.
 * After a theme change, tests that depend on colour ids call applyThemeColours; the others just
 * paint again. Sample points follow from the control's size, so the two must be changed together.
 */
#include "ui/look/VelmorLookAndFeel.h"

#include "ui/look/CardColourSource.h"
#include "ui/look/Themes.h"
#include "ui/look/Vodovev3E.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
class LookAndFeel : public ::testing::Test
{
protected:
    // Runs before the test body, so a look-and-feel built there starts with theme 0's colours.
    void SetUp() override { setCurrentTheme (0); }
    // GoogleTest calls this even after a failed assertion, so a theme chosen by one test cannot
    // leak into the next.
    void TearDown() override { setCurrentTheme (0); }
};

// A plain background with one control on it, drawn with the look-and-feel.
struct Host final : juce::Component
{
    Host (juce::Component& controlIn, int width, int height, juce::Colour backgroundIn = juce::Colours::white)
        : control (controlIn), background (backgroundIn)
    {
        // Comes before the control is added: a child without a look-and-feel of its own takes its
        // parent's, and a slider asks it for the thumb radius when it is laid out.
        setLookAndFeel (&lookAndFeel);
        setSize (width, height);
        // Laid out once it takes this look-and-feel, as a panel's resized would.
        addAndMakeVisible (control);
        // The control fills the host from 0, 0, so snapshot coordinates are also the control's own
        // coordinates.
        control.setBounds (getLocalBounds());
    }
    // The look-and-feel is a member and is destroyed before the Component base, so the base has to
    // let go of it first.
    ~Host() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (background); }
    juce::Image snapshot() { return uitest::snapshot (*this); }

    VelmorLookAndFeel lookAndFeel;
    // Not owned. The tests declare the control before its Host, so it is still alive when the Host
    // is destroyed.
    juce::Component& control;
    juce::Colour background;
};

// Reports a card colour but paints nothing, so the Host's background stays visible behind its
// children.
struct Card final : juce::Component, CardColourSource
{
    juce::Colour getCardColour() const override { return colour; }
    juce::Colour colour;
};

// Visits every pixel, so a result above 0 means that the colour occurs somewhere in the image.
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

bool isRed (juce::Colour c)
{
    return c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90;
}

// The bar at 60 % over white is still clearly red.
bool isReddish (juce::Colour c)
{
    // Compares the channels with each other instead of with fixed limits. Pure red at 60 % over
    // white is about (255, 102, 102): green fails isRed's limit of 90, but the difference of 153
    // passes here.
    return c.getRed() - c.getGreen() > 100 && c.getRed() - c.getBlue() > 100;
}

bool isWhitish (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
}

bool isFullyTransparent (const juce::Image& image)
{
    return countPixels (image, [] (juce::Colour c) { return c.getAlpha() != 0; }) == 0;
}

juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    // The last argument clears the image, so pixels the callback leaves alone keep alpha 0.
    // isFullyTransparent relies on that.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}
} // namespace

TEST_F (LookAndFeel, ColourIdsComeFromTheCurrentPalette)
{
    const struct
    {
        int id;
        int entry; // -1: white
    } rows[] = {
        { juce::ResizableWindow::backgroundColourId, Palette::background },
        { juce::Slider::thumbColourId, Palette::accent },
        { juce::Slider::trackColourId, Palette::accent },
        { juce::Slider::backgroundColourId, Palette::well },
        { juce::TextButton::buttonColourId, Palette::surface },
        { juce::TextButton::buttonOnColourId, Palette::onColour },
        { juce::TextButton::textColourOffId, Palette::labelText },
        { juce::TextButton::textColourOnId, Palette::textOn },
        { juce::ComboBox::backgroundColourId, Palette::surface },
        { juce::ComboBox::outlineColourId, Palette::outline },
        { juce::ComboBox::textColourId, -1 },
        { juce::ComboBox::arrowColourId, -1 },
        { juce::Label::textColourId, Palette::labelText },
        { juce::PopupMenu::textColourId, Palette::popupText },
    };

    VelmorLookAndFeel lookAndFeel;
    for (int theme : { 0, (int) ThemeIndex::midasNoir })
    {
        SCOPED_TRACE (theme);
        setCurrentTheme (theme);
        // The same instance is used for both themes, so its colour ids have to be set again after
        // each switch.
        lookAndFeel.applyThemeColours();
        const auto& palette = getTheme (theme);
        for (const auto& row : rows)
            EXPECT_EQ (lookAndFeel.findColour (row.id), row.entry < 0 ? juce::Colours::white : palette[row.entry])
                << "colour id 0x" << juce::String::toHexString (row.id);

        const auto background = palette[Palette::background];
        const auto menu = lookAndFeel.findColour (juce::PopupMenu::backgroundColourId);
        // The cast cuts off the fraction: a channel of 139 would give 139 / 1.15 = 120.87 and so
        // 120, not 121.
        EXPECT_EQ (menu.getRed(), (juce::uint8) ((float) background.getRed() / 1.15f));
        EXPECT_EQ (menu.getBlue(), (juce::uint8) ((float) background.getBlue() / 1.15f));
        // The cast picks the overload that takes 0 to 255, so 64 is about a quarter opaque. The
        // other overload takes a float from 0 to 1, and a plain int would be ambiguous between
        // them.
        EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId),
                   palette[Palette::accent].withAlpha ((juce::uint8) 64));
    }

    // A new instance starts in the current theme.
    setCurrentTheme (ThemeIndex::crimson);
    // There is no applyThemeColours call here: the constructor alone has to pick up the theme set
    // before it.
    EXPECT_EQ (VelmorLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff8b1c2du);
}

TEST_F (LookAndFeel, ThumbRadiusMakesRoomForTheCaps)
{
    // Low horizontal sliders get half their height, rounded down: 11 gives 5 and 8 gives 4. With
    // room for caps the radius depends on the style: a height of 24 gives 7, and a vertical slider
    // 60 wide gives 8. The bar is limited to 12 although half of 40 is 20, and the rotary gets
    // half its width of 20.
    const struct
    {
        juce::Slider::SliderStyle style;
        int width, height, radius;
    } cases[] = {
        { juce::Slider::LinearHorizontal, 200, 24, 7 },
        { juce::Slider::LinearHorizontal, 200, 11, 5 },
        { juce::Slider::LinearHorizontal, 200, 40, 9 },
        { juce::Slider::TwoValueHorizontal, 200, 24, 7 },
        { juce::Slider::TwoValueHorizontal, 200, 8, 4 },
        { juce::Slider::LinearVertical, 30, 200, 7 },
        { juce::Slider::LinearVertical, 17, 200, 8 },
        { juce::Slider::LinearVertical, 60, 200, 8 },
        { juce::Slider::LinearBar, 200, 40, 12 },
        { juce::Slider::RotaryHorizontalVerticalDrag, 20, 60, 10 },
    };

    VelmorLookAndFeel lookAndFeel;
    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setSize (c.width, c.height);
        EXPECT_EQ (lookAndFeel.getSliderThumbRadius (slider), c.radius) << c.style << " " << c.width << " x " << c.height;
    }
}

TEST_F (LookAndFeel, SmallRotarySquaresDropTheTickRingThenTheDisc)
{
    // The knob body is near black; the small knob's disc is the surface colour; the fill is red.
    auto isNearBlack = [] (juce::Colour c) { return c.getRed() < 0x22 && c.getGreen() < 0x22 && c.getBlue() < 0x22; };
    // Red alone is enough: the white background and the red fill both have 255 there. The
    // near-black body would match as well, which is why the disc is checked only in the cases
    // without ticks.
    auto isDisc = [] (juce::Colour c) { return c.getRed() < 0x80; };

    const struct
    {
        int square;
        // The sizes sit on both sides of each limit: 13 still has the ring and 12 has the disc
        // instead, 9 keeps the disc and 8 has neither.
        bool ticks, disc;
    } cases[] = { { 30, true, false }, { 13, true, false }, { 12, false, true }, { 9, false, true }, { 8, false, false }, { 4, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.square);
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
        knob.setValue (knob.getMinimum() + 0.3 * (knob.getMaximum() - knob.getMinimum()));
        // The drawn square is 6 pixels smaller than the control, so the case of 12 needs a host of
        // 18 x 18.
        Host host (knob, c.square + 6, c.square + 6);
        const auto image = host.snapshot();
        EXPECT_EQ (countPixels (image, isNearBlack) > 0, c.ticks);
        if (! c.ticks)
            EXPECT_EQ (countPixels (image, isDisc) > 0, c.disc);
    }

    // The caption's room under the knob is left free: a pad that leaves 12 pixels gives the small knob.
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // Of the height of 50, 32 are kept free and 18 remain. Less the same 6 pixels that leaves a
    // square of 12, the largest size without the tick ring.
    knob.getProperties().set ("knobBottomPad", 32);
    Host host (knob, 50, 50);
    EXPECT_EQ (countPixels (host.snapshot(), isNearBlack), 0);
}

TEST_F (LookAndFeel, NubriFillsWhiteDespiteASlidersOwnColour)
{
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setRange (0.0, 1.0);
    fader.setValue (0.5);
    fader.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    Host host (fader, 30, 140, juce::Colours::black);

    // The value bar's core, halfway between the cap and the bottom.
    auto barCore = [&] { return host.snapshot().getPixelAt (15, 105); };
    EXPECT_TRUE (isRed (barCore())) << barCore().toDisplayString (true);
    setCurrentTheme (ThemeIndex::nubri);
    EXPECT_TRUE (isWhitish (barCore())) << barCore().toDisplayString (true);
    // The slider still holds its own red, so leaving nubri must bring it back without setting the
    // colour again.
    setCurrentTheme (ThemeIndex::midasNoir);
    EXPECT_TRUE (isRed (barCore())) << barCore().toDisplayString (true);
}

TEST_F (LookAndFeel, LinearSlidersDrawTheirBarFromTheStartOrFromZero)
{
    // Each point is chosen from where the cap and zero fall. For "fader from zero" the thumb
    // radius of 7 leaves a track from about y 7 to 133. The value 6 in -12 to 12 lies at 75 % of
    // it, near y 38, and zero at y 70. So y 60 is on the bar, while y 100 is below zero and would
    // be red only if the bar started at the bottom.
    const struct
    {
        const char* what;
        juce::Slider::SliderStyle style;
        int width, height;
        double minimum, maximum, value;
        bool enabled;
        // A point on the bar and one off it. A negative x in red skips that check.
        juce::Point<int> red, notRed;
    } cases[] = {
        // vertical fader: from the bottom up to the cap, or from 0 for a range across it
        { "fader from the bottom", juce::Slider::LinearVertical, 30, 140, 0, 1, 0.6, true, { 15, 110 }, { 15, 35 } },
        { "fader from zero", juce::Slider::LinearVertical, 30, 140, -12, 12, 6, true, { 15, 60 }, { 15, 100 } },
        { "fader from zero, down", juce::Slider::LinearVertical, 30, 140, -12, 12, -6, true, { 15, 80 }, { 15, 40 } },
        // capped horizontal slider
        { "capped from the left", juce::Slider::LinearHorizontal, 200, 24, 0, 1, 0.5, true, { 40, 12 }, { 160, 12 } },
        { "capped from zero", juce::Slider::LinearHorizontal, 200, 24, -12, 12, -6, true, { 80, 12 }, { 40, 12 } },
        // too low for caps: the plain track
        { "plain from the left", juce::Slider::LinearHorizontal, 200, 11, 0, 1, 0.5, true, { 40, 5 }, { 160, 5 } },
        { "plain from zero", juce::Slider::LinearHorizontal, 200, 11, -12, 12, 6, true, { 120, 5 }, { 60, 5 } },
        // a disabled bar is drawn at half alpha
        { "disabled", juce::Slider::LinearHorizontal, 200, 24, 0, 1, 0.5, false, { -1, -1 }, { 40, 12 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setRange (c.minimum, c.maximum);
        slider.setValue (c.value);
        slider.setEnabled (c.enabled);
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
        Host host (slider, c.width, c.height, juce::Colours::black);
        const auto image = host.snapshot();
        if (c.red.x >= 0)
            EXPECT_TRUE (isRed (image.getPixelAt (c.red.x, c.red.y))) << image.getPixelAt (c.red.x, c.red.y).toDisplayString (true);
        // In the disabled row this point does lie on the bar. Red at half alpha over black is
        // about 128, too dark for isRed's limit of 180 but above the 80 required below, so a
        // missing bar fails as well.
        EXPECT_FALSE (isRed (image.getPixelAt (c.notRed.x, c.notRed.y))) << image.getPixelAt (c.notRed.x, c.notRed.y).toDisplayString (true);
        if (! c.enabled)
            EXPECT_GT (image.getPixelAt (c.notRed.x, c.notRed.y).getRed(), 80);
    }
}

TEST_F (LookAndFeel, TwoValueSlidersDrawTwoCapsOrTwoPlainThumbs)
{
    // The caps' faces are near black; the plain thumbs are discs in the fill colour.
    auto isCapFace = [] (juce::Colour c) { return c.getRed() < 0x30 && c.getGreen() < 0x30 && c.getBlue() < 0x30; };

    // 12 is the lowest height that gets caps and 11 falls back to plain thumbs, so the switch is
    // tested on both sides.
    for (int height : { 24, 12, 11 })
    {
        SCOPED_TRACE (height);
        juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        slider.setMinAndMaxValues (0.25, 0.75);
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
        Host host (slider, 200, height, juce::Colours::white);
        const auto image = host.snapshot();

        const int radius = host.lookAndFeel.getSliderThumbRadius (slider);
        const int trackWidth = 200 - 2 * radius;
        const bool capped = height >= 12;
        for (double value : { 0.25, 0.75 })
        {
            // Capped thumbs travel the whole track, while plain ones stay 6 pixels inside each
            // end. For 0.25 at height 24 the radius is 7 and the track 186, which puts the cap
            // near x 53. At height 11 the radius is 5 and the track 190, so the thumb is near 5 +
            // 6 + 0.25 * 178, about x 55.
            const int thumbX = capped ? radius + juce::roundToInt (value * trackWidth)
                                      : radius + 6 + juce::roundToInt (value * (trackWidth - 12));
            const auto face = image.getPixelAt (thumbX + 2, height / 2);
            EXPECT_EQ (isCapFace (face), capped) << value << " " << face.toDisplayString (true);
            EXPECT_EQ (isRed (image.getPixelAt (thumbX + 2, height / 2)), ! capped) << value;
        }
        // Between the thumbs lies the bar, outside it none.
        EXPECT_TRUE (isReddish (image.getPixelAt (100, height / 2)));
        // x 20 lies left of the lower thumb, so a bar drawn from the slider's start would fail
        // here.
        EXPECT_FALSE (isReddish (image.getPixelAt (20, height / 2)));
    }
}

TEST_F (LookAndFeel, ArrowButtonsAreKeysWithChevronsAndNoText)
{
    VelmorLookAndFeel lookAndFeel;
    for (int theme : { 0, (int) ThemeIndex::nubri, (int) ThemeIndex::midasNoir })
    {
        SCOPED_TRACE (theme);
        setCurrentTheme (theme);
        for (const char* text : { "<", ">", "Save" })
        {
            SCOPED_TRACE (text);
            juce::TextButton button (text);
            button.setSize (26, 26);
            const bool arrow = juce::String (text) != "Save";

            // For an arrow the text method must leave the image untouched, because the chevron is
            // drawn with the background. "Save" is the counter-check that text is drawn at all.
            const auto textImage = paintInto (26, 26, [&] (auto& g) { lookAndFeel.drawButtonText (g, button, false, false); });
            EXPECT_EQ (isFullyTransparent (textImage), arrow);
            if (! arrow)
                continue;

            // Red is passed as the button colour, yet the face must come out dark: pure red has a
            // brightness of 1.0 and would fail the limit of 0.3 below.
            const auto key = paintInto (26, 26, [&] (auto& g) { lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, false, false); });
            // The chevron's tip points the way of the arrow; the other side is the key's dark face.
            const bool right = juce::String (text) == ">";
            // The two points mirror each other in the 26 pixel width (10 + 15 = 25), so swapping
            // them tests the opposite arrow. A chevron pointing the wrong way would leave the
            // tip's point dark.
            const auto tip = key.getPixelAt (right ? 15 : 10, 13), back = key.getPixelAt (right ? 10 : 15, 13);
            EXPECT_TRUE (isWhitish (tip)) << tip.toDisplayString (true);
            EXPECT_LT (back.getBrightness(), 0.3f) << back.toDisplayString (true);
            EXPECT_EQ (back.getAlpha(), 255);
        }
    }
}

TEST_F (LookAndFeel, TextButtonsShowOnAndOffAndUseTheBoldInterfaceFont)
{
    VelmorLookAndFeel lookAndFeel;
    juce::TextButton button ("Studio");
    button.setSize (90, 30);
    const auto font = lookAndFeel.getTextButtonFont (button, 30);
    EXPECT_EQ (font.getTypefaceName(), "Manrope");
    EXPECT_TRUE (font.isBold());
    // 12.6 is 0.42 of the height of 30. The same share of 60 would be 25.2, so the 14 expected
    // next shows that the size is limited.
    EXPECT_NEAR (font.getHeight(), 12.6f, 1e-4f);
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 60).getHeight(), 14.0f);

    // On, the face glows: its middle is brighter than off.
    auto face = [&] (bool on) {
        button.setToggleState (on, juce::dontSendNotification);
        // Only the background is painted, so no letter can fall on the sampled point near the left
        // edge at half height.
        return paintInto (90, 30, [&] (auto& g) { lookAndFeel.drawButtonBackground (g, button, {}, false, false); }).getPixelAt (8, 15);
    };
    for (int theme : { 0, (int) ThemeIndex::nubri, (int) ThemeIndex::midasNoir })
    {
        setCurrentTheme (theme);
        // The margin of 0.05 asks for a visible difference, not just one of rounding.
        EXPECT_GT (face (true).getBrightness(), face (false).getBrightness() + 0.05f) << theme;
    }
}

TEST_F (LookAndFeel, NubriTextsOnALightCardAreDark)
{
    Card card;
    card.setSize (120, 60);
    card.colour = juce::Colour (0xffa7e00b);
    juce::Label label ({}, "GAIN");
    label.setFont (juce::Font (20.0f, juce::Font::bold));
    label.setBounds (0, 0, 120, 30);
    juce::TextButton button ("MODE");
    button.setBounds (0, 30, 120, 30);
    card.addAndMakeVisible (label);
    card.addAndMakeVisible (button);

    // The label sits in a panel inside the card: labels straight on a card keep the base drawing.
    juce::Component panel;
    panel.setBounds (card.getLocalBounds());
    // Adding a component to a second parent takes it out of the first, so the label and the button
    // leave the card. The panel covers the whole card, so their positions in the snapshot stay the
    // same.
    panel.addAndMakeVisible (label);
    panel.addAndMakeVisible (button);
    card.addAndMakeVisible (panel);
    Host host (card, 120, 60, juce::Colours::white);

    // The card and the panel paint nothing and the host is white, so dark pixels in the label's
    // area come from the label itself. Each call paints anew and therefore sees a changed card
    // colour at once.
    auto darkTextPixels = [&] (juce::Rectangle<int> area) {
        const auto image = host.snapshot().getClippedImage (area);
        return countPixels (image, [] (juce::Colour c) { return c.getBrightness() < 0.25f; });
    };

    setCurrentTheme (ThemeIndex::nubri);
    // The host's look-and-feel was built under theme 0, so its colour ids have to be set for the
    // new palette.
    host.lookAndFeel.applyThemeColours();
    EXPECT_GT (darkTextPixels ({ 0, 0, 120, 30 }), 20);

    // Without a card colour, or in another theme, the same label is light.
    card.colour = juce::Colours::transparentBlack;
    // Nubri is still current here and only the card colour is gone, so the theme alone must not
    // darken the text.
    EXPECT_EQ (darkTextPixels ({ 0, 0, 120, 30 }), 0);
    card.colour = juce::Colour (0xffa7e00b);
    setCurrentTheme (0);
    host.lookAndFeel.applyThemeColours();
    // The reverse case: the light card colour is back but the theme is 0. Dark text needs both
    // conditions.
    EXPECT_EQ (darkTextPixels ({ 0, 0, 120, 30 }), 0);
}

TEST_F (LookAndFeel, PrintedCaptionsUseTheInterfaceFont)
{
    VelmorLookAndFeel lookAndFeel;
    juce::Label caption ({}, "Amount"), plain ({}, "Amount");
    for (auto* label : { &caption, &plain })
        label->setFont (juce::Font (11.0f, juce::Font::bold));
    // Only this label is marked. The other has the same text and font, so any difference below
    // comes from the mark.
    setStaticText (caption);

    // The typeface is replaced, but the weight and the height of 11 are taken from the label's own
    // font.
    const auto font = lookAndFeel.getLabelFont (caption);
    EXPECT_EQ (font.getTypefaceName(), "Manrope");
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 11.0f);
    EXPECT_EQ (lookAndFeel.getLabelFont (plain).getTypefaceName(), juce::Font (11.0f).getTypefaceName());

    caption.setFont (juce::Font (9.0f));
    // A label font that is not bold maps to the medium weight, the same pairing that getUiFont
    // uses for false.
    EXPECT_EQ (lookAndFeel.getLabelFont (caption).getTypefaceStyle(), "Medium");
}
