// The instrument EQ view: categories, band knobs, last-used gains and the per-category presets.

#include "ui/panels/InstrumentEqView.h"

#include "dsp/InstrumentEqCategories.h"
#include "processor/ParameterIDs.h"
#include "ui/InstrumentTestRig.h"

#include <gtest/gtest.h>

#include <thread>

using instrumenttest::itemTexts;
using instrumenttest::PanelTest;
using juce::Rectangle;

namespace
{
// Seven different values, none of them zero, so swapped bands or gains fallen back to zero show up
// in a comparison.
const InstrumentEqGains someGains { -3.0f, 1.5f, 4.0f, -6.0f, 2.0f, 0.5f, 9.0f };

// Only the first band varies, so its gain tells which preset was applied: a firstBand of 2 gives
// 2, -2, 3, -4, 5, -6, 7.
InstrumentEqPreset makePreset (const juce::String& name, const juce::String& category, float firstBand = 1.0f)
{
    return { name, category, { firstBand, -2.0f, 3.0f, -4.0f, 5.0f, -6.0f, 7.0f } };
}

// Reads the store afresh and keeps its order, so a test sees what was written and not what a view
// remembers.
juce::StringArray storedNames()
{
    juce::StringArray names;
    for (const auto& preset : loadInstrumentEqPresets())
        names.add (preset.name + "/" + preset.category);
    return names;
}

class InstrumentEqPanel : public PanelTest
{
protected:
    void TearDown() override
    {
        // The order matters: the window may be showing the view, and the view uses the processor's
        // parameters, so both go before the base class tears down its part.
        window.reset();
        view.reset();
        PanelTest::TearDown();
    }

    // Built after the test has put its stores in place, as an editor reads them when it opens.
    InstrumentEqView& makeView()
    {
        // On a second call the new view is built before the old one is deleted, so for a moment
        // both exist on the same parameters.
        view = std::make_unique<InstrumentEqView> (processor->apvts);
        // The positions expected in the layout checks are worked out for this size.
        view->setSize (800, 220);
        return *view;
    }

    // Goes through the parameters and not the knobs, so it also reaches bands the current category
    // has no knob for.
    void setGains (const InstrumentEqGains& gains)
    {
        for (int i = 0; i < numInstrumentEqPresetBands; ++i)
            set (ParamIDs::instrumentEqBandGain (i), gains[(size_t) i]);
    }

    // Checks all seven parameters, whatever number of knobs is showing.
    void expectGains (const InstrumentEqGains& expected)
    {
        for (int i = 0; i < numInstrumentEqPresetBands; ++i)
            EXPECT_NEAR (value (ParamIDs::instrumentEqBandGain (i)), expected[(size_t) i], 1.0e-4f) << "band " << i;
    }

    // The counterpart of expectGains for a set read back from the store.
    static void expectSameGains (const InstrumentEqGains& actual, const InstrumentEqGains& expected)
    {
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-4f) << "band " << i;
    }

    // As the box's menu selects.
    void chooseCategory (int index)
    {
        // The notification is asynchronous, so the view reacts only once messages are pumped; a
        // check made before that would see the old category.
        view->categoryBox.setSelectedItemIndex (index, juce::sendNotificationAsync);
        uitest::pumpMessages (30);
    }

    // The id is the preset's place within its category, counted from 1 and including unnamed
    // presets that are not listed. It can therefore differ from the row in the box. Zero means no
    // selection.
    void choosePreset (int id)
    {
        view->presetBox.setSelectedId (id, juce::sendNotificationAsync);
        uitest::pumpMessages (30);
    }

    // Follows the knob order, so a comparison checks the number of knobs, their captions and their
    // sequence at once.
    juce::StringArray bandCaptions()
    {
        juce::StringArray captions;
        for (int i = 0; i < view->getNumBandKnobs(); ++i)
            captions.add (view->getBandKnob (i).label.getText());
        return captions;
    }

