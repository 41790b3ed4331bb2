// Sheets of every widget in its states, one per theme and one of theme 8 on a light card, written as
// screenshots for a person to look at; the checks below catch a sheet that came out blank or a
// widget that draws the same in every state.

#include "ui/look/DragValueBox.h"
#include "ui/look/LevelMeter.h"
#include "ui/look/RotaryKnob.h"
#include "ui/look/Switches.h"
#include "ui/look/Vodovev3E.h"
#include "ui/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace widgettest;

namespace
{
// Lays out widgets in different states on one card, snapshots the card and compares parts of the
// picture. The WidgetSheet constructor fills the arrays, sets the size, which places everything
// through resized(), and only then starts the typing and the hover and press looks. Array
// positions are the shared contract: resized() and checkStatesDiffer() address widgets by fixed
// index, so a widget added in the middle shifts both. Each test picks its theme before it builds a
// sheet, writes the screenshot and then runs the same pixel comparisons.
class WidgetSheet final : public Card
{
public:
    explicit WidgetSheet (juce::Colour cardColour) : Card (cardColour)
    {
        // Set on the card alone: child components without a look of their own find this one
        // through their parent.
        setLookAndFeel (&lookAndFeel);

        const double positions[] = { 0.0, 0.5, 1.0 };
        for (const bool large : { false, true })
            for (const double position : positions)
            {
                // Small knobs take indexes 0 to 2 and large ones 3 to 5, each group in rising
                // position. The large knob at 0.5 is therefore index 4 and is captioned "LARGE
                // 50%".
                auto* knob = knobs.add (new RotaryKnob (large ? "LARGE " + juce::String ((int) (position * 100)) + "%"
                                                               : juce::String ((int) (position * 100)) + "%", large));
                knob->slider.setValue (position, juce::dontSendNotification);
                addAndMakeVisible (knob);
            }
        auto* filled = knobs.add (new RotaryKnob ("OWN FILL", false));
        filled->setFillColour (juce::Colour (0xffee1489));
        filled->slider.setValue (0.7, juce::dontSendNotification);
        addAndMakeVisible (filled);
        auto* longCaption = knobs.add (new RotaryKnob ("A CAPTION TOO LONG TO FIT", false));
        longCaption->label.bold = true;
        addAndMakeVisible (longCaption);

        auto* gain = boxes.add (new DragValueBox (DragValueBox::numberMode));
        gain->setRange (-12.0, 12.0, 0.1);
        gain->setValue (3.5, false);
        gain->setLabel ("GAIN");
        gain->setSuffix (" dB");
        auto* bpm = boxes.add (new DragValueBox (DragValueBox::numberMode));
        bpm->setRange (40.0, 240.0, 1.0);
        bpm->setValue (120.0, false);
        bpm->setLabel ("BPM");
        auto* rate = boxes.add (new DragValueBox (DragValueBox::choiceMode));
        rate->setChoices ({ "1/2", "1/4", "1/8", "1/16" });
        rate->setChoiceIndex (2, false);
        rate->setLabel ("RATE");
        auto* bare = boxes.add (new DragValueBox (DragValueBox::numberMode));
        bare->setRange (0.0, 100.0, 1.0);
        bare->setValue (42.0, false);
        bare->setSuffix ("%");
        auto* longLabel = boxes.add (new DragValueBox (DragValueBox::choiceMode));
        longLabel->setChoices ({ "Vintage Plate Long Name" });
        longLabel->setLabel ("ALGORITHM NAME");
        // Last in the array, at index 5, so resized() puts it in the third column of the second
        // row: x = 20 + 2 * 140 = 300, y = 140 + 34 = 174.
        auto* typing = boxes.add (new DragValueBox (DragValueBox::numberMode));
        typing->setRange (0.0, 10.0, 0.1);
        typing->setValue (1.8, false);
        typing->setLabel ("DECAY");
        for (auto* box : boxes)
            addAndMakeVisible (box);

        for (const float level : { 0.0f, 0.5f, 1.0f })
        {
            auto* meter = meters.add (new LevelMeter());
            meter->setLevel (level);
            addAndMakeVisible (meter);
        }
        // Each row is one trio's three arguments to setLevels(). From row to row the outer values
        // rise while the middle one falls from 0 to -12 to -24.
        const float sends[][3] = { { -100.0f, 0.0f, -100.0f }, { -24.0f, -12.0f, -24.0f }, { 12.0f, -24.0f, 12.0f } };
        for (const auto& s : sends)
        {
            auto* trio = trios.add (new SendMeterTrio ("SEND"));
            trio->setLevels (s[0], s[1], s[2]);
            addAndMakeVisible (trio);
        }

        for (const bool vertical : { false, true })
            for (const bool on : { false, true })
            {
                // The order is horizontal off, horizontal on, vertical off, vertical on. resized()
                // relies on it: the first two get wide bounds, the last two tall ones.
                auto* sw = switches.add (new AirCharacterSwitch());
                sw->setVertical (vertical);
                sw->setToggleState (on, juce::dontSendNotification);
                addAndMakeVisible (sw);
            }
        for (const auto state : { 0, 1, 2, 3 })  // off, on, on and hovered, on and pressed
        {
            // States 1 to 3 are all toggled on here and still alike; indexes 2 and 3 get their
            // hover and press further down.
            auto* power = powers.add (new PowerButton());
            power->setToggleState (state != 0, juce::dontSendNotification);
            addAndMakeVisible (power);
            auto* bypass = bypasses.add (new BypassToggleButton ("EQ"));
            bypass->setToggleState (state != 0, juce::dontSendNotification);
            addAndMakeVisible (bypass);
        }

        // Runs resized() at once, and that reaches into every array by index, so all widgets must
        // have been added by now. Called earlier, it would find null entries.
        setSize (820, 420);
        // Started after the layout, so the box already has its final bounds when the text edit
        // opens.
        typing->beginTextEdit();
        // Forces the hovered and pressed looks, as no mouse is over the sheet during a test.
        powers[2]->setState (juce::Button::buttonOver);
        bypasses[2]->setState (juce::Button::buttonOver);
        powers[3]->setState (juce::Button::buttonDown);
        bypasses[3]->setState (juce::Button::buttonDown);
    }

