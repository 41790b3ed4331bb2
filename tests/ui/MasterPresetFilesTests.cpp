/*
 * Drives the saving, importing and exporting of master presets through a Rig's buttons and menu
 * results, then checks the settings store, the model, the notices and the files written. A test
 * usually fills the store, builds a Rig, triggers an action and answers the dialog or file chooser
 * that the fake desktop services recorded. Rigs share the store while a model keeps the list it
 * last read, so writing straight to the store plays the part of another running instance. For the
 * same reason, presets that a model should know from its start must be stored before it is built.
 * The last test swaps the fake for the framework's real windows.
 */
#include "ui/MasterPresetTestRig.h"

#include "engines/StoreJson.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// Adds a scratch folder for preset files and a fake for dialogs, choosers and notices to the
// settings fixture. GoogleTest builds a new fixture for each test, so the fake's records start
// empty there but pile up across the passes of a loop inside one test.
class MasterPresetFiles : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the folder's whole life lies inside that
        // of the test settings.
        SettingsTest::SetUp();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("preset-files");
        // The folder name is fixed, so files left by a run that was aborted must go before the
        // tests rely on what exists there.
        folder.deleteRecursively();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        SettingsTest::TearDown();
    }

    juce::File writeFile (const juce::String& name, const juce::String& content)
    {
        auto file = folder.getChildFile (name);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns a file.
        EXPECT_TRUE (file.replaceWithText (content));
        return file;
    }

    // A preset file as another program could have written it.
    juce::File writePreset (const juce::String& fileName, const MasterPreset& preset)
    {
        // Builds the JSON text directly and leaves the store untouched, so the preset is known
        // only to the file until a test imports it.
        return writeFile (fileName, StoreJson::render (presetToVar (preset)));
    }

    // Replaces the stored list rather than adding to it: fillStore (29) leaves "Stored 0" to
    // "Stored 28", whatever was there before. A model that already exists does not notice.
    void fillStore (int count)
    {
        std::vector<MasterPreset> presets;
        for (int i = 0; i < count; ++i)
            presets.push_back (makeUserPreset ("Stored " + juce::String (i)));
        saveUserPresets (presets);
    }

    juce::File folder;
    uitest::FakeDesktopServices desktop;
};

// The two limit texts differ only in their last words, so comparing the full message also shows
// which action was refused.
const juce::String saveLimitText = "You've reached the 30-preset limit. Delete a saved preset before adding a new one.";
const juce::String importLimitText = "You've reached the 30-preset limit. Delete a saved preset before importing a new one.";

bool hasOnlyWindowsLineEnds (const juce::String& text)
{
    // Needs at least one "\r\n" and no "\n" outside such a pair. "a\r\nb\n" becomes "ab\n" once
    // the pairs are removed and fails; text on a single line fails the first half.
    return text.contains ("\r\n") && ! text.replace ("\r\n", "").containsChar ('\n');
}
} // namespace