    // Records dialogs and notices so tests can read and answer them. It is declared before the
    // view and so outlives it.
    uitest::FakeDesktopServices desktop;
    std::unique_ptr<InstrumentEqView> view;
};
} // namespace

TEST_F (InstrumentEqPanel, GeneralLaysOutItsHeaderAndSevenColumns)
{
    makeView();
    EXPECT_EQ (itemTexts (view->categoryBox),
               juce::StringArray ({ "General", "Acoustic Guitar", "Piano", "Keyboards", "Bass", "Guitar" }));
    EXPECT_EQ (view->categoryBox.getText(), "General");
    // Six captions for seven stored gains: General has no knob for the last band, and the output
    // knob takes the seventh column.
    EXPECT_EQ (bandCaptions(), juce::StringArray ({ "Sub Bass", "Bass", "Low Mid", "High Mid", "Presence", "High" }));

    // The header keeps 16 pixels free at both ends. From the right, Delete spans 724 to 784, Save
    // ends at 718 and the preset box at 684, with gaps of 6. Delete's place stays reserved while
    // it is hidden.
    EXPECT_EQ (view->categoryBox.getBounds(), Rectangle<int> (16, 16, 200, 28));
    EXPECT_EQ (view->presetBox.getBounds(), Rectangle<int> (424, 16, 260, 28));
    EXPECT_EQ (view->saveButton.getBounds(), Rectangle<int> (690, 16, 28, 28));
    EXPECT_EQ (view->deleteButton.getBounds(), Rectangle<int> (724, 16, 60, 28));
    EXPECT_FALSE (view->deleteButton.isVisible());
    // The columns share the 748 pixels between x = 26 and 774. Six gaps of 20 leave 628, which is
    // 89 for each of seven columns with 5 over. The step is thus 109, and the output column takes
    // the rest and is 94 wide.
    for (int i = 0; i < view->getNumBandKnobs(); ++i)
        EXPECT_EQ (view->getBandKnob (i).getBounds(), Rectangle<int> (26 + 109 * i, 60, 89, 144)) << i;
    EXPECT_EQ (view->outputKnob.getBounds(), Rectangle<int> (680, 60, 94, 144));
    EXPECT_EQ (view->outputKnob.label.getText(), "Output Volume");

    // At these sizes the margins alone can exceed the space: two of 16 pixels need 32, more than a
    // width of 30. The layout must clamp such sizes instead of going negative.
    for (const auto size : { juce::Point<int> (0, 0), { 30, 30 }, { 120, 50 } })
    {
        view->setSize (size.x, size.y);
        for (auto* child : view->getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << size.toString();
            EXPECT_GE (child->getHeight(), 0) << size.toString();
        }
    }
}

TEST_F (InstrumentEqPanel, KnobsShowDecibelsAndDriveTheirBands)
{
    makeView();
    for (int i = 0; i < view->getNumBandKnobs(); ++i)
    {
        auto& slider = view->getBandKnob (i).slider;
        EXPECT_EQ (slider.getTextFromValue (-3.5), "-3.5dB");
        EXPECT_EQ (getControlParamIds (slider), juce::StringArray (ParamIDs::instrumentEqBandGain (i)));
        // Each band gets its own value, from -1 for the first to 0.25 for the sixth, so a knob
        // tied to the wrong band is caught. The synchronous notification lets the parameter be
        // read on the next line.
        slider.setValue (0.25 * i - 1.0, juce::sendNotificationSync);
        EXPECT_NEAR (value (ParamIDs::instrumentEqBandGain (i)), 0.25f * (float) i - 1.0f, 1.0e-4f);
    }

    // The value is shown with one decimal, so 6.04 reads as 6.0.
    EXPECT_EQ (view->outputKnob.slider.getTextFromValue (6.04), "6.0dB");
    view->outputKnob.slider.setValue (-7.0, juce::sendNotificationSync);
    EXPECT_NEAR (value (ParamIDs::instrumentVolume), -7.0f, 1.0e-4f);
}

