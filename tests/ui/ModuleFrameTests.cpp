/*
 * Checks a module card's frame in three ways: the bounds it gives its parts, the state of its
 * controls, and the pixels it paints. Tests build a Card, which keeps the frame together with the
 * content, hover target and host it needs, then read the frame back directly or through a snapshot
 * from paintCard. Expected body colours come from bodyAt, and painted pixels are compared with
 * closeTo, so small rounding differences pass. The theme is shared by the whole program, so a test
 * that depends on one sets it before it builds its card. Clicks and preset steps take effect
 * through the message queue, which has to be pumped before their results are read.
 */
#include "ui/panels/ModuleFrame.h"

#include "ui/look/ThemeDecorations.h"
#include "ui/look/Vodovev3E.h"

#include "ui/FakeInput.h"
#include "ui/PanelTestRig.h"

#include <gtest/gtest.h>

using paneltest::argb;
using paneltest::closeTo;
using paneltest::Host;
using paneltest::RecordingHoverTarget;
using paneltest::ScopedTheme;

namespace
{
using Rect = juce::Rectangle<int>;

// A content panel that draws nothing, as an empty module panel would.
struct EmptyContent final : juce::Component
{
};

// A frame with everything it is built from, placed at the host's origin. The flags leave out the
// power key, the trim knob or the preset row, and the title and subtitle are fixed, so tests can
// expect "Control" and "Compressor".
struct Card
{
    Card (int width, int height, bool power = true, bool trim = true, bool nav = true,
          juce::StringArray names = { "One", "Two", "Three" })
        : frame ("Control", "Compressor", names, content, hover, power, trim, nav)
    {
        host.place (frame, { 0, 0, width, height });
    }

    // Declaration order matters here: the frame's constructor is handed hover and content, so both
    // must be built before it. Destruction runs the other way, so the host goes first, then the
    // frame, and the two things it was given go last.
    RecordingHoverTarget hover;
    EmptyContent content;
    ModuleFrame frame;
    Host host;
};

// Snapshots at scale 1, so a pixel's coordinates are the card's own coordinates. Tests that look
// at stickers also call it just to make the card paint, and drop the image.
juce::Image paintCard (ModuleFrame& frame)
{
    return frame.createComponentSnapshot (frame.getLocalBounds(), true, 1.0f);
}

// The body colour the card's gradient gives at a row.
juce::Colour bodyAt (juce::Colour base, float topAmount, float bottomAmount, int y, int height)
{
    // Each end of the gradient is the base mixed with some white, and the row is sampled at its
    // pixel centre. Row 110 of 400 lies at 110.5 / 400 = 0.276, so amounts of 0.10 and 0.02 leave
    // about 0.078 white there.
    const auto top = base.interpolatedWith (juce::Colours::white, topAmount);
    const auto bottom = base.interpolatedWith (juce::Colours::white, bottomAmount);
    return top.interpolatedWith (bottom, ((float) y + 0.5f) / (float) height);
}
} // namespace

