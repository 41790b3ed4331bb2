/*
 * Checks the theme-dependent drawing helpers and colour lookups of the interface, partly through
 * the values they return and partly through painted pixels. For the pixel checks, drawInto runs a
 * drawing lambda on a small offscreen image, and the test then reads single pixels or scans the
 * whole image. A transparent background shows what alpha was painted, while a black one gives
 * opaque colours to compare. The current theme is shared state: the Skin fixture returns it to 0
 * around each test, and the bodies select a theme before they draw or query. Many expected values
 * sit in tables walked by a loop.
 */
#include "ui/look/Vodovev3E.h"

#include "ui/look/CardColourSource.h"
#include "ui/look/ThemeDecorations.h"
#include "ui/look/Themes.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Draw = std::function<void (juce::Graphics&)>;

// A transparent image with the drawing in it.
juce::Image drawInto (int width, int height, const Draw& draw, juce::Colour background = juce::Colours::transparentBlack)
{
    // The last argument clears the pixels to transparent; without it their contents would be
    // undefined and isFullyTransparent could report leftovers.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    draw (g);
    return image;
}

// Scans until the first pixel with a non-zero alpha, so even the faintest antialiased edge counts
// as drawn. An image without pixels counts as transparent.
bool isFullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Adds the absolute differences of red, green and blue, giving 0 for equal colours and 765 for
// black against white. Alpha is left out, so tests that care about it must check it separately.
// The channels are bytes but are subtracted as int, so a negative difference does not wrap.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// The default rotary range of the framework's sliders.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
// Angles are in radians, clockwise from twelve o'clock. The sweep is 1.6 pi, or 288 degrees, and
// its middle is 2 pi, which points straight up.
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

// Resets the theme on both sides of a test: before, so the test does not depend on what ran
// earlier, and after, so the theme it ended on does not leak into tests outside this fixture.
// TearDown also runs when an ASSERT leaves the body early.
class Skin : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentTheme (0); }
    void TearDown() override { setCurrentTheme (0); }
};

// A component that is also a colour source, so the card lookup can find it among the parents of a
// control. The colour is a plain member, which lets a test change it between queries without
// rebuilding the tree.
struct Card final : juce::Component, CardColourSource
{
    juce::Colour getCardColour() const override { return colour; }
    juce::Colour colour;
};
} // namespace