TEST_F (InstrumentEqPanel, SwitchingCategoryStoresTheLeftGainsAndRestoresTheEntered)
{
    const struct
    {
        const char* name;
        bool keyboardsStored;
        InstrumentEqGains keyboardsGains;
    } cases[] = {
        { "stored before", true, { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f } },
        { "never used: zeros", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without a clean folder the second case would find the Keyboards gains that the first one
        // stored, and could not show the zeros of a category never used.
        velmor::test::clearSettingsFolder();
        set (ParamIDs::instrumentEqCategory, 0.0f);
        // Stored before the view is built, as if left by an earlier session.
        if (c.keyboardsStored)
            saveInstrumentEqLastUsed ("Keyboards", c.keyboardsGains);
        makeView();
        setGains (someGains);

        // Leaving a category files all seven current gains under its name, then loads those of the
        // one entered. Index 3 is Keyboards, so General must now hold someGains in the store.
        chooseCategory (3);
        expectSameGains (loadInstrumentEqLastUsed ("General"), someGains);
        EXPECT_EQ (value (ParamIDs::instrumentEqCategory), 3.0f);
        expectGains (c.keyboardsGains);
        EXPECT_EQ (bandCaptions(), juce::StringArray ({ "Warmth", "Funky", "Presence" }));
        // Three bands and the output make four columns: 748 less three gaps of 20 is 688, so each
        // is 172 wide and the step is 192. The output starts at 26 + 3 * 192 = 602.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (view->getBandKnob (i).getBounds(), Rectangle<int> (26 + 192 * i, 60, 172, 144)) << i;
            EXPECT_NEAR (view->getBandKnob (i).slider.getValue(), c.keyboardsGains[(size_t) i], 1.0e-4);
        }
        EXPECT_EQ (view->outputKnob.getBounds(), Rectangle<int> (602, 60, 172, 144));

        // The way back proves both halves again: General's gains come from the store, and
        // Keyboards is filed unchanged on leaving.
        chooseCategory (0);
        expectGains (someGains);
        expectSameGains (loadInstrumentEqLastUsed ("Keyboards"), c.keyboardsGains);
        EXPECT_EQ (view->getNumBandKnobs(), 6);
        EXPECT_EQ (value (ParamIDs::instrumentEqCategory), 0.0f);
    }
}

// The fault this guards against: a view that kept its own idea of the category filed the gains under
// the category it was built with, overwriting that category's stored gains.
TEST_F (InstrumentEqPanel, ViewFollowsTheCategoryParameterAndStoresNothing)
{
    // A parameter can change on either thread, and the view has to catch up the same way from
    // both.
    for (const bool fromAudioThread : { false, true })
    {
        SCOPED_TRACE (fromAudioThread ? "audio thread" : "message thread");
        velmor::test::clearSettingsFolder();
        set (ParamIDs::instrumentEqCategory, 0.0f);
        // One given gain and six zeros, unlike the someGains set on the parameters below. If the
        // view filed the current gains under General, this entry would change.
        saveInstrumentEqLastUsed ("General", { 8.0f });
        saveInstrumentEqPresets ({ makePreset ("Bright Piano", "Piano") });
        makeView();
        setGains (someGains);

        // A restored state or a master preset switches to "Piano" while the view is open.
        if (fromAudioThread)
            std::thread ([this] { set (ParamIDs::instrumentEqCategory, 2.0f); }).join();
        else
            set (ParamIDs::instrumentEqCategory, 2.0f);
        // The thread has been joined, so the parameter already holds its new value; the pump lets
        // the view hear of it.
        uitest::pumpMessages (50);

        EXPECT_EQ (view->categoryBox.getText(), "Piano");
        EXPECT_EQ (view->getCurrentCategory(), 2);
        EXPECT_EQ (bandCaptions(), juce::StringArray ({ "Rumble", "Drone", "Warmth", "Bell", "Brilliance" }));
        // Five bands and the output make six columns: 748 less five gaps of 20 is 648, so each is
        // 108 wide and the step is 128.
        EXPECT_EQ (view->getBandKnob (4).getBounds(), Rectangle<int> (26 + 128 * 4, 60, 108, 144));
        EXPECT_EQ (itemTexts (view->presetBox), juce::StringArray ("Bright Piano"));
        // Whoever switched the parameter also owns the gains, so following the switch must neither
        // load stored ones nor file anything under Piano.
        expectGains (someGains);
        expectSameGains (loadInstrumentEqLastUsed ("General"), { 8.0f });
        EXPECT_FALSE (juce::JSON::parse (getInstrumentEqLastUsedFile()).hasProperty ("Piano"));

        // The next choice through the box files the gains under the category really left.
        chooseCategory (4);
        // Piano was entered through the parameter, not the box, yet the gains are filed there and
        // General keeps its old entry.
        expectSameGains (loadInstrumentEqLastUsed ("Piano"), someGains);
        expectSameGains (loadInstrumentEqLastUsed ("General"), { 8.0f });
        EXPECT_EQ (value (ParamIDs::instrumentEqCategory), 4.0f);
        // Deleted here so that it does not follow the category back to General when the next round
        // sets the parameter.
        view.reset();
    }
}