// Compares every part's bounds with fixed rectangles, in card coordinates, for ordinary, very
// narrow and very low cards and for cards with parts left out.
TEST (ModuleFrame, LaysOutItsPartsFromTheCardSize)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool power, trim, nav;
        // An empty rectangle stands for a part the card leaves out; the checks below skip it. The
        // underscore in trim_ keeps it apart from the flag trim.
        Rect powerKey, trim_, well, title, subtitle, previous, box, next, content;
    };

    // At 300 wide the margins of 10 leave 10 to 290. The power key is centred 12 inside that right
    // edge, at 278, so x = 278 - 14 = 264. At 20 wide nothing is left between the margins, the
    // centre falls on 10 and x becomes -4. The well ends 6 before the trim knob: 216 - 6 - 8 = 202
    // wide, and 10 - 6 - 8 = -4 on the narrow card. Negative values are therefore expected
    // results.
    const Case cases[] = {
        { "300 x 400 with every part", 300, 400, true, true, true,
          { 264, 12, 28, 28 }, { 216, 10, 46, 56 }, { 8, 7, 202, 38 }, { 18, 10, 198, 18 }, { 18, 28, 198, 14 },
          { 10, 72, 26, 26 }, { 39, 72, 222, 26 }, { 264, 72, 26, 26 }, { 10, 131, 280, 259 } },
        { "20 px wide: only the power key keeps its size", 20, 400, true, true, true,
          { -4, 12, 28, 28 }, { 10, 10, 0, 56 }, { 8, 7, -4, 38 }, { 18, 10, 0, 18 }, { 18, 28, 0, 14 },
          { 10, 72, 0, 26 }, { 10, 72, 0, 26 }, { 10, 72, 0, 26 }, { 10, 131, 0, 259 } },
        { "12 px wide lays out as 20", 12, 400, true, true, true,
          { -4, 12, 28, 28 }, { 10, 10, 0, 56 }, { 8, 7, -4, 38 }, { 18, 10, 0, 18 }, { 18, 28, 0, 14 },
          { 10, 72, 0, 26 }, { 10, 72, 0, 26 }, { 10, 72, 0, 26 }, { 10, 131, 0, 259 } },
        { "no power key or trim: the title has the header", 300, 400, false, false, true,
          {}, {}, { 8, 7, 276, 38 }, { 18, 10, 272, 18 }, { 18, 28, 272, 14 },
          { 10, 72, 26, 26 }, { 39, 72, 222, 26 }, { 264, 72, 26, 26 }, { 10, 131, 280, 259 } },
        { "no preset row: content 8 below the header", 300, 400, true, true, false,
          { 264, 12, 28, 28 }, { 216, 10, 46, 56 }, { 8, 7, 202, 38 }, { 18, 10, 198, 18 }, { 18, 28, 198, 14 },
          {}, {}, {}, { 10, 74, 280, 316 } },
        { "a header lower than 56", 300, 50, true, true, true,
          { 264, 12, 28, 28 }, { 216, 10, 46, 30 }, { 8, 7, 202, 38 }, { 18, 10, 198, 18 }, { 18, 28, 198, 12 },
          { 10, 40, 26, 0 }, { 39, 40, 222, 0 }, { 264, 40, 26, 0 }, { 10, 40, 280, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Card card (c.width, c.height, c.power, c.trim, c.nav);
        auto& f = card.frame;

        // The parts are members of the frame whether shown or not, so a left-out part is
        // recognised by not having the frame as its parent.
        EXPECT_EQ (f.powerButton.getParentComponent() == &f, c.power);
        EXPECT_EQ (f.trimKnob.getParentComponent() == &f, c.trim);
        EXPECT_EQ (f.presetBox.getParentComponent() == &f, c.nav);
        EXPECT_EQ (f.previousButton.getParentComponent() == &f, c.nav);
        EXPECT_EQ (f.nextButton.getParentComponent() == &f, c.nav);

        if (c.power)
            EXPECT_EQ (f.powerButton.getBounds(), c.powerKey);
        if (c.trim)
            EXPECT_EQ (f.trimKnob.getBounds(), c.trim_);
        // The well and both labels exist on every card, so they are checked without a flag;
        // without the key and knob they widen to the right.
        EXPECT_EQ (f.getHeaderWellBounds(), c.well);
        EXPECT_EQ (f.getTitleLabel().getBounds(), c.title);
        EXPECT_EQ (f.getSubtitleLabel().getBounds(), c.subtitle);
        if (c.nav)
        {
            EXPECT_EQ (f.previousButton.getBounds(), c.previous);
            EXPECT_EQ (f.presetBox.getBounds(), c.box);
            EXPECT_EQ (f.nextButton.getBounds(), c.next);
        }
        EXPECT_EQ (card.content.getBounds(), c.content);
        EXPECT_EQ (card.content.getParentComponent(), &f);
    }
}

// Checks texts, fonts, colours, preset items and right-click menus straight after construction,
// before any click or theme change.
TEST (ModuleFrame, BuildsItsPartsAsTheOwnerGaveThem)
{
    Card card (300, 400, true, true, true, { "Polish", "Warm", "Punch" });
    auto& f = card.frame;

    EXPECT_EQ (f.getTitleLabel().getText(), "Control");
    EXPECT_EQ (f.getSubtitleLabel().getText(), "Compressor");
    EXPECT_EQ (f.getTitleLabel().findColour (juce::Label::textColourId), juce::Colour (0xfff6eeea));
    EXPECT_EQ (f.getSubtitleLabel().findColour (juce::Label::textColourId), juce::Colour (0xffb9a9a9));
    EXPECT_TRUE (f.getTitleLabel().getFont().isBold());
    EXPECT_FLOAT_EQ (f.getTitleLabel().getFont().getHeight(), 14.0f);
    EXPECT_FALSE (f.getSubtitleLabel().getFont().isBold());
    EXPECT_FLOAT_EQ (f.getSubtitleLabel().getFont().getHeight(), 11.0f);

    ASSERT_EQ (f.presetBox.getNumItems(), 3);
    // Item ids start at 1 because a ComboBox uses id 0 for "nothing selected".
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (f.presetBox.getItemId (i), i + 1);
    // The first name is already selected when the card is built, so the box does not start blank.
    EXPECT_EQ (f.presetBox.getText(), "Polish");
    EXPECT_EQ (f.previousButton.getTooltip(), "Previous preset");
    EXPECT_EQ (f.nextButton.getTooltip(), "Next preset");
    EXPECT_EQ (f.powerButton.getName(), "PowerButton");
    EXPECT_TRUE (f.powerButton.getToggleState());
    EXPECT_EQ (f.trimKnob.label.getText(), "Trim");
    EXPECT_TRUE (hasRightClickPopup (f.trimKnob.slider));
    EXPECT_FALSE (hasRightClickPopup (f.powerButton));   // the owner gives the key its menu

    // Without a preset row the names go nowhere.
    Card bare (300, 400, false, false, false, { "Polish" });
    EXPECT_EQ (bare.frame.presetBox.getNumItems(), 0);
    EXPECT_FALSE (hasRightClickPopup (bare.frame.trimKnob.slider));
}

// Runs the previous and next buttons through small item counts and start selections, then calls
// stepPreset directly for a full round.
TEST (ModuleFrame, StepsThePresetBoxCyclicallyWithOneCallbackPerStep)
{
    struct Case
    {
        int count;
        int selected;   // -1: nothing selected
        int delta;
        int expected;   // -1: nothing happens
    };

    // The result follows (selected + delta) wrapped into the item count. With five items and
    // nothing selected, stepping back gives -1 - 1 = -2, which wraps to 3, not to the last item,
    // 4. Stepping forward from nothing gives 0, the first item. An empty box has nothing to step
    // to and stays at -1.
    const Case cases[] = {
        { 0, -1, +1, -1 }, { 0, -1, -1, -1 },
        { 1, -1, +1, 0 },  { 1, -1, -1, 0 },  { 1, 0, +1, 0 },  { 1, 0, -1, 0 },
        { 2, -1, +1, 0 },  { 2, -1, -1, 0 },  { 2, 0, +1, 1 },  { 2, 0, -1, 1 },  { 2, 1, +1, 0 },  { 2, 1, -1, 0 },
        { 5, -1, +1, 0 },  { 5, -1, -1, 3 },  { 5, 0, +1, 1 },  { 5, 0, -1, 4 },  { 5, 4, +1, 0 },  { 5, 4, -1, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + " items, selected " + juce::String (c.selected) + ", step "
                      + juce::String (c.delta));
        juce::StringArray names;
        for (int i = 0; i < c.count; ++i)
            names.add ("Preset " + juce::String (i + 1));
        Card card (300, 400, true, true, true, names);
        auto& box = card.frame.presetBox;
        // The start selection is made silently, and onChange is attached only afterwards, so the
        // count below covers the step alone.
        if (c.selected < 0)
            box.setSelectedId (0, juce::dontSendNotification);
        else
            box.setSelectedItemIndex (c.selected, juce::dontSendNotification);

        int changes = 0;
        box.onChange = [&changes] { ++changes; };
        (c.delta > 0 ? card.frame.nextButton : card.frame.previousButton).triggerClick();
        // triggerClick posts the click instead of running it at once, so without this pump the box
        // would still hold its old selection.
        uitest::pumpMessages (40);

        if (c.expected < 0)
        {
            EXPECT_EQ (changes, 0);
            EXPECT_EQ (box.getSelectedItemIndex(), c.selected);
        }
        else
        {
            EXPECT_EQ (box.getSelectedItemIndex(), c.expected);
            // Stepping onto the same item (one entry) notifies nothing: the selection did not change.
            EXPECT_EQ (changes, c.expected == c.selected ? 0 : 1);
        }
    }

    // Three steps in a row: one callback each, the last wrapping round.
    Card card (300, 400, true, true, true, { "A", "B", "C" });
    int changes = 0;
    card.frame.presetBox.onChange = [&changes] { ++changes; };
    // The steps go from A to B, to C and back to A. Checking the count after each one shows that
    // callbacks are neither merged nor doubled.
    for (int step = 0; step < 3; ++step)
    {
        card.frame.stepPreset (+1);
        uitest::pumpMessages (30);
        EXPECT_EQ (changes, step + 1);
    }
    EXPECT_EQ (card.frame.presetBox.getText(), "A");
}

// Switches themes under a living card. The box text must follow the palette, the two label colours
// must stay fixed, and the stickers must change with the theme.
TEST (ModuleFrame, ThemeChangeRecoloursTheBoxKeepsTheLabelsAndReplacesTheStickers)
{
    ScopedTheme theme (0);
    Card card (300, 400);
    auto& f = card.frame;
    EXPECT_EQ (f.presetBox.findColour (juce::ComboBox::textColourId), getThemes()[0][Palette::popupText]);

    std::vector<std::vector<DecorationPlacement>> placed;
    // Theme 4 comes twice so that its first and last placements can be compared, with another
    // theme's stickers in between.
    for (const int index : { 4, 6, 4 })
    {
        SCOPED_TRACE (index);
        paneltest::switchTheme (index);
        EXPECT_EQ (f.presetBox.findColour (juce::ComboBox::textColourId), getThemes()[(size_t) index][Palette::popupText]);
        EXPECT_EQ (f.getTitleLabel().findColour (juce::Label::textColourId), juce::Colour (0xfff6eeea));
        EXPECT_EQ (f.getSubtitleLabel().findColour (juce::Label::textColourId), juce::Colour (0xffb9a9a9));

        // The card is painted before its stickers are read. Each sprite index must be valid in the
        // sheet of the theme now active, which a placement kept from a larger sheet could fail.
        paintCard (f);
        placed.push_back (f.getDecorations());
        for (const auto& p : placed.back())
            EXPECT_LT (p.sprite, (int) getThemeDecorationAssets().sprites.size());
    }

    // Positions are compared exactly: the same card size and theme must give identical numbers,
    // not merely near ones.
    auto samePlaces = [] (const std::vector<DecorationPlacement>& a, const std::vector<DecorationPlacement>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].sprite != b[i].sprite || a[i].x != b[i].x || a[i].y != b[i].y)
                return false;
        return true;
    };

    // Two empty lists would count as the same places, so the comparisons mean something only once
    // stickers are known to exist.
    ASSERT_FALSE (placed[0].empty());
    ASSERT_FALSE (placed[1].empty());
    EXPECT_FALSE (samePlaces (placed[0], placed[1]));   // the cat sheet replaced the dinosaurs
    EXPECT_TRUE (samePlaces (placed[0], placed[2]));    // and the same card gets the same dinosaurs back
}

