// The instrument page: its layout and macro slots, the power keys, every control's reset, the
// cards' colours and a look at the page in every theme.

#include "ui/panels/InstrumentPage.h"

#include "processor/ParameterIDs.h"
#include "ui/InstrumentTestRig.h"
#include "ui/WidgetTestHelpers.h"
#include "ui/look/Vodovev3E.h"

#include <gtest/gtest.h>

using instrumenttest::PanelTest;
using juce::Rectangle;

namespace
{
// Holds one page built at 1200 by 600 on the processor that PanelTest makes, so the layout tests
// can use fixed coordinates. The page is not in a window until a test puts it there.
class InstrumentPageTest : public PanelTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it creates the processor whose parameter tree, MIDI learn and hotkeys
        // are handed to the page below.
        PanelTest::SetUp();
        setCurrentTheme (0);
        page = std::make_unique<InstrumentPage> (processor->apvts, hover, processor->midiLearn, processor->hotkeys);
        page->setSize (1200, 600);
    }

    void TearDown() override
    {
        // The order matters. The window that may be showing the page goes first, then the page,
        // and the processor goes last inside PanelTest::TearDown, because the page was built on
        // parts of it. The second window.reset() in there finds a null pointer and does nothing.
        window.reset();
        page.reset();
        // The current theme outlives the fixture, so a test that switched it must not leave it to
        // the next one.
        setCurrentTheme (0);
        PanelTest::TearDown();
    }

    // Declared ahead of the page that is given a reference to it, so it is also destroyed after
    // the page.
    paneltest::RecordingHoverTarget hover;
    std::unique_ptr<InstrumentPage> page;
};
} // namespace

