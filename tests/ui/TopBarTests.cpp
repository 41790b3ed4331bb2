/*
 * Tests the top bar at two levels. TopBarTest builds a bar without a window and calls its entry
 * points directly, such as the timer tick, the result of the themes menu and the tap clock, which
 * makes timing exact. TopBarWindow shows the bar in a desktop window and moves a real X pointer
 * over it, for hover, right clicks and menus. The bar learns of tempo and update changes on its
 * timer tick and of theme changes through a message, so the tests tick or pump before they look.
 * The current theme and the settings folder are shared state that outlives a single bar.
 */
#include "ui/editor/TopBar.h"

#include "engines/FactoryPresets.h"
#include "engines/PresetStores.h"
#include "processor/ParameterIDs.h"
#include "ui/editor/MasterPresetController.h"
#include "ui/editor/ModulePresets.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/Themes.h"
#include "ui/look/VelmorLookAndFeel.h"

#include "ui/ContrastTestHelpers.h"
#include "ui/FakeInput.h"
#include "ui/MenuTestHelpers.h"
#include "ui/ShellFixture.h"

// X11's names that clash with the framework's.
#undef KeyPress
#undef KeyRelease

#include <gtest/gtest.h>

#include <map>

using namespace velmor::test;
using uitest::FakeInput;
using uitest::leftButton;
using uitest::rightButton;
using uitest::screenPointIn;

namespace
{
// Counts the windows really on the desktop, so one that outlived its bar is still found when no
// bar is left to ask.
int countSettingsWindows()
{
    return uitest::countDesktopWindows<SettingsWindow>();
}

// Every write of one parameter, and any change gesture, while it lives.
struct ParameterWrites final : juce::AudioProcessorParameter::Listener
{
    explicit ParameterWrites (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterWrites() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++writes; }
    void parameterGestureChanged (int, bool) override { ++gestures; }

    juce::RangedAudioParameter& parameter;
    int writes = 0, gestures = 0;
};

// What the editor and the main view put around the bar: the interface's look, the theme's
// background, and the owner that closes floating windows.
struct BarHost final : juce::Component, PopupTracker
{
    explicit BarHost (VelmorAudioProcessor& p) : bar (std::make_unique<TopBar> (p.apvts, p.soundboard, p))
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (*bar);
        setSize (1200, 80);
    }

    ~BarHost() override
    {
        // The bar goes first, while the look it draws with and the popup owner around it still
        // exist. The look is then detached, because the Component base is destroyed after the
        // lookAndFeel member and must not be left pointing at it.
        bar.reset();
        setLookAndFeel (nullptr);
    }

    // The colours have to be updated before the change is sent, since components read them again
    // when they receive it.
    void followTheme()
    {
        lookAndFeel.applyThemeColours();
        sendLookAndFeelChange();
        repaint();
    }

    void paint (juce::Graphics& g) override { g.fillAll (getThemeBackgroundColour()); }
    void resized() override
    {
        // At the host's 1200 × 80 this leaves a margin of 12 on every side and gives the bar 1176
        // × 56, the desktop size of the layout test. The bar may be null, as some tests delete it
        // while the host lives on.
        if (bar != nullptr)
            bar->setBounds (12, 12, 1176, 56);
    }

    VelmorLookAndFeel lookAndFeel;
    std::unique_ptr<TopBar> bar;
};

class TopBarTest : public uitest::ShellFixture
{
protected:
    // Looks at the whole desktop and at the modal stack, so a menu or window left by any bar of
    // the test is noticed.
    void expectNothingLeftOpen() override
    {
        EXPECT_EQ (countSettingsWindows(), 0);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    // Dereferences the lookup directly, so the id must name an existing parameter.
    juce::RangedAudioParameter& bpmParameter (VelmorAudioProcessor& p) { return *p.apvts.getParameter (ParamIDs::atmosphereBpm); }

    uitest::FakeDesktopServices desktop;
};

// The bar shown in a window of its own, with the keyboard focus (without it a menu closes at once
// on a bare X server), and the pointer of the private X server.
class TopBarWindow : public TopBarTest
{
protected:
    void SetUp() override
    {
        TopBarTest::SetUp();
        ASSERT_TRUE (input.isOpen()) << "no X display";
        processor = makeProcessor();
        // The bar keeps using the processor it is given, so the processor is made first and, in
        // TearDown, destroyed last.
        host = std::make_unique<BarHost> (*processor);
        host->setTopLeftPosition (40, 40);
        host->setWantsKeyboardFocus (true);
        host->addToDesktop (0);
        host->setVisible (true);
        host->toFront (true);
        // The window needs time to appear on the X server before it can take the focus, and the
        // focus change needs time to arrive before a test opens a menu.
        uitest::pumpMessages (100);
        host->grabKeyboardFocus();
        uitest::pumpMessages (200);
    }

    void TearDown() override
    {
        // Away from every control, so that no hover is left for the next test.
        input.moveTo ({ 1800, 1100 });
        // Menus are closed while the bar that opened them still exists. The pump after the host's
        // destruction then runs whatever messages are still queued, before the processor goes.
        juce::PopupMenu::dismissAllActiveMenus();
        host.reset();
        uitest::pumpMessages (50);
        processor.reset();
        TopBarTest::TearDown();
    }

    // Valid only while the host still has its bar; a test that has reset the bar must not call
    // this again.
    TopBar& bar() { return *host->bar; }