    // The component base outlives lookAndFeel, a member of this class, so the card must let go of
    // it before the members are destroyed.
    ~WidgetSheet() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        for (int i = 0; i < 3; ++i)
        {
            knobs[i]->setBounds (20 + i * 70, 30, 60, 60);
            knobs[3 + i]->setBounds (230 + i * 90, 26, 80, 80);
        }
        knobs[6]->setBounds (510, 30, 60, 60);
        knobs[7]->setBounds (590, 30, 60, 60);

        // Three boxes to a row: index 4 has column 4 % 3 = 1 and row 4 / 3 = 1, which gives x 160
        // and y 174.
        for (int i = 0; i < boxes.size(); ++i)
            boxes[i]->setBounds (20 + (i % 3) * 140, 140 + (i / 3) * 34, 128, 26);

        for (int i = 0; i < 3; ++i)
        {
            meters[i]->setBounds (460, 140 + i * 22, 200, 12);
            trios[i]->setBounds (20 + i * 100, 240, 90, 80);
        }

        for (int i = 0; i < 2; ++i)
            switches[i]->setBounds (330 + i * 70, 250, 60, 30);
        // The vertical pair starts at x 470 and 510, clear of the horizontal pair, which ends at
        // 460.
        for (int i = 2; i < 4; ++i)
            switches[i]->setBounds (330 + (i - 2) * 40 + 140, 235, 30, 60);

        for (int i = 0; i < 4; ++i)
        {
            // The power buttons form a two by two grid, off and on above hover and down, while the
            // bypass keys run in one row.
            powers[i]->setBounds (580 + (i % 2) * 50, 236 + (i / 2) * 50, 40, 40);
            bypasses[i]->setBounds (20 + i * 110, 346, 100, 44);
        }
    }

    void paint (juce::Graphics& g) override
    {
        Card::paint (g);
        // The sheet is the card itself: its own notes take the colour its widgets find.
        const bool light = currentThemeIndex() == ThemeIndex::nubri && colour.getAlpha() != 0;
        // A fully transparent card colour counts as dark even in this theme, because Card::paint
        // then fills with the theme's surface colour instead.
        g.setColour ((light ? cardTextOnLightCard : cardTextOnDarkCard).withAlpha (0.7f));
        g.setFont (juce::Font (11.0f));
        g.drawText (getThemeName (currentThemeIndex()) + (light ? " on a light card" : "")
                        + ": knobs 0 / 50 / 100 %, own fill, long caption",
                    10, 4, 600, 16, juce::Justification::left);
        g.drawText ("value boxes (the last one typing)", 10, 122, 400, 14, juce::Justification::left);
        g.drawText ("meters 0 / 50 / 100 %", 450, 122, 300, 14, juce::Justification::left);
        g.drawText ("sends empty / half / full; switches off / on; power off / on / hover / down", 10, 222, 560, 14,
                    juce::Justification::left);
        g.drawText ("bypass keys off / on / hover / down", 10, 330, 400, 14, juce::Justification::left);
    }