TEST_F (InstrumentEqPanel, SavedNameIsTrimmedSelectedAndDeletable)
{
    makeView();
    setGains (someGains);
    menutest::click (view->saveButton);
    EXPECT_EQ (view->saveButton.getTooltip(), "Save the current band settings as a named preset for this category");

    // Fatal, since the reference below points into this list; it stays valid because no further
    // dialog opens in this test.
    ASSERT_EQ (desktop.dialogs.size(), 1u);
    const auto& dialog = desktop.dialogs[0].dialog;
    EXPECT_EQ (dialog.title, "Save Instrument EQ Preset");
    EXPECT_EQ (dialog.message, "Name this preset:");
    EXPECT_EQ (dialog.icon, juce::MessageBoxIconType::NoIcon);
    ASSERT_EQ (dialog.fields.size(), 1);
    EXPECT_EQ (dialog.fields[0].name, "name");
    EXPECT_EQ (dialog.fields[0].initialText, "My Preset");
    ASSERT_EQ (dialog.buttons.size(), 2);
    EXPECT_EQ (dialog.buttons[0].text, "Save");
    EXPECT_EQ (dialog.buttons[0].result, 1);
    // Compared with what the shared button helpers produce, so the shortcut keys are not spelled
    // out here.
    EXPECT_EQ (dialog.buttons[0].key, makeConfirmButton ("Save").key);
    EXPECT_EQ (dialog.buttons[1].text, "Cancel");
    EXPECT_EQ (dialog.buttons[1].result, 0);
    EXPECT_EQ (dialog.buttons[1].key, makeCancelButton().key);

    // Spaces and a tab surround the name: both ends must be trimmed while the space inside stays.
    ASSERT_TRUE (desktop.answerDialog (1, { "  Bright General \t" }));
    EXPECT_FALSE (desktop.isNewestDialogOpen());

    const auto stored = loadInstrumentEqPresets();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].name, "Bright General");
    EXPECT_EQ (stored[0].category, "General");
    expectSameGains (stored[0].bands, someGains);
    // Saving also selects the new preset, and that selection is what brings up the Delete button.
    EXPECT_EQ (view->presetBox.getText(), "Bright General");
    EXPECT_TRUE (view->deleteButton.isVisible());
}

TEST_F (InstrumentEqPanel, BlankNamesAndCancelSaveNothing)
{
    makeView();
    // Pairs Save with blank names and Cancel with a real one, so neither the result nor the text
    // alone is enough to save.
    const struct
    {
        int result;
        const char* typed;
    } cases[] = { { 1, "   " }, { 1, "" }, { 0, "Named" }, { 0, "" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.result) + " '" + c.typed + "'");
        menutest::click (view->saveButton);
        ASSERT_TRUE (desktop.answerDialog (c.result, { c.typed }));
        EXPECT_FALSE (desktop.isNewestDialogOpen());
        // Stronger than an empty list: the file must not have been created at all.
        EXPECT_FALSE (getInstrumentEqPresetsFile().exists());
        EXPECT_EQ (view->presetBox.getNumItems(), 0);
        EXPECT_TRUE (desktop.notices.empty());
    }
}