// Pins the smallest size each shape accepts by pairing cases just under the limit with one exactly
// on it. A bevel button of 13.9 by 40 must leave no pixel behind, while 14 by 14 must paint. A
// switch needs 12 across and 16 along, and the two swap when it is vertical.
TEST_F (Skin, ShapesTooSmallToDrawLeaveTheImageUntouched)
{
    using namespace Vodovev3E;
    const struct
    {
        const char* what;
        Draw draw;
        // Whether at least one pixel should end up with some alpha.
        bool drawn;
    } cases[] = {
        { "raised 1.9 wide", [] (auto& g) { drawBlackRaised (g, { 10, 10, 1.9f, 40 }, 3, 1, true); }, false },
        { "raised 1.9 high", [] (auto& g) { drawBlackRaised (g, { 10, 10, 40, 1.9f }, 3, 1, true); }, false },
        { "raised 2 x 2", [] (auto& g) { drawBlackRaised (g, { 10, 10, 2, 2 }, 1, 1, false); }, true },
        { "well 1.5 wide", [] (auto& g) { drawBlackWell (g, { 10, 10, 1.5f, 40 }, 3); }, false },
        { "well 1 high", [] (auto& g) { drawBlackWell (g, { 10, 10, 40, 1 }, 3); }, false },
        { "well 2 x 10", [] (auto& g) { drawBlackWell (g, { 10, 10, 2, 10 }, 1); }, true },
        { "inset 1.9 wide", [] (auto& g) { drawInsetRect (g, { 10, 10, 1.9f, 40 }, 3); }, false },
        { "inset 0 high", [] (auto& g) { drawInsetRect (g, { 10, 10, 40, 0 }, 3); }, false },
        { "inset 2 x 10", [] (auto& g) { drawInsetRect (g, { 10, 10, 2, 10 }, 1); }, true },
        { "power key 17.9 wide", [] (auto& g) { drawPowerKey (g, { 10, 10, 17.9f, 40 }, true, false, true, true); }, false },
        { "power key 17 high", [] (auto& g) { drawPowerKey (g, { 10, 10, 40, 17 }, true, true, true, true); }, false },
        { "power key 18 x 18", [] (auto& g) { drawPowerKey (g, { 10, 10, 18, 18 }, false, false, false, false); }, true },
        { "bevel 13.9 wide", [] (auto& g) { drawBevelButton (g, { 10, 10, 13.9f, 40 }, true, false, true); }, false },
        { "bevel 13 high", [] (auto& g) { drawBevelButton (g, { 10, 10, 40, 13 }, true, true, true); }, false },
        { "bevel 14 x 14", [] (auto& g) { drawBevelButton (g, { 10, 10, 14, 14 }, false, false, false); }, true },
        { "knob 3.9", [] (auto& g) { drawKnob (g, { 30, 30 }, 3.9f, endAngle, juce::Colours::red, startAngle, endAngle); }, false },
        { "knob 4", [] (auto& g) { drawKnob (g, { 30, 30 }, 4, endAngle, juce::Colours::red, startAngle, endAngle); }, true },
        { "switch 11 high", [] (auto& g) { drawSwitch (g, { 0, 0, 60, 11 }, true, true, false); }, false },
        { "switch 15 wide", [] (auto& g) { drawSwitch (g, { 0, 0, 15, 40 }, true, true, false); }, false },
        { "vertical switch 11 wide", [] (auto& g) { drawSwitch (g, { 0, 0, 11, 60 }, true, true, true); }, false },
        { "vertical switch 15 high", [] (auto& g) { drawSwitch (g, { 0, 0, 40, 15 }, true, true, true); }, false },
        { "switch 12 x 16", [] (auto& g) { drawSwitch (g, { 0, 0, 16, 12 }, false, false, false); }, true },
    };

    // The size limits must not depend on the theme, although the drawing does, so the whole table
    // is repeated under four of them.
    for (int theme : { 0, (int) ThemeIndex::dinoJungle, (int) ThemeIndex::nubri, (int) ThemeIndex::midasNoir })
    {
        setCurrentTheme (theme);
        for (const auto& c : cases)
            EXPECT_EQ (! isFullyTransparent (drawInto (64, 64, c.draw)), c.drawn) << c.what << " in theme " << theme;
    }
}