    FakeInput input;
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<BarHost> host;
};

// Four plain combo boxes wired as the cards wire their preset boxes.
struct ModuleBoxes
{
    explicit ModuleBoxes (juce::AudioProcessorValueTreeState& tree)
    {
        wire (tree, control, getControlModulePresets());
        wire (tree, character, getCharacterModulePresets());
        wire (tree, atmosphere, getAtmosphereModulePresets());
        wire (tree, power, getPowerModulePresets());
    }

    // The handler keeps references to the tree, the box and the list, so all three must live as
    // long as the box can change.
    static void wire (juce::AudioProcessorValueTreeState& tree, juce::ComboBox& box, const std::vector<ModulePreset>& list)
    {
        // Item ids start at 1 because a combo box uses id 0 for "nothing selected"; id 1 is
        // therefore index 0 in the list.
        box.addItemList (getModulePresetNames (list), 1);
        box.setSelectedId (1, juce::dontSendNotification);
        // Set after the initial selection, so that showing the first item does not apply its
        // preset to the tree.
        box.onChange = [&tree, &box, &list] { applyModulePresetAt (tree, list, box.getSelectedItemIndex()); };
    }

    juce::ComboBox control, character, atmosphere, power;
};

// The bar with every text it can show at once: a user preset with its DELETE key, a lit view key
// and the help line.
void showEveryText (TopBar& bar)
{
    // The controls are set directly, without a preset controller, so the result depends neither on
    // stored presets nor on a click.
    bar.presetNameButton.setButtonText ("Warm Room");
    bar.deletePresetButton.setVisible (true);
    bar.favouriteButton.setButtonText ("Unfavorite");
    bar.stageButton.setClickingTogglesState (true);
    // Lit without a notification, so no click handler runs and only the look changes.
    bar.stageButton.setToggleState (true, juce::dontSendNotification);
    bar.stageButton.setButtonText ("Exit stage");
    bar.showHoverInfo ("BPM -- tempo used to convert Delay's Rate into real time");
}

// Only the name and the user flag are filled in; everything else keeps its default, which is
// enough for tests that list, select and delete presets.
MasterPreset userPreset (const juce::String& name)
{
    MasterPreset preset;
    preset.name = name;
    preset.isUser = true;
    return preset;
}
} // namespace

//==============================================================================
TEST_F (TopBarTest, LaysOutTheLeftGroupTheRightGroupAndTheHelpLineBetween)
{
    auto processor = makeProcessor();
    TopBar bar (processor->apvts, processor->soundboard, *processor);
    using R = juce::Rectangle<int>;

    // The left group has fixed places and ends at 646. The right group is laid out from the right
    // edge: in 1176 the stage button takes 1070 to 1176 and the tempo box starts at 830. The help
    // line fills what is between, less 10 on each side: 656 to 820, so 164 wide. In 900 the tap
    // button would span 624 to 672; cut off at 646 it keeps 26, and nothing remains for the tempo
    // box or the help line.
    const struct
    {
        juce::Component& control;
        const char* name;
        R desktop, narrow;  // in a 1176 × 56 bar, and in a 900 × 56 one
    } rows[] = {
        { bar.settingsButton, "settings", { 0, 8, 38, 40 }, { 0, 8, 38, 40 } },
        { bar.themesButton, "themes", { 46, 8, 90, 40 }, { 46, 8, 90, 40 } },
        { bar.prevPresetButton, "<", { 144, 8, 28, 40 }, { 144, 8, 28, 40 } },
        { bar.presetNameButton, "name", { 176, 8, 188, 40 }, { 176, 8, 188, 40 } },
        { bar.nextPresetButton, ">", { 368, 8, 28, 40 }, { 368, 8, 28, 40 } },
        { bar.savePresetButton, "+", { 404, 8, 42, 40 }, { 404, 8, 42, 40 } },
        { bar.deletePresetButton, "DELETE", { 454, 8, 90, 40 }, { 454, 8, 90, 40 } },
        { bar.favouriteButton, "Favorite", { 552, 8, 94, 40 }, { 552, 8, 94, 40 } },
        { bar.bpmBox, "bpm", { 830, 8, 66, 40 }, { 646, 8, 0, 40 } },
        { bar.tapButton, "tap", { 900, 8, 48, 40 }, { 646, 8, 26, 40 } },
        { bar.instrumentButton, "instrument", { 956, 8, 106, 40 }, { 680, 8, 106, 40 } },
        { bar.stageButton, "stage", { 1070, 8, 106, 40 }, { 794, 8, 106, 40 } },
        { bar.hoverLabel, "help line", { 656, 0, 164, 56 }, { 656, 0, 0, 56 } },
    };

    // The hidden delete button keeps its slot.
    ASSERT_FALSE (bar.deletePresetButton.isVisible());

    bar.setSize (1176, 56);
    for (const auto& row : rows)
        EXPECT_EQ (row.control.getBounds(), row.desktop) << row.name;

    // Too narrow for both groups: the right group gives way, nothing goes negative.
    bar.setSize (900, 56);
    for (const auto& row : rows)
        EXPECT_EQ (row.control.getBounds(), row.narrow) << row.name;

    // The controls stay 40 high and centred in a bar of another height.
    bar.setSize (1176, 61);
    // (61 - 40) / 2 is 10 in whole pixels. The help line takes the bar's full height instead of
    // being centred at 40.
    EXPECT_EQ (bar.tapButton.getBounds(), R (900, 10, 48, 40));
    EXPECT_EQ (bar.hoverLabel.getHeight(), 61);
}