TEST_F (InstrumentEqPanel, TheThirtiethPresetIsTheLastOneSaved)
{
    std::vector<InstrumentEqPreset> stored;
    // Starts one short of the limit, with the presets split between Bass and Guitar. The view is
    // on General and lists none of them, so the limit must count across categories.
    for (int i = 0; i < maxInstrumentEqPresets - 1; ++i)
        stored.push_back (makePreset ("P" + juce::String (i), i % 2 == 0 ? "Bass" : "Guitar"));
    saveInstrumentEqPresets (stored);
    makeView();

    menutest::click (view->saveButton);
    ASSERT_TRUE (desktop.answerDialog (1, { "Thirty" }));
    EXPECT_EQ (loadInstrumentEqPresets().size(), 30u);
    EXPECT_EQ (view->presetBox.getText(), "Thirty");

    // With thirty stored, the click brings a notice in place of a dialog, so the number of dialogs
    // stays at one.
    menutest::click (view->saveButton);
    EXPECT_EQ (desktop.dialogs.size(), 1u);
    ASSERT_EQ (desktop.notices.size(), 1u);
    EXPECT_EQ (desktop.notices[0].title, "Preset Limit Reached");
    EXPECT_EQ (desktop.notices[0].message,
               "You've reached the 30-preset limit. Delete a saved preset before adding a new one.");
    EXPECT_EQ (loadInstrumentEqPresets().size(), 30u);
}

TEST_F (InstrumentEqPanel, StoreFilledWhileTheDialogWasOpenShowsTheLimit)
{
    std::vector<InstrumentEqPreset> stored;
    for (int i = 0; i < maxInstrumentEqPresets - 1; ++i)
        stored.push_back (makePreset ("P" + juce::String (i), "Bass"));
    saveInstrumentEqPresets (stored);
    makeView();

    menutest::click (view->saveButton);
    ASSERT_TRUE (desktop.isNewestDialogOpen());

    // Another editor saves the thirtieth meanwhile.
    std::vector<InstrumentEqPreset> afterOther;
    // Writes straight to the store behind the view's back. The list handed in receives the result
    // and is not needed here.
    ASSERT_TRUE (addInstrumentEqPreset (makePreset ("Other", "General"), afterOther));

    // There was room when the dialog opened, so the limit has to be checked again when the answer
    // arrives.
    ASSERT_TRUE (desktop.answerDialog (1, { "Late" }));
    ASSERT_EQ (desktop.notices.size(), 1u);
    EXPECT_EQ (desktop.notices[0].title, "Preset Limit Reached");
    EXPECT_FALSE (desktop.isNewestDialogOpen());
    EXPECT_EQ (loadInstrumentEqPresets().size(), 30u);
    EXPECT_FALSE (storedNames().contains ("Late/General"));
    // The box shows what is stored now.
    EXPECT_EQ (itemTexts (view->presetBox), juce::StringArray ("Other"));
    // The refused save selects nothing, so there is nothing to delete.
    EXPECT_FALSE (view->deleteButton.isVisible());
}

// The limit is the store's: a view that still counts thirty after another editor deleted one lets
// the user save.
TEST_F (InstrumentEqPanel, TheLimitCountsWhatIsStoredNow)
{
    std::vector<InstrumentEqPreset> stored;
    for (int i = 0; i < maxInstrumentEqPresets; ++i)
        stored.push_back (makePreset ("P" + juce::String (i), "General"));
    saveInstrumentEqPresets (stored);
    makeView();
    // Both views read thirty presets when built; only this one takes part in the deletion below.
    InstrumentEqView other (processor->apvts);

    other.presetBox.setSelectedId (1, juce::sendNotificationAsync);
    uitest::pumpMessages (30);
    menutest::click (other.deleteButton);
    EXPECT_EQ (loadInstrumentEqPresets().size(), 29u);

    menutest::click (view->saveButton);
    // No notice means the count came from the store's 29 and not from the list this view read
    // earlier.
    EXPECT_TRUE (desktop.notices.empty());
    ASSERT_TRUE (desktop.answerDialog (1, { "Room Again" }));
    EXPECT_EQ (loadInstrumentEqPresets().size(), 30u);
    EXPECT_EQ (view->presetBox.getText(), "Room Again");
    // The save also refreshes the box: the 29 that remained plus the new one.
    EXPECT_EQ (view->presetBox.getNumItems(), 30);
}

