// A new user's first contact with the editor, driven through a real window: the first open, a
// factory preset, a pad, MIDI learn, the preset files, the themes, the settings window and a macro.

#include "ui/EditorDriver.h"

#include "common/LoopbackServer.h"
#include "ui/StageTestRig.h"
#include "ui/editor/SettingsWindow.h"

#include "engines/FactoryPresets.h"
#include "engines/PresetStores.h"
#include "processor/ParameterIDs.h"
#include "processor/SettingsFiles.h"

#include <gtest/gtest.h>

using namespace e2e;
using velmor::test::LoopbackServer;
using velmor::test::answerJson;

namespace
{
// What a box shows: its item, or the text for no item.
juce::String shownText (const juce::ComboBox& box)
{
    // JUCE keeps id 0 for "nothing selected", so a box counts as showing a name whether that name
    // is a chosen item or only its placeholder text.
    return box.getSelectedId() == 0 ? box.getTextWhenNothingSelected() : box.getText();
}

// Searches subfolders too and returns relative paths sorted without regard to case, so a
// comparison depends neither on where the folder lies nor on the order the file system lists it
// in. A folder that does not exist gives an empty list.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        names.add (f.getRelativePathFrom (folder));
    names.sort (true);
    return names;
}

// Each TEST_P on this fixture runs once per wrapper, and GetParam() tells a test which one it has
// where the two are expected to differ.
class EndToEndFlows : public DriverTest,
                      public testing::WithParamInterface<Wrapper>
{
protected:
    // The settings fixture comes up before the driver, so whatever it prepares is in place by the
    // time a processor and an editor exist.
    void SetUp() override
    {
        SettingsTest::SetUp();
        startDriver (GetParam());
    }

    // Values are in the parameter's own units, such as 1.8 for a decay in seconds or 60 for a
    // macro knob, not JUCE's normalised 0 to 1.
    float get (const juce::String& id) { return velmor::test::getParameter (driver->processor(), id); }
    MainView& view() { return driver->view(); }
};

// GoogleTest accepts only letters, digits and underscores in a parameter name, and each must be
// unique within the suite, hence "PlugIn" without a hyphen.
std::string wrapperTestName (const testing::TestParamInfo<Wrapper>& info)
{
    return info.param == standalone ? "Standalone" : "PlugIn";
}
} // namespace

//==============================================================================
TEST_P (EndToEndFlows, FirstOpenShowsDefaultAndTheFirstOpenPresetsAndWritesNothing)
{
    auto& bar = view().topBar;
    EXPECT_EQ (bar.presetNameButton.getButtonText(), "Default");
    EXPECT_TRUE (bar.presetNameButton.isShowing());
    EXPECT_FALSE (bar.deletePresetButton.isShowing());
    EXPECT_EQ (driver->findButton ("DELETE"), nullptr);

    // The members are references, so each row reads the live box when the loop reaches it. The
    // texts go through shownText(), which lets a placeholder pass as well as a selected item.
    const struct
    {
        juce::ComboBox& box;
        const char* shown;
    } boxes[] = {
        { view().controlCard.presetBox, "Polish" },
        { view().characterCard.presetBox, "Natural Balance" },
        { view().atmosphereCard.presetBox, "Close Quarters" },
        { view().powerCard.presetBox, "Amber Drive" },
        { view().motionCard.presetBox, "Twin Voice" },
    };
    for (const auto& b : boxes)
    {
        EXPECT_EQ (shownText (b.box), b.shown);
        EXPECT_TRUE (b.box.isShowing()) << b.shown;
    }

    // The standalone applies "Default" (decay 1.8 s); the plug-in only the first-open presets.
    EXPECT_NEAR (get (ParamIDs::atmosphereReverbDecay), GetParam() == standalone ? 1.8f : 0.9f, 0.001f);

    // Timers run a while, the editor closes: still nothing in the settings folder.
    driver->pump (300);
    // The editor closes before the folder is listed, so a file written while it is being torn down
    // would be caught too.
    driver->closeEditor();
    EXPECT_EQ (filesIn (velmor::test::settingsFolder()), juce::StringArray());
}