TEST_F (InstrumentPageTest, LaysOutTheMacroAreaTheChannelAndTwoCards)
{
    // The left column is 340 wide inside a 12 pixel margin. The cards start at 12 + 340 + 12 = 364
    // and end at 364 + 824 = 1188, again 12 short of the page's width. Vertically they run from 16
    // to 584 with a gap of 12 between them.
    EXPECT_EQ (page->getMacroAreaBounds(), Rectangle<int> (12, 12, 340, 168));
    EXPECT_EQ (page->channelPanel.getBounds(), Rectangle<int> (12, 190, 340, 398));
    EXPECT_EQ (page->eqCard.getBounds(), Rectangle<int> (364, 16, 824, 280));
    EXPECT_EQ (page->preampCard.getBounds(), Rectangle<int> (364, 308, 824, 276));
    EXPECT_EQ (page->eqCard.getTitleLabel().getText(), "Instrument EQ");
    EXPECT_EQ (page->preampCard.getTitleLabel().getText(), "Instrument Preamp");
    EXPECT_EQ (page->eqCard.getSubtitleLabel().getText(), "Channel");
    EXPECT_EQ (page->preampCard.getSubtitleLabel().getText(), "Channel");
    for (auto* card : { &page->eqCard, &page->preampCard })
    {
        // A power key, no trim knob and no preset row.
        EXPECT_EQ (card->powerButton.getParentComponent(), card);
        // The card still has these members, so a null parent is what shows that they were not
        // added to it.
        EXPECT_EQ (card->trimKnob.getParentComponent(), nullptr);
        EXPECT_EQ (card->presetBox.getParentComponent(), nullptr);
    }

    const struct
    {
        int index;
        // Slots fill a grid of four columns and three rows, inset by 4 in the macro area, with
        // steps of 85 across and 56 down. Index 5 is column 1 of row 1: x = 16 + 85 = 101, y = 16
        // + 56 = 72. An index outside 0 to 11 gives an empty rectangle.
        Rectangle<int> slot;
    } slots[] = {
        { 0, { 16, 16, 77, 48 } },
        { 5, { 101, 72, 77, 48 } },
        { 11, { 271, 128, 77, 48 } },
        { 12, {} },
        { -1, {} },
        { std::numeric_limits<int>::min(), {} },
    };
    for (const auto& s : slots)
        EXPECT_EQ (page->getMacroSlotBounds (s.index), s.slot) << s.index;

    // Narrower than its margins: everything gets a zero width, nothing a negative size.
    for (const auto size : { juce::Point<int> (20, 600), { 0, 0 }, { 23, 10 } })
    {
        SCOPED_TRACE (size.toString());
        // The two side margins take 24 pixels, so a width of 23 is the closest case: the plain
        // subtraction would give -1.
        page->setSize (size.x, size.y);
        for (auto* child : page->getChildren())
        {
            EXPECT_EQ (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }
        EXPECT_EQ (page->getMacroAreaBounds().getWidth(), 0);
        for (int i = 0; i < 12; ++i)
            EXPECT_GE (page->getMacroSlotBounds (i).getWidth(), 0);
    }
}

TEST_F (InstrumentPageTest, PowerKeysFollowTheirParametersAlsoWhileHidden)
{
    const struct
    {
        PowerButton& key;
        const juce::String& paramID;
    } keys[] = { { page->eqCard.powerButton, ParamIDs::instrumentEqActive },
                 { page->preampCard.powerButton, ParamIDs::instrumentPreampActive } };

    // Hidden before anything changes, so a key that only caught up on becoming visible would fail
    // here.
    page->setVisible (false);
    for (const auto& k : keys)
    {
        EXPECT_TRUE (k.key.getToggleState());
        EXPECT_EQ (getControlParamIds (k.key), juce::StringArray (k.paramID));
        set (k.paramID, 0.0f);
        // Lets a queued update reach the key before its state is read.
        uitest::pumpMessages (30);
        EXPECT_FALSE (k.key.getToggleState()) << k.paramID;
        // The synchronous notification makes the key write its parameter within this call, so the
        // value is read next without pumping messages.
        k.key.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (value (k.paramID), 1.0f);
    }
}

// One right-click menu per control, each with the rows of its form; "RESET" moves the control, and
// its attachment writes the parameter.
TEST_F (InstrumentPageTest, ResetSetsEveryControlToItsResetValue)
{
    // The menus are opened by real right-clicks, which need the page in a window that is on the X
    // server's screen.
    instrumenttest::show (*window, *page, 1200, 600);

    // Whole lists are compared, so the order of the rows counts as well as their texts. "Not
    // bound" appears once for each kind of binding a control offers: once for a knob, twice for a
    // switch with MIDI and hotkey, and not at all in the plain menu.
    const juce::StringArray knobMenu { "RESET", "Not bound", "MIDI Learn", "Add to Macro..." };
    const juce::StringArray switchMenu { "RESET", "Not bound", "MIDI Learn", "Not bound", "Hotkey Learn", "Add to Macro..." };
    const juce::StringArray plainMenu { "RESET", "Add to Macro..." };

    auto& channel = page->channelPanel;
    auto& eq = page->eqView;
    auto& preamp = page->preampView;

    const struct
    {
        const char* name;
        juce::Component& control;
        // Held by value, so a row keeps its own copy of an ID obtained from a call such as
        // instrumentEqBandGain (0).
        juce::String paramID;
        // The two values differ except in the "already on" rows. Those run from 1 to 1 and show
        // that RESET sets a switch on: a plain toggle would end at 0.
        float before, after;
        const juce::StringArray& menu;
    } cases[] = {
        { "Mix", channel.mixKnob.slider, ParamIDs::instrumentReverbMix, 80.0f, 20.0f, knobMenu },
        { "Decay", channel.decayKnob.slider, ParamIDs::instrumentReverbDecay, 5.0f, 50.0f, knobMenu },
        { "first algorithm knob", channel.firstAlgorithmKnob.slider, ParamIDs::instrumentReverbParam1, 90.0f, 50.0f, knobMenu },
        { "second algorithm knob", channel.secondAlgorithmKnob.slider, ParamIDs::instrumentReverbParam2, 10.0f, 50.0f, knobMenu },
        { "third algorithm knob", channel.thirdAlgorithmKnob.slider, ParamIDs::instrumentReverbParam3, 0.0f, 50.0f, knobMenu },
        { "Volume", channel.volumeKnob.slider, ParamIDs::instrumentVolume, -9.0f, 0.0f, knobMenu },
        { "ON, off", channel.onButton, ParamIDs::instrumentOn, 0.0f, 1.0f, switchMenu },
        { "ON, already on", channel.onButton, ParamIDs::instrumentOn, 1.0f, 1.0f, switchMenu },
        { "EQ power, off", page->eqCard.powerButton, ParamIDs::instrumentEqActive, 0.0f, 1.0f, switchMenu },
        { "EQ power, already on", page->eqCard.powerButton, ParamIDs::instrumentEqActive, 1.0f, 1.0f, switchMenu },
        { "preamp power, off", page->preampCard.powerButton, ParamIDs::instrumentPreampActive, 0.0f, 1.0f, switchMenu },
        { "EQ band 1", eq.getBandKnob (0).slider, ParamIDs::instrumentEqBandGain (0), 7.5f, 0.0f, plainMenu },
        { "EQ band 4", eq.getBandKnob (3).slider, ParamIDs::instrumentEqBandGain (3), -4.0f, 0.0f, plainMenu },
        { "EQ band 6", eq.getBandKnob (5).slider, ParamIDs::instrumentEqBandGain (5), 12.0f, 0.0f, plainMenu },
        { "EQ output", eq.outputKnob.slider, ParamIDs::instrumentVolume, 6.0f, 0.0f, plainMenu },
        { "Gain", preamp.knobs[0].slider, ParamIDs::instrumentPreampGain, 70.0f, 0.0f, plainMenu },
        { "Bass", preamp.knobs[1].slider, ParamIDs::instrumentPreampBass, -3.0f, 0.0f, plainMenu },
        { "Mid", preamp.knobs[2].slider, ParamIDs::instrumentPreampMid, 3.0f, 0.0f, plainMenu },
        { "Treble", preamp.knobs[3].slider, ParamIDs::instrumentPreampTreble, 9.0f, 0.0f, plainMenu },
        { "Level", preamp.knobs[4].slider, ParamIDs::instrumentPreampLevel, -12.0f, 0.0f, plainMenu },
    };

    // All rows share one page and processor, so each sets its own starting value. "Volume" and "EQ
    // output" even drive the same parameter, through different controls with different menus.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (c.paramID, c.before);
        // The control must have followed the parameter before it is reset. If Mix still stood at
        // 20 while its parameter was 80, moving it to 20 would be no change and nothing would be
        // written.
        uitest::pumpMessages (30);
        // When no menu opens, the helper returns an empty list, so this comparison fails along
        // with the helper's own failure.
        EXPECT_EQ (resetThroughMenu (c.control), c.menu);
        uitest::pumpMessages (50);
        EXPECT_NEAR (value (c.paramID), c.after, 1.0e-4f);
    }
}