TEST_F (InstrumentEqPanel, PresetsAreListedOnlyUnderTheirCategory)
{
    // Covers the listing rules together: another category, a preset without a name, and a category
    // that differs only in case and so does not belong to Piano.
    saveInstrumentEqPresets ({ makePreset ("Bright Piano", "Piano", 1.0f), makePreset ("Warm", "General", 2.0f),
                               makePreset ("", "Piano", 3.0f), makePreset ("Soft Piano", "Piano", 4.0f),
                               makePreset ("piano lower case", "piano", 5.0f) });
    makeView();

    EXPECT_EQ (itemTexts (view->presetBox), juce::StringArray ("Warm"));
    EXPECT_EQ (view->presetBox.getText(), "");
    // The prompt depends on the category: this text while it has presets to offer, and a different
    // one when it has none.
    EXPECT_EQ (view->presetBox.getTextWhenNothingSelected(), "Instrument EQ Presets");

    chooseCategory (2);
    EXPECT_EQ (itemTexts (view->presetBox), juce::StringArray ({ "Bright Piano", "Soft Piano" }));
    // The unnamed preset keeps its id: "Soft Piano" is id 3 and applies its own gains.
    choosePreset (3);
    // A first gain of 4 is Soft Piano's; 3 would mean the unnamed preset had been applied.
    EXPECT_NEAR (value (ParamIDs::instrumentEqBandGain (0)), 4.0f, 1.0e-4f);

    chooseCategory (3);
    EXPECT_EQ (view->presetBox.getNumItems(), 0);
    EXPECT_EQ (view->presetBox.getTextWhenNothingSelected(), "No saved presets for this category");
    EXPECT_FALSE (view->deleteButton.isVisible());

    // A preset saved under "Keyboards" shows there only.
    menutest::click (view->saveButton);
    ASSERT_TRUE (desktop.answerDialog (1, { "Keys" }));
    chooseCategory (0);
    EXPECT_EQ (itemTexts (view->presetBox), juce::StringArray ("Warm"));
    chooseCategory (3);
    EXPECT_EQ (itemTexts (view->presetBox), juce::StringArray ("Keys"));
}

TEST_F (InstrumentEqPanel, SelectingAppliesAllBandsAndDeleteRemovesItKeepingTheGains)
{
    // Two presets share the category and a third lies elsewhere, so a deletion that took the wrong
    // entry or a whole category would show.
    saveInstrumentEqPresets ({ makePreset ("First", "Keyboards", 1.0f), makePreset ("Second", "Keyboards", 2.0f),
                               makePreset ("Elsewhere", "Bass", 3.0f) });
    // Set before the view is built, so it opens on Keyboards and no switch files or loads gains.
    set (ParamIDs::instrumentEqCategory, 3.0f);
    set (ParamIDs::instrumentVolume, -5.0f);
    makeView();

    choosePreset (2);
    // All seven bands, also those Keyboards has no knob for; category and volume stay.
    expectGains (makePreset ("", "", 2.0f).bands);
    EXPECT_EQ (value (ParamIDs::instrumentEqCategory), 3.0f);
    EXPECT_NEAR (value (ParamIDs::instrumentVolume), -5.0f, 1.0e-4f);
    EXPECT_TRUE (view->deleteButton.isVisible());

    menutest::click (view->deleteButton);
    EXPECT_EQ (storedNames(), juce::StringArray ({ "First/Keyboards", "Elsewhere/Bass" }));
    EXPECT_EQ (itemTexts (view->presetBox), juce::StringArray ("First"));
    // Zero is the combo box's "nothing selected": the neighbouring preset does not become the
    // selection after a deletion.
    EXPECT_EQ (view->presetBox.getSelectedId(), 0);
    EXPECT_FALSE (view->deleteButton.isVisible());
    // Deleting a preset removes only the stored copy, so the sound does not jump.
    expectGains (makePreset ("", "", 2.0f).bands);
}