TEST_F (TopBarTest, ShowsItsTextsAndTooltipsAndStartsAtTheStoredTempo)
{
    auto processor = makeProcessor();
    // Set before the bar is built, so the tempo it shows comes from its constructor and not from a
    // timer tick.
    setParameter (*processor, ParamIDs::atmosphereBpm, 93.0f);
    TopBar bar (processor->apvts, processor->soundboard, *processor);

    const struct
    {
        juce::TextButton& button;
        const char* text;
        juce::String tooltip;
        bool visible;
    } buttons[] = {
        { bar.settingsButton, "\xe2\x9a\x99", TopBar::getSettingsText(), true },
        { bar.themesButton, "THEMES", "Choose a visual skin -- cosmetic only, doesn't affect audio or presets", true },
        { bar.presetNameButton, "Default", "Browse master presets", true },
        { bar.prevPresetButton, "<", "Previous master preset", true },
        { bar.nextPresetButton, ">", "Next master preset", true },
        { bar.favouriteButton, "Favorite", "Favorite/unfavorite the currently selected preset", true },
        { bar.savePresetButton, "+", "Save current settings as a new master preset", true },
        { bar.deletePresetButton, "DELETE", "Delete this user preset", false },
        { bar.tapButton, "Tap", "Tap in rhythm to set the BPM", true },
        { bar.stageButton, "Stage", "", true },
        { bar.instrumentButton, "Instrument", "", true },
    };

    for (const auto& b : buttons)
    {
        SCOPED_TRACE (b.text);
        // The gear is given as UTF-8 bytes, which juce::String's plain char constructor does not
        // accept; fromUTF8 reads the ASCII texts just as well.
        EXPECT_EQ (b.button.getButtonText(), juce::String::fromUTF8 (b.text));
        EXPECT_EQ (b.button.getTooltip(), b.tooltip);
        EXPECT_EQ (b.button.isVisible(), b.visible);
        EXPECT_EQ (b.button.getParentComponent(), &bar);
    }

    // The interface font has no gear sign: the button draws one, in its text colour.
    {
        // The host is needed for its look, which does the drawing; a bar on its own would use the
        // default one.
        BarHost host (*processor);
        const auto image = uitest::snapshot (host.bar->settingsButton);
        const auto ink = host.bar->settingsButton.findColour (juce::TextButton::textColourOffId);
        // A pixel counts as ink when its red, green and blue differences from the text colour add
        // up to less than 24: 10 + 8 + 5 counts, 8 + 8 + 8 does not. The tolerance takes in
        // slightly blended pixels, and more than 60 of them rules out a few stray ones.
        int inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                inked += std::abs (pixel.getRed() - ink.getRed()) + std::abs (pixel.getGreen() - ink.getGreen())
                                 + std::abs (pixel.getBlue() - ink.getBlue()) < 24 ? 1 : 0;
            }
        EXPECT_GT (inked, 60);
    }

    // The settings text names the settings window's tabs as the window shows them.
    SettingsWindow::Content settings (processor->apvts, processor->soundboard, *processor);
    juce::StringArray tabs;
    // The loop relies on getTabButton returning null for the first index past the last tab.
    for (int i = 0; settings.getTabButton (i) != nullptr; ++i)
        tabs.add (settings.getTabButton (i)->getButtonText());
    EXPECT_EQ (TopBar::getSettingsText(), "Settings -- app preferences (" + tabs.joinIntoString (", ") + ")");
    // The check above would pass if the window and the text changed together; this one fixes the
    // actual wording.
    EXPECT_EQ (TopBar::getSettingsText(), "Settings -- app preferences (General, About)");

    // The tempo box: its caption, the stored tempo, and the parameter the control menu offers.
    EXPECT_TRUE (bar.bpmBox.isVisible());
    EXPECT_EQ (bar.bpmBox.getDisplayText(), "93");
    EXPECT_DOUBLE_EQ (bar.bpmBox.getValue(), 93.0);
    EXPECT_EQ (getControlParamIds (bar.bpmBox), juce::StringArray ("atmosphere_bpm"));
    EXPECT_TRUE (hasRightClickPopup (bar.bpmBox));

    EXPECT_FALSE (bar.hoverLabel.isVisible());
    EXPECT_EQ (bar.hoverLabel.getText(), "");
    EXPECT_EQ (bar.hoverLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (bar.hoverLabel.getFont().getHeight(), 12.0f);
    // Compared with theme 0, so the test needs that theme to be current when the bar is built.
    EXPECT_EQ (bar.hoverLabel.findColour (juce::Label::textColourId), getTheme (0)[Palette::hintText]);
}

