// The main view inside the real editor: what it builds and shows, the presets it applies when it
// opens, its view modes, the theme with card colours, the right-click route, and the compact layout
// with its pages and swipe, which appears when the main view itself is sized below 700 px.

#include "ui/editor/MainView.h"
#include "ui/editor/MainViewLayout.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/SoundboardPad.h"

#include "engines/PresetStores.h"
#include "processor/ParameterIDs.h"
#include "processor/SettingsFiles.h"

#include "ui/look/CardColourSource.h"
#include "ui/look/LevelMeter.h"
#include "ui/panels/CharacterContent.h"

#include "ui/ContrastTestHelpers.h"
#include "ui/FakeInput.h"
#include "ui/MenuTestHelpers.h"
#include "ui/PanelTestRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using R = juce::Rectangle<int>;
using RF = juce::Rectangle<float>;

// Collects the IDs of the parameters that carry one. Fed to a WriteCounter it makes total() cover
// the whole plug-in, so a write to a parameter a test did not think of is counted too.
juce::StringArray allParameterIds (VelmorAudioProcessor& processor)
{
    juce::StringArray ids;
    // getParameters() hands out the base class, which has no paramID member, so the cast finds the
    // ones that do and skips the rest.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);
    return ids;
}

// A mouse event on a component at a position of its own, as the main view's listener receives it.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, int buttons = juce::ModifierKeys::leftButtonModifier)
{
    // The position serves as both the current and the mouse-down position, and one time as both
    // times. The event's own drag distance is therefore zero: in the swipe tests the view has to
    // measure from the press it received earlier.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (buttons),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

// What a box shows: its item, or the text for no item.
juce::String shownText (const juce::ComboBox& box)
{
    // With nothing selected getText() is empty, because JUCE only paints the placeholder and does
    // not store it as the box's text. Id 0 means no selection, so real items are numbered from 1.
    return box.getSelectedId() == 0 ? box.getTextWhenNothingSelected() : box.getText();
}

// Where a component appears in the main view, transforms included.
RF areaInView (MainView& view, juce::Component& c)
{
    // getLocalArea applies the transforms on the way up, unlike getBounds(). A compact card whose
    // bounds stay 219 x 548 is reported here at its scaled size, about 248.6 x 622.
    return view.getLocalArea (&c, c.getLocalBounds().toFloat());
}

// Compares the four edges and sizes one by one with a tolerance, since scaled areas such as 219 *
// 622 / 548 are not whole pixels and a failure should name the value that is off.
void expectNear (RF actual, RF expected, float tolerance, const char* what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance) << what;
}

// Owns one processor and one editor for a test. A test either calls open() straight away, or makes
// the processor itself, sets parameters on it and then opens, so that the editor meets those
// values as it is built.
class MainViewTest : public velmor::test::SettingsTest
{
protected:
    // The theme is shared by the whole process, so both ends of a test put it back to 0; a test
    // that stops halfway through a theme loop then does not colour the next one.
    void SetUp() override
    {
        SettingsTest::SetUp();
        paneltest::switchTheme (0);
    }

    // The order matters: menus close while the editor they were opened from still exists, the
    // messages posted during its destruction run next, and the processor goes after that because a
    // JUCE editor calls its processor from its destructor.
    void TearDown() override
    {
        menutest::closeAllCallOuts();
        editor.reset();
        uitest::pumpMessages (30);
        processor.reset();
        paneltest::switchTheme (0);
        SettingsTest::TearDown();
    }