TEST_P (EndToEndFlows, AFactoryPresetFromTheNameMenuSetsEverythingButTheGate)
{
    // Read before the preset is chosen, as the gate is compared with its own earlier state and not
    // with fixed numbers.
    const auto gateBefore = get (ParamIDs::controlGateAmount);
    const auto gateModeBefore = get (ParamIDs::controlGateMode);

    ASSERT_NE (driver->openMenuFrom (view().topBar.presetNameButton), nullptr);
    ASSERT_TRUE (driver->chooseMenuPath ({ "Basic Male", "Clean Slate" }));
    driver->pump (100);

    EXPECT_EQ (view().topBar.presetNameButton.getButtonText(), "Clean Slate");

    // The expected values come from the factory table itself, looked up by name. The test
    // therefore checks that the preset reaches the boxes and parameters, and need not change when
    // the preset's values are retuned.
    const MasterPreset* preset = nullptr;
    for (const auto& p : getFactoryPresets())
        if (p.name == "Clean Slate")
            preset = &p;
    ASSERT_NE (preset, nullptr);

    // The boxes show the preset's module presets.
    const struct
    {
        juce::ComboBox& box;
        int index;
    } boxes[] = {
        { view().controlCard.presetBox, preset->controlPresetIndex },
        { view().characterCard.presetBox, preset->characterPresetIndex },
        { view().atmosphereCard.presetBox, preset->atmospherePresetIndex },
        { view().powerCard.presetBox, preset->powerPresetIndex },
    };
    // getSelectedItemIndex() counts from 0 in item order, unlike the ids, so this holds only while
    // each box lists its module presets in the order the preset's indices refer to. An index of -1
    // would mean no selection.
    for (const auto& b : boxes)
        EXPECT_EQ (b.box.getSelectedItemIndex(), b.index) << shownText (b.box);
    // "Polish" is what this box showed at first open, so a box that never moved fails here.
    EXPECT_NE (shownText (view().controlCard.presetBox), "Polish");

    // Without a fixed count the loop below would pass on an empty or shortened list. Adding a
    // value to the preset or taking one away means changing this number.
    ASSERT_EQ ((int) preset->values.size(), 30);
    for (const auto& v : preset->values)
        EXPECT_NEAR (get (v.id), v.v, 0.002f) << v.id;

    // Compared exactly, with no tolerance: a preset must not write the gate at all, not even its
    // old value rounded through a conversion.
    EXPECT_EQ (get (ParamIDs::controlGateAmount), gateBefore);
    EXPECT_EQ (get (ParamIDs::controlGateMode), gateModeBefore);
}

TEST_P (EndToEndFlows, AChosenWavOnPadOneShowsItsNameAndSoundsThroughMuteWhileTheTileLights)
{
    const auto wav = stagetest::writeToneWav ("Door Knock.wav", 48000);

    ASSERT_TRUE (driver->clickButton ("Stage"));
    ASSERT_TRUE (view().stageView.isShowing());
    auto& tile = view().stageView.getPad (0);
    // The pad is still empty here, and a click on an empty pad asks for a file instead of playing.
    ASSERT_TRUE (driver->click (tile));

    ASSERT_TRUE (driver->waitUntil ([&] { return ! driver->services.choosers.empty(); })) << "a click on the empty pad opened no chooser";
    ASSERT_TRUE (driver->services.answerChooser ({ wav }));
    ASSERT_TRUE (driver->waitUntil ([&] { return tile.getSampleName() == "Door Knock"; }, 10000)) << "shows \"" << tile.getSampleName() << "\"";
    // Taken once the name is on the tile. A picture of the empty pad would differ from the lit one
    // by the name as well, and the comparison below would no longer measure the light alone.
    const auto unlit = uitest::snapshot (tile);

    // The voice muted from the bottom bar, as a user would before playing a sound.
    ASSERT_TRUE (driver->click (view().bottomBar.muteButton));
    ASSERT_EQ (get (ParamIDs::globalVoiceMute), 1.0f);

    // Held down, the pad plays through the muted voice and its tile lights.
    auto& input = driver->fakeInput();
    // Moved and pressed by hand, because the button has to stay down while the sound is measured
    // and the tile is photographed. The release comes only after the lit snapshot.
    input.moveTo (EditorDriver::screenPointOf (tile));
    input.press (uitest::leftButton, true);
    ASSERT_TRUE (driver->waitUntil ([&] { return tile.isMouseButtonDown(); })) << "the press never reached the pad";
    // The voice is muted by now, so a peak above 0.05 has to come from the pad.
    EXPECT_GT (driver->peakOver (8), 0.05f);
    EXPECT_TRUE (driver->waitUntil ([&] { return tile.isPlaying(); }));
    const auto lit = uitest::snapshot (tile);
    input.press (uitest::leftButton, false);
    driver->pump (100);

    // The lit key looks different from the idle one over much of its face, not just a few pixels of
    // its name.
    int changed = 0;
    // Counts the pixels that differ between the two snapshots. For a tile of 100 by 80, which is
    // 8000 pixels, more than 2000 have to change.
    for (int y = 0; y < lit.getHeight(); ++y)
        for (int x = 0; x < lit.getWidth(); ++x)
            changed += lit.getPixelAt (x, y) != unlit.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, lit.getWidth() * lit.getHeight() / 4) << changed << " of " << lit.getWidth() * lit.getHeight() << " pixels changed";
}