// Puts a control on top of a sticker and checks that repaints leave the stickers alone, while a
// new layout moves them clear of it.
TEST (ModuleFrame, StickersArePlacedOncePerLayoutNeverPerPaintAndAvoidWhatTheCardShows)
{
    ScopedTheme theme (ThemeIndex::dinoJungle);
    Card card (300, 400, true, true, false);
    auto& f = card.frame;

    paintCard (f);
    // This is a copy, so it keeps the first placement while the frame's own list may change later.
    const auto first = f.getDecorations();
    ASSERT_FALSE (first.empty());

    // A control appears where a sticker sits: repaints keep the stickers where they were...
    struct Block final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffd02020)); }
    } block;
    // Sticker positions are in card coordinates, while the block is placed inside the content, so
    // the content's offset is taken off here and added back for blockInCard.
    const auto sticker = juce::Point<int> ((int) first[0].x, (int) first[0].y) - card.content.getPosition();
    card.content.addAndMakeVisible (block);
    // The block is 90 square around the sticker, cut to the content so that it cannot reach past
    // its edges.
    block.setBounds (Rect (90, 90).withCentre (sticker).getIntersection (card.content.getLocalBounds()));
    for (int i = 0; i < 3; ++i)
        paintCard (f);
    // Stops the test if the sizes differ, because the loop below indexes both lists together.
    ASSERT_EQ (f.getDecorations().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_FLOAT_EQ (f.getDecorations()[i].x, first[i].x);
        EXPECT_FLOAT_EQ (f.getDecorations()[i].y, first[i].y);
    }

    // ...until the layout changes, and then none sits on the control.
    f.setSize (300, 401);
    paintCard (f);
    const auto blockInCard = block.getBounds() + card.content.getPosition();
    ASSERT_FALSE (f.getDecorations().empty());
    for (const auto& placed : f.getDecorations())
        EXPECT_FALSE (blockInCard.contains ((int) placed.x, (int) placed.y)) << placed.x << ", " << placed.y;
}