    // Declared before the widget arrays so that it is destroyed after them, as the widgets draw
    // with it while they live.
    VelmorLookAndFeel lookAndFeel;
    juce::OwnedArray<RotaryKnob> knobs;
    juce::OwnedArray<DragValueBox> boxes;
    juce::OwnedArray<LevelMeter> meters;
    juce::OwnedArray<SendMeterTrio> trios;
    juce::OwnedArray<AirCharacterSwitch> switches;
    juce::OwnedArray<PowerButton> powers;
    juce::OwnedArray<BypassToggleButton> bypasses;
};

// Snapshots the sheet rather than the widget, so the card behind is in the picture too. The bounds
// in the parent serve as sheet coordinates for widgets added straight to the sheet; the scale of 1
// gives one pixel per unit.
juce::Image capture (juce::Component& sheet, juce::Component& widget)
{
    return sheet.createComponentSnapshot (widget.getBoundsInParent(), true, 1.0f);
}

// Counts pixels that are not exactly equal, however small the difference. Only the area both
// images share is compared, so a difference in size adds nothing, and an empty image gives 0.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// The pairs follow the constructor's order. The minimum counts ask for a visible change, not for a
// particular look.
void checkStatesDiffer (WidgetSheet& sheet)
{
    // Knobs at 0, 50 and 100 % look different; so do off and on of every button.
    EXPECT_GT (differingPixels (capture (sheet, *sheet.knobs[0]), capture (sheet, *sheet.knobs[1])), 20);
    EXPECT_GT (differingPixels (capture (sheet, *sheet.knobs[1]), capture (sheet, *sheet.knobs[2])), 20);
    EXPECT_GT (differingPixels (capture (sheet, *sheet.switches[0]), capture (sheet, *sheet.switches[1])), 20);
    EXPECT_GT (differingPixels (capture (sheet, *sheet.powers[0]), capture (sheet, *sheet.powers[1])), 20);
    // Both buttons are toggled on, so hovering is the only state that sets them apart.
    EXPECT_GT (differingPixels (capture (sheet, *sheet.powers[1]), capture (sheet, *sheet.powers[2])), 20);
    EXPECT_GT (differingPixels (capture (sheet, *sheet.bypasses[0]), capture (sheet, *sheet.bypasses[1])), 20);
    // Empty against full, the widest gap, hence the higher minimum; a meter covers 200 * 12 = 2400
    // pixels.
    EXPECT_GT (differingPixels (capture (sheet, *sheet.meters[0]), capture (sheet, *sheet.meters[2])), 100);
    EXPECT_GT (differingPixels (capture (sheet, *sheet.trios[0]), capture (sheet, *sheet.trios[2])), 50);
}

class WidgetSheets : public ThemeTest {};
} // namespace

TEST_F (WidgetSheets, EveryThemeDrawsEveryWidgetInItsStates)
{
    for (int theme = 0; theme < numThemes; ++theme)
    {
        // Adds the theme's name to any failure below, including those raised inside
        // checkStatesDiffer().
        SCOPED_TRACE (getThemeName (theme));
        setCurrentTheme (theme);
        // No card colour of its own, so the sheet is filled with the surface colour of the theme
        // just set.
        WidgetSheet sheet (juce::Colours::transparentBlack);
        const auto image = uitest::snapshot (sheet);
        uitest::writeScreenshot (image, "widgets-theme-" + juce::String (theme) + "-" + getThemeName (theme));
        // Comes after the screenshot is written, so a failing theme still leaves its picture. The
        // checks are expectations, not assertions, and the loop goes on to the next theme.
        checkStatesDiffer (sheet);
    }
}

TEST_F (WidgetSheets, NubriOnALightCardPrintsDarkCaptions)
{
    setCurrentTheme (ThemeIndex::nubri);
    // An opaque colour together with this theme makes paint() choose the text colour for light
    // cards and add "on a light card" to the title.
    WidgetSheet sheet (juce::Colour (0xffa7e00b));
    const auto image = uitest::snapshot (sheet);
    uitest::writeScreenshot (image, "widgets-theme-8-light-card");
    checkStatesDiffer (sheet);

    // Captions and the meters' letters are dark on the light card.
    const auto dark = [] (juce::Colour c) { return c.getBrightness() < 0.25f; };
    EXPECT_GT (countPixels (capture (sheet, sheet.knobs[0]->label), dark), 5);
    // A trio is 80 high, so trimming 69 from the top leaves its bottom 11 rows, where the letters
    // are looked for.
    EXPECT_GT (countPixels (sheet.createComponentSnapshot (sheet.trios[0]->getBoundsInParent().withTrimmedTop (69)), dark), 5);
}