// Covers the tick logic twice: first as plain numbers from the tick functions, then as the
// brightness of one tick on a painted knob.
TEST_F (Skin, KnobTicksLightUpToTheKnobsAngle)
{
    using namespace Vodovev3E;
    // The radii straddle the steps in tick count and show that the limits are inclusive: 13 still
    // gives 19 ticks and 13.5 gives 25; 20 still gives 25 and 20.5 gives 31.
    const struct
    {
        float radius;
        int ticks;
    } sizes[] = { { 8.0f, 19 }, { 13.0f, 19 }, { 13.5f, 25 }, { 20.0f, 25 }, { 20.5f, 31 }, { 40.0f, 31 } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.radius);
        // Stops the test on a mismatch, because the counts below are computed from size.ticks and
        // would only repeat the same failure.
        ASSERT_EQ (getKnobTickCount (size.radius), size.ticks);

        // Counts the lit ticks for a knob turned to the given angle, asking for each tick's own
        // angle first and then whether the knob has reached it.
        auto countLit = [&] (float angle)
        {
            int lit = 0;
            for (int i = 0; i < size.ticks; ++i)
                lit += isKnobTickLit (getKnobTickAngle (i, size.ticks, startAngle, endAngle), angle, startAngle) ? 1 : 0;
            return lit;
        };

        EXPECT_EQ (countLit (startAngle), 0);
        // Tick 0 lies exactly on the start angle, yet it must stay dark at the minimum and for a
        // tiny nudge above it, so a knob at zero shows no light.
        EXPECT_EQ (countLit (startAngle + 0.005f), 0);
        EXPECT_EQ (countLit (endAngle), size.ticks);
        // The tick counts are odd, so one tick lies exactly in the middle and counts as reached.
        // With 19 ticks, 0 to 9 are lit: 19 / 2 + 1 = 10.
        EXPECT_EQ (countLit ((startAngle + endAngle) / 2.0f), size.ticks / 2 + 1);
    }

    // 19 ticks leave 18 gaps of 16 degrees over the 288 degree sweep, so the first and last
    // indices, 0 and 18, must land on the ends.
    EXPECT_FLOAT_EQ (getKnobTickAngle (0, 19, startAngle, endAngle), startAngle);
    EXPECT_FLOAT_EQ (getKnobTickAngle (18, 19, startAngle, endAngle), endAngle);

    // On the drawn knob: the last tick is dim at 0 % and bright at 100 %.
    const juce::Point<float> centre (40, 40);
    const float size = 60.0f, r = size / 2.0f;
    // Angles run clockwise from the top, hence sine for x and minus cosine for y. With r = 30 the
    // tick lies 27.9 from the centre, at about (56.4, 62.6).
    const juce::Point<float> lastTick (centre.x + 0.93f * r * std::sin (endAngle), centre.y - 0.93f * r * std::cos (endAngle));
    auto tickBrightness = [&] (float angle)
    {
        auto image = drawInto (80, 80, [&] (auto& g) { drawKnob (g, centre, size, angle, juce::Colours::red, startAngle, endAngle); },
                               juce::Colours::black);
        // Pixel n covers n to n + 1 with its centre at n + 0.5, so half a pixel is taken off
        // before rounding. Here that picks pixel (56, 62).
        return image.getPixelAt (juce::roundToInt (lastTick.x - 0.5f), juce::roundToInt (lastTick.y - 0.5f)).getBrightness();
    };
    // The two limits lie well apart, so the tick has to change clearly between the ends of the
    // range, while small shifts in antialiasing do not matter.
    EXPECT_LT (tickBrightness (startAngle), 0.45f);
    EXPECT_GT (tickBrightness (endAngle), 0.7f);
}

// Compares the base colour exactly but lets highlight and shadow differ by 2 in total over the
// three channels, which leaves room for rounding when they are computed. The nubri case expects
// pure white and black edges and is the one marked fixed.
TEST_F (Skin, BevelPaletteFollowsTheBackground)
{
    const struct
    {
        int theme;
        juce::uint32 base, highlight, shadow;
        bool fixed;
    } cases[] = {
        { 0, 0xff30333c, 0xff454953, 0xff1c1e24, false },
        { ThemeIndex::dinoJungle, 0xff27402f, 0xff3b5844, 0xff16261b, false },
        { ThemeIndex::nubri, 0xff3b3c42, 0xffffffff, 0xff000000, true },
        { ThemeIndex::midasNoir, 0xff131316, 0xff434349, 0xff050506, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme);
        setCurrentTheme (c.theme);
        const auto palette = getBevelPalette();
        EXPECT_EQ (palette.base.getARGB(), c.base);
        EXPECT_LE (channelDistance (palette.highlight, juce::Colour (c.highlight)), 2) << palette.highlight.toDisplayString (true);
        EXPECT_LE (channelDistance (palette.shadow, juce::Colour (c.shadow)), 2) << palette.shadow.toDisplayString (true);
        // channelDistance ignores alpha, so a translucent edge colour would pass the checks above.
        EXPECT_EQ (palette.highlight.getAlpha(), 255);
        EXPECT_EQ (palette.shadow.getAlpha(), 255);
        EXPECT_EQ (palette.fixed, c.fixed);
    }
}