// Compares single painted pixels with the colours worked out by bodyAt, for a card with its own
// colour and one without, then for a card without the preset row in theme 0.
TEST (ModuleFrame, CardBodyBorderAndSeparatorFollowTheCardColourInTheme8)
{
    ScopedTheme theme (ThemeIndex::nubri);
    const juce::Colour own (0xffa7e00b);

    struct Case
    {
        const char* name;
        juce::Colour cardColour;
        juce::Colour base;
        float top, bottom;
        juce::Colour border, separator;
    };

    // A fully transparent colour means the card has none of its own, so the body falls back to the
    // base given here. A coloured card gets a steeper gradient, a stronger white border and a dark
    // separator instead of a light one.
    const Case cases[] = {
        { "no colour of its own", juce::Colour (0x00000000), juce::Colour (0xff303032), 0.085f, 0.04f,
          juce::Colours::white.withAlpha ((juce::uint8) 18), juce::Colours::white.withAlpha ((juce::uint8) 36) },
        { "its own colour", own, own, 0.10f, 0.02f, juce::Colours::white.withAlpha ((juce::uint8) 46),
          juce::Colours::black.withAlpha ((juce::uint8) 41) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Card card (300, 400);
        card.frame.setCardColour (c.cardColour);
        EXPECT_EQ (card.frame.getCardColour(), c.cardColour);
        // The light-card state is asked of the content, not of the frame, because that is where
        // the module's controls sit.
        EXPECT_EQ (isOnLightCard (card.content), c.cardColour.getAlpha() != 0);
        const auto image = paintCard (card.frame);

        // Row 110 lies between the preset row, which ends at 98, and the separator at 117, so only
        // the body gradient shows there.
        const auto body = bodyAt (c.base, c.top, c.bottom, 110, 400);
        EXPECT_TRUE (closeTo (image.getPixelAt (150, 110), body)) << argb (image.getPixelAt (150, 110)) << " vs " << argb (body);

        const auto border = bodyAt (c.base, c.top, c.bottom, 200, 400).overlaidWith (c.border);
        EXPECT_TRUE (closeTo (image.getPixelAt (0, 200), border)) << argb (image.getPixelAt (0, 200)) << " vs " << argb (border);

        // With a preset row the line sits 14 above the content: at y 117.
        const auto line = bodyAt (c.base, c.top, c.bottom, 117, 400).overlaidWith (c.separator);
        EXPECT_TRUE (closeTo (image.getPixelAt (150, 117), line)) << argb (image.getPixelAt (150, 117)) << " vs " << argb (line);
        // The separator does not reach the card's sides: at x = 13 on the same row the plain body
        // must show.
        EXPECT_TRUE (closeTo (image.getPixelAt (13, 117), bodyAt (c.base, c.top, c.bottom, 117, 400)));
    }

    // Without the row the line is 5 above the content (y 69); elsewhere no colour of its own.
    paneltest::switchTheme (0);
    Card plain (300, 400, true, true, false);
    const auto image = paintCard (plain.frame);
    const auto base = getThemeBackgroundColour();
    // Without the row the content starts at 74, so the line is at 74 - 5 = 69. Row 100, inside the
    // content area, must then be plain body.
    EXPECT_TRUE (closeTo (image.getPixelAt (150, 69), bodyAt (base, 0.085f, 0.04f, 69, 400).overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 36))));
    EXPECT_TRUE (closeTo (image.getPixelAt (150, 100), bodyAt (base, 0.085f, 0.04f, 100, 400)));
    EXPECT_FALSE (isOnLightCard (plain.content));
}