TEST_F (TopBarTest, TapsSetTheTempoOfTheirLatestIntervals)
{
    // The tempo is 60000 divided by the mean interval of at most the last five taps. In the third
    // case the taps from 1000 to 3000 average 500 ms, giving 120; all six would average 600 ms and
    // give 100. A gap of 2000 ms still counts, one of 2001 ms starts afresh. The first tap after
    // such a gap has no interval yet, so the box keeps the tempo it had.
    const struct
    {
        const char* name;
        std::vector<double> times;
        double bpm;  // the box's value afterwards; 90 is the tempo before the taps
        const char* shown;
    } cases[] = {
        { "four taps 500 ms apart", { 0, 500, 1000, 1500 }, 120.0, "120" },
        { "eight taps 400 ms apart", { 0, 400, 800, 1200, 1600, 2000, 2400, 2800 }, 150.0, "150" },
        { "only the last five taps count", { 0, 1000, 1500, 2000, 2500, 3000 }, 120.0, "120" },
        { "a single tap", { 0 }, 90.0, "90" },
        { "the first tap after a pause", { 0, 500, 3000 }, 120.0, "120" },
        { "a pause forgets the taps before it", { 0, 500, 3000, 3600 }, 100.0, "100" },
        { "300 BPM is held at 240", { 0, 200, 400, 600 }, 240.0, "240" },
        { "30 BPM is held at 40", { 0, 2000, 4000 }, 40.0, "40" },
        { "taps 2001 ms apart never make a tempo", { 0, 2001, 4002, 6003 }, 90.0, "90" },
        { "480 ms: 125 exactly", { 0, 480, 960, 1440 }, 125.0, "125" },
        { "470 ms: fractional, shown whole", { 0, 470, 940, 1410 }, 60000.0 / 470.0, "128" },
    };

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParameter (*processor, ParamIDs::atmosphereBpm, 90.0f);
        TopBar bar (processor->apvts, processor->soundboard, *processor);
        double now = 0.0;
        // The bar's clock is replaced by a variable the test moves, so the intervals are exact
        // however slowly the test runs.
        bar.tapClock = [&now] { return now; };
        // Created after the parameter has been set and the bar built, so only writes caused by the
        // taps are counted.
        ParameterWrites writes (bpmParameter (*processor));

        for (const auto time : c.times)
        {
            now = 10000.0 + time;
            // triggerClick only posts the click. It has to be pumped through before the clock
            // moves on, or the tap would be timed at the next step.
            bar.tapButton.triggerClick();
            uitest::pumpMessages (5);
        }

        EXPECT_NEAR (bar.bpmBox.getValue(), c.bpm, 1.0e-9);
        EXPECT_EQ (bar.bpmBox.getDisplayText(), c.shown);
        // The box holds a double and the parameter a float, hence the wider tolerance here than
        // for the box.
        EXPECT_NEAR (getParameter (*processor, ParamIDs::atmosphereBpm), c.bpm, 1.0e-3);
        EXPECT_EQ (writes.gestures, 0);
        // 90 marks the cases that never yield a tempo. For these it is not enough that the value
        // is unchanged: nothing may have been written at all.
        if (c.bpm == 90.0)
            EXPECT_EQ (writes.writes, 0);
    }

    // The tempo itself is neither rounded nor held in range; the click holds it.
    TopBar bar (processor->apvts, processor->soundboard, *processor);
    double now = 0.0;
    bar.tapClock = [&now] { return now; };
    // A first tap has no interval, which the method reports as -1.
    EXPECT_EQ (bar.registerBpmTap(), -1.0);
    now = 200.0;
    EXPECT_DOUBLE_EQ (bar.registerBpmTap(), 300.0);
    now = 670.0;
    // The intervals are 200 and 470 ms, so the mean is 335 ms and the result about 179.1, not the
    // 127.7 of the last interval alone.
    EXPECT_DOUBLE_EQ (bar.registerBpmTap(), 60000.0 / 335.0);
}

TEST_F (TopBarTest, ATempoSetElsewhereShowsWithinOneTickAndIsNotWrittenBack)
{
    auto processor = makeProcessor();
    TopBar bar (processor->apvts, processor->soundboard, *processor);
    ASSERT_EQ (bar.bpmBox.getDisplayText(), "120");
    ParameterWrites writes (bpmParameter (*processor));
    int boxChanges = 0;
    // The box's own handler is copied and called from the counting one, so the box still writes
    // the parameter as usual.
    const auto push = bar.bpmBox.onChange;
    bar.bpmBox.onChange = [&] { ++boxChanges; push(); };

    // Host automation, a MIDI binding or a macro.
    setParameter (*processor, ParamIDs::atmosphereBpm, 133.5f);
    // The set above was itself a write. Counting from 0 here leaves only what the bar writes in
    // answer to it.
    writes.writes = 0;
    bar.timerCallback();
    EXPECT_DOUBLE_EQ (bar.bpmBox.getValue(), 133.5);
    // The value keeps its fraction and only the display is rounded; were the shown number written
    // back, 133.5 would turn into 134.
    EXPECT_EQ (bar.bpmBox.getDisplayText(), "134");
    EXPECT_EQ (writes.writes, 0);
    EXPECT_EQ (boxChanges, 0);

    // And from the bar's own timer.
    setParameter (*processor, ParamIDs::atmosphereBpm, 77.0f);
    writes.writes = 0;
    // Three intervals give the real timer room to fire at least once even if the message loop is
    // late.
    uitest::pumpMessages (3 * TopBar::timerIntervalMs);
    EXPECT_DOUBLE_EQ (bar.bpmBox.getValue(), 77.0);
    EXPECT_EQ (writes.writes, 0);
    EXPECT_EQ (boxChanges, 0);

    // The box's own change writes the parameter, and reset writes 120.
    bar.bpmBox.setValue (181.0, true);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::atmosphereBpm), 181.0f);
    bar.resetBpm();
    EXPECT_EQ (bar.bpmBox.getDisplayText(), "120");
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::atmosphereBpm), 120.0f);
    EXPECT_EQ (writes.gestures, 0);
}