TEST_F (MasterPresetFiles, TheSaveDialogOpensOnlyBelowTheLimit)
{
    // The two sides of the limit: 29 stored presets leave one free place, 30 leave none.
    for (int stored : { 29, 30 })
    {
        SCOPED_TRACE (stored);
        fillStore (stored);
        // The fake outlives the pass, so its records are emptied to make the counts below those of
        // this pass alone.
        desktop.dialogs.clear();
        desktop.notices.clear();
        Rig rig;
        rig.saveButton.onClick();

        if (stored == 30)
        {
            // At the limit the notice replaces the dialog, so the user is not asked for a name
            // that could not be stored.
            EXPECT_TRUE (desktop.dialogs.empty());
            ASSERT_EQ (desktop.notices.size(), 1u);
            EXPECT_EQ (desktop.notices[0].title, "Preset Limit Reached");
            EXPECT_EQ (desktop.notices[0].message, saveLimitText);
            continue;
        }

        ASSERT_EQ (desktop.dialogs.size(), 1u);
        const auto& dialog = desktop.dialogs[0].dialog;
        EXPECT_EQ (dialog.title, "Save Master Preset");
        EXPECT_EQ (dialog.message, "Name this preset:");
        EXPECT_EQ (dialog.icon, juce::MessageBoxIconType::NoIcon);
        ASSERT_EQ (dialog.fields.size(), 1);
        EXPECT_EQ (dialog.fields[0].name, "name");
        EXPECT_EQ (dialog.fields[0].initialText, "My Preset");
        EXPECT_EQ (dialog.fields[0].maxLength, 64);
        ASSERT_EQ (dialog.buttons.size(), 2);
        EXPECT_EQ (dialog.buttons[0].text, "Save");
        // The result numbers are what the other tests pass to answerDialog: 1 confirms and 0
        // cancels.
        EXPECT_EQ (dialog.buttons[0].result, 1);
        EXPECT_EQ (dialog.buttons[0].key, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (dialog.buttons[1].text, "Cancel");
        EXPECT_EQ (dialog.buttons[1].result, 0);
        EXPECT_EQ (dialog.buttons[1].key, juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (desktop.notices.empty());
    }
}

TEST_F (MasterPresetFiles, SavingStoresTheCurrentSettingsUnderTheTrimmedName)
{
    Rig rig;
    rig.model->startUp (juce::AudioProcessor::wrapperType_VST3);
    rig.controlBox.setSelectedItemIndex (4, juce::sendNotificationSync);
    // Id 0 means no selection in a JUCE combo box, which is the index -1 expected in the stored
    // preset below.
    rig.atmosphereBox.setSelectedId (0, juce::sendNotificationSync);
    // The parameters are set after the boxes, so values applied by a box choice cannot replace
    // them before the save.
    setParameter (*rig.processor, ParamIDs::motionAmount, 33.0f);
    setParameter (*rig.processor, ParamIDs::atmosphereDelayRate, 1.0f);

    rig.saveButton.onClick();
    ASSERT_TRUE (desktop.answerDialog (1, { "  Warm Room  " }));
    EXPECT_FALSE (desktop.isNewestDialogOpen());

    const auto stored = loadUserPresets();
    ASSERT_EQ (stored.size(), 1u);
    const auto& preset = stored[0];
    EXPECT_EQ (preset.name, "Warm Room");
    EXPECT_EQ (preset.author, "");
    EXPECT_EQ (preset.controlPresetIndex, 4);
    EXPECT_EQ (preset.characterPresetIndex, 0);
    EXPECT_EQ (preset.atmospherePresetIndex, -1);
    EXPECT_EQ (preset.powerPresetIndex, 0);
    ASSERT_EQ (preset.values.size(), 30u);
    for (size_t i = 0; i < 30; ++i)
    {
        // The values must come in the order of the parameter id list, not just be present.
        EXPECT_EQ (preset.values[i].id, getMasterPresetParameterIds()[(int) i]);
        // Compares with the live parameters instead of fixed numbers, so untouched parameters are
        // covered too. The tolerance allows for rounding on the way through the parameter range
        // and the file.
        EXPECT_NEAR (preset.values[i].v, rig.value (preset.values[i].id), 1.0e-4f) << preset.values[i].id;
    }

    EXPECT_EQ (rig.model->getCurrentPresetName(), "Warm Room");
    EXPECT_EQ (rig.nameButton.getButtonText(), "Warm Room");
    EXPECT_TRUE (rig.deleteButton.isVisible());
    EXPECT_TRUE (rig.favouriteButton.isEnabled());
    EXPECT_EQ (namesOf (rig.model->getUserPresets()), juce::StringArray ("Warm Room"));

    // The next start finds it among the user presets.
    rig.model = nullptr;
    // The old model and its list are gone, so the name can only have come from the store.
    rig.makeModel();
    EXPECT_EQ (namesOf (rig.model->getUserPresets()), juce::StringArray ("Warm Room"));
}

TEST_F (MasterPresetFiles, CancelOrABlankNameSavesNothing)
{
    // The first row cancels with a usable name; the others confirm names of which nothing is left
    // after cleaning. "\x01" is a control character and not white space, so trimming alone would
    // leave the last name non-empty.
    const struct { int result; const char* typed; } cases[] {
        { 0, "Warm Room" }, { 1, "" }, { 1, "    " }, { 1, "\t\r\n\x01" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        Rig rig;
        // Gives the model a current preset, so the check below can tell an unchanged name from one
        // that was cleared.
        rig.model->applyMasterPreset ("Gloss");
        rig.saveButton.onClick();
        ASSERT_TRUE (desktop.answerDialog (c.result, { c.typed }));
        EXPECT_FALSE (desktop.isNewestDialogOpen());
        // The file does not exist at the start, so its absence shows that nothing was written, not
        // even an empty list.
        EXPECT_FALSE (getMasterPresetsFile().exists());
        EXPECT_EQ (rig.model->getCurrentPresetName(), "Gloss");
        EXPECT_TRUE (desktop.notices.empty());
    }
}

TEST_F (MasterPresetFiles, TheLimitHoldsWhenTheDialogCompletes)
{
    // One free place lets the dialog open, so the refusal has to come from a second check when the
    // dialog is answered.
    fillStore (29);
    Rig rig;
    rig.model->applyMasterPreset ("Gloss");
    rig.saveButton.onClick();
    ASSERT_TRUE (desktop.isNewestDialogOpen());

    // Another instance saves the thirtieth while the dialog is open.
    std::vector<MasterPreset> elsewhere;
    // Goes straight to the store: it now holds 30 presets while the model still has the 29 it read
    // at its start.
    ASSERT_TRUE (addUserPreset (makeUserPreset ("From elsewhere"), elsewhere));

    ASSERT_TRUE (desktop.answerDialog (1, { "Late" }));
    ASSERT_EQ (desktop.notices.size(), 1u);
    EXPECT_EQ (desktop.notices[0].message, saveLimitText);
    const auto stored = loadUserPresets();
    EXPECT_EQ (stored.size(), 30u);
    EXPECT_FALSE (namesOf (stored).contains ("Late"));
    EXPECT_EQ (rig.model->getCurrentPresetName(), "Gloss");
    EXPECT_FALSE (desktop.isNewestDialogOpen());

    // The model now knows the list is full: "+" shows the limit at once.
    EXPECT_EQ (namesOf (rig.model->getUserPresets()), namesOf (stored));
    rig.saveButton.onClick();
    // Still the one dialog from before, while the notices went from one to two: the second click
    // was refused without asking for a name.
    EXPECT_EQ (desktop.dialogs.size(), 1u);
    EXPECT_EQ (desktop.notices.size(), 2u);
}

TEST_F (MasterPresetFiles, SavedNamesAreUniqueAndBounded)
{
    const juce::String longName = juce::String::repeatedString ("L", 64);
    // "Default" and "Clean Slate" get a number although the user list lacks them, so names outside
    // that list are reserved too. In the last row the 64-character name is taken; " (2)" needs 4
    // characters, so the name is cut to 60 and the result is again 64 long. Control characters are
    // dropped inside a name as well, not only at its ends.
    const struct { juce::String typed, saved; } cases[] {
        { "Fresh", "Fresh" },
        { "Warm Room", "Warm Room (3)" },   // "Warm Room (2)" is taken too
        { "Mine", "Mine (2)" },
        { "Default", "Default (2)" },
        { "Clean Slate", "Clean Slate (2)" },
        { "warm room", "warm room" },       // names are told apart by case
        { "Later", "Later (2)" },           // stored by another instance after this one started
        { "  Tidy  ", "Tidy" },
        { "Tab\tIn\x01side\n", "TabInside" },
        { juce::String::repeatedString ("y", 100), juce::String::repeatedString ("y", 64) },
        { longName, juce::String::repeatedString ("L", 60) + " (2)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.toStdString());
        // Resets the store for this pass to three presets. The long name makes four, "Later" five
        // and the save under test six, the size asserted below.
        saveUserPresets (userPresetsNamed ({ "Warm Room", "Warm Room (2)", "Mine" }));
        {
            auto withLong = loadUserPresets();
            withLong.push_back (makeUserPreset (longName));
            saveUserPresets (withLong);
        }
        // Built between the two writes on purpose: this model knows four names and not "Later", so
        // that clash can be seen only by reading the store again when saving.
        Rig rig;
        {
            auto later = loadUserPresets();
            later.push_back (makeUserPreset ("Later"));
            saveUserPresets (later);
        }

        rig.saveButton.onClick();
        ASSERT_TRUE (desktop.answerDialog (1, { c.typed }));

        const auto stored = loadUserPresets();
        ASSERT_EQ (stored.size(), 6u);
        // A new preset goes to the end of the list, which is why back() is the one to look at.
        EXPECT_EQ (stored.back().name, c.saved);
        EXPECT_EQ (rig.model->getCurrentPresetName(), c.saved);
        EXPECT_EQ (rig.nameButton.getButtonText(), c.saved);
        // The new preset is the one a lookup finds.
        EXPECT_EQ (rig.model->findMasterPreset (c.saved), &rig.model->getUserPresets().back());
    }
}

TEST_F (MasterPresetFiles, ALateOrStaleDialogResultDoesNothing)
{
    Rig rig;
    rig.saveButton.onClick();
    rig.saveButton.onClick();
    // Both requests stay recorded, so the callback of the replaced dialog can still be called by
    // hand. answerDialog would reach the newest one instead.
    ASSERT_EQ (desktop.dialogs.size(), 2u);
    // The second dialog replaced the first.
    EXPECT_FALSE (*desktop.dialogs[0].open);
    EXPECT_TRUE (*desktop.dialogs[1].open);

    // Framework dialogs can still call back after they were deleted: the result touches nothing.
    desktop.dialogs[0].onDone (0, {});
    EXPECT_TRUE (*desktop.dialogs[1].open);
    // A confirmation with a usable name would save if the callback were still live, which makes
    // this a stronger check than the cancel above.
    desktop.dialogs[0].onDone (1, { "Ghost" });
    EXPECT_FALSE (getMasterPresetsFile().exists());

    ASSERT_TRUE (desktop.answerDialog (1, { "Real" }));
    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray ("Real"));

    // The export dialog and the chooser follow the same rule.
    rig.model->exportSelectedPresetToDisk();
    rig.model->exportSelectedPresetToDisk();
    // Two save dialogs and two export dialogs, so the exports are at index 2 and 3. They could
    // open because "Real", just saved, is the current user preset.
    ASSERT_EQ (desktop.dialogs.size(), 4u);
    desktop.dialogs[2].onDone (1, { "Ghost" });
    EXPECT_TRUE (desktop.choosers.empty());
    EXPECT_TRUE (*desktop.dialogs[3].open);

    const auto file = writePreset ("Night.vlpreset", makeUserPreset ("Night"));
    rig.model->importPresetFromDisk();
    rig.model->importPresetFromDisk();
    ASSERT_EQ (desktop.choosers.size(), 2u);
    EXPECT_FALSE (*desktop.choosers[0].open);
    desktop.choosers[0].onChosen ({ file });
    // The one preset is still "Real": the file given to the replaced chooser was not imported.
    EXPECT_EQ (loadUserPresets().size(), 1u);

    // Results that arrive after the model has gone.
    rig.saveButton.onClick();
    // Copies of the callbacks are taken while the model lives and are called after it has gone.
    // They must find out for themselves that it no longer exists, since using it then would touch
    // freed memory.
    auto lateSave = desktop.dialogs.back().onDone;
    auto lateImport = desktop.choosers.back().onChosen;
    rig.model = nullptr;
    // Destroying the model also closes the dialog and the chooser it had open.
    EXPECT_FALSE (desktop.isNewestDialogOpen());
    EXPECT_FALSE (desktop.isNewestChooserOpen());
    lateSave (1, { "After" });
    lateImport ({ file });
    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray ("Real"));
}

TEST_F (MasterPresetFiles, TheImportChooserOpensOnlyBelowTheLimit)
{
    fillStore (30);
    Rig rig;
    // The menu result -1 starts an import, as -2 starts an export further down.
    rig.model->handleMasterPresetMenuResult (-1, {});
    EXPECT_TRUE (desktop.choosers.empty());
    ASSERT_EQ (desktop.notices.size(), 1u);
    EXPECT_EQ (desktop.notices[0].title, "Preset Limit Reached");
    EXPECT_EQ (desktop.notices[0].message, importLimitText);

    // With 29 the chooser opens; the store filling up meanwhile still stops the import.
    fillStore (29);
    // The old model still holds the list of 30, so a new one is made to read the 29 now stored.
    rig.model = nullptr;
    rig.makeModel();
    rig.model->handleMasterPresetMenuResult (-1, {});
    ASSERT_EQ (desktop.choosers.size(), 1u);
    const auto& request = desktop.choosers[0].request;
    EXPECT_EQ (request.title, "Import a VELMOR preset");
    EXPECT_EQ (request.initialLocation, juce::File());
    EXPECT_EQ (request.patterns, "*.vlpreset");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    std::vector<MasterPreset> elsewhere;
    // Fills the last place after the chooser has opened, so the limit has to be checked again when
    // a file is chosen.
    ASSERT_TRUE (addUserPreset (makeUserPreset ("From elsewhere"), elsewhere));
    ASSERT_TRUE (desktop.answerChooser ({ writePreset ("Night.vlpreset", makeUserPreset ("Night")) }));
    ASSERT_EQ (desktop.notices.size(), 2u);
    EXPECT_EQ (desktop.notices[1].message, importLimitText);
    EXPECT_FALSE (namesOf (loadUserPresets()).contains ("Night"));
    // The refused preset was not applied either, so there is still no current name.
    EXPECT_EQ (rig.model->getCurrentPresetName(), "");
}

TEST_F (MasterPresetFiles, ImportsKeepABoundedCopyAndApplyIt)
{
    // Every master-preset parameter twice (the first counts) and many more of no parameter.
    MasterPreset big = makeUserPreset ("  Night\tDrive  ", {}, { 1, 2, 9, 3 });
    big.author = juce::String::repeatedString ("a", 100000);
    // The first round gives 2 for the reverb decay and 1 for the rest; the second gives 0.5
    // throughout. A reader that let the last value win would end with 0.5. With the foreign ids
    // the file holds 30 + 30 + 20000 = 20060 values.
    for (const auto& id : getMasterPresetParameterIds())
        big.values.push_back ({ id, id == ParamIDs::atmosphereReverbDecay ? 2.0f : 1.0f });
    for (const auto& id : getMasterPresetParameterIds())
        big.values.push_back ({ id, 0.5f });
    for (int i = 0; i < 20000; ++i)
        big.values.push_back ({ "foreign_" + juce::String (i), (float) i });

    saveUserPresets ({ makeUserPreset ("Warm Room", { { ParamIDs::motionAmount, 11.0f } }) });

    // One import: the file to write, the name it should be stored under and the live motion amount
    // expected once it is applied. "Warm Room" is stored with 11, so the 55 in the second row
    // tells the imported preset from the earlier one. The last row has no values and expects 0.
    struct Case
    {
        juce::String what, fileName;
        MasterPreset preset;
        juce::String storedAs;
        float motionAmount;
    };
    const Case cases[] {
        { "a plain preset", "Night.vlpreset", makeUserPreset ("Night", { { ParamIDs::motionAmount, 44.0f } }), "Night", 44.0f },
        { "an existing name", "Warm Room.vlpreset", makeUserPreset ("Warm Room", { { ParamIDs::motionAmount, 55.0f } }), "Warm Room (2)", 55.0f },
        { "a factory name", "Gloss.vlpreset", makeUserPreset ("Gloss", { { ParamIDs::motionAmount, 66.0f } }), "Gloss (2)", 66.0f },
        { "a huge preset", "Big.vlpreset", big, "NightDrive", 1.0f },
        { "a huge name", "Long.vlpreset", makeUserPreset (juce::String::repeatedString ("n", 100000)), juce::String::repeatedString ("n", 64), 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts the pass with one stored preset again, so the import is at index 1 and the names
        // do not collide with those of earlier passes.
        saveUserPresets ({ makeUserPreset ("Warm Room", { { ParamIDs::motionAmount, 11.0f } }) });
        Rig rig;
        rig.model->importPresetFromDisk();
        ASSERT_TRUE (desktop.answerChooser ({ writePreset (c.fileName, c.preset) }));
        EXPECT_TRUE (desktop.notices.empty());

        const auto stored = loadUserPresets();
        ASSERT_EQ (stored.size(), 2u);
        const auto& imported = stored[1];
        EXPECT_EQ (imported.name, c.storedAs);
        EXPECT_LE (imported.author.length(), 64);
        EXPECT_LE (imported.values.size(), 30u);
        // In bytes. A 100000-character name or author, or the 20000 foreign values, would go far
        // beyond this, so the bound shows that they were cut before storing.
        EXPECT_LT (getMasterPresetsFile().getSize(), 8000);

        // The imported preset is applied and current, not an earlier one of its name.
        EXPECT_EQ (rig.model->getCurrentPresetName(), c.storedAs);
        EXPECT_TRUE (rig.deleteButton.isVisible());
        EXPECT_EQ (namesOf (rig.model->getUserPresets()), namesOf (stored));
        // Reads the live parameter, so storing the preset without applying it would fail here.
        EXPECT_EQ (rig.value (ParamIDs::motionAmount), c.motionAmount);
    }

    // The huge preset keeps the first value of each of the thirty, in their order, and its indexes.
    const auto kept = loadUserPresets().back();
    // Confirms what the last pass left behind before one more import is added after it.
    ASSERT_EQ (kept.name, juce::String::repeatedString ("n", 64));
    Rig rig;
    rig.model->importPresetFromDisk();
    ASSERT_TRUE (desktop.answerChooser ({ writePreset ("Big.vlpreset", big) }));
    const auto bounded = loadUserPresets().back();
    EXPECT_EQ (bounded.author, juce::String::repeatedString ("a", 64));
    // The third of the four indexes given to makeUserPreset is the atmosphere one.
    EXPECT_EQ (bounded.atmospherePresetIndex, 9);
    ASSERT_EQ (bounded.values.size(), 30u);
    for (size_t i = 0; i < 30; ++i)
    {
        EXPECT_EQ (bounded.values[i].id, getMasterPresetParameterIds()[(int) i]);
        EXPECT_EQ (bounded.values[i].v, bounded.values[i].id == ParamIDs::atmosphereReverbDecay ? 2.0f : 1.0f);
    }
    EXPECT_FLOAT_EQ (rig.value (ParamIDs::atmosphereReverbDecay), 2.0f);
    // The 9 can come only from the atmosphere index: the values the file gives for real parameters
    // are 2, 1 or 0.5.
    EXPECT_EQ (rig.value (ParamIDs::atmosphereReverbCurve), 9.0f);
}

TEST_F (MasterPresetFiles, FilesThatAreNoPresetsAreRefusedOrIgnored)
{
    const auto notice = [] (const char* fileName)
    {
        return "\"" + juce::String (fileName) + "\" isn't a valid VELMOR preset file.";
    };

    // Each row makes its choice only when its pass calls it. In the blank-name row the C++ "\\t"
    // puts the JSON escape \t into the file, so the name is read as spaces and a tab and counts as
    // empty.
    const struct
    {
        const char* what;
        std::function<juce::Array<juce::File> (const juce::File&)> choose;
        juce::String message; // empty: nothing is shown
    } cases[] {
        { "no \"values\"", [this] (auto&) { return juce::Array<juce::File> { writeFile ("Night.vlpreset", "{\"name\": \"Night\"}") }; },
          notice ("Night.vlpreset") },
        { "not JSON", [this] (auto&) { return juce::Array<juce::File> { writeFile ("Broken.vlpreset", "{\"name\": ") }; },
          notice ("Broken.vlpreset") },
        { "an array", [this] (auto&) { return juce::Array<juce::File> { writeFile ("List.vlpreset", "[]") }; }, notice ("List.vlpreset") },
        { "a blank name", [this] (auto&) { return juce::Array<juce::File> { writeFile ("Blank.vlpreset", "{\"name\": \" \\t \", \"values\": []}") }; },
          notice ("Blank.vlpreset") },
        { "a folder", [] (const juce::File& f) { return juce::Array<juce::File> { f }; }, {} },
        { "a vanished file", [] (const juce::File& f) { return juce::Array<juce::File> { f.getChildFile ("gone.vlpreset") }; }, {} },
        { "cancelled", [] (auto&) { return juce::Array<juce::File>(); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        desktop.notices.clear();
        Rig rig;
        rig.model->applyMasterPreset ("Gloss");
        rig.model->importPresetFromDisk();
        ASSERT_TRUE (desktop.answerChooser (c.choose (folder)));

        // A file that can be read but is no preset gets a notice. A folder, a missing file and an
        // empty choice are passed over in silence.
        if (c.message.isEmpty())
            EXPECT_TRUE (desktop.notices.empty());
        else
        {
            ASSERT_EQ (desktop.notices.size(), 1u);
            EXPECT_EQ (desktop.notices[0].title, "Import Failed");
            EXPECT_EQ (desktop.notices[0].message, c.message);
        }
        // No pass may create the store, so this also shows that earlier passes saved nothing.
        EXPECT_FALSE (getMasterPresetsFile().exists());
        EXPECT_EQ (rig.model->getCurrentPresetName(), "Gloss");
    }
}

TEST_F (MasterPresetFiles, ExportWritesTheCurrentUserPresetWithAnAuthor)
{
    // Just two values and four different indexes, so reading the file back shows whether it was
    // filled up or had its indexes mixed.
    auto warmRoom = makeUserPreset ("Warm Room", { { ParamIDs::motionAmount, 42.0f }, { ParamIDs::powerAmount, 7.5f } }, { 1, 2, 3, 4 });
    saveUserPresets ({ warmRoom, makeUserPreset ("AC/DC: Live?") });
    Rig rig;

    // Only a user preset can be exported.
    rig.model->applyMasterPreset ("Gloss");
    // Gloss is a factory preset, so the export ends before any dialog appears.
    rig.model->handleMasterPresetMenuResult (-2, {});
    EXPECT_TRUE (desktop.dialogs.empty());

    rig.model->applyMasterPreset ("Warm Room");
    rig.model->handleMasterPresetMenuResult (-2, {});
    ASSERT_EQ (desktop.dialogs.size(), 1u);
    const auto& dialog = desktop.dialogs[0].dialog;
    EXPECT_EQ (dialog.title, "Export Preset");
    EXPECT_EQ (dialog.message, "Author name (shown to anyone who imports this -- leave blank for none):");
    ASSERT_EQ (dialog.fields.size(), 1);
    EXPECT_EQ (dialog.fields[0].name, "author");
    EXPECT_EQ (dialog.fields[0].initialText, "");
    ASSERT_EQ (dialog.buttons.size(), 2);
    EXPECT_EQ (dialog.buttons[0].text, "Export");
    EXPECT_EQ (dialog.buttons[0].result, 1);
    EXPECT_EQ (dialog.buttons[1].text, "Cancel");
    EXPECT_EQ (dialog.buttons[1].result, 0);

    ASSERT_TRUE (desktop.answerDialog (1, { "  Ana  " }));
    EXPECT_FALSE (desktop.isNewestDialogOpen());

    // Export takes two steps: the chooser appears only once the author dialog has been confirmed.
    ASSERT_EQ (desktop.choosers.size(), 1u);
    const auto& request = desktop.choosers[0].request;
    EXPECT_EQ (request.title, "Export \"Warm Room\"");
    EXPECT_EQ (request.initialLocation,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Warm Room.vlpreset"));
    EXPECT_EQ (request.patterns, "*.vlpreset");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting);

    // Differs from the suggested path, so the export must write to the file chosen.
    const auto target = folder.getChildFile ("Exported.vlpreset");
    ASSERT_TRUE (desktop.answerChooser ({ target }));
    EXPECT_TRUE (desktop.notices.empty());

    const auto text = target.loadFileAsString();
    EXPECT_TRUE (hasOnlyWindowsLineEnds (text));
    EXPECT_TRUE (text.contains ("\"author\": \"Ana\"")) << text;
    MasterPreset back;
    // Reads the file back with the preset loader, so the export has to be a valid preset and not
    // only contain the right text.
    ASSERT_TRUE (loadPresetFromFile (target, back));
    EXPECT_EQ (back.name, "Warm Room");
    EXPECT_EQ (back.atmospherePresetIndex, 3);
    ASSERT_EQ (back.values.size(), 2u);
    EXPECT_EQ (back.values[1].v, 7.5f);
    // The author went to the file only.
    EXPECT_EQ (loadUserPresets()[0].author, "");
    EXPECT_EQ (rig.model->getUserPresets()[0].author, "");

    // A blank author writes an empty one; the name becomes a legal file name; deleting the
    // preset while its export is under way does not reach the export.
    rig.model->applyMasterPreset ("AC/DC: Live?");
    rig.model->exportSelectedPresetToDisk();
    // Removes the preset between the two steps, so the export must have taken its own copy when it
    // began.
    rig.model->deleteSelectedPreset();
    ASSERT_TRUE (desktop.answerDialog (1, { "   " }));
    ASSERT_EQ (desktop.choosers.size(), 2u);
    const auto suggested = desktop.choosers[1].request.initialLocation;
    EXPECT_EQ (suggested.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    // JUCE removes characters that are illegal in file names, so the suggestion is "ACDC
    // Live.vlpreset". The chooser title and the name inside the file keep the full "AC/DC: Live?".
    EXPECT_EQ (suggested.getFileName(), juce::File::createLegalFileName ("AC/DC: Live?") + ".vlpreset");
    EXPECT_FALSE (suggested.getFileName().containsAnyOf ("/:?"));
    EXPECT_EQ (desktop.choosers[1].request.title, "Export \"AC/DC: Live?\"");
    ASSERT_TRUE (desktop.answerChooser ({ target }));
    EXPECT_TRUE (target.loadFileAsString().contains ("\"author\": \"\""));
    EXPECT_TRUE (target.loadFileAsString().contains ("\"name\": \"AC/DC: Live?\""));

    // Cancelling either step writes nothing.
    ASSERT_TRUE (target.deleteFile());
    // The target was deleted just before, so finding it below would mean that one of the cancelled
    // exports wrote it.
    rig.model->applyMasterPreset ("Warm Room");
    rig.model->exportSelectedPresetToDisk();
    ASSERT_TRUE (desktop.answerDialog (0, { "Ana" }));
    // Still the two choosers from before: cancelling the author dialog ends the export there.
    EXPECT_EQ (desktop.choosers.size(), 2u);
    rig.model->exportSelectedPresetToDisk();
    ASSERT_TRUE (desktop.answerDialog (1, { "Ana" }));
    // An empty list of files is how a cancelled chooser reports back.
    ASSERT_TRUE (desktop.answerChooser ({}));
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (desktop.notices.empty());
}

TEST_F (MasterPresetFiles, AnExportThatCannotBeWrittenSaysWhere)
{
    saveUserPresets ({ makeUserPreset ("Warm Room") });
    Rig rig;
    rig.model->applyMasterPreset ("Warm Room");
    rig.model->exportSelectedPresetToDisk();
    ASSERT_TRUE (desktop.answerDialog (1, {}));

    // Below a regular file nothing can be written, whoever runs the test.
    const auto blocker = writeFile ("not a folder", "x");
    // A regular file cannot have children, so the write fails even for an administrator, whom a
    // read-only folder might not stop.
    const auto target = blocker.getChildFile ("Warm Room.vlpreset");
    ASSERT_TRUE (desktop.answerChooser ({ target }));

    ASSERT_EQ (desktop.notices.size(), 1u);
    EXPECT_EQ (desktop.notices[0].title, "Export Failed");
    // The notice gives the full path, not just the file name that the import notice shows.
    EXPECT_EQ (desktop.notices[0].message, "Couldn't write to \"" + target.getFullPathName() + "\".");
}

TEST_F (MasterPresetFiles, TwoInstancesOnOneSettingsFolderKeepEachOthersChanges)
{
    saveUserPresets ({ makeUserPreset ("Old") });
    // Both models read the store while it holds only "Old", so each has to learn of the other's
    // changes later.
    Rig first, second;

    first.saveButton.onClick();
    ASSERT_TRUE (desktop.answerDialog (1, { "From First" }));
    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray ("Old", "From First"));

    // The second still holds the list it read at start; its delete keeps the first's save.
    second.model->applyMasterPreset ("Old");
    second.deleteButton.onClick();
    // Had the second written back its own list without "Old", the store would now be empty and the
    // first's save lost.
    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray ("From First"));
    // The delete also refreshed the second's list, which now has a preset that it did not save
    // itself.
    EXPECT_EQ (namesOf (second.model->getUserPresets()), juce::StringArray ("From First"));

    second.saveButton.onClick();
    ASSERT_TRUE (desktop.answerDialog (1, { "From Second" }));
    // The same check the other way round: the first deletes its own preset without having been
    // told of "From Second".
    first.model->applyMasterPreset ("From First");
    first.deleteButton.onClick();
    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray ("From Second"));

    first.model->applyMasterPreset ("Gloss");
    first.favouriteButton.onClick();
    second.model->applyMasterPreset ("Neon");
    second.favouriteButton.onClick();
    // Favourites are merged as well: the second adds "Neon" after the "Gloss" that the first had
    // stored since both started.
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ("Gloss", "Neon"));
}

TEST_F (MasterPresetFiles, TheFrameworkSaveDialogTakesSixtyFourCharactersAndClosesWithTheModel)
{
    // Finds the window anew on each call and gives null when there is none, so the same helper
    // serves to check that a window has closed.
    const auto findAlertWindow = []() -> juce::AlertWindow*
    {
        const auto windows = uitest::desktopWindows<juce::AlertWindow>();
        return windows.empty() ? nullptr : windows.front();
    };

    setDesktopServices (nullptr); // the framework's own dialogs
    Rig rig;
    rig.saveButton.onClick();
    // The real window appears asynchronously, so messages have to be processed before it can be
    // looked up. The same holds for the waits below, where a result or a closing has to get
    // through.
    uitest::pumpMessages (50);
    auto* window = findAlertWindow();
    ASSERT_NE (window, nullptr);
    auto* field = window->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "My Preset");

    field->selectAll();
    // Replaces the selected text through the field's input limit, as typing would, so 100
    // characters end up as 64.
    field->insertTextAtCaret (juce::String::repeatedString ("z", 100));
    EXPECT_EQ (field->getText().length(), 64);
    // Ends the window with the result of its "Save" button, as a click on it would.
    window->exitModalState (1);
    uitest::pumpMessages (50);
    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray (juce::String::repeatedString ("z", 64)));
    EXPECT_EQ (findAlertWindow(), nullptr);

    rig.saveButton.onClick();
    uitest::pumpMessages (50);
    ASSERT_NE (findAlertWindow(), nullptr);
    // Destroys the model with its dialog open: the window has to close with it and the preset
    // count has to stay at one.
    rig.model = nullptr;
    uitest::pumpMessages (50);
    EXPECT_EQ (findAlertWindow(), nullptr);
    EXPECT_EQ (loadUserPresets().size(), 1u);
    // Puts the fake back, so the fixture is torn down with the services it had before this test
    // changed them.
    setDesktopServices (&desktop);
}