TEST_P (EndToEndFlows, MuteLearnsAControlChangeStoresItShowsItAndFollowsIt)
{
    auto& mute = view().bottomBar.muteButton;
    ASSERT_TRUE (driver->rightClick (mute));
    auto* menu = menutest::newestCallOutContent();
    ASSERT_NE (menu, nullptr);
    auto* learn = menutest::findButton (*menu, "MIDI Learn");
    ASSERT_NE (learn, nullptr);
    ASSERT_TRUE (driver->click (*learn));
    // Choosing the entry closes the call-out at once, so the menu pointer must not be used after
    // this; the next right-click fetches a new one.
    EXPECT_EQ (menutest::numCallOuts(), 0);

    // The arguments are channel, controller and value: this is the message the menu later lists as
    // CC 20 on channel 3.
    driver->controlChange (3, 20, 127);
    const auto learnt = juce::Time::getMillisecondCounter();
    const auto bindings = velmor::test::settingsFolder().getChildFile ("midiBindings.json");
    // The parameter's id in the file is the sign that the binding was stored. Checking the file
    // and not only the menu catches a binding that would be lost at the next start.
    ASSERT_TRUE (driver->waitUntil ([&] { return bindings.loadFileAsString().contains ("global_voice_mute"); }, 2000));
    // The wait above allows 2000 ms, so a slow write fails here with its measured time and not as
    // a bare timeout. The counters are unsigned and subtracted before the cast, which keeps the
    // difference right even when the counter wraps.
    EXPECT_LE ((int) (juce::Time::getMillisecondCounter() - learnt), 500 + 100);
    EXPECT_TRUE (bindings.loadFileAsString().contains ("20")) << bindings.loadFileAsString();
    EXPECT_EQ (get (ParamIDs::globalVoiceMute), 0.0f) << "the learnt message itself moves nothing";

    ASSERT_TRUE (driver->rightClick (mute));
    menu = menutest::newestCallOutContent();
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (menutest::shownRows (*menu).contains ("CC 20 (Ch 3)")) << menutest::shownRows (*menu).joinIntoString (" | ");
    EXPECT_NE (menutest::findButton (*menu, "Remove MIDI Learn"), nullptr);
    // The call-out has to be gone before the next step; closeAllCallOuts() takes care of one that
    // Escape left open.
    driver->pressKey (XK_Escape);
    menutest::closeAllCallOuts();

    // The same message that was only learnt before now acts: 127 switches the mute on, and 0 below
    // switches it off again.
    driver->controlChange (3, 20, 127);
    driver->pump (100);
    EXPECT_EQ (get (ParamIDs::globalVoiceMute), 1.0f);
    // The parameter is read directly, but the button is given time, since it may catch up with the
    // parameter a little later.
    EXPECT_TRUE (driver->waitUntil ([&] { return mute.getToggleState(); }, 1000));
    driver->controlChange (3, 20, 0);
    driver->pump (100);
    EXPECT_EQ (get (ParamIDs::globalVoiceMute), 0.0f);
    // Another channel is another binding: nothing moves.
    driver->controlChange (4, 20, 127);
    EXPECT_EQ (get (ParamIDs::globalVoiceMute), 0.0f);
}