TEST_F (InstrumentEqPanel, TwoViewsOnOneSettingsFolderKeepEachOthersEdits)
{
    saveInstrumentEqPresets ({ makePreset ("Old", "General") });
    makeView();
    // Built before the save below, so its list is out of date when it deletes.
    InstrumentEqView other (processor->apvts);

    // One saves, the other, which never saw that preset, deletes: both edits hold.
    menutest::click (view->saveButton);
    ASSERT_TRUE (desktop.answerDialog (1, { "New" }));
    EXPECT_EQ (storedNames(), juce::StringArray ({ "Old/General", "New/General" }));

    // Id 1 is Old in this view's list. The deletion has to work on the store's present contents,
    // or writing back the outdated list would lose New.
    other.presetBox.setSelectedId (1, juce::sendNotificationAsync);
    uitest::pumpMessages (30);
    menutest::click (other.deleteButton);
    EXPECT_EQ (storedNames(), juce::StringArray ("New/General"));
    EXPECT_EQ (itemTexts (other.presetBox), juce::StringArray ("New"));

    menutest::click (other.saveButton);
    // Saving works the same way: Third is added to what is stored and New survives.
    ASSERT_TRUE (desktop.answerDialog (1, { "Third" }));
    EXPECT_EQ (storedNames(), juce::StringArray ({ "New/General", "Third/General" }));
}

TEST_F (InstrumentEqPanel, OnlyTheNewestDialogAnswers)
{
    makeView();
    menutest::click (view->saveButton);
    // The second click replaces the first dialog instead of stacking another on it, which the open
    // flags below confirm.
    menutest::click (view->saveButton);
    ASSERT_EQ (desktop.dialogs.size(), 2u);
    EXPECT_FALSE (*desktop.dialogs[0].open);
    EXPECT_TRUE (*desktop.dialogs[1].open);

    // The replaced dialog still calls back, as the modal manager does: with 0, and even with 1.
    desktop.dialogs[0].onDone (0, { "" });
    // A late confirmation from a replaced dialog must neither save its name nor close the dialog
    // that took its place.
    desktop.dialogs[0].onDone (1, { "Stale" });
    EXPECT_TRUE (*desktop.dialogs[1].open);
    EXPECT_FALSE (getInstrumentEqPresetsFile().exists());

    ASSERT_TRUE (desktop.answerDialog (1, { "Fresh" }));
    EXPECT_EQ (storedNames(), juce::StringArray ("Fresh/General"));
}

TEST_F (InstrumentEqPanel, ADialogAnsweredAfterItsViewIsGoneDoesNothing)
{
    makeView();
    menutest::click (view->saveButton);
    ASSERT_TRUE (desktop.isNewestDialogOpen());

    // Deleting the view closes its dialog, but the recorded callback can still be called, so it
    // must cope with the view being gone.
    view.reset();
    EXPECT_FALSE (desktop.isNewestDialogOpen());
    desktop.dialogs[0].onDone (1, { "Ghost" });
    desktop.dialogs[0].onDone (0, {});
    // Gives anything the callbacks may have queued a chance to run before the store is checked.
    uitest::pumpMessages (30);
    EXPECT_FALSE (getInstrumentEqPresetsFile().exists());
}