// Samples one telling pixel per shape under three themes. The lambdas paint anew on each call, so
// they pick up the theme set by the loop.
TEST_F (Skin, MidasNoirTurnsGoldAndNubriFacesTurnTranslucent)
{
    const juce::Point<float> centre (40, 40);

    auto ledBody = [&] (bool on)
    {
        // Beside the spark, inside the body.
        return drawInto (80, 80, [&] (auto& g) { Vodovev3E::drawLed (g, centre, 20, on); }, juce::Colours::black)
            .getPixelAt (45, 45);
    };
    // The knob is 70 across, so its radius is 35. Pixel row 22 has its centre at 22.5, which is
    // 17.5 above the knob's centre, half way out along the pointer.
    auto pointerCore = [&]
    {
        // Pointing at twelve o'clock: the core runs up from the centre.
        return drawInto (80, 80, [&] (auto& g) { Vodovev3E::drawKnob (g, centre, 70, 0.0f, juce::Colours::red, -2.4f, 2.4f); })
            .getPixelAt (40, 22);
    };
    // Painted on a transparent image on purpose: over an opaque background the pixel would read
    // 255 whatever the alpha of the face.
    auto bevelFaceAlpha = [&]
    {
        return drawInto (80, 40, [&] (auto& g) { drawBevelButton (g, { 0, 0, 80, 40 }, false, false, false); })
            .getPixelAt (40, 24).getAlpha();
    };

    const struct
    {
        int theme;
        juce::uint32 led, core;
        bool opaqueFace;
    } cases[] = {
        { 0, 0xffffffff, 0xffffffff, true },
        { ThemeIndex::nubri, 0xffffffff, 0xffffffff, false },
        { ThemeIndex::midasNoir, 0xffe0b04a, midasGold.getARGB(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme);
        setCurrentTheme (c.theme);
        // The limit of 12 is the sum over three channels, enough for slight shading but far too
        // little to confuse white with gold.
        EXPECT_LE (channelDistance (ledBody (true), juce::Colour (c.led)), 12) << ledBody (true).toDisplayString (true);
        // Unlit, the body keeps the colour faintly.
        EXPECT_GT (channelDistance (ledBody (false), juce::Colour (c.led)), 300);
        // For the gold LED colour, pure black is only 224 + 176 + 74 = 474 away, so the limit of
        // 300 above already demands a mostly dark body when unlit.
        EXPECT_LE (channelDistance (pointerCore(), juce::Colour (c.core)), 12) << pointerCore().toDisplayString (true);
        EXPECT_EQ (bevelFaceAlpha() == 255, c.opaqueFace) << (int) bevelFaceAlpha();
    }
}

// The expected track is 2.1 times as long as it is thick: 14 thick gives 29.4. It is centred, so
// in a width of 100 it starts at (100 - 29.4) / 2 = 35.3. The vertical case is the same with the
// axes swapped.
TEST_F (Skin, SwitchTrackIsAPillCentredInItsArea)
{
    const struct
    {
        juce::Rectangle<float> area;
        bool vertical;
        juce::Rectangle<float> track;
    } cases[] = {
        { { 0, 0, 100, 20 }, false, { 35.3f, 3, 29.4f, 14 } },
        { { 0, 0, 20, 100 }, true, { 3, 35.3f, 14, 29.4f } },
        { { 10, 10, 200, 60 }, false, { 86.9f, 29, 46.2f, 22 } },  // thickness stops at 22
        { { 0, 0, 30, 20 }, false, { 3, 3, 24, 14 } },             // length limited by the area
    };

    for (const auto& c : cases)
    {
        const auto track = Vodovev3E::getSwitchTrack (c.area, c.vertical);
        EXPECT_NEAR (track.getX(), c.track.getX(), 1e-4f) << c.area.toString();
        EXPECT_NEAR (track.getY(), c.track.getY(), 1e-4f) << c.area.toString();
        EXPECT_NEAR (track.getWidth(), c.track.getWidth(), 1e-4f) << c.area.toString();
        EXPECT_NEAR (track.getHeight(), c.track.getHeight(), 1e-4f) << c.area.toString();
    }

    // The ball sits right when on and left when off: the brighter half of the track says which.
    auto ballOnRight = [] (bool on)
    {
        auto image = drawInto (100, 20, [&] (auto& g) { Vodovev3E::drawSwitch (g, { 0, 0, 100, 20 }, on, false, false); });
        // The track spans 35.3 to 64.7 with its middle at 50. The two pixel centres, 58.5 and
        // 41.5, lie 8.5 to either side, so the comparison is symmetric.
        return image.getPixelAt (58, 8).getBrightness() > image.getPixelAt (41, 8).getBrightness();
    };
    EXPECT_TRUE (ballOnRight (true));
    EXPECT_FALSE (ballOnRight (false));
}

// A control counts as being on a light card when the theme is nubri and its nearest card has a
// colour with non-zero alpha. The table varies theme and colour for a control two levels below the
// card; the rest varies the component tree.
TEST_F (Skin, LightCardsAreTheColouredCardsOfNubri)
{
    Card outer, inner;
    juce::Component panel, control, loose;
    outer.addAndMakeVisible (panel);
    panel.addAndMakeVisible (control);
    inner.colour = juce::Colours::transparentBlack;

    const struct
    {
        int theme;
        juce::Colour colour;
        bool light;
    } cases[] = {
        { ThemeIndex::nubri, juce::Colour (0xffa7e00b), true },
        { ThemeIndex::nubri, juce::Colour (0x01a7e00b), true },
        { ThemeIndex::nubri, juce::Colour (0x00a7e00b), false },
        { 0, juce::Colour (0xffa7e00b), false },
        { ThemeIndex::midasNoir, juce::Colour (0xffa7e00b), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme);
        setCurrentTheme (c.theme);
        outer.colour = c.colour;
        // The control's direct parent is a plain panel, so the lookup has to climb past components
        // that are no colour source. An alpha of 1 is already enough, and 0 is not.
        EXPECT_EQ (isOnLightCard (control), c.light);
        EXPECT_EQ (getCardTextColour (control), c.light ? cardTextOnLightCard : cardTextOnDarkCard);
        // Only parents count, not the card itself.
        EXPECT_FALSE (isOnLightCard (outer));
    }

    setCurrentTheme (ThemeIndex::nubri);
    outer.colour = juce::Colour (0xffa7e00b);
    EXPECT_FALSE (isOnLightCard (loose));
    // The nearest card decides: a colourless card inside a coloured one is dark.
    inner.addAndMakeVisible (control);
    // Adding the control to the inner card took it away from the panel, so its parents are now
    // inner, then outer. Outer is still coloured and would give true if the search went on past
    // inner.
    outer.addAndMakeVisible (inner);
    EXPECT_FALSE (isOnLightCard (control));
    // The loop compares with the named constants; this also pins the actual value of the text
    // colour for dark cards.
    EXPECT_EQ (getCardTextColour (control).getARGB(), 0xfff6eeeau);
}

TEST_F (Skin, DecorationTintIsBrownForTheCatThemeAndGreenOtherwise)
{
    // The first element names the pair type and the other braces convert to it, so its theme index
    // is cast to int.
    for (auto [theme, tint] : { std::pair { (int) ThemeIndex::cat, 0xff6b4b36u }, { (int) ThemeIndex::dinoJungle, 0xff3f6a4cu }, { 0, 0xff3f6a4cu } })
    {
        setCurrentTheme (theme);
        EXPECT_EQ (getDecorationTint().getARGB(), tint) << theme;
    }

    // The inset well lies on the tint in the decorated themes only.
    auto insetCentre = [] { return drawInto (40, 40, [] (auto& g) { Vodovev3E::drawInsetRect (g, { 0, 0, 40, 40 }, 4); }).getPixelAt (20, 20); };
    setCurrentTheme (ThemeIndex::cat);
    // The image starts out transparent, so full alpha in the middle can only come from an opaque
    // layer painted by the inset itself. Without the tint just a faint shade remains, under 80 of
    // 255.
    EXPECT_EQ (insetCentre().getAlpha(), 255);
    setCurrentTheme (3);
    EXPECT_LT (insetCentre().getAlpha(), 80);
}

TEST_F (Skin, StaticTextMarksTheComponent)
{
    juce::Label label;
    EXPECT_FALSE (label.getProperties().contains ("staticText"));
    setStaticText (label);
    // An absent property reads as a void value that converts to false, so this checks both that
    // the flag exists and that it is set.
    EXPECT_TRUE ((bool) label.getProperties()["staticText"]);
}