TEST_F (TopBarTest, TheThemesMenuTicksTheCurrentThemeAndOnlyAnotherOneIsWritten)
{
    setCurrentTheme (3);
    // The theme change is delivered before the bar exists, so no pending message can recolour its
    // help line later in the test.
    uitest::pumpMessages (20);
    auto processor = makeProcessor();
    TopBar bar (processor->apvts, processor->soundboard, *processor);

    std::vector<std::string> items;
    const auto menu = TopBar::buildThemesMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Each item becomes one string with its id, text and state, so a single comparison covers
        // order, names, ticks and items switched off.
        items.push_back (std::to_string (item.itemID) + " " + item.text.toStdString() + (item.isEnabled ? "" : " (off)")
                         + (item.isTicked ? " (ticked)" : ""));
    }
    std::vector<std::string> expected;
    // Ids are the theme index plus 1, because a popup menu returns 0 when it is dismissed. Theme 3
    // thus appears as "4 Graphite Mono (ticked)".
    for (int i = 0; i < numThemes; ++i)
        expected.push_back (std::to_string (i + 1) + " " + getThemeName (i).toStdString() + (i == 3 ? " (ticked)" : ""));
    EXPECT_EQ (items, expected);

    // The ticked theme, a dismissed menu and ids the menu never gives: nothing written, nothing announced.
    const auto themeFile = getThemeSettingsFile();
    // With the file gone, its mere existence later on proves a write.
    ASSERT_TRUE (themeFile.deleteFile());
    // Red serves as a marker: a theme change would replace it with the theme's hint colour, so it
    // survives only if no change reached the bar.
    bar.hoverLabel.setColour (juce::Label::textColourId, juce::Colours::red);
    // 4 is the ticked theme, index 3. numThemes + 1 would be index 10, the first one past the
    // table.
    for (const int result : { 4, 0, -1, numThemes + 1 })
    {
        bar.applyThemeMenuResult (result);
        uitest::pumpMessages (20);
        EXPECT_EQ (currentThemeIndex(), 3) << result;
        EXPECT_FALSE (themeFile.exists()) << result;
        EXPECT_EQ (bar.hoverLabel.findColour (juce::Label::textColourId), juce::Colours::red) << result;
    }

    // Another theme: current, written, and the help line follows it.
    bar.applyThemeMenuResult (ThemeIndex::nubri + 1);
    uitest::pumpMessages (20);
    EXPECT_EQ (currentThemeIndex(), ThemeIndex::nubri);
    // The menu result was 9, but what is stored is the index, 8.
    EXPECT_EQ (themeFile.loadFileAsString(), "v2:8");
    EXPECT_EQ (bar.hoverLabel.findColour (juce::Label::textColourId), getTheme (ThemeIndex::nubri)[Palette::hintText]);
}

TEST_F (TopBarTest, TheUpdateDotAndTooltipFollowTheRealChecker)
{
    LoopbackServer server;
    const struct
    {
        const char* route;
        const char* version;
        bool dot;
    } cases[] = { { "newer", "1.3", true }, { "same", "1.2.0", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.route);
        // Each round starts from an empty settings folder, so nothing kept from the first answer
        // can decide the second.
        clearSettingsFolder();
        // The answer must be in place before the processor is made, as the check waited for below
        // belongs to the processor.
        server.serveUpdateChecks (c.route, { 200, answerJson (c.version, "https://downloads.example.com/v.zip") });
        auto processor = makeProcessor();
        ASSERT_TRUE (waitForCheck (*processor));
        ASSERT_EQ (server.requestCount (LoopbackServer::requestPath (c.route)), 1);

        TopBar bar (processor->apvts, processor->soundboard, *processor);
        bar.setSize (1176, 56);
        // The check has already finished here, yet the bar shows nothing: it picks up the result
        // on its timer tick, not in its constructor.
        EXPECT_FALSE (bar.isUpdateBadgeShown());  // until the first tick
        bar.timerCallback();

        EXPECT_EQ (bar.isUpdateBadgeShown(), c.dot);
        // The dot sits in the gap of 8 between the settings button, which ends at 38, and the
        // themes button, which starts at 46. Its centre is (42, 28), the pixel read below.
        EXPECT_EQ (bar.getUpdateDotArea(), juce::Rectangle<int> (38, 24, 8, 8));
        const auto image = uitest::snapshot (bar);
        const auto centre = image.getPixelAt (42, 28);
        if (c.dot)
            EXPECT_EQ (centre, getTheme (0)[Palette::accent]);
        else
            EXPECT_EQ (centre.getAlpha(), 0);
        // Just the dot: the gap above it stays empty.
        EXPECT_EQ (image.getPixelAt (42, 20).getAlpha(), 0);
        EXPECT_EQ (bar.settingsButton.getTooltip(),
                   c.dot ? "Settings -- an update is available, see About" : TopBar::getSettingsText());

        // Drawn in the accent of the theme of the moment.
        setCurrentTheme (ThemeIndex::crimson);
        uitest::pumpMessages (20);
        if (c.dot)
            EXPECT_EQ (uitest::snapshot (bar).getPixelAt (42, 28), getTheme (ThemeIndex::crimson)[Palette::accent]);
        // Back to theme 0, whose accent the next round compares with.
        setCurrentTheme (0);
    }
}