// The framework's own dialog: a modal window, answered with the keyboard or closed with its view.
TEST_F (InstrumentEqPanel, TheRealDialogSavesOnReturnAndGoesWithItsView)
{
    setDesktopServices (nullptr);
    auto alertWindows = [] { return uitest::countDesktopWindows<juce::AlertWindow>(); };

    for (const bool closeWithView : { false, true })
    {
        SCOPED_TRACE (closeWithView ? "view deleted" : "Return pressed");
        velmor::test::clearSettingsFolder();
        window = std::make_unique<paneltest::Host> (&processor->macroEngine);
        instrumenttest::show (*window, makeView(), 800, 220);

        menutest::click (view->saveButton, 300);
        ASSERT_EQ (alertWindows(), 1);

        if (closeWithView)
        {
            // The window goes first, as in TearDown. Deleting the view must then take the open
            // dialog with it and save nothing.
            window.reset();
            view.reset();
            uitest::pumpMessages (200);
            EXPECT_EQ (alertWindows(), 0);
            EXPECT_FALSE (getInstrumentEqPresetsFile().exists());
        }
        else
        {
            // Nothing is typed, so Return confirms the suggested name and that is the one stored.
            input.key (XK_Return);
            uitest::waitFor ([&] { return alertWindows() == 0; });
            // The dialog window may vanish before its result is delivered; the extra pump lets the
            // save happen.
            uitest::pumpMessages (100);
            EXPECT_EQ (alertWindows(), 0);
            EXPECT_EQ (storedNames(), juce::StringArray ("My Preset/General"));
            EXPECT_EQ (view->presetBox.getText(), "My Preset");
        }
    }
    // Puts the fixture's recorder back before tear-down.
    setDesktopServices (&desktop);
}

TEST_F (InstrumentEqPanel, ReviewSnapshotsOfTwoCategoriesAndADragPopup)
{
    // Stored before the view is built, so that the preset has id 1 once Keyboards is chosen.
    saveInstrumentEqPresets ({ makePreset ("Bright Keys", "Keyboards") });
    instrumenttest::show (*window, makeView(), 800, 220);
    setGains (someGains);
    uitest::pumpMessages (50);
    uitest::writeScreenshot (uitest::snapshot (*window), "instrument-eq-general");

    chooseCategory (3);
    choosePreset (1);
    EXPECT_TRUE (view->deleteButton.isVisible());
    uitest::pumpMessages (50);
    uitest::writeScreenshot (uitest::snapshot (*window), "instrument-eq-keyboards");

    // Dragging a band knob shows its value in decibels beside it.
    auto& slider = view->getBandKnob (1).slider;
    // The preset just applied put this band at -2, so the drag has to lift it above -1 to pass the
    // check below.
    const float before = value (ParamIDs::instrumentEqBandGain (1));
    const auto centre = slider.getScreenBounds().getCentre();
    // The real pointer is used because the popup appears only during a drag. The button stays down
    // until the pictures are taken; six steps of 6 pixels move it 36 pixels up.
    input.moveTo (centre);
    input.press (uitest::leftButton, true);
    for (int step = 1; step <= 6; ++step)
        input.moveTo (centre.translated (0, -6 * step));

    auto* popup = slider.getCurrentPopupDisplay();
    ASSERT_NE (popup, nullptr);
    const auto text = slider.getTextFromValue (slider.getValue());
    EXPECT_TRUE (text.endsWith ("dB") && ! text.containsChar ('%')) << text;
    EXPECT_GT (value (ParamIDs::instrumentEqBandGain (1)), before + 1.0f);

    auto image = uitest::snapshot (*window);
    {
        juce::Graphics g (image);
        // The popup is not part of the window's picture, so it is drawn in at the offset between
        // the two screen positions.
        const auto at = popup->getScreenPosition() - window->getScreenPosition();
        g.drawImageAt (popup->createComponentSnapshot (popup->getLocalBounds()), at.x, at.y);
    }
    uitest::writeScreenshot (image, "instrument-eq-knob-drag-popup");

    // Released only now, since the popup goes away when the drag ends.
    input.press (uitest::leftButton, false);
    uitest::pumpMessages (100);
}