TEST_F (InstrumentPageTest, HighlightGivesTheCardsTheirColoursAndDarkTexts)
{
    // This theme is the one tested with card colours, so it is chosen before the highlight is
    // switched on.
    setCurrentTheme (ThemeIndex::nubri);
    page->setCardHighlight (true);
    EXPECT_EQ (page->eqCard.getCardColour(), juce::Colour (0xffcc823d));
    EXPECT_EQ (page->preampCard.getCardColour(), juce::Colour (0xff9b5de5));

    // Captions inside the cards turn dark; the channel panel is on no card and keeps its light text.
    EXPECT_EQ (getCardTextColour (page->eqView.getBandKnob (0).label), cardTextOnLightCard);
    EXPECT_EQ (getCardTextColour (page->preampView.knobs[2].label), cardTextOnLightCard);
    EXPECT_EQ (getCardTextColour (page->channelPanel.mixKnob.label), cardTextOnDarkCard);

    // Switching back must undo both effects: the card colour returns to fully transparent and the
    // captions to their light text.
    page->setCardHighlight (false);
    EXPECT_EQ (page->eqCard.getCardColour().getARGB(), 0x00000000u);
    EXPECT_EQ (page->preampCard.getCardColour().getARGB(), 0x00000000u);
    EXPECT_EQ (getCardTextColour (page->eqView.getBandKnob (0).label), cardTextOnDarkCard);
}