TEST_P (EndToEndFlows, SaveExportDeleteAndImportAPresetThroughTheTopBarAndItsMenu)
{
    const auto decayId = ParamIDs::atmosphereReverbDecay;
    // Import is later judged by this value coming back, which proves something only if master
    // presets carry the parameter.
    ASSERT_TRUE (getMasterPresetParameterIds().contains (decayId));
    auto& bar = view().topBar;
    // 3.3 lies well away from both first-open decays, 1.8 and 0.9, so finding it again cannot be a
    // default that happened to match.
    velmor::test::setParameter (driver->processor(), decayId, 3.3f);

    // "+" and a name.
    ASSERT_TRUE (driver->click (bar.savePresetButton));
    // Answered requests stay in the driver's lists, so these sizes are running totals: one dialog
    // after the save, two after the export, and likewise one chooser and then two.
    ASSERT_EQ (driver->services.dialogs.size(), 1u);
    const auto& save = driver->services.dialogs.back().dialog;
    EXPECT_EQ (save.title, "Save Master Preset");
    ASSERT_EQ (save.fields.size(), 1);
    EXPECT_EQ (save.fields[0].initialText, "My Preset");
    // The spaces around the name are deliberate: the bar and the stored preset must both show it
    // trimmed. The author below is entered the same way.
    ASSERT_TRUE (driver->services.answerDialog (1, { "  Warm Room " }));
    driver->pump (50);
    EXPECT_EQ (bar.presetNameButton.getButtonText(), "Warm Room");
    EXPECT_TRUE (bar.deletePresetButton.isShowing());
    // Read back through the store as well as from the bar, so a name that is shown but never saved
    // fails.
    auto stored = loadUserPresets();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].name, "Warm Room");

    // Exported with an author, from the name button's menu.
    ASSERT_NE (driver->openMenuFrom (bar.presetNameButton), nullptr);
    ASSERT_TRUE (driver->chooseMenuPath ({ "Export Selected Preset..." }));
    driver->pump (50);
    ASSERT_EQ (driver->services.dialogs.size(), 2u);
    EXPECT_EQ (driver->services.dialogs.back().dialog.title, "Export Preset");
    ASSERT_TRUE (driver->services.answerDialog (1, { " Ada Lovelace " }));
    driver->pump (50);
    // Export asks in two steps, the author first and then the place; the chooser appears only once
    // the dialog is answered.
    ASSERT_EQ (driver->services.choosers.size(), 1u);
    const auto& exportRequest = driver->services.choosers.back().request;
    EXPECT_EQ (exportRequest.title, "Export \"Warm Room\"");
    EXPECT_EQ (exportRequest.initialLocation,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Warm Room.vlpreset"));
    EXPECT_EQ (exportRequest.patterns, "*.vlpreset");
    // Only the save bit is tested, which leaves the request free to carry other flags.
    EXPECT_NE (exportRequest.flags & juce::FileBrowserComponent::saveMode, 0);
    // The answer points into the test's own folder, not the suggested Documents. Any file left by
    // an earlier run is deleted first, as it would satisfy existsAsFile() even if the export wrote
    // nothing.
    const auto exported = velmor::test::fixtureFolder().getChildFile ("Warm Room.vlpreset");
    exported.deleteFile();
    ASSERT_TRUE (driver->services.answerChooser ({ exported }));
    driver->pump (50);
    ASSERT_TRUE (exported.existsAsFile());
    const auto text = exported.loadFileAsString();
    // The line ends are checked on the raw text, because a JSON parser skips them as white space
    // and the parsed object could not show the difference.
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto parsed = juce::JSON::parse (text);
    // Text that does not parse gives a void var whose properties read as empty strings, so these
    // two comparisons also fail on broken JSON.
    EXPECT_EQ (parsed["name"].toString(), "Warm Room");
    EXPECT_EQ (parsed["author"].toString(), "Ada Lovelace");
    EXPECT_EQ (loadUserPresets()[0].author, "") << "the author goes to the file only";
    EXPECT_TRUE (driver->services.notices.empty());

    // Deleted: gone from the file and the bar.
    velmor::test::setParameter (driver->processor(), decayId, 1.0f);
    // One click deletes, with no dialog to answer. The button then reads "Master Preset", the text
    // for no chosen preset, and not the "Default" of the first open.
    ASSERT_TRUE (driver->click (bar.deletePresetButton));
    EXPECT_EQ (bar.presetNameButton.getButtonText(), "Master Preset");
    EXPECT_FALSE (bar.deletePresetButton.isShowing());
    EXPECT_TRUE (loadUserPresets().empty());
    EXPECT_NEAR (get (decayId), 1.0f, 0.01f) << "a delete changes no value";

    // Imported back: stored once under its own name, applied, and listed.
    ASSERT_NE (driver->openMenuFrom (bar.presetNameButton), nullptr);
    ASSERT_TRUE (driver->chooseMenuPath ({ "Import Preset..." }));
    driver->pump (50);
    ASSERT_EQ (driver->services.choosers.size(), 2u);
    EXPECT_EQ (driver->services.choosers.back().request.title, "Import a VELMOR preset");
    EXPECT_EQ (driver->services.choosers.back().request.patterns, "*.vlpreset");
    ASSERT_TRUE (driver->services.answerChooser ({ exported }));
    driver->pump (50);
    stored = loadUserPresets();
    // Exactly one: the import must put the deleted preset back without storing it twice.
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].name, "Warm Room");
    EXPECT_EQ (bar.presetNameButton.getButtonText(), "Warm Room");
    EXPECT_TRUE (bar.deletePresetButton.isShowing());
    // The decay was set to 1.0 before the delete, so 3.3 can only have come from the imported
    // file.
    EXPECT_NEAR (get (decayId), 3.3f, 0.01f);
    EXPECT_TRUE (driver->services.notices.empty());

    ASSERT_NE (driver->openMenuFrom (bar.presetNameButton), nullptr);
    ASSERT_TRUE (driver->openMenuPath ({ "User Presets" }));
    // Level 2 is the submenu beside the name menu. Nothing is chosen from it, so both menus stay
    // open until they are dismissed below.
    auto* userMenu = driver->waitForMenu (2);
    ASSERT_NE (userMenu, nullptr);
    EXPECT_EQ (menuTexts (*userMenu), juce::StringArray ("Warm Room"));
    juce::PopupMenu::dismissAllActiveMenus();
    driver->pump (50);
}

