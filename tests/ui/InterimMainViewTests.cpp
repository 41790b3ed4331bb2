// The main view as it stands until its own layout arrives: the seven cards in a row with their
// panels above the bottom bar, inside the real editor.

#include "ui/editor/MainView.h"
#include "ui/editor/PluginEditor.h"

#include "processor/ParameterIDs.h"

#include "ui/PanelTestRig.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

// Gives a test the real editor on a processor of its own. A fatal failure in SetUp skips the
// test's body but TearDown still runs, so TearDown has to cope with a null editor; resetting an
// empty unique_ptr does nothing.
class InterimMainView : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        processor = velmor::test::makeProcessor();
        // createEditor passes ownership as a base pointer. The cast gives null for an editor of
        // another type, and the check below then stops the test before view() can go through a
        // null pointer.
        editor.reset (dynamic_cast<VelmorAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        // The editor works on the processor, so it goes first, and messages still queued at that
        // point run while the processor exists.
        editor.reset();
        uitest::pumpMessages (30);
        processor.reset();
        SettingsTest::TearDown();
    }

    MainView& view() { return editor->getMainView(); }

    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<VelmorAudioProcessorEditor> editor;
};
} // namespace

TEST_F (InterimMainView, ShowsTheSevenCardsInARowAboveTheBottomBar)
{
    const juce::StringArray titles { "Control", "Character", "Atmosphere", "Texture", "Motion", "Zirla", "Air" };
    const auto cards = view().getCards();
    // Fatal, because the loop below uses one index for the cards, the titles and the widths.
    ASSERT_EQ ((int) cards.size(), titles.size());

    EXPECT_EQ (view().hoverLine.getBounds(), Rect (12, 12, 1176, 56));
    EXPECT_EQ (view().bottomBar.getBounds(), Rect (12, 652, 1176, 56));
    // Side by side in one row, each as wide as its panel and title need.
    const int widths[] = { 204, 152, 212, 140, 140, 140, 140 };
    // The left edge of the next card: 12, then 12 + 204 + 8 = 224, then 224 + 152 + 8 = 384. The
    // last card ends at 1188, flush with the hover line and the bottom bar (12 + 1176).
    int x = 12;
    for (size_t i = 0; i < cards.size(); ++i)
    {
        SCOPED_TRACE (titles[(int) i]);
        EXPECT_EQ (cards[i]->getTitleLabel().getText(), titles[(int) i]);
        EXPECT_TRUE (cards[i]->isVisible());
        EXPECT_EQ (cards[i]->getBounds(), Rect (x, 78, widths[i], 564));
        x += widths[i] + 8;
    }
    EXPECT_EQ (view().controlCard.presetBox.getText(), "Polish");
    EXPECT_TRUE (view().pitchContent.isCompact());
    EXPECT_FALSE (view().bottomBar.isCompact());
}

TEST_F (InterimMainView, ControlsFindTheMacroEngineAndHandTheirHelpToTheStandIn)
{
    EXPECT_EQ (findMacroEngine (view().controlContent.compressorKnob.slider), &processor->macroEngine);
    EXPECT_EQ (findMacroEngine (view().bottomBar.muteButton), &processor->macroEngine);

    HoverInfoTarget& target = view().hoverLine;
    target.showHoverInfo ("Compressor -- evens out loud and quiet moments");
    EXPECT_EQ (view().hoverLine.text, "Compressor -- evens out loud and quiet moments");
    target.clearHoverInfo();
    EXPECT_TRUE (view().hoverLine.text.isEmpty());
}

TEST_F (InterimMainView, CardsTrimAndPowerKeysAreTheirModulesParameters)
{
    // The string members are references. The {} given for the pitch card, which has no trim, makes
    // a temporary string that aggregate initialisation keeps alive as long as the array.
    struct Case
    {
        ModuleFrame& card;
        const juce::String& trimID;
        const juce::String& powerID;
    };
    const Case cases[] = {
        { view().controlCard, ParamIDs::controlGainDb, ParamIDs::controlActive },
        { view().characterCard, ParamIDs::characterGainDb, ParamIDs::characterActive },
        { view().atmosphereCard, ParamIDs::atmosphereGainDb, ParamIDs::atmosphereActive },
        { view().powerCard, ParamIDs::powerGainDb, ParamIDs::powerActive },
        { view().motionCard, ParamIDs::motionGainDb, ParamIDs::motionActive },
        { view().pitchCard, {}, ParamIDs::pitcherActive },
        { view().airCard, ParamIDs::airGainDb, ParamIDs::airActive },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.powerID);
        // triggerClick posts the click as a message, so the pump below must run before the
        // parameter is read. The expected 0 also shows that the module was on before the click.
        c.card.powerButton.triggerClick();
        uitest::pumpMessages (20);
        EXPECT_FLOAT_EQ (velmor::test::getParameter (*processor, c.powerID), 0.0f);
        EXPECT_EQ (getControlParamIds (c.card.powerButton), juce::StringArray (c.powerID));
        EXPECT_TRUE (hasRightClickPopup (c.card.powerButton));
        if (c.trimID.isEmpty())
            continue;
        // Sent synchronously, so the parameter has the new value by the next line without pumping
        // messages.
        c.card.trimKnob.slider.setValue (6.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (velmor::test::getParameter (*processor, c.trimID), 6.0f);
        EXPECT_EQ (c.card.trimKnob.slider.getMinimum(), -24.0);
    }
}

TEST_F (InterimMainView, ScreenshotsPerTheme)
{
    const std::pair<ModuleFrame*, juce::Colour> theme8[] = {
        { &view().controlCard, juce::Colour (0xffa7e00b) }, { &view().characterCard, juce::Colour (0xff25b0e9) },
        { &view().atmosphereCard, juce::Colour (0xffee1489) }, { &view().powerCard, juce::Colour (0xffcc823d) },
        { &view().motionCard, juce::Colour (0xff9b5de5) },    { &view().airCard, juce::Colour (0xff2ed3b7) },
    };

    for (int index = 0; index < numThemes; ++index)
    {
        paneltest::switchTheme (index);
        // Outside theme 8 the cards get the default transparent colour, which also takes back any
        // colour set by an earlier pass.
        for (const auto& [card, colour] : theme8)
            card->setCardColour (index == ThemeIndex::nubri ? colour : juce::Colour());
        const auto image = uitest::snapshot (*editor);
        EXPECT_EQ (image.getBounds(), Rect (0, 0, 1200, 720));
        uitest::writeScreenshot (image, "interim-main-view-theme" + juce::String (index));
    }
    // Leaves theme 0 in force instead of the last one the loop reached.
    paneltest::switchTheme (0);
}