    // Keeps a processor the test has already made, along with the values set on it. The wrapper
    // type counts only when the processor is created here.
    void open (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
    {
        if (processor == nullptr)
            processor = velmor::test::makeProcessor (wrapper);
        openEditor();
    }

    // Also serves to reopen: a second call on the same processor gives a new editor, which is how
    // the tests tell a first opening from a later one.
    void openEditor()
    {
        // Destroys the old editor before createEditor() runs, so two editors do not exist on one
        // processor at the same time.
        editor.reset();
        editor.reset (dynamic_cast<VelmorAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    // On the private X server, with the keyboard focus, for real presses and menus.
    void showEditor()
    {
        editor->setTopLeftPosition (40, 40);
        // Style flags of 0 give a bare window without a title bar, so the editor's content starts
        // at the window's own corner.
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        // Showing a window and giving it focus are answered by the X server later, so the message
        // loop has to run before real input can reach the editor.
        uitest::pumpMessages (300);
    }

    MainView& view() { return editor->getMainView(); }
    // set() and get() work in the parameter's own units, not in the normalised 0 to 1 range: 42
    // written to a macro reads back as 42.
    void set (const juce::String& id, float plain) { velmor::test::setParameter (*processor, id, plain); }
    float get (const juce::String& id) { return velmor::test::getParameter (*processor, id); }

    // The compact strip at rest on a page.
    void restOnPage (int page)
    {
        // setCompactPage() only sets the target. The strip glides there through timer ticks, which
        // this helper runs by hand instead of waiting for the real timer.
        view().setCompactPage (page);
        // The exact comparison can succeed because the glide snaps onto its target when close.
        // Four pages take 22 ticks, so 200 is ample, and the limit keeps a strip that does not
        // arrive from hanging the test.
        for (int i = 0; i < 200 && view().getPagePosition() != view().getTargetPosition(); ++i)
            view().timerCallback();
    }

    // Declared before the editor because members are destroyed in reverse order: the editor goes
    // first even if TearDown has not reset it.
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<VelmorAudioProcessorEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (MainViewTest, OpensOnTheStripWithEverythingElseHidden)
{
    open();
    auto& v = view();

    const juce::StringArray titles { "Control", "Character", "Atmosphere", "Texture", "Motion", "Zirla", "Air" };
    const auto cards = v.getCards();
    // An ASSERT, since the loop below indexes both lists with the same i and must not run past the
    // shorter one.
    ASSERT_EQ ((int) cards.size(), titles.size());
    for (size_t i = 0; i < cards.size(); ++i)
    {
        SCOPED_TRACE (titles[(int) i]);
        EXPECT_EQ (cards[i]->getTitleLabel().getText(), titles[(int) i]);
        EXPECT_EQ (cards[i]->getParentComponent(), &v);
        // The Zirla card is built and owned like the others but stays hidden on the strip; the
        // desktop stage page is where it shows.
        EXPECT_EQ (cards[i]->isVisible(), titles[(int) i] != "Zirla");
    }

    EXPECT_TRUE (v.topBar.isVisible());
    EXPECT_TRUE (v.bottomBar.isVisible());
    // The list's type is spelled out because the pointers are to different classes, from which no
    // common element type could be deduced.
    for (auto* hidden : std::initializer_list<juce::Component*> { &v.stageView, &v.instrumentPage, &v.mobileTopBar,
                                                                  &v.mobileDots, &v.mobileNavBar })
        EXPECT_FALSE (hidden->isVisible());
    // The twelve buttons exist from the start but have no parent until a page that shows them
    // adopts them.
    ASSERT_EQ (v.macroButtons.size(), 12);
    for (auto* button : v.macroButtons)
        EXPECT_EQ (button->getParentComponent(), nullptr);
    EXPECT_EQ (v.topBar.stageButton.getButtonText(), "Stage");
    EXPECT_FALSE (v.topBar.stageButton.getToggleState());

    // Every control finds the processor's macro engine through the main view.
    EXPECT_EQ (findMacroEngine (v.controlContent.compressorKnob.slider), &processor->macroEngine);
    EXPECT_EQ (findMacroEngine (v.bottomBar.muteButton), &processor->macroEngine);
    EXPECT_EQ (v.getMacroEngine(), &processor->macroEngine);

    // The desktop layout of the 1200 x 720 editor.
    paneltest::expectBounds ({
        { "top bar", &v.topBar, R (12, 12, 1176, 56) },
        { "bottom bar", &v.bottomBar, R (12, 652, 1176, 56) },
        { "stage view", &v.stageView, R (12, 78, 1176, 564) },
        { "instrument page", &v.instrumentPage, R (12, 78, 1176, 564) },
        { "Control", &v.controlCard, R (20, 86, 219, 548) },
        { "Character", &v.characterCard, R (255, 86, 219, 548) },
        { "Atmosphere", &v.atmosphereCard, R (490, 86, 219, 548) },
        { "Texture", &v.powerCard, R (725, 86, 219, 357) },
        { "Motion", &v.motionCard, R (960, 86, 219, 357) },
        { "Air", &v.airCard, R (725, 459, 454, 175) },
    });
    EXPECT_FALSE (v.bottomBar.isCompact());
    EXPECT_FALSE (v.pitchContent.isCompact());
    EXPECT_TRUE (v.powerContent.areKnobsSideBySide());
    EXPECT_TRUE (v.motionContent.areKnobsSideBySide());
    // The timer serves the compact layout's glide and bar refresh, so on the desktop it must not
    // run.
    EXPECT_FALSE (v.isTimerRunning());
}

TEST_F (MainViewTest, BoxesListTheModulePresetsAndShowTheFirstOnAFreshInstance)
{
    open();
    struct Case
    {
        const char* card;
        // A reference into the open editor, so the table is valid only as long as that editor is.
        juce::ComboBox& box;
        int items;
        const char* shown;
    };
    // Five boxes have their first entry selected. The Air box has none selected, so shownText()
    // falls back to its placeholder, "Presets".
    const Case cases[] = {
        { "Control", view().controlCard.presetBox, 7, "Polish" },
        { "Character", view().characterCard.presetBox, 8, "Natural Balance" },
        { "Atmosphere", view().atmosphereCard.presetBox, 14, "Close Quarters" },
        { "Texture", view().powerCard.presetBox, 6, "Amber Drive" },
        { "Motion", view().motionCard.presetBox, 4, "Twin Voice" },
        { "Air", view().airContent.presetBox, 4, "Presets" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.card);
        EXPECT_EQ (c.box.getNumItems(), c.items);
        EXPECT_EQ (shownText (c.box), c.shown);
    }
    // Checks the two ends of the four-item Air list, which the shown text above cannot reveal.
    EXPECT_EQ (view().airContent.presetBox.getItemText (0), "Spotlight");
    EXPECT_EQ (view().airContent.presetBox.getItemText (3), "Daybreak");
}

TEST_F (MainViewTest, CardsTrimsAndPowerKeysAreTheirModulesParameters)
{
    open();
    struct Case
    {
        ModuleFrame& card;
        // The {} given for Zirla, which has no trim, binds this reference to a temporary empty
        // String. Brace initialisation extends that temporary's life to the array's, so the table
        // must stay a local, brace-initialised aggregate.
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
        // triggerClick() posts a message and returns at once; the parameter changes only once the
        // loop has run. The modules start switched on, so one click leads to 0.
        c.card.powerButton.triggerClick();
        uitest::pumpMessages (20);
        EXPECT_FLOAT_EQ (get (c.powerID), 0.0f);
        EXPECT_EQ (getControlParamIds (c.card.powerButton), juce::StringArray (c.powerID));
        EXPECT_TRUE (hasRightClickPopup (c.card.powerButton));
        // No trim parameter means there is no trim range or binding to check for this card.
        if (c.trimID.isEmpty())
            continue;

        auto& slider = c.card.trimKnob.slider;
        // The synchronous notification lets the slider's binding write the parameter before the
        // next line reads it.
        slider.setValue (6.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (get (c.trimID), 6.0f);
        EXPECT_EQ (slider.getMinimum(), -24.0);
        EXPECT_EQ (slider.getMaximum(), 24.0);
        EXPECT_EQ (getControlParamIds (slider), juce::StringArray (c.trimID));
        // The trim's right-click menu resets it: a double click must not do so behind its back.
        EXPECT_FALSE (slider.isDoubleClickReturnEnabled());
    }
}

//==============================================================================
TEST_F (MainViewTest, TheAirBoxNamesTheMatchingPresetAndAppliesAChoiceEveryTime)
{
    struct Case
    {
        float mid, high;
        const char* shown;
    };
    // The match needs both values: 55 / 35 is "Halo", while one step more on the high value, 55 /
    // 36, is no preset and leaves the placeholder.
    const Case cases[] = { { 55.0f, 35.0f, "Halo" }, { 55.0f, 36.0f, "Presets" }, { 70.0f, 20.0f, "Spotlight" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        // The editor goes before the assignment below destroys the processor it belongs to.
        editor.reset();
        processor = velmor::test::makeProcessor();
        set (ParamIDs::airMid, c.mid);
        set (ParamIDs::airHigh, c.high);
        openEditor();
        EXPECT_EQ (shownText (view().airContent.presetBox), c.shown);
        // The matching name is shown as the placeholder, not as a selected item. JUCE reports no
        // change when the selected id is chosen again, so keeping it at 0 lets the same preset be
        // applied twice running.
        EXPECT_EQ (view().airContent.presetBox.getSelectedId(), 0);
    }

    paneltest::WriteCounter writes (processor->apvts, { ParamIDs::airMid, ParamIDs::airHigh });
    auto& box = view().airContent.presetBox;
    for (int round = 0; round < 2; ++round)
    {
        // Moves the mid value off the preset, so the second round has something to write as well.
        // The high value stays at 75 after the first round, which is why only the writes to mid
        // are counted.
        set (ParamIDs::airMid, 10.0f);
        writes.reset();
        box.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (writes.of (ParamIDs::airMid), 1) << "round " << round;
        EXPECT_FLOAT_EQ (get (ParamIDs::airMid), 67.0f);
        EXPECT_FLOAT_EQ (get (ParamIDs::airHigh), 75.0f);
        // The choice is dropped back to no selection after it was applied, and the name lives on
        // as the placeholder, ready for the next round to choose id 2 again.
        EXPECT_EQ (box.getSelectedId(), 0);
        EXPECT_EQ (shownText (box), "Prism");
    }
}

TEST_F (MainViewTest, ABoxWhoseModuleMatchesNoEntryShowsNoneAndAMasterPresetThenAppliesItsEntry)
{
    processor = velmor::test::makeProcessor();
    // Marks the state as already set up, so opening the editor does not write the first-open
    // presets over the values set below.
    processor->stateInitialised = true;
    // The curve of "Shadow Hall" with a decay of its own: no Atmosphere entry is in use.
    set (ParamIDs::atmosphereReverbCurve, 1.0f);
    // An Atmosphere entry is identified by curve and decay together. Curve 1 alone would point to
    // an entry, but a decay of 3 fits none, so the box must select nothing rather than the nearest
    // one.
    set (ParamIDs::atmosphereReverbDecay, 3.0f);
    set (ParamIDs::controlCompressorCurve, 4.0f);
    open();

    EXPECT_EQ (view().atmosphereCard.presetBox.getSelectedId(), 0);
    // The Control box follows the compressor curve alone, counted from 0: curve 4 selects the
    // fifth entry.
    EXPECT_EQ (view().controlCard.presetBox.getText(), "Front Line");

    // "Default" selects every module's first entry, and so applies "Close Quarters".
    view().getMasterPresets().applyMasterPreset ("Default");
    // The box had nothing selected before, so this also shows that a master preset applies an
    // entry when the module matched none.
    EXPECT_EQ (view().atmosphereCard.presetBox.getText(), "Close Quarters");
    EXPECT_FLOAT_EQ (get (ParamIDs::atmosphereReverbCurve), 0.0f);
    EXPECT_FLOAT_EQ (get (ParamIDs::controlCompressorCurve), 0.0f);
}

//==============================================================================
TEST_F (MainViewTest, TheFirstOpenPresetsAreWrittenOncePerProcessorAndNothingElseInThePlugIn)
{
    processor = velmor::test::makeProcessor();
    // Every value below differs from what a first opening writes, so a write that did not take
    // place would show in the value as well as in the count.
    set (ParamIDs::controlCompressorCurve, 3.0f);
    set (ParamIDs::characterEqCurve, 2.0f);
    set (ParamIDs::atmosphereReverbDecay, 3.3f);
    set (ParamIDs::atmosphereReverbCurve, 5.0f);
    set (ParamIDs::powerPresetType, 4.0f);
    set (ParamIDs::motionPresetType, 1.0f);
    set (ParamIDs::controlCompressorMacro, 42.0f);

    juce::MemoryBlock state;
    {
        // The counter is tied to this processor's parameters, so the block ends its life before
        // the processor is replaced further down. It is created after the set() calls, whose
        // writes must not count.
        paneltest::WriteCounter writes (processor->apvts, allParameterIds (*processor));
        open();

        const juce::StringArray presetIds { ParamIDs::controlCompressorCurve, ParamIDs::characterEqCurve,
                                            ParamIDs::atmosphereReverbDecay,  ParamIDs::atmosphereReverbCurve,
                                            ParamIDs::powerPresetType,        ParamIDs::motionPresetType };
        // Six writes for five modules: Atmosphere takes two, curve and decay, and Control,
        // Character, Texture and Motion one each. Air is not written, and counting over all
        // parameter IDs catches anything extra.
        EXPECT_EQ (writes.total(), presetIds.size()) << writes.describe();
        for (const auto& id : presetIds)
            EXPECT_EQ (writes.of (id), 1) << id;
        EXPECT_FLOAT_EQ (get (ParamIDs::controlCompressorCurve), 0.0f);
        EXPECT_FLOAT_EQ (get (ParamIDs::characterEqCurve), 0.0f);
        // The one first-open value that is not 0. It passes through the parameter's normalised
        // range and back, hence the tolerance.
        EXPECT_NEAR (get (ParamIDs::atmosphereReverbDecay), 0.9f, 1.0e-4f);
        EXPECT_FLOAT_EQ (get (ParamIDs::atmosphereReverbCurve), 0.0f);
        EXPECT_FLOAT_EQ (get (ParamIDs::powerPresetType), 0.0f);
        EXPECT_FLOAT_EQ (get (ParamIDs::motionPresetType), 0.0f);
        // A first opening chooses preset types only; the user's macro amount stays where it was.
        EXPECT_FLOAT_EQ (get (ParamIDs::controlCompressorMacro), 42.0f);
        EXPECT_TRUE (processor->stateInitialised.load());
        EXPECT_EQ (view().atmosphereCard.presetBox.getText(), "Close Quarters");

        // A second editor on the same processor writes nothing.
        set (ParamIDs::controlCompressorCurve, 3.0f);
        // Reset after the set() above, so that the test's own write does not count against the
        // second editor.
        writes.reset();
        openEditor();
        EXPECT_EQ (writes.total(), 0) << writes.describe();
        EXPECT_EQ (view().controlCard.presetBox.getText(), "Dual Drive");
        // Saved while the compressor curve is 3, a value a first opening would replace by 0, so
        // the restored processor below can prove that it was left alone.
        processor->getStateInformation (state);
        editor.reset();
    }

    // Nor does the first editor of a processor whose state was restored.
    processor = velmor::test::makeProcessor();
    // Restoring comes before the counter is made, since it writes parameters itself. It must also
    // mark the state as set up, or the editor below would count as a first opening.
    processor->setStateInformation (state.getData(), (int) state.getSize());
    paneltest::WriteCounter restoredWrites (processor->apvts, allParameterIds (*processor));
    openEditor();
    EXPECT_EQ (restoredWrites.total(), 0) << restoredWrites.describe();
    EXPECT_FLOAT_EQ (get (ParamIDs::controlCompressorCurve), 3.0f);
}

TEST_F (MainViewTest, TheStandaloneOpensOnItsLaunchPresetOrDefault)
{
    MasterPreset mine;
    mine.name = "Mine";
    mine.isUser = true;
    // The index counts from 0 and ends up as the compressor curve, so this preset is told from
    // "Default" by curve 2 as well as by its macro value of 42.
    mine.controlPresetIndex = 2;
    mine.values = { { ParamIDs::controlCompressorMacro, 42.0f } };

    struct Case
    {
        const char* what;
        const char* launchFile; // nullptr: no file
        const char* shown;
        float compressor;
        float curve;
    };
    // A missing file, an empty one and an unknown name all fall back to "Default". The last row
    // has spaces and a line end around the name, which must be trimmed before the lookup.
    const Case cases[] = {
        { "no launch file", nullptr, "Default", 0.0f, 0.0f },
        { "an empty name", "", "Default", 0.0f, 0.0f },
        { "a name nothing carries", "Gone Preset", "Default", 0.0f, 0.0f },
        { "a user preset's name", "  Mine\r\n", "Mine", 42.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Editor and processor go before the folder is cleared, and both are made again only once
        // the files are in place, so nothing from the previous case carries over.
        editor.reset();
        processor.reset();
        velmor::test::clearSettingsFolder();
        saveUserPresets ({ mine });
        if (c.launchFile != nullptr)
            velmor::test::writeSettingsFile ("launchMasterPreset.settings", c.launchFile);

        processor = velmor::test::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        // 17 is in neither preset. The result must be 0 or 42, so a standalone that applied no
        // preset at all would be noticed.
        set (ParamIDs::controlCompressorMacro, 17.0f);
        openEditor();

        EXPECT_EQ (view().topBar.presetNameButton.getButtonText(), c.shown);
        EXPECT_EQ (view().getMasterPresets().getCurrentPresetName(), c.shown);
        EXPECT_FLOAT_EQ (get (ParamIDs::controlCompressorMacro), c.compressor);
        EXPECT_FLOAT_EQ (get (ParamIDs::controlCompressorCurve), c.curve);
        // Only a user preset can be deleted, so the button hides for "Default".
        EXPECT_EQ (view().topBar.deletePresetButton.isVisible(), juce::String (c.shown) == "Mine");
    }
}

//==============================================================================
TEST_F (MainViewTest, StageAndInstrumentPagesMoveTheCardsAndMacroButtonsAndTheStripGetsThemBack)
{
    open();
    auto& v = view();
    auto& stageButton = v.topBar.stageButton;
    auto& instrumentButton = v.topBar.instrumentButton;

    // State to keep across the pages.
    menutest::click (v.atmosphereCard.powerButton);
    // 37 is an arbitrary mark. It is read again after the card has moved to the stage page and
    // back, to show that the same card travels and is not rebuilt.
    v.atmosphereContent.reverbKnob.slider.setValue (37.0, juce::sendNotificationSync);
    uitest::pumpMessages (20);
    ASSERT_FLOAT_EQ (get (ParamIDs::atmosphereActive), 0.0f);

    menutest::click (stageButton);
    EXPECT_EQ (v.getViewMode(), MainView::stage);
    EXPECT_EQ (stageButton.getButtonText(), "Exit stage");
    EXPECT_TRUE (stageButton.getToggleState());
    EXPECT_TRUE (v.stageView.isVisible());
    // The layout modes are 0 for the desktop stage, 1 for the compact stage and 2 for the compact
    // macros page; the compact tests below see the other two.
    EXPECT_EQ (v.stageView.getLayoutMode(), 0);
    EXPECT_FALSE (v.instrumentPage.isVisible());
    EXPECT_EQ (v.atmosphereCard.getParentComponent(), &v.stageView);
    EXPECT_TRUE (v.atmosphereCard.isVisible());
    EXPECT_EQ (v.atmosphereCard.getBounds(), v.stageView.getAtmosphereCardBounds());
    // The card keeps its place on screen. Its bounds are now relative to the stage view, whose
    // corner is at 12, 78, so the strip's 490, 86 becomes 478, 8.
    EXPECT_EQ (v.atmosphereCard.getBounds(), R (478, 8, 219, 548));
    EXPECT_EQ (v.pitchCard.getParentComponent(), &v.stageView);
    EXPECT_TRUE (v.pitchCard.isVisible());
    // Zirla takes the place that Air has on the strip: 725 - 12 and 459 - 78 give 713, 381.
    EXPECT_EQ (v.pitchCard.getBounds(), R (713, 381, 454, 175));
    EXPECT_FALSE (v.atmosphereContent.areSendMetersHidden());
    for (auto* card : { &v.controlCard, &v.characterCard, &v.powerCard, &v.motionCard, &v.airCard })
        EXPECT_FALSE (card->isVisible()) << card->getTitleLabel().getText();
    // Button i fills slot i, row by row. With four columns, button 5 is in the second row and
    // second column: a cell of 113 x 56 inset by 4 px on each side gives the 105 x 48 checked
    // below.
    for (int i = 0; i < 12; ++i)
    {
        auto* button = v.macroButtons[i];
        EXPECT_EQ (button->getParentComponent(), &v.stageView) << i;
        EXPECT_TRUE (button->isVisible()) << i;
        EXPECT_EQ (button->getBounds(), v.stageView.getMacroSlotBounds (i)) << i;
    }
    // Four columns of 56 px rows in the macro area.
    EXPECT_EQ (v.macroButtons[5]->getBounds(), R (8 + 113 + 4, 8 + 56 + 4, 105, 48));

    // While the stage shows, the voice effects choose the Motion type.
    set (ParamIDs::motionPresetType, 2.0f);

    // Goes from one page straight to the other, so the view has to undo the stage page itself, its
    // button's text and toggle included, without passing through the strip.
    menutest::click (instrumentButton);
    EXPECT_EQ (v.getViewMode(), MainView::instrument);
    EXPECT_EQ (instrumentButton.getButtonText(), "Exit Instrument");
    EXPECT_EQ (stageButton.getButtonText(), "Stage");
    EXPECT_FALSE (stageButton.getToggleState());
    EXPECT_FALSE (v.stageView.isVisible());
    EXPECT_TRUE (v.instrumentPage.isVisible());
    // These cards have no place on the instrument page and must not stay visible behind it.
    for (auto* card : { &v.atmosphereCard, &v.motionCard, &v.pitchCard })
        EXPECT_FALSE (card->isVisible()) << card->getTitleLabel().getText();
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (v.macroButtons[i]->getParentComponent(), &v.instrumentPage) << i;
        EXPECT_TRUE (v.macroButtons[i]->isVisible()) << i;
        EXPECT_EQ (v.macroButtons[i]->getBounds(), v.instrumentPage.getMacroSlotBounds (i)) << i;
    }

    menutest::click (instrumentButton);
    EXPECT_EQ (v.getViewMode(), MainView::strip);
    EXPECT_EQ (instrumentButton.getButtonText(), "Instrument");
    EXPECT_FALSE (v.instrumentPage.isVisible());
    EXPECT_EQ (v.atmosphereCard.getParentComponent(), &v);
    EXPECT_EQ (v.atmosphereCard.getBounds(), R (490, 86, 219, 548));
    EXPECT_TRUE (v.atmosphereCard.isVisible());
    // The power state was set before the moves; the key keeps it through each change of parent.
    EXPECT_FALSE (v.atmosphereCard.powerButton.getToggleState());
    EXPECT_DOUBLE_EQ (v.atmosphereContent.reverbKnob.slider.getValue(), 37.0);
    EXPECT_EQ (v.pitchCard.getParentComponent(), &v);
    EXPECT_FALSE (v.pitchCard.isVisible());
    // The type was set to 2 while the Motion card was hidden. Its box must have caught up by the
    // time the strip shows again.
    EXPECT_EQ (v.motionCard.presetBox.getText(), "Shimmer");
    for (auto* card : { &v.controlCard, &v.characterCard, &v.powerCard, &v.motionCard, &v.airCard })
        EXPECT_TRUE (card->isVisible()) << card->getTitleLabel().getText();
    for (auto* button : v.macroButtons)
        EXPECT_FALSE (button->isVisible());

    // "Exit stage" leads back to the strip too.
    menutest::click (stageButton);
    menutest::click (stageButton);
    EXPECT_EQ (v.getViewMode(), MainView::strip);
    EXPECT_EQ (stageButton.getButtonText(), "Stage");
    EXPECT_EQ (v.atmosphereCard.getParentComponent(), &v);
    EXPECT_FLOAT_EQ (get (ParamIDs::atmosphereActive), 0.0f);
}

TEST_F (MainViewTest, TheThemeWithCardColoursColoursEveryModuleButZirlaAndOthersClearIt)
{
    open();
    auto& v = view();
    struct Case
    {
        ModuleFrame& card;
        juce::uint32 colour;
        bool trimColoured;
    };
    // Motion is the exception: its card is coloured, but its trim knob keeps the theme's own fill.
    const Case cases[] = {
        { v.controlCard, 0xffa7e00b, true },  { v.characterCard, 0xff25b0e9, true }, { v.atmosphereCard, 0xffee1489, true },
        { v.powerCard, 0xffcc823d, true },    { v.motionCard, 0xff9b5de5, false },   { v.airCard, 0xff2ed3b7, true },
    };
    const auto fillId = juce::Slider::rotarySliderFillColourId;

    paneltest::switchTheme (ThemeIndex::nubri);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.card.getTitleLabel().getText().toStdString());
        EXPECT_EQ (paneltest::argb (c.card.getCardColour()), paneltest::argb (juce::Colour (c.colour)));
        // findColour() falls back to the look and feel, so it would return a colour either way.
        // isColourSpecified() tells whether the knob has an override of its own.
        EXPECT_EQ (c.card.trimKnob.slider.isColourSpecified (fillId), c.trimColoured);
        if (c.trimColoured)
            EXPECT_EQ (paneltest::argb (c.card.trimKnob.slider.findColour (fillId)), paneltest::argb (juce::Colour (c.colour)));
    }
    // A fully transparent card colour stands for no colour.
    EXPECT_EQ (v.pitchCard.getCardColour().getAlpha(), 0);
    EXPECT_EQ (paneltest::argb (v.stageView.getSoundboardCard().getCardColour()), "0xffa7e00b");
    EXPECT_GT (v.instrumentPage.eqCard.getCardColour().getAlpha(), 0);

    // The theme is switched from the coloured one, not from a fresh editor: overrides set on the
    // knobs stay until something removes them, and that removal is what is checked here.
    paneltest::switchTheme (3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.card.getTitleLabel().getText().toStdString());
        EXPECT_EQ (c.card.getCardColour().getAlpha(), 0);
        EXPECT_FALSE (c.card.trimKnob.slider.isColourSpecified (fillId));
    }
    EXPECT_EQ (v.stageView.getSoundboardCard().getCardColour().getAlpha(), 0);
    EXPECT_EQ (v.instrumentPage.eqCard.getCardColour().getAlpha(), 0);
}

//==============================================================================
TEST_F (MainViewTest, RightPressesReachTheAddToMacroMenuOnlyForBoundControlsWithoutAMenu)
{
    open();
    showEditor();
    auto& v = view();

    struct Case
    {
        const char* what;
        juce::Component& control;
        int callOuts;
    };
    // The expected counts are for the main view's own menu. The event goes to the main view alone,
    // so the knob does not get to open its menu here and 0 shows that the main view left the press
    // to it.
    const Case cases[] = {
        { "a knob with its own menu", v.controlContent.compressorKnob.slider, 0 },
        { "a bound button without one", v.controlContent.listenButton, 1 },
        { "an unbound label", v.airContent.presetLabel, 0 },
        { "the main view itself", v, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Calls the listener directly, with the control as the event's component, so no window
        // position or real pointer is involved.
        v.mouseDown (mouseAt (c.control, { 3.0f, 3.0f }, juce::ModifierKeys::rightButtonModifier));
        uitest::pumpMessages (100);
        ASSERT_EQ (menutest::numCallOuts(), c.callOuts);
        if (c.callOuts > 0)
        {
            auto* content = menutest::newestCallOutContent();
            ASSERT_NE (content, nullptr);
            EXPECT_EQ (menutest::shownRows (*content)[0], "Add to Macro...");
        }
        // Each case must start with no call-out open, or the counts would add up.
        menutest::closeAllCallOuts();
    }

    // A left press opens nothing.
    v.mouseDown (mouseAt (v.controlContent.listenButton, { 3.0f, 3.0f }));
    uitest::pumpMessages (100);
    EXPECT_EQ (menutest::numCallOuts(), 0);
}

TEST_F (MainViewTest, RealRightClicksOpenOneMenuAndTheResetsSwitchOnAndReapply)
{
    uitest::FakeInput input;
    // Stops here when there is no display, since none of the real clicks below could arrive.
    ASSERT_TRUE (input.isOpen()) << "no X display";
    open();
    showEditor();
    auto& v = view();

    // The help of the control under the pointer shows in the top bar.
    input.moveTo (uitest::screenPointIn (v.bottomBar, 0.5f, 0.5f));
    // The pointer was put on the bottom bar first, so that this move really enters the knob,
    // wherever the pointer was before the test.
    input.moveTo (uitest::screenPointIn (v.controlContent.compressorKnob, 0.5f, 0.5f));
    EXPECT_TRUE (v.topBar.hoverLabel.isVisible());
    EXPECT_EQ (v.topBar.hoverLabel.getText(), "Compressor -- evens out loud and quiet moments");

    struct Case
    {
        const char* what;
        juce::Component& control;
        const char* firstRow;
    };
    const Case cases[] = {
        { "the compressor knob", v.controlContent.compressorKnob.slider, "RESET" },
        { "the listen button", v.controlContent.listenButton, "Add to Macro..." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        input.click (uitest::screenPointIn (c.control, 0.5f, 0.5f), uitest::rightButton);
        // A real press reaches both the control and the main view listening to it. Exactly one
        // call-out shows that they do not both open a menu.
        ASSERT_EQ (menutest::numCallOuts(), 1);
        EXPECT_EQ (menutest::shownRows (*menutest::newestCallOutContent())[0], c.firstRow);
        menutest::closeAllCallOuts();
    }

    // Opens a control's menu by a real right click and presses its RESET, then checks that the
    // menu has closed. The ASSERTs leave only this lambda, which must return void for them.
    const auto resetThrough = [&] (juce::Component& control)
    {
        input.click (uitest::screenPointIn (control, 0.5f, 0.5f), uitest::rightButton);
        ASSERT_EQ (menutest::numCallOuts(), 1);
        auto* reset = menutest::findButton (*menutest::newestCallOutContent(), "RESET");
        ASSERT_NE (reset, nullptr);
        menutest::click (*reset, 100);
        EXPECT_EQ (menutest::numCallOuts(), 0);
    };

    // RESET on a power key switches its module back on.
    v.motionCard.powerButton.triggerClick();
    uitest::pumpMessages (20);
    // Confirms that the module really is off; otherwise the reset to 1 below would prove nothing.
    ASSERT_FLOAT_EQ (get (ParamIDs::motionActive), 0.0f);
    resetThrough (v.motionCard.powerButton);
    EXPECT_FLOAT_EQ (get (ParamIDs::motionActive), 1.0f);
    EXPECT_TRUE (v.motionCard.powerButton.getToggleState());

    // RESET on the preset name applies the current master preset again.
    v.getMasterPresets().applyMasterPreset ("Default");
    // Moves a value away from what "Default" holds without changing the current preset's name, so
    // the reset has something to restore.
    set (ParamIDs::controlCompressorMacro, 55.0f);
    resetThrough (v.topBar.presetNameButton);
    EXPECT_FLOAT_EQ (get (ParamIDs::controlCompressorMacro), 0.0f);
    EXPECT_EQ (v.topBar.presetNameButton.getButtonText(), "Default");

}

TEST_F (MainViewTest, ClosingTheEditorWithMenusOpenLeavesNothingBehind)
{
    open();
    showEditor();
    // Gives the editor the keyboard focus before the menus open, as it would have in use.
    editor->grabKeyboardFocus();
    uitest::pumpMessages (50);

    // The two triggerClick() calls only post messages, so the preset menu and the switch to the
    // stage page happen together in the pump below, with the call-out already requested.
    view().mouseDown (mouseAt (view().controlContent.listenButton, { 3.0f, 3.0f }, juce::ModifierKeys::rightButtonModifier));
    view().topBar.presetNameButton.triggerClick();
    view().topBar.stageButton.triggerClick();
    uitest::pumpMessages (100);
    // Without menus open at this point the checks after the editor's end would pass for no reason.
    ASSERT_GE (menutest::numCallOuts(), 1);
    // The master-preset menu.
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

    // Destroys the editor with a call-out and a modal menu still open. Anything left of them would
    // turn up in the count or as the current modal component once the messages have run.
    editor.reset();
    uitest::pumpMessages (100);
    EXPECT_EQ (menutest::numCallOuts(), 0);
    auto* modal = juce::Component::getCurrentlyModalComponent();
    EXPECT_EQ (modal, nullptr) << (modal != nullptr ? typeid (*modal).name() : "");
}

//==============================================================================
TEST_F (MainViewTest, BelowSevenHundredPixelsTheCompactLayoutTakesOverAndGoesAgain)
{
    open();
    auto& v = view();

    struct Case
    {
        int width;
        bool compact;
    };
    // 700 is the first desktop width. A width of 0 counts as desktop, so a view that has no size
    // yet does not switch, while a width of 1 is already compact.
    const Case cases[] = { { 699, true }, { 700, false }, { 1, true }, { 0, false }, { 390, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        // Resizes the main view inside an editor that keeps its size, which is enough to change
        // the layout.
        v.setSize (c.width, 720);
        EXPECT_EQ (v.isCompactActive(), c.compact);
        EXPECT_EQ (v.topBar.isVisible(), ! c.compact);
        EXPECT_EQ (v.mobileTopBar.isVisible(), c.compact);
        EXPECT_EQ (v.mobileNavBar.isVisible(), c.compact);
        EXPECT_EQ (v.mobileDots.isVisible(), c.compact);
        EXPECT_EQ (v.bottomBar.isCompact(), c.compact);
        EXPECT_EQ (v.pitchContent.isCompact(), c.compact);
        EXPECT_EQ (v.powerContent.areKnobsSideBySide(), ! c.compact);
        EXPECT_EQ (v.motionContent.areKnobsSideBySide(), ! c.compact);
        EXPECT_EQ (v.isTimerRunning(), c.compact);

        // Returns to the desktop after each width, so every row tests a switch from the same state
        // and the way back too.
        v.setSize (1200, 720);
        EXPECT_FALSE (v.isCompactActive());
        EXPECT_FALSE (v.isTimerRunning());
        // The compact layout scales with transforms and not with bounds. One left over would
        // distort a card even though its desktop bounds are right.
        for (auto* card : v.getCards())
            EXPECT_FALSE (card->isTransformed()) << card->getTitleLabel().getText();
        EXPECT_FALSE (v.instrumentPage.isTransformed());
        EXPECT_FALSE (v.stageView.isTransformed());
        EXPECT_EQ (v.controlCard.getBounds(), R (20, 86, 219, 548));
        EXPECT_EQ (v.topBar.getBounds(), R (12, 12, 1176, 56));
    }

    // The macros page exists only in the compact layout: it comes back as the desktop stage page.
    v.setSize (699, 720);
    // Calls the bar's callback directly, as a tap on the third tab would: 0 is the strip, 1 the
    // stage, 2 the macros and 3 the instrument page.
    v.mobileNavBar.onTabSelected (2);
    EXPECT_EQ (v.getViewMode(), MainView::macros);
    EXPECT_TRUE (v.stageView.isVisible());
    EXPECT_EQ (v.stageView.getLayoutMode(), 2);
    EXPECT_FALSE (v.mobileDots.isVisible());
    EXPECT_EQ (v.macroButtons[0]->getParentComponent(), &v.stageView);
    EXPECT_TRUE (v.macroButtons[0]->isVisible());

    v.setSize (1200, 720);
    // The mode itself changes, not just what is drawn, so the desktop button, the stage layout and
    // the navigation tab all have to follow.
    EXPECT_EQ (v.getViewMode(), MainView::stage);
    EXPECT_EQ (v.topBar.stageButton.getButtonText(), "Exit stage");
    EXPECT_TRUE (v.topBar.stageButton.getToggleState());
    EXPECT_EQ (v.stageView.getLayoutMode(), 0);
    EXPECT_EQ (v.stageView.getBounds(), R (12, 78, 1176, 564));
    EXPECT_EQ (v.pitchCard.getParentComponent(), &v.stageView);
    EXPECT_TRUE (v.pitchCard.isVisible());
    // The hidden navigation bar is kept up to date, so it shows the stage tab when the compact
    // layout returns.
    EXPECT_EQ (v.mobileNavBar.selectedTab, 1);
}

TEST_F (MainViewTest, TheCompactLayoutOfA390By844ViewPlacesBarsPagesAndCards)
{
    open();
    auto& v = view();
    v.setSize (390, 844);

    paneltest::expectBounds ({
        { "compact top bar", &v.mobileTopBar, R (0, 0, 390, 56) },
        { "hidden top bar", &v.topBar, R (0, 0, 390, 56) },
        { "navigation bar", &v.mobileNavBar, R (0, 780, 390, 64) },
        { "bottom bar", &v.bottomBar, R (0, 724, 390, 56) },
        { "dots", &v.mobileDots, R (0, 698, 390, 26) },
    });
    // What the bars leave: 844 - 56 at the top, and 64 + 56 + 26 at the bottom, make 642.
    EXPECT_EQ (v.getPageArea(), R (0, 56, 390, 642));
    // Seven cards but six pages, since Zirla has none in the compact layout.
    EXPECT_EQ (v.mobileDots.numPages, 6);
    EXPECT_EQ (v.mobileDots.currentPage, 0);

    // Page 0 shows Control scaled by 622 / 548; the others wait a page width further on, hidden.
    const float scale = 622.0f / 548.0f;
    // The page area inset by 10 px is 370 x 622. A card of 219 x 548 could grow by 1.69 in width
    // but only by 1.135 in height, so the smaller factor, 622 / 548, is the scale.
    const auto pages = v.getPageCards();
    for (size_t i = 0; i < pages.size(); ++i)
    {
        SCOPED_TRACE (pages[i]->getTitleLabel().getText());
        // The card is still laid out at its desktop size; the transform alone scales and places
        // it.
        EXPECT_EQ (pages[i]->getBounds(), R (0, 0, 219, 548));
        // Page i is centred at 195 + 390 * i. Half the scaled card is about 124.3 px wide, so page
        // 0 starts at about 70.7 and page 1 at about 460.7, just outside the view.
        expectNear (areaInView (v, *pages[i]), RF (195.0f + 390.0f * (float) i - 109.5f * scale, 66.0f, 219.0f * scale, 622.0f), 0.05f,
                    "card");
        // Pages that are off the screen are hidden, not just moved out of sight.
        EXPECT_EQ (pages[i]->isVisible(), i == 0);
    }
    EXPECT_FALSE (v.pitchCard.isVisible());

    // The instrument page scaled by 370 / 1176 in the middle of the page area.
    const float pageScale = 370.0f / 1176.0f;
    EXPECT_EQ (v.instrumentPage.getBounds(), R (0, 0, 1176, 564));
    // Here the width is the limit: 370 / 1176 is about 0.315, while the height would allow 622 /
    // 564. 377 is the middle of the page area, 56 + 642 / 2.
    expectNear (areaInView (v, v.instrumentPage), RF (10.0f, 377.0f - 282.0f * pageScale, 370.0f, 564.0f * pageScale), 0.05f,
                "instrument page");

    v.mobileNavBar.onTabSelected (1);
    EXPECT_EQ (v.getViewMode(), MainView::stage);
    // Without the dots the page area reaches down to the bottom bar: 370 x 648 once inset.
    EXPECT_EQ (v.getPageArea(), R (0, 56, 390, 668));
    // The stage is laid out larger than its space and shrunk to 0.85: 370 / 0.85 and 648 / 0.85
    // give 435 x 762 in whole pixels, which the transform brings back to about 370 x 648.
    EXPECT_EQ (v.stageView.getBounds(), R (0, 0, 435, 762));
    expectNear (areaInView (v, v.stageView), RF (10.0f, 66.0f, 435.0f * 0.85f, 762.0f * 0.85f), 0.01f, "stage page");
    EXPECT_EQ (v.stageView.getLayoutMode(), 1);
    EXPECT_EQ (v.atmosphereCard.getParentComponent(), &v.stageView);
    // The card loses its own scale when it moves into the stage view, which is scaled as a whole;
    // with both it would be scaled twice.
    EXPECT_FALSE (v.atmosphereCard.isTransformed());
    EXPECT_EQ (v.atmosphereCard.getBounds(), v.stageView.getAtmosphereCardBounds());
    EXPECT_TRUE (v.atmosphereContent.areSendMetersHidden());
    EXPECT_EQ (v.pitchCard.getParentComponent(), &v);
    EXPECT_FALSE (v.pitchCard.isVisible());
    for (auto* button : v.macroButtons)
        EXPECT_FALSE (button->isVisible());
    EXPECT_FALSE (v.mobileDots.isVisible());

    v.mobileNavBar.onTabSelected (2);
    // The macros page uses the inset area as it is, so the stage view's transform must be gone
    // again.
    EXPECT_EQ (v.stageView.getBounds(), R (10, 66, 370, 648));
    EXPECT_FALSE (v.stageView.isTransformed());

    // Back on the strip, the Atmosphere card is a page again.
    v.mobileNavBar.onTabSelected (0);
    EXPECT_EQ (v.atmosphereCard.getParentComponent(), &v);
    // Atmosphere is page 2, two page widths of 390 px to the right of the centre. Its transform,
    // dropped while it was on the stage, has to be set again.
    expectNear (areaInView (v, v.atmosphereCard), RF (195.0f + 780.0f - 109.5f * scale, 66.0f, 219.0f * scale, 622.0f), 0.05f,
                "Atmosphere page");

    // A tall, narrow page area: the width sets the scale.
    v.setSize (260, 1102);
    // 1102 less the bars' 56 + 64 + 56 + 26 leaves 900, because the dots show again on the strip.
    EXPECT_EQ (v.getPageArea(), R (0, 56, 260, 900));
    // 240 / 219 is about 1.10 and 880 / 548 about 1.61, so the card fills the width between the
    // two 10 px margins.
    EXPECT_NEAR (areaInView (v, v.controlCard).getWidth(), 240.0f, 0.01f);
}

TEST_F (MainViewTest, CompactBarsSelectPagesAndViews)
{
    open();
    auto& v = view();
    v.setSize (360, 844);

    struct DotCase
    {
        float x;
        int page;
    };
    // On a 360 px bar the six dots lie 22 px apart from 125 to 235. A tap at 160 is 1.6 dots along
    // and picks page 2; one at 100 is off the row and leaves page 2 as it is. The order matters
    // for that second row.
    for (const auto& c : { DotCase { 160.0f, 2 }, DotCase { 100.0f, 2 }, DotCase { 235.0f, 5 }, DotCase { 125.0f, 0 } })
    {
        SCOPED_TRACE (c.x);
        v.mobileDots.mouseUp (mouseAt (v.mobileDots, { c.x, 13.0f }, 0));
        EXPECT_EQ (v.getCompactPage(), c.page);
        // The target jumps at once, while the strip's position follows with the timer.
        EXPECT_FLOAT_EQ (v.getTargetPosition(), (float) c.page);
        EXPECT_EQ (v.mobileDots.currentPage, c.page);
    }

    struct TabCase
    {
        float x;
        int mode, tab;
    };
    // Taps beyond the ends still count for the nearest tab: -20 gives the first and 500 the last.
    // On 360 px, 100 and 200 fall in the second and third quarters.
    const TabCase tabs[] = { { -20.0f, MainView::strip, 0 }, { 100.0f, MainView::stage, 1 }, { 200.0f, MainView::macros, 2 },
                             { 500.0f, MainView::instrument, 3 }, { 10.0f, MainView::strip, 0 } };
    for (const auto& c : tabs)
    {
        SCOPED_TRACE (c.x);
        v.mobileNavBar.mouseUp (mouseAt (v.mobileNavBar, { c.x, 30.0f }, 0));
        EXPECT_EQ (v.getViewMode(), c.mode);
        EXPECT_EQ (v.mobileNavBar.selectedTab, c.tab);
    }
    // The last tap left the instrument page, and the hidden desktop button must have changed its
    // text back as well.
    EXPECT_EQ (v.topBar.instrumentButton.getButtonText(), "Instrument");

    // The compact top bar runs the top bar's own actions.
    v.getMasterPresets().applyMasterPreset ("Default");
    menutest::click (v.mobileTopBar.nextButton);
    // The expected name is read from the list, so the test does not depend on which preset comes
    // second.
    const auto second = v.getMasterPresets().collectMasterPresetNames()[1];
    EXPECT_EQ (v.getMasterPresets().getCurrentPresetName(), second);
    menutest::click (v.mobileTopBar.previousButton);
    EXPECT_EQ (v.getMasterPresets().getCurrentPresetName(), "Default");
}

TEST_F (MainViewTest, ARefreshCopiesTheNameAndTheStarAndFavouritingFromTheStarShowsWithinABarRefresh)
{
    open();
    auto& v = view();
    v.setSize (390, 844);
    auto& star = v.mobileTopBar.favouriteIcon;

    v.getMasterPresets().applyMasterPreset ("Default");
    v.refreshCompactBars();
    EXPECT_EQ (v.mobileTopBar.presetButton.getButtonText(), "Default");
    EXPECT_FALSE (star.iconOn);
    EXPECT_TRUE (star.isEnabled());
    EXPECT_FLOAT_EQ (star.getAlpha(), 1.0f);

    menutest::click (star);
    EXPECT_EQ (v.topBar.favouriteButton.getButtonText(), "Unfavorite");
    // The timer copies the desktop bar's state to the compact one only every few ticks; eight are
    // enough for one copy.
    for (int tick = 0; tick < 8; ++tick)
        v.timerCallback();
    EXPECT_TRUE (star.iconOn);

    // Changes the hidden desktop bar directly, to show that it is the source the compact bar
    // copies from, enabled state included.
    v.topBar.favouriteButton.setEnabled (false);
    v.topBar.presetNameButton.setButtonText ("Elsewhere");
    v.refreshCompactBars();
    EXPECT_EQ (v.mobileTopBar.presetButton.getButtonText(), "Elsewhere");
    EXPECT_FALSE (star.isEnabled());
    // JUCE keeps a component's alpha in 8 bits, so 0.35 comes back as 89 / 255, about 0.349.
    EXPECT_NEAR (star.getAlpha(), 0.35f, 0.005f);
}

TEST_F (MainViewTest, APressArmsASwipeOnlyOnTheStripsFreeSpace)
{
    open();
    auto& v = view();
    v.setSize (390, 844);

    struct Case
    {
        const char* what;
        juce::Component& target;
        // In the target's own coordinates, as JUCE delivers it to a listener.
        juce::Point<float> at;
        int buttons;
        bool armed;
    };
    const int left = juce::ModifierKeys::leftButtonModifier, right = juce::ModifierKeys::rightButtonModifier;
    // The view and a card's body count as free space. Controls, right presses and the bars do not,
    // because a drag there belongs to the control or to nothing.
    const Case cases[] = {
        { "the page area's background", v, { 20.0f, 300.0f }, left, true },
        { "a card's body", v.controlCard, { 5.0f, 300.0f }, left, true },
        { "the right button", v, { 20.0f, 300.0f }, right, false },
        { "a knob", v.controlContent.compressorKnob.slider, { 5.0f, 5.0f }, left, false },
        { "a button", v.controlContent.listenButton, { 2.0f, 2.0f }, left, false },
        { "a box", v.controlCard.presetBox, { 2.0f, 2.0f }, left, false },
        { "a bound value box", v.controlContent.colorBox, { 2.0f, 2.0f }, left, false },
        { "the bottom bar", v.bottomBar, { 2.0f, 2.0f }, left, false },
        { "the dots", v.mobileDots, { 2.0f, 2.0f }, left, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        v.mouseDown (mouseAt (c.target, c.at, c.buttons));
        // Arming only remembers the press. It turns into a swipe when a drag has gone far enough,
        // so a plain click moves nothing.
        EXPECT_EQ (v.isSwipeArmed(), c.armed);
        EXPECT_FALSE (v.isSwiping());
        // The release has to disarm, or the next pointer move could still start a swipe from this
        // old press. It carries no buttons, as none is held any more.
        v.mouseUp (mouseAt (c.target, c.at, 0));
        EXPECT_FALSE (v.isSwipeArmed());
    }

    // Not on the other pages.
    v.mobileNavBar.onTabSelected (1);
    v.mouseDown (mouseAt (v, { 20.0f, 300.0f }));
    EXPECT_FALSE (v.isSwipeArmed());
    v.mouseUp (mouseAt (v, { 20.0f, 300.0f }, 0));
}

TEST_F (MainViewTest, ASwipeStartsPastFourteenMostlyHorizontalPixelsAndMovesOnePageAtMost)
{
    open();
    auto& v = view();
    v.setSize (390, 844);
    const juce::Point<float> start { 200.0f, 300.0f };

    struct StartCase
    {
        float dx, dy;
        bool swipes;
    };
    // The distance must exceed 14 px, so 14 fails and 15 passes in either direction. It must also
    // clearly outweigh the vertical part: with 10 px down, 15 px across is not enough and 16 is,
    // and 30 across with 25 down fails.
    const StartCase starts[] = { { 14.0f, 0.0f, false }, { 15.0f, 0.0f, true }, { -15.0f, 0.0f, true },
                                 { 15.0f, 10.0f, false }, { 16.0f, 10.0f, true }, { -30.0f, 25.0f, false } };
    for (const auto& c : starts)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        v.mouseDown (mouseAt (v, start));
        v.mouseDrag (mouseAt (v, start + juce::Point<float> (c.dx, c.dy)));
        EXPECT_EQ (v.isSwiping(), c.swipes);
        // The pixels it took to start do not move the strip.
        EXPECT_FLOAT_EQ (v.getPagePosition(), 0.0f);
        // Ends this case's press, and the helper below then brings the strip to rest, so that each
        // row starts from page 0 with nothing armed.
        v.mouseUp (mouseAt (v, start, 0));
        restOnPage (0);
    }

    // Vertical first, horizontal later: it starts from where the pointer is then.
    v.mouseDown (mouseAt (v, start));
    v.mouseDrag (mouseAt (v, start + juce::Point<float> (0.0f, 30.0f)));
    EXPECT_FALSE (v.isSwiping());
    v.mouseDrag (mouseAt (v, start + juce::Point<float> (-100.0f, 30.0f)));
    EXPECT_TRUE (v.isSwiping());
    v.mouseDrag (mouseAt (v, start + juce::Point<float> (-139.0f, 30.0f)));
    // The swipe began at -100, so only the 39 px after it count: 39 / 390 is a tenth of a page.
    // Dragging left moves the strip towards higher pages.
    EXPECT_NEAR (v.getPagePosition(), 0.1f, 1.0e-4f);
    // Dragging moves the cards with it, and nothing animates meanwhile.
    v.timerCallback();
    EXPECT_NEAR (v.getPagePosition(), 0.1f, 1.0e-4f);
    // The card's resting place on page 0, about 70.7, less the 39 px dragged.
    EXPECT_NEAR (areaInView (v, v.controlCard).getX(), 70.7f - 39.0f, 0.05f);
    // Between two pages both neighbours have to be visible.
    EXPECT_TRUE (v.characterCard.isVisible());
    v.mouseUp (mouseAt (v, start, 0));
    EXPECT_EQ (v.getCompactPage(), 0);
    restOnPage (0);

    struct ReleaseCase
    {
        int fromPage;
        float releasedAt;
        int toPage;
    };
    // The strip moves on between 0.17 and 0.19 of a page, in both directions. The rows at -0.25
    // and 5.25 pull past the ends and return, and 3.9 from page 2 still goes only to page 3.
    const ReleaseCase releases[] = { { 2, 2.17f, 2 }, { 2, 2.19f, 3 }, { 2, 1.81f, 1 }, { 2, 1.83f, 2 },
                                     { 0, -0.25f, 0 }, { 5, 5.25f, 5 }, { 2, 3.9f, 3 } };
    for (const auto& c : releases)
    {
        SCOPED_TRACE (c.releasedAt);
        restOnPage (c.fromPage);
        // Past the start distance first, then to the release point.
        v.mouseDown (mouseAt (v, start));
        // These 20 px start the swipe and are not counted towards the movement, so the release
        // point below is measured from here.
        v.mouseDrag (mouseAt (v, start + juce::Point<float> (20.0f, 0.0f)));
        ASSERT_TRUE (v.isSwiping());
        // The sign is reversed because a drag to the left moves on: from page 2 to 2.19 is 0.19 *
        // 390, so dx is about -74.
        const float dx = -((c.releasedAt - (float) c.fromPage) * 390.0f);
        v.mouseDrag (mouseAt (v, start + juce::Point<float> (20.0f + dx, 0.0f)));
        // The drag itself may run over several pages, up to a quarter page beyond the first and
        // last. Only the release holds it to one page.
        EXPECT_NEAR (v.getPagePosition(), juce::jlimit (-0.25f, 5.25f, c.releasedAt), 1.0e-4f);
        // The release comes at the starting point and not at the last drag position, so the page
        // is shown to be chosen from where the strip stands and not from this event's place.
        v.mouseUp (mouseAt (v, start, 0));
        EXPECT_EQ (v.getCompactPage(), c.toPage);
        EXPECT_FLOAT_EQ (v.getTargetPosition(), (float) c.toPage);
        EXPECT_FALSE (v.isSwiping());
    }
}

TEST_F (MainViewTest, ATapOnADotGlidesThereInStepsOfThirtyPercentAndSnaps)
{
    open();
    auto& v = view();
    v.setSize (390, 844);

    // Dot 4 of six on a 390 px bar lies at 195 - 55 + 88.
    v.mobileDots.mouseUp (mouseAt (v.mobileDots, { 228.0f, 13.0f }, 0));
    ASSERT_EQ (v.getCompactPage(), 4);
    EXPECT_TRUE (v.isTimerRunning());

    // Repeats the glide's arithmetic beside the view: each tick covers 30 percent of the way left,
    // so from 0 to 4 the first ones give 1.2, 2.04 and 2.628.
    float expected = 0.0f;
    int ticks = 0;
    // The comparison is exact because the last step snaps to the target; the tick limit ends the
    // loop if it does not.
    while (v.getPagePosition() != 4.0f && ticks < 100)
    {
        v.timerCallback();
        ++ticks;
        expected += (4.0f - expected) * 0.3f;
        if (std::abs (expected - 4.0f) < 0.002f)
            expected = 4.0f;
        ASSERT_FLOAT_EQ (v.getPagePosition(), expected) << "tick " << ticks;
    }
    // The distance left after n ticks is 4 * 0.7^n. It is about 0.0022 after 21 and below the
    // 0.002 limit after 22, where it snaps.
    EXPECT_EQ (ticks, 22);
    EXPECT_TRUE (v.motionCard.isVisible());
    // Page 3 was passed on the way and must be hidden again once the strip rests on page 4.
    EXPECT_FALSE (v.powerCard.isVisible());
    expectNear (areaInView (v, v.motionCard), RF (70.7f, 66.0f, 248.6f, 622.0f), 0.1f, "Motion card");

    // Once the desktop returns, a stray tick stops the timer and moves nothing.
    v.setSize (1200, 720);
    v.timerCallback();
    EXPECT_FALSE (v.isTimerRunning());
    EXPECT_EQ (v.getCompactPage(), 4);
    v.setSize (390, 844);
    // The page survives the desktop layout, and the strip comes back already at rest on it instead
    // of gliding from page 0.
    EXPECT_FLOAT_EQ (v.getPagePosition(), 4.0f);
}

//==============================================================================
// Every text an enabled control prints on a card, read off the picture: captions, value texts,
// keys, toggles, the send meters' titles and captions, the empty pads' invitation and the curve's
// captions, on every view and in every theme, the stickers' tints and the coloured cards included.
TEST_F (MainViewTest, EveryTextOnACardReadsInEveryTheme)
{
    open();
    auto& v = view();
    uitest::pumpMessages (150);

    struct Text
    {
        juce::String name;
        juce::Rectangle<int> area;
    };
    // Gives the places where a component prints text, in its own coordinates. The areas are inset
    // or trimmed so that a frame or tick box is not read as the text; a component of another kind
    // gives none.
    const auto textsOf = [] (juce::Component& c)
    {
        std::vector<Text> texts;
        if (auto* trio = dynamic_cast<SendMeterTrio*> (&c))
        {
            // The meters draw their texts themselves, so no child labels exist to be found and the
            // areas have to be asked for.
            texts.push_back ({ "meter title", trio->getTitleArea() });
            for (auto bar : { SendMeterTrio::inBar, SendMeterTrio::duckBar, SendMeterTrio::outBar })
                texts.push_back ({ "meter caption", trio->getCaptionArea (bar) });
        }
        else if (auto* key = dynamic_cast<juce::TextButton*> (&c))
        {
            const auto text = key->getButtonText();
            // The arrow keys are left out, as their sign is a symbol and not a caption.
            if (text.isNotEmpty() && text != "<" && text != ">")
                texts.push_back ({ text, c.getLocalBounds().reduced (8, 6) });
        }
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        {
            // Skips the left 20 px, where the tick box is drawn.
            if (toggle->getButtonText().isNotEmpty())
                texts.push_back ({ toggle->getButtonText(), c.getLocalBounds().withTrimmedLeft (20) });
        }
        else if (auto* label = dynamic_cast<juce::Label*> (&c))
        {
            if (label->getText().isNotEmpty())
                texts.push_back ({ label->getText(), c.getLocalBounds() });
        }
        else if (auto* pad = dynamic_cast<SoundboardPad*> (&c))
        {
            // An empty pad's invitation, inside its well.
            if (pad->getSampleName().isEmpty())
                texts.push_back ({ "empty pad", c.getLocalBounds().reduced (10) });
        }
        else if (dynamic_cast<CharacterEqCurve*> (&c) != nullptr)
        {
            // The frequency captions, in the strip under the curve's plot.
            texts.push_back ({ "curve captions", c.getLocalBounds().reduced (2, 0).withTrimmedTop (c.getHeight() - 13).withTrimmedBottom (2) });
        }
        return texts;
    };

    const auto readAll = [&] (juce::Component& pictured, const juce::String& page)
    {
        // One picture serves all readings of a page, so nothing may change in the view while the
        // walk below runs.
        const auto image = contrasttest::snapshotOver (pictured, getThemeBackgroundColour());
        int read = 0;
        // A std::function, because the walk calls itself for the children and a plain lambda has
        // no name to call.
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            // The pictured component itself is exempt: the editor is not put on the desktop in
            // this test and so need not count as visible, though its children do.
            if (&c != &pictured && ! c.isVisible())
                return;
            // Checks only enabled controls with a card above them. A component that fails this is
            // still walked through, since a card has no card above itself but holds the controls
            // to be read.
            if (c.isEnabled() && c.findParentComponentOfClass<CardColourSource>() != nullptr)
                for (const auto& text : textsOf (c))
                {
                    // Clipped to the picture, since a text area may reach beyond it; one that lies
                    // wholly outside is skipped and not counted.
                    const auto area = pictured.getLocalArea (&c, text.area).getIntersection (pictured.getLocalBounds());
                    if (area.isEmpty())
                        continue;
                    ++read;
                    const auto reading = contrasttest::readText (image, area);
                    // 4.5 to 1 is the minimum contrast that WCAG's AA level asks of normal text.
                    EXPECT_GE (reading.ratio, 4.5) << page << ", " << text.name << ": " << contrasttest::describe (reading);
                }
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (pictured);
        // Guards the test itself: if the walk found hardly any text, the page would otherwise pass
        // without having been checked.
        EXPECT_GT (read, 10) << page;
    };

    for (int index = 0; index < numThemes; ++index)
    {
        paneltest::switchTheme (index);
        SCOPED_TRACE (getThemeName (index).toStdString());
        // Lets the repaints and timers that follow a theme switch run before the pictures are
        // taken.
        uitest::pumpMessages (100);
        readAll (*editor, "strip");
        menutest::click (v.topBar.stageButton);
        readAll (*editor, "stage");
        menutest::click (v.topBar.instrumentButton);
        readAll (*editor, "instrument");
        // Leaves the instrument page, so the next theme starts on the strip again.
        menutest::click (v.topBar.instrumentButton);
    }
}

//==============================================================================
TEST_F (MainViewTest, ScreenshotsPerTheme)
{
    open();
    auto& v = view();
    // The value boxes follow their parameters on their panels' timers.
    uitest::pumpMessages (150);

    // The main view sized by itself, on the theme's background as the editor paints it.
    const auto compactImage = [&v]
    {
        juce::Image image (juce::Image::ARGB, v.getWidth(), v.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (getThemeBackgroundColour());
        // Paints the view with its children straight into the image, without a window. The true
        // makes it ignore the component's own alpha.
        v.paintEntireComponent (g, true);
        return image;
    };

    // Each picture shows its theme: the editor's margin in the background colour, the compact
    // navigation bar on the well colour, and the accent in the Control card's preset arrow and the
    // current page's dot.
    const auto expectTheme = [&v] (const juce::Image& image, juce::Component& pictured, const juce::String& what)
    {
        SCOPED_TRACE (what.toStdString());
        const auto& theme = getCurrentTheme();
        // The compact pictures are of the main view itself and the desktop ones of the whole
        // editor, so the component pictured tells which layout to expect.
        const bool compact = &pictured == &v;
        if (compact)
        {
            const auto nav = uitest::areaIn (pictured, v.mobileNavBar);
            // A point at the left edge and about half the bar's 64 px height.
            EXPECT_EQ (paneltest::argb (image.getPixelAt (nav.getX() + 2, nav.getY() + 30)), paneltest::argb (theme[Palette::well]));
        }
        else
        {
            // Lies in the 12 px margin around the bars, where only the editor's background is
            // painted.
            EXPECT_EQ (paneltest::argb (image.getPixelAt (4, 4)), paneltest::argb (theme[Palette::background]));
        }

        if (v.getViewMode() == MainView::strip && v.controlCard.isVisible())
            EXPECT_LE (uitest::nearestDistance (image, uitest::areaIn (pictured, v.controlCard.presetBox).reduced (3),
                                                theme[Palette::accent]), 3);
        if (compact && v.mobileDots.isVisible())
        {
            const auto& dots = v.mobileDots;
            // The dots are centred on the bar: with six of them, page 0 lies 2.5 spacings left of
            // the middle, at 195 - 55 = 140 on a 390 px bar.
            const auto centre = juce::Point<float> ((float) dots.getWidth() * 0.5f
                                                        + ((float) dots.currentPage - (float) (dots.numPages - 1) * 0.5f) * MobileDots::spacing,
                                                    (float) dots.getHeight() * 0.5f);
            const auto spot = pictured.getLocalPoint (&dots, centre).roundToInt();
            // A 3 x 3 patch with a small colour tolerance allows for the rounding of the centre
            // and for smoothed edges.
            EXPECT_LE (uitest::nearestDistance (image, juce::Rectangle<int> (spot.x - 1, spot.y - 1, 3, 3), theme[Palette::accent]), 3);
        }
    };
    const auto shoot = [&] (juce::Component& pictured, const juce::Image& image, const juce::String& name)
    {
        // Checks come before the file is written, but they are EXPECTs, so a picture that fails
        // them is still saved to look at.
        expectTheme (image, pictured, name);
        uitest::writeScreenshot (image, name);
    };

    for (int index = 0; index < numThemes; ++index)
    {
        paneltest::switchTheme (index);
        const auto name = juce::String (index);
        shoot (*editor, uitest::snapshot (*editor), "main-view-strip-theme" + name);

        // The stage and instrument pages are pictured in two themes only, the first one and the
        // one with card colours; the strip is pictured in all of them.
        if (index == 0 || index == ThemeIndex::nubri)
        {
            menutest::click (v.topBar.stageButton);
            shoot (*editor, uitest::snapshot (*editor), "main-view-stage-theme" + name);
            menutest::click (v.topBar.instrumentButton);
            shoot (*editor, uitest::snapshot (*editor), "main-view-instrument-theme" + name);
            menutest::click (v.topBar.instrumentButton);
        }

        // Sizes only the main view, so the compact picture is taken from the view itself and not
        // from the editor, which keeps its desktop size.
        v.setSize (390, 844);
        shoot (v, compactImage(), "main-view-compact-strip-theme" + name);
        if (index == 0)
        {
            for (const auto& [tab, page] : { std::pair { 1, "stage" }, { 2, "macros" }, { 3, "instrument" } })
            {
                v.mobileNavBar.onTabSelected (tab);
                shoot (v, compactImage(), juce::String ("main-view-compact-") + page + "-theme0");
            }
            // The view mode outlives the layout switch, so without this the next theme's strip
            // picture would show the instrument page.
            v.mobileNavBar.onTabSelected (0);
        }
        v.setSize (1200, 720);
    }
}