TEST_P (EndToEndFlows, EveryThemeFromTheMenuIsStoredAndRepaintsASecondEditor)
{
    // A second instance, as a second plug-in in the same host.
    auto otherProcessor = velmor::test::makeProcessor (GetParam());
    // Declared after its processor, so it is destroyed first even when an ASSERT leaves the test
    // early; a JUCE editor must not outlive its processor.
    std::unique_ptr<juce::AudioProcessorEditor> other (otherProcessor->createEditorIfNeeded());
    other->setTopLeftPosition (60, 800);
    other->addToDesktop (0);
    other->setVisible (true);
    driver->pump (100);
    // The second window was opened last and may have taken the front, while the clicks and menus
    // below belong to the driver's editor.
    driver->editor().toFront (true);
    driver->pump (100);

    const auto themeFile = velmor::test::settingsFolder().getChildFile ("theme.settings");
    for (int step = 1; step <= numThemes; ++step)
    {
        // Starts at theme 1 and ends at 0: with four themes the order is 1, 2, 3, 0. Every theme
        // is chosen once, and theme 0 is reached by a change from another one.
        const int theme = step % numThemes;
        SCOPED_TRACE (getThemeName (theme));
        ASSERT_NE (driver->openMenuFrom (view().topBar.themesButton), nullptr);
        ASSERT_TRUE (driver->chooseMenuPath ({ getThemeName (theme) }));
        driver->pump (60);

        // The whole file is compared, so it holds nothing beyond the prefix and the index, for
        // example "v2:3" for theme 3.
        EXPECT_EQ (themeFile.loadFileAsString(), "v2:" + juce::String (theme));
        const auto background = getTheme (theme)[Palette::background];
        // A point just inside the corner, where both editors show plain background. The
        // look-and-feel colour is checked as well, since components that take their colours from
        // it must follow the theme too.
        EXPECT_EQ (driver->snapshot().getPixelAt (4, 4), background);
        EXPECT_EQ (uitest::snapshot (*other).getPixelAt (4, 4), background);
        EXPECT_EQ (other->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), background);
    }

    other.reset();
    driver->pump (30);
}