// Paints the same card in the cat theme and in theme 0. The paw's bounds are the same in both, but
// accent pixels may appear there only in the cat theme.
TEST (ModuleFrame, CatThemeDrawsAPawAfterTheTitleInTheAccent)
{
    for (const int index : { (int) ThemeIndex::cat, 0 })
    {
        SCOPED_TRACE (index);
        ScopedTheme theme (index);
        Card card (300, 400);
        const auto image = paintCard (card.frame);
        const auto paw = card.frame.getPawBounds();

        // Right of the printed title, centred on the title row.
        EXPECT_GT (paw.getX(), 18 + 40);
        // The title row starts at 10 and is 18 high, so its middle is 19; a paw 14 high centred on
        // it starts at 12.
        EXPECT_EQ (paw.getY(), 10 + 9 - 7);
        EXPECT_EQ (paw.getWidth(), 14);

        const auto accent = getThemeAccentColour();
        // Counts pixels within 24 of the accent. The zero expected in theme 0 shows that the
        // card's own background does not pass for a paw.
        const int accentPixels = paneltest::countPixels (image, paw, [accent] (juce::Colour p) { return closeTo (p, accent, 24); });
        if (index == ThemeIndex::cat)
            EXPECT_GT (accentPixels, 20);
        else
            EXPECT_EQ (accentPixels, 0);
    }
}