TEST_F (TopBarTest, OneSettingsWindowAtATimeAndNoneOutlivesTheBar)
{
    auto processor = makeProcessor();
    auto host = std::make_unique<BarHost> (*processor);
    auto& bar = *host->bar;

    menutest::click (bar.settingsButton);
    ASSERT_NE (bar.getSettingsWindow(), nullptr);
    auto* first = bar.getSettingsWindow();
    menutest::click (bar.settingsButton);
    // The second click keeps the window that is open; the count makes sure that no further one
    // appeared beside it.
    EXPECT_EQ (bar.getSettingsWindow(), first);
    EXPECT_EQ (countSettingsWindows(), 1);
    EXPECT_EQ (host->getNumOpen(), 1);  // the editor closes it too

    // Closed by the user, the next click opens a fresh one.
    first->closeButtonPressed();
    EXPECT_EQ (bar.getSettingsWindow(), nullptr);
    EXPECT_EQ (countSettingsWindows(), 0);
    menutest::click (bar.settingsButton);
    EXPECT_EQ (countSettingsWindows(), 1);

    // The bar goes with the window open: the window goes with it.
    host->bar.reset();
    EXPECT_EQ (countSettingsWindows(), 0);
    EXPECT_EQ (host->getNumOpen(), 0);

    // Without an owner among its parents the bar still closes its window.
    {
        TopBar alone (processor->apvts, processor->soundboard, *processor);
        alone.openSettings();
        EXPECT_EQ (countSettingsWindows(), 1);
    }
    EXPECT_EQ (countSettingsWindows(), 0);

    // The processor goes next; nothing may still be reading it.
    host.reset();
    processor.reset();
    uitest::pumpMessages (200);
}

//==============================================================================
TEST_F (TopBarWindow, TheHelpLineShowsTheTextOfTheControlUnderThePointer)
{
    // The order matters: the line has to change from one text to the next, disappear over a
    // control without help and over empty space, and come back on the second visit to the tap
    // button.
    const struct
    {
        juce::Component& control;
        const char* name;
        juce::String text;  // empty: the line is hidden
    } stops[] = {
        { bar().bpmBox, "tempo box", "BPM -- tempo used to convert Delay's Rate into real time" },
        { bar().tapButton, "tap", "Tap in rhythm (a few times) to set the BPM" },
        { bar().themesButton, "themes", "Choose a visual skin -- cosmetic only, doesn't affect audio or presets" },
        { bar().settingsButton, "settings", TopBar::getSettingsText() },
        { bar().presetNameButton, "name button (no help)", {} },
        { bar().hoverLabel, "empty space", {} },
        { bar().tapButton, "tap again", "Tap in rhythm (a few times) to set the BPM" },
        { *host, "beside the bar", {} },
    };

    for (const auto& stop : stops)
    {
        SCOPED_TRACE (stop.name);
        // The last stop is the point (600, 4) in the 1200 × 80 host. It lies above the bar, which
        // starts at y = 12, so the pointer has left the bar but not the window.
        input.moveTo (stop.name == std::string ("beside the bar") ? screenPointIn (*host, 0.5f, 0.05f)
                                                                   : screenPointIn (stop.control, 0.5f, 0.5f));
        uitest::pumpMessages (30);
        // Where no text is expected only the visibility counts, since a hidden label may still
        // hold its last text.
        EXPECT_EQ (bar().hoverLabel.isVisible(), stop.text.isNotEmpty());
        if (stop.text.isNotEmpty())
            EXPECT_EQ (bar().hoverLabel.getText(), stop.text);
    }
}

TEST_F (TopBarWindow, TheTempoBoxRightClickResetSetsOneHundredTwenty)
{
    setParameter (*processor, ParamIDs::atmosphereBpm, 171.0f);
    // The tick brings the new tempo into the box; without it the check after the right press would
    // compare with an old display.
    bar().timerCallback();
    ASSERT_EQ (bar().bpmBox.getDisplayText(), "171");

    input.click (screenPointIn (bar().bpmBox, 0.5f, 0.5f), rightButton);
    ASSERT_EQ (menutest::numCallOuts(), 1);
    auto* content = menutest::newestCallOutContent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (menutest::shownRows (*content), juce::StringArray ("RESET"));
    // The right press moved nothing.
    EXPECT_EQ (bar().bpmBox.getDisplayText(), "171");

    auto* reset = menutest::findButton (*content, "RESET");
    ASSERT_NE (reset, nullptr);
    menutest::click (*reset, 100);
    EXPECT_EQ (menutest::numCallOuts(), 0);
    EXPECT_EQ (bar().bpmBox.getDisplayText(), "120");
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::atmosphereBpm), 120.0f);
}