TEST_P (EndToEndFlows, SettingsStudioModeChangesTheLatencyAndAboutShowsTheVersionAndCheck)
{
    // The update check asks a service on this machine, configured before the processor starts.
    LoopbackServer::bypassProxies();
    LoopbackServer server;
    // The answer carries 1.2.0, the same version the About page is expected to show, which is why
    // the status must be "You're up to date". The two have to change together.
    server.setAnswer (LoopbackServer::requestPath ("flows"), { 200, answerJson ("1.2.0") });
    // SetUp has already started a processor without this address. It is torn down before the file
    // is written, and the new driver starts with the service configured.
    driver.reset();
    velmor::test::writeSettingsFile ("updateService.settings", server.baseAddress ("flows"));
    driver = std::make_unique<EditorDriver> (GetParam());
    // The check must be over before the status is read, or the About page could still show an
    // interim text.
    ASSERT_TRUE (driver->waitUntil ([&] { return driver->processor().updateChecker.isCheckComplete(); }, 10000));

    auto* window = driver->openSettings();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "VELMOR Settings");
    driver->pump (200);

    auto* studio = dynamic_cast<juce::Button*> (findFirst<juce::Component> (*window, [] (juce::Component& c) { return c.getComponentID() == "studioToggle"; }));
    ASSERT_NE (studio, nullptr);
    const int latencyBefore = driver->processor().getLatencySamples();
    ASSERT_TRUE (driver->click (*studio));
    // A block is processed and messages are pumped after each click, so both the audio side and
    // the message side have had a turn before mode and latency are read.
    driver->process();
    driver->pump (50);
    EXPECT_EQ (driver->processor().qualityMode.load(), 1);
    // Only the direction is checked, which avoids tying the test to a sample count. Switching back
    // must restore the earlier latency exactly.
    EXPECT_GT (driver->processor().getLatencySamples(), latencyBefore);
    EXPECT_TRUE (studio->getToggleState());
    ASSERT_TRUE (driver->click (*studio));
    driver->process();
    driver->pump (50);
    EXPECT_EQ (driver->processor().getLatencySamples(), latencyBefore);

    auto* aboutTab = findFirst<juce::Component> (*window, [] (juce::Component& c) { return c.getComponentID() == "tabAbout"; });
    ASSERT_NE (aboutTab, nullptr);
    ASSERT_TRUE (driver->click (*aboutTab));
    // Looks the label up afresh on each call and returns a readable text when it is missing, so a
    // failed comparison says so instead of crashing on a null pointer.
    auto label = [&] (const char* id)
    {
        auto* l = dynamic_cast<juce::Label*> (findFirst<juce::Component> (*window, [id] (juce::Component& c) { return c.getComponentID() == id; }));
        return l != nullptr ? l->getText() : juce::String ("(not showing)");
    };
    EXPECT_EQ (label ("versionValue"), "1.2.0");
    EXPECT_EQ (label ("updateStatus"), "You're up to date");
}