TEST_F (InstrumentPageTest, ReviewSheetOfThePageInEveryTheme)
{
    // The slots the main view fills with macro buttons, outlined for the review.
    struct Sheet final : juce::Component
    {
        explicit Sheet (InstrumentPage& pageIn) : page (pageIn)
        {
            // The member look and feel is already constructed when this body runs, and the page
            // added below inherits it as a child.
            setLookAndFeel (&lookAndFeel);
            setSize (1200, 600);
            addAndMakeVisible (page);
            page.setBounds (getLocalBounds());
        }
        // Members are destroyed before the Component base, so the look and feel has to be detached
        // while it still exists.
        ~Sheet() override { setLookAndFeel (nullptr); }

        // A parent paints before its children, so the outlines stay visible only where the page
        // leaves its macro area unpainted.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (getThemeBackgroundColour());
            g.setColour (getThemeAccentColour().withAlpha (0.35f));
            for (int i = 0; i < 12; ++i)
                g.drawRoundedRectangle (page.getMacroSlotBounds (i).toFloat(), 6.0f, 1.0f);
        }

        // Only borrowed: the fixture owns the page, and the sheet, a local of the test, is gone
        // before TearDown destroys it.
        InstrumentPage& page;
        VelmorLookAndFeel lookAndFeel;
    };

    // Moves a few controls to chosen values, so the pictures show knobs away from their 0 dB or
    // centre positions.
    set (ParamIDs::instrumentOn, 1.0f);
    set (ParamIDs::instrumentReverbAlgorithm, 4.0f);
    set (ParamIDs::instrumentEqBandGain (1), 4.5f);
    set (ParamIDs::instrumentPreampBass, -3.0f);
    uitest::pumpMessages (50);

    Sheet sheet (*page);
    for (int theme = 0; theme < numThemes; ++theme)
    {
        setCurrentTheme (theme);
        // Set on every pass, not just for the one theme, so the themes that come after it do not
        // keep the coloured cards.
        page->setCardHighlight (theme == ThemeIndex::nubri);
        uitest::pumpMessages (20);
        const auto image = uitest::snapshot (sheet);
        EXPECT_EQ (image.getWidth(), 1200);
        // The page paints in the theme it is shown in: the accent in its choice boxes' arrows, and
        // the theme with card colours fills the two cards with theirs.
        for (auto* box : { &page->eqView.categoryBox, &page->channelPanel.algorithmBox })
            EXPECT_LE (uitest::nearestDistance (image, uitest::areaIn (sheet, *box).reduced (3), getThemeAccentColour()), 3) << theme;
        // Each card is searched 12 pixels in from its edges, so the match has to come from the
        // fill and not from the border or what surrounds the card.
        if (theme == ThemeIndex::nubri)
            for (const auto& [card, colour] : { std::pair { &page->eqCard, InstrumentPage::eqCardColour },
                                                { &page->preampCard, InstrumentPage::preampCardColour } })
                EXPECT_LE (uitest::nearestDistance (image, uitest::areaIn (sheet, *card).reduced (12), juce::Colour (colour)), 8);
        // The index in the name gives each theme a picture of its own.
        uitest::writeScreenshot (image, "instrument-page-theme-" + juce::String (theme) + "-" + getThemeName (theme));
    }
}