// Moves the pointer over the power key, the trim knob and then the content, and checks which help
// texts the hover target received.
TEST (ModuleFrame, PowerKeyAndTrimHandTheirHelpToTheHoverTarget)
{
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen());
    Card card (300, 400);
    // The window has to be shown before the pointer moves, since the positions are screen points
    // taken from components on it.
    card.host.show();

    input.moveTo (uitest::screenPointIn (card.frame.powerButton, 0.5f, 0.5f));
    input.moveTo (uitest::screenPointIn (card.frame.trimKnob, 0.5f, 0.4f));
    input.moveTo (uitest::screenPointIn (card.content, 0.5f, 0.5f));
    // The texts are built on the card's title, "Control", not its subtitle. Comparing the whole
    // list also shows that each text came once, in order, and that the content added none.
    EXPECT_EQ (card.hover.shown, juce::StringArray ({ "Bypass Control", "Control trim -- post-effect level trim, rarely needed" }));
    // Leaving the knob for the content must clear the help, not leave the last text standing.
    EXPECT_TRUE (card.hover.current.isEmpty());
}

// Paints small patches on their own and compares them with the same pixels of a full paint, so
// drawing that depends on the clip region shows up.
TEST (ModuleFrame, APartialRepaintAnywhereMatchesAFullPaint)
{
    // A call-out or window closing over the card repaints only the patch it uncovers.
    Card card (300, 400);
    const auto full = paintCard (card.frame);

    // The patches are 8 square. The corner ones start or end 3 inside the card, while the edge
    // ones touch its border, as at x = 292 to 300 on the right.
    const struct
    {
        const char* where;
        Rect patch;
    } patches[] = {
        { "top-left corner", { 3, 3, 8, 8 } },
        { "top-right corner", { 289, 3, 8, 8 } },
        { "bottom-left corner", { 3, 389, 8, 8 } },
        { "bottom-right corner", { 289, 389, 8, 8 } },
        { "top edge", { 146, 0, 8, 8 } },
        { "left edge", { 0, 196, 8, 8 } },
        { "right edge", { 292, 196, 8, 8 } },
        { "bottom edge", { 146, 392, 8, 8 } },
        { "inside, beside the top edge", { 40, 3, 8, 8 } },
        { "middle", { 146, 196, 8, 8 } },
    };

    // The renderer's coverage at a clip's right edge may differ by a step or two; the outline differs by far more.
    for (const auto& p : patches)
    {
        SCOPED_TRACE (p.where);
        // The image starts out transparent, so a patch pixel the partial paint misses differs from
        // the full paint.
        juce::Image partial (juce::Image::ARGB, 300, 400, true);
        {
            // The inner block ends the Graphics before any pixel is read, so drawing into the
            // image is finished by then.
            juce::Graphics g (partial);
            g.reduceClipRegion (p.patch);
            card.frame.paintEntireComponent (g, true);
        }
        // Mismatches are counted rather than reported one by one, so a bad patch gives a single
        // failure, out of 64 pixels.
        int wrong = 0;
        for (int y = p.patch.getY(); y < p.patch.getBottom(); ++y)
            for (int x = p.patch.getX(); x < p.patch.getRight(); ++x)
                wrong += closeTo (partial.getPixelAt (x, y), full.getPixelAt (x, y)) ? 0 : 1;
        EXPECT_EQ (wrong, 0) << "of " << p.patch.getWidth() * p.patch.getHeight() << " pixels";
    }
}