TEST_F (TopBarWindow, TheThemesMenuOpensOnItsButtonAndALateChoiceDoesNothing)
{
    // Opens the menu from the button and walks down to the item; the choice arrives later.
    const auto choose = [&] (int item, bool deleteBarFirst)
    {
        bar().themesButton.triggerClick();
        uitest::pumpMessages (100);
        // An open popup menu is the current modal component, which gives access to it without
        // going through the bar.
        auto* menu = juce::Component::getCurrentlyModalComponent();
        if (menu == nullptr)
            return false;
        // The bar is destroyed between opening the menu and choosing from it, so the result
        // arrives when its receiver no longer exists.
        if (deleteBarFirst)
            host->bar.reset();
        // Nothing is highlighted at first, so the n-th press of the down key reaches the n-th
        // item: three presses choose id 3, which is theme index 2.
        for (int i = 0; i < item; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        uitest::pumpMessages (100);
        return true;
    };

    ASSERT_TRUE (choose (3, false));
    EXPECT_EQ (currentThemeIndex(), 2);
    EXPECT_EQ (getThemeSettingsFile().loadFileAsString(), "v2:2");

    ASSERT_TRUE (choose (5, true));
    // The fifth item would have made index 4 current. After the bar's end the choice has to be
    // dropped without a change or a crash.
    EXPECT_EQ (currentThemeIndex(), 2);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (TopBarWindow, RightPressesClickNoButtonAndTheMasterPresetsStillWorkByTheLeftButton)
{
    // Stored before the controller is made and the preset applied by name, so that the name can be
    // found.
    saveUserPresets ({ userPreset ("Warm Room") });
    ModuleBoxes boxes (processor->apvts);
    auto& b = bar();
    // Declared after the boxes and inside the life of the bar, whose buttons it works on, so it is
    // destroyed before either of them.
    MasterPresetController presets (processor->apvts,
                                    { b.presetNameButton, b.prevPresetButton, b.nextPresetButton, b.favouriteButton,
                                      b.savePresetButton, b.deletePresetButton },
                                    { boxes.control, boxes.character, boxes.atmosphere, boxes.power });
    // The main view's reset menu on the name button re-applies the current preset.
    RightClickReset nameReset (b.presetNameButton, [&presets] { presets.applyMasterPreset (presets.getCurrentPresetName()); });
    presets.applyMasterPreset ("Warm Room");
    ASSERT_TRUE (b.deletePresetButton.isVisible());
    ASSERT_EQ (b.presetNameButton.getButtonText(), "Warm Room");

    // Every click of every button is counted before it runs.
    std::map<juce::Button*, int> clicks;
    juce::TextButton* all[] = { &b.settingsButton, &b.themesButton, &b.prevPresetButton, &b.presetNameButton,
                                &b.nextPresetButton, &b.savePresetButton, &b.deletePresetButton, &b.favouriteButton,
                                &b.tapButton, &b.instrumentButton, &b.stageButton };
    // This has to come after the controller has wired the buttons. Each new handler captures a
    // copy of the old one before the assignment replaces it, so counting takes nothing away from
    // what a click does. Buttons without a handler are counted too.
    for (auto* button : all)
        button->onClick = [&clicks, button, action = button->onClick]
        {
            ++clicks[button];
            if (action)
                action();
        };

    for (auto* button : all)
    {
        SCOPED_TRACE (button->getButtonText());
        // Something modal left from the previous button would swallow the press and make this
        // round pass for the wrong reason.
        ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        input.click (screenPointIn (*button, 0.5f, 0.5f), rightButton);

        EXPECT_EQ (clicks[button], 0);
        // dismissAllActiveMenus returns whether a menu was open, so this both checks for one and
        // clears it away.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
        // Only the name button has a menu of its own.
        EXPECT_EQ (menutest::numCallOuts(), button == &b.presetNameButton ? 1 : 0);
        // The name button's reset callout is closed through the host, which keeps track of it,
        // before the next button is pressed.
        host->closeAll();
        uitest::pumpMessages (50);
    }

    // Eleven right presses later nothing has been stepped, saved, deleted, marked as favourite or
    // opened.
    EXPECT_EQ (presets.getCurrentPresetName(), "Warm Room");
    EXPECT_EQ (loadUserPresets().size(), 1u);
    EXPECT_TRUE (loadFavoritePresets().isEmpty());
    EXPECT_TRUE (desktop.dialogs.empty());
    EXPECT_EQ (countSettingsWindows(), 0);
    EXPECT_TRUE (b.deletePresetButton.isVisible());

    // The left button clicks: the name button opens the preset menu, the arrows step, DELETE deletes.
    host->grabKeyboardFocus();
    uitest::pumpMessages (50);
    input.click (screenPointIn (b.presetNameButton, 0.5f, 0.5f), leftButton);
    EXPECT_EQ (clicks[&b.presetNameButton], 1);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    uitest::pumpMessages (100);

    input.click (screenPointIn (b.nextPresetButton, 0.5f, 0.5f), leftButton);
    // The step forward from the only user preset leads to the first factory preset, and the step
    // back returns to it. DELETE is shown only while the user preset is current.
    EXPECT_EQ (presets.getCurrentPresetName(), getFactoryPresets().front().name);
    EXPECT_FALSE (b.deletePresetButton.isVisible());
    input.click (screenPointIn (b.prevPresetButton, 0.5f, 0.5f), leftButton);
    EXPECT_EQ (presets.getCurrentPresetName(), "Warm Room");
    ASSERT_TRUE (b.deletePresetButton.isVisible());

    input.click (screenPointIn (b.deletePresetButton, 0.5f, 0.5f), leftButton);
    EXPECT_EQ (clicks[&b.deletePresetButton], 1);
    EXPECT_TRUE (loadUserPresets().empty());
    // Deleting the current preset selects no other: the name is empty, the button falls back to
    // its general caption, and there is nothing left to mark as a favourite.
    EXPECT_EQ (presets.getCurrentPresetName(), "");
    EXPECT_EQ (b.presetNameButton.getButtonText(), "Master Preset");
    EXPECT_FALSE (b.deletePresetButton.isVisible());
    EXPECT_FALSE (b.favouriteButton.isEnabled());
}

//==============================================================================
TEST_F (TopBarTest, ScreenshotsInEveryTheme)
{
    LoopbackServer server;
    server.serveUpdateChecks ("shot", { 200, answerJson ("1.3", "https://downloads.example.com/v.zip") });
    auto processor = makeProcessor();
    ASSERT_TRUE (waitForCheck (*processor));
    setParameter (*processor, ParamIDs::atmosphereBpm, 128.0f);

    BarHost host (*processor);
    auto& bar = *host.bar;

    // The update dot and the help line, where the host's background would show without them.
    const auto dotArea = uitest::areaIn (host, bar).getTopLeft() + bar.getUpdateDotArea().getCentre();
    const auto helpArea = uitest::areaIn (host, bar.hoverLabel);
    // Compares with the accent of the theme that is current at the time of the call, so an image
    // must be examined before the theme changes again.
    const auto dotShows = [&] (const juce::Image& image) { return image.getPixelAt (dotArea.x, dotArea.y) == getThemeAccentColour(); };

    // A fresh bar as it opens, then with a user preset current, the update dot and help text.
    const auto fresh = uitest::snapshot (host);
    EXPECT_FALSE (dotShows (fresh)) << "a dot before the bar has seen the check's result";
    // A distance of 0 means the plain background shows in the help line's area, and the next check
    // that nothing there comes near the text colour.
    EXPECT_EQ (uitest::nearestDistance (fresh, helpArea, getThemeBackgroundColour()), 0);
    EXPECT_GT (uitest::nearestDistance (fresh, helpArea, getThemeColour (Palette::hintText)), 60) << "help text before any hover";
    uitest::writeScreenshot (fresh, "topbar-fresh");

    // The tick makes the bar take over the finished check, so that the dot appears in all the
    // images that follow.
    bar.timerCallback();
    showEveryText (bar);

    for (int theme = 0; theme < numThemes; ++theme)
    {
        setCurrentTheme (theme);
        uitest::pumpMessages (20);
        // The pump lets the bar receive the theme change; the host's look is separate and has to
        // be told before the snapshot.
        host.followTheme();
        const auto image = uitest::snapshot (host);
        EXPECT_TRUE (dotShows (image)) << theme;
        // A small distance is allowed instead of 0, because thin smoothed letters may have no
        // pixel in the pure text colour.
        EXPECT_LE (uitest::nearestDistance (image, helpArea, getThemeColour (Palette::hintText)), 8) << theme;
        // Spaces are taken out of the name for the file, as in "topbar-theme0-SpotlightGold".
        uitest::writeScreenshot (image, "topbar-theme" + juce::String (theme) + "-" + getThemeName (theme).replace (" ", ""));
    }
}

//==============================================================================
TEST_F (TopBarTest, EveryTextStandsOutFromItsBackgroundInEveryTheme)
{
    auto processor = makeProcessor();
    BarHost host (*processor);
    auto& bar = *host.bar;

    showEveryText (bar);

    // Each text's area in the host, clear of its key's rim and of the box's outline.
    const auto inHost = [&bar] (juce::Rectangle<int> area) { return area + bar.getPosition(); };
    const auto box = bar.bpmBox.getBounds();
    // The box is split as its caption and value are drawn: of a width of 66, less 8, the caption
    // gets 42 percent, cut down to 24. The caption's area is then 834 to 858 in the bar, and the
    // tempo's runs from there to 891.
    const int captionWidth = (int) ((float) (box.getWidth() - 8) * 0.42f);
    const struct
    {
        const char* name;
        juce::Rectangle<int> area;
    } texts[] = {
        { "settings", inHost (bar.settingsButton.getBounds().reduced (10, 9)) },
        { "THEMES", inHost (bar.themesButton.getBounds().reduced (12, 9)) },
        { "preset name", inHost (bar.presetNameButton.getBounds().reduced (12, 9)) },
        { "+", inHost (bar.savePresetButton.getBounds().reduced (10, 9)) },
        { "DELETE", inHost (bar.deletePresetButton.getBounds().reduced (12, 9)) },
        { "Unfavorite", inHost (bar.favouriteButton.getBounds().reduced (12, 9)) },
        { "BPM", inHost ({ box.getX() + 4, box.getY() + 3, captionWidth, box.getHeight() - 6 }) },
        { "tempo", inHost ({ box.getX() + 4 + captionWidth, box.getY() + 3, box.getWidth() - 9 - captionWidth, box.getHeight() - 6 }) },
        { "Tap", inHost (bar.tapButton.getBounds().reduced (12, 9)) },
        { "Instrument", inHost (bar.instrumentButton.getBounds().reduced (12, 9)) },
        { "Exit stage (lit)", inHost (bar.stageButton.getBounds().reduced (12, 9)) },
        { "help line", inHost (bar.hoverLabel.getBounds()) },
    };

    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE (getThemeName (theme));
        setCurrentTheme (theme);
        // Delivers the theme change at once instead of pumping, so the bar has its new colours
        // before the host's look follows.
        getThemeBroadcaster().dispatchPendingMessages();
        host.followTheme();

        // The picture is taken over the theme's background, so that text on the bar's transparent
        // parts is measured against what lies behind it.
        const auto image = contrasttest::snapshotOver (host, getThemeBackgroundColour());
        for (const auto& text : texts)
        {
            const auto reading = contrasttest::readText (image, text.area);
            EXPECT_GE (reading.ratio, 4.5) << text.name << ": " << contrasttest::describe (reading);
        }
    }
}