TEST_P (EndToEndFlows, AKnobAddedToMacroOneFollowsTheMacroAndItsLinkIsDeletedInThePopup)
{
    auto& knob = view().controlContent.compressorKnob.slider;
    const auto id = ParamIDs::controlCompressorMacro;
    velmor::test::setParameter (driver->processor(), id, 60.0f);
    driver->pump (100);
    // The value at the moment of linking is what the macro must bring back later, so it is read
    // from the knob before the menu opens.
    const auto linkedValue = knob.getValue();

    ASSERT_TRUE (driver->rightClick (knob));
    auto* menu = menutest::newestCallOutContent();
    ASSERT_NE (menu, nullptr);
    auto* add = menutest::findButton (*menu, "Add to Macro...");
    ASSERT_NE (add, nullptr);
    ASSERT_TRUE (driver->click (*add));
    // The picker replaces the first menu. Waiting for exactly one call-out makes sure that the
    // newest content is the picker and not the menu on its way out.
    ASSERT_TRUE (driver->waitUntil ([] { return menutest::numCallOuts() == 1; }));
    auto* picker = menutest::newestCallOutContent();
    ASSERT_NE (picker, nullptr);
    auto* macroOne = menutest::findButton (*picker, "Macro 1");
    ASSERT_NE (macroOne, nullptr) << menutest::shownRows (*picker).joinIntoString (" | ");
    ASSERT_TRUE (driver->click (*macroOne));
    driver->pump (50);
    auto& engine = driver->processor().macroEngine;
    // Links are counted from 0, so the button "Macro 1" is index 0 here and in macroButtons.
    ASSERT_EQ (engine.getNumLinks (0), 1);
    const auto links = velmor::test::settingsFolder().getChildFile ("macroLinks.json");
    EXPECT_TRUE (links.loadFileAsString().contains (id));

    // The knob moves on; the macro brings it back to its linked value and lets it go again.
    velmor::test::setParameter (driver->processor(), id, 20.0f);
    ASSERT_TRUE (driver->clickButton ("Stage"));
    auto& macro = *view().macroButtons[0];
    ASSERT_TRUE (macro.isShowing());
    // The knob was linked at 60 and then moved to 20. Switching the macro on puts it at 60, and
    // switching it off returns it to the 20 it had just before, not to a default.
    ASSERT_TRUE (driver->click (macro));
    EXPECT_EQ (get ("macro_1_on"), 1.0f);
    EXPECT_NEAR (get (id), (float) linkedValue, 0.5f);
    // The click left the keys with the editor: Return and space do not click the macro again.
    EXPECT_TRUE (driver->editor().hasKeyboardFocus (true));
    driver->pressKey (XK_Return);
    driver->pressKey (XK_space);
    EXPECT_EQ (get ("macro_1_on"), 1.0f);
    ASSERT_TRUE (driver->click (macro));
    EXPECT_EQ (get ("macro_1_on"), 0.0f);
    EXPECT_NEAR (get (id), 20.0f, 0.5f);

    // Its popup lists the link as the knob shows its value, and deletes it.
    ASSERT_TRUE (driver->rightClick (macro));
    auto* popup = menutest::newestCallOutContent();
    ASSERT_NE (popup, nullptr);
    // Link rows are told from the popup's other labels by the two spaces and bracket before the
    // value.
    const auto linkRows = findAll<juce::Label> (*popup, [] (juce::Label& l) { return l.getText().contains ("  ("); });
    ASSERT_FALSE (linkRows.empty());
    // The value as a number with no run of decimals.
    EXPECT_EQ (linkRows.front()->getText(), "Control: Compressor  (60)");
    auto* deleteButton = findButtonIn (*popup, "Delete");
    ASSERT_NE (deleteButton, nullptr);
    ASSERT_TRUE (driver->click (*deleteButton));
    // The popup stays open after the delete and is read again below, where the text for an empty
    // macro must have taken the row's place.
    EXPECT_TRUE (driver->waitUntil ([&] { return engine.getNumLinks (0) == 0; }));
    EXPECT_FALSE (links.loadFileAsString().contains (id));
    EXPECT_NE (findLabelIn (*popup, "Nothing linked yet. Right-click any knob, slider or toggle and choose Add to Macro."), nullptr);
    EXPECT_EQ (get ("macro_1_on"), 0.0f);
}

// Runs every test of the fixture twice, giving names that end in /Standalone and /PlugIn.
INSTANTIATE_TEST_SUITE_P (Wrappers, EndToEndFlows, testing::Values (standalone, plugIn), wrapperTestName);
