/*
 * Checks how the model finds, applies, steps through, favourites, deletes and lists named master
 * presets. Stored user presets are written before a Rig is built, because the model is expected to
 * know them from then on. A test then applies presets by name or presses the Rig's buttons, and
 * compares parameter values, button states, box changes and the lists read back from the settings
 * files. Where writes are counted, the WriteRecorder is created after the preparing writes, so
 * that it holds just what the model wrote. Several tests run a table of cases with a new Rig for
 * each case, so that no current preset carries over.
 */
#include "ui/MasterPresetTestRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace presettest;

namespace
{
// Adds nothing to SettingsTest; the subclass gives these tests a suite name of their own.
class MasterPresetModel : public SettingsTest {};

// "Clean Slate" with its own module presets, a decay of 2.0 and no power_post_atmosphere.
MasterPreset presetLackingPostAtmosphere()
{
    // This is a copy, so the changes below leave the factory list as it is.
    auto preset = factoryPreset ("Clean Slate");
    preset.name = "Lacks Post";
    preset.isUser = true;
    preset.category = {};
    // The four indices all differ, so two module presets applied to each other's box would show up
    // as wrong parameter values.
    preset.controlPresetIndex = 2;
    preset.characterPresetIndex = 3;
    preset.atmospherePresetIndex = 9;
    preset.powerPresetIndex = 4;
    // The values are copied into a new list instead of being erased during the loop. The decay is
    // changed in the loop's own copy before it is pushed, and the order of the remaining values is
    // kept.
    std::vector<PresetValue> values;
    for (auto v : preset.values)
    {
        if (v.id == ParamIDs::atmosphereReverbDecay)
            v.v = 2.0f;
        if (v.id != ParamIDs::powerPostAtmosphere)
            values.push_back (v);
    }
    preset.values = values;
    return preset;
}

// A menu as lines of text: "#id text", "(off)" for a disabled item, "(ticked)", "---" for a
// separator, "name >" before a submenu's indented items. The factory categories' items are listed
// only when asked for.
void describeMenu (const juce::PopupMenu& menu, std::vector<std::string>& lines, bool withFactory, int depth = 0)
{
    // Two spaces per level: an item of a top-level submenu has depth 1 and starts with "  #".
    const std::string indent ((size_t) depth * 2, ' ');
    // The iterator stays on one level unless told to recurse, so submenus are entered by hand
    // below. That is what lets a submenu's heading be listed without its items.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.push_back (indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.push_back (indent + item.text.toStdString() + " >");
            // A submenu left out here still has its "name >" line, which is why the expected menus
            // contain the bare category headings.
            if (withFactory || item.text == "Favorites" || item.text == "User Presets")
                describeMenu (*item.subMenu, lines, withFactory, depth + 1);
        }
        else
            lines.push_back (indent + "#" + std::to_string (item.itemID) + " " + item.text.toStdString()
                             + (item.isEnabled ? "" : " (off)") + (item.isTicked ? " (ticked)" : ""));
    }
}

// Starts the recursive overload at depth 0 with an empty list. Factory items are left out by
// default, which keeps the expected menus short.
std::vector<std::string> describeMenu (const juce::PopupMenu& menu, bool withFactory = false)
{
    std::vector<std::string> lines;
    describeMenu (menu, lines, withFactory);
    return lines;
}

// Gives one heading for each run of neighbouring presets with the same category, as only the last
// line is compared. Three "Basic Male" presets in a row give one "Basic Male >"; a category that
// came back later would be listed twice.
std::vector<std::string> factoryCategoryLines()
{
    std::vector<std::string> lines;
    for (const auto& p : getFactoryPresets())
        if (lines.empty() || lines.back() != p.category.toStdString() + " >")
            lines.push_back (p.category.toStdString() + " >");
    return lines;
}
} // namespace

TEST_F (MasterPresetModel, DefaultHoldsEveryParameterAtItsDefault)
{
    Rig rig;
    // Moves one parameter off its default first. The preset must still hold 1.8 for the decay,
    // which shows that it is made from the defaults and not from the current values.
    setParameter (*rig.processor, ParamIDs::atmosphereReverbDecay, 7.0f);
    const auto preset = makeDefaultMasterPreset (rig.processor->apvts);

    EXPECT_EQ (preset.name, "Default");
    EXPECT_FALSE (preset.isUser);
    EXPECT_EQ (preset.category, "");
    EXPECT_EQ (preset.controlPresetIndex + preset.characterPresetIndex + preset.atmospherePresetIndex + preset.powerPresetIndex, 0);

    const auto& ids = getMasterPresetParameterIds();
    ASSERT_EQ (preset.values.size(), 30u);
    // Lists just the parameters whose default is not zero; an id not found here is expected to be
    // 0.
    const std::map<juce::String, float> expected {
        { ParamIDs::atmosphereReverbDecay, 1.8f }, { ParamIDs::controlDeesserFreq, 5200.0f }, { ParamIDs::characterHighCut, 1.0f },
        { ParamIDs::atmosphereDelayRate, 2.0f }, { ParamIDs::atmosphereReverbOn, 1.0f }, { ParamIDs::atmosphereDelayOn, 1.0f },
        { ParamIDs::atmosphereHighCut, 1.0f },
    };
    for (size_t i = 0; i < preset.values.size(); ++i)
    {
        // The order counts as well as the contents: value i must belong to id i.
        EXPECT_EQ (preset.values[i].id, ids[(int) i]);
        const auto known = expected.find (ids[(int) i]);
        EXPECT_FLOAT_EQ (preset.values[i].v, known != expected.end() ? known->second : 0.0f) << ids[(int) i];
    }
}

// The stored list repeats "Default", a factory name and one of its own names. The motion amounts
// 1, 2 and 3 mark the entries, so the value found tells which of them the lookup returned.
TEST_F (MasterPresetModel, LookupTakesTheFirstOfANameInDefaultUserFactoryOrder)
{
    // A list written before names were kept unique.
    saveUserPresets ({ makeUserPreset ("Default", { { ParamIDs::motionAmount, 1.0f } }),
                       makeUserPreset ("Warm Room", { { ParamIDs::motionAmount, 2.0f } }),
                       makeUserPreset ("Warm Room", { { ParamIDs::motionAmount, 3.0f } }),
                       makeUserPreset ("Clean Slate") });
    Rig rig;
    auto& model = *rig.model;

    // Compares addresses, because the stored user preset is called "Default" too and a comparison
    // of names could not tell them apart.
    EXPECT_EQ (model.findMasterPreset ("Default"), &model.getDefaultPreset());
    ASSERT_NE (model.findMasterPreset ("Warm Room"), nullptr);
    EXPECT_EQ (model.findMasterPreset ("Warm Room")->values[0].v, 2.0f);
    ASSERT_NE (model.findMasterPreset ("Clean Slate"), nullptr);
    EXPECT_TRUE (model.findMasterPreset ("Clean Slate")->isUser);
    ASSERT_NE (model.findMasterPreset ("Glassline"), nullptr);
    EXPECT_EQ (model.findMasterPreset ("Glassline")->category, "Basic Male");
    // Names are matched with their case, and an empty name finds nothing, which leaves it free to
    // mean "no current preset".
    EXPECT_EQ (model.findMasterPreset ("glassline"), nullptr);
    EXPECT_EQ (model.findMasterPreset (""), nullptr);

    const auto names = model.collectMasterPresetNames();
    // "Default", four user presets and 48 factory presets make 53 names, so the last has index 52.
    // Repeated names stay in the list; only the lookup decides between them.
    ASSERT_EQ (names.size(), 1 + 4 + 48);
    EXPECT_EQ (names.joinIntoString ("|", 0, 6), "Default|Default|Warm Room|Warm Room|Clean Slate|Clean Slate");
    EXPECT_EQ (names[52], lastFactoryName());
}

TEST_F (MasterPresetModel, ApplyingWritesTheThirtyParametersAfterTheModulePresets)
{
    saveUserPresets ({ presetLackingPostAtmosphere() });
    Rig rig;
    // The two gate parameters and the megaphone switch lie outside the thirty and must keep these
    // values. The post atmosphere switch lies inside and is set to 1, so that its return to the
    // default of 0 can be seen.
    setParameter (*rig.processor, ParamIDs::controlGateAmount, 40.0f);
    setParameter (*rig.processor, ParamIDs::controlGateMode, 1.0f);
    setParameter (*rig.processor, ParamIDs::powerPostAtmosphere, 1.0f);
    setParameter (*rig.processor, ParamIDs::stageMegaphoneOn, 1.0f);

    WriteRecorder recorder (*rig.processor);
    rig.model->applyMasterPreset ("Lacks Post");

    const auto& ids = getMasterPresetParameterIds();
    // The decay is written twice, first by the atmosphere module preset and then by the master
    // preset. With the order reversed, the module preset would overwrite the master preset's
    // value. The post atmosphere switch is written once although the preset holds no value for it.
    for (const auto& id : ids)
        EXPECT_EQ (recorder.count (id), id == ParamIDs::atmosphereReverbDecay ? 2 : 1) << id;
    // Besides the thirty, only what the four module presets hold.
    auto others = recorder.writes;
    others.removeString (ParamIDs::atmosphereReverbDecay);
    for (const auto& id : ids)
        others.removeString (id);
    // Sorting makes the comparison independent of the order in which the boxes are set. The
    // expected ids therefore have to stand in sorted order.
    others.sort (false);
    EXPECT_EQ (others, juce::StringArray (ParamIDs::atmosphereReverbCurve, ParamIDs::characterEqCurve,
                                          ParamIDs::controlCompressorCurve, ParamIDs::powerPresetType));
    EXPECT_EQ (recorder.gestures, 0);

    // The preset's own decay wins over "Full Bloom"'s; the value it lacks takes its default.
    EXPECT_FLOAT_EQ (rig.value (ParamIDs::atmosphereReverbDecay), 2.0f);
    EXPECT_EQ (rig.value (ParamIDs::atmosphereReverbCurve), 9.0f);
    EXPECT_EQ (rig.value (ParamIDs::controlCompressorCurve), 2.0f);
    EXPECT_EQ (rig.value (ParamIDs::characterEqCurve), 3.0f);
    EXPECT_EQ (rig.value (ParamIDs::powerPresetType), 4.0f);
    EXPECT_EQ (rig.value (ParamIDs::powerPostAtmosphere), 0.0f);
    // These two come from the "Clean Slate" values that presetLackingPostAtmosphere() copied
    // unchanged.
    EXPECT_FLOAT_EQ (rig.value (ParamIDs::controlColorAmount), 134.0f);
    EXPECT_FLOAT_EQ (rig.value (ParamIDs::characterLowCut), 0.29f);
    EXPECT_EQ (rig.value (ParamIDs::controlGateAmount), 40.0f);
    EXPECT_EQ (rig.value (ParamIDs::controlGateMode), 1.0f);
    EXPECT_EQ (rig.value (ParamIDs::stageMegaphoneOn), 1.0f);

    EXPECT_EQ (rig.model->getCurrentPresetName(), "Lacks Post");
    EXPECT_EQ (rig.nameButton.getButtonText(), "Lacks Post");
    EXPECT_TRUE (rig.deleteButton.isVisible());
    // The extra parentheses keep the macro from splitting its arguments at the commas of the
    // array.
    EXPECT_EQ (rig.boxChanges, (std::array<int, 4> { 1, 1, 1, 1 }));

    // Again: the thirty once more, the module presets not, as every box shows its item already.
    recorder.writes.clear();
    rig.model->applyMasterPreset ("Lacks Post");
    // The first pass made 35 writes: the thirty, the decay once more and the four box parameters.
    // Now no box changes its item, so the five writes that came from the boxes do not happen.
    EXPECT_EQ (recorder.writes.size(), 30);
    EXPECT_EQ (rig.boxChanges, (std::array<int, 4> { 1, 1, 1, 1 }));

    // An unknown name changes nothing.
    recorder.writes.clear();
    rig.model->applyMasterPreset ("No Such Preset");
    EXPECT_TRUE (recorder.writes.isEmpty());
    EXPECT_EQ (rig.model->getCurrentPresetName(), "Lacks Post");
}

TEST_F (MasterPresetModel, ApplyingShowsTheDeleteButtonForUserPresetsOnly)
{
    saveUserPresets ({ makeUserPreset ("Mine") });
    Rig rig;

    // One Rig runs through all the cases, so the button has to appear, hide, appear again and hide
    // again. A button that is shown but not hidden afterwards fails at "Default".
    const struct { const char* name; bool deletable; } cases[] {
        { "Mine", true }, { "Default", false }, { "Mine", true }, { "Gloss", false },
    };
    for (const auto& c : cases)
    {
        rig.model->applyMasterPreset (c.name);
        EXPECT_EQ (rig.deleteButton.isVisible(), c.deletable) << c.name;
        EXPECT_EQ (rig.nameButton.getButtonText(), c.name);
    }
}

TEST_F (MasterPresetModel, AModulePresetIndexPastTheCardsListClearsItsBox)
{
    // The four indices are in the order control, character, atmosphere, power. For the power box 6
    // and 7 lie past the end of the list, and for the control box -1 lies before its start.
    saveUserPresets ({ makeUserPreset ("Six", {}, { 0, 0, 0, 6 }), makeUserPreset ("Seven", {}, { 0, 0, 0, 7 }),
                       makeUserPreset ("Minus", {}, { -1, 0, 0, 0 }) });

    const struct { const char* name; Rig::Box box; juce::String parameter; } cases[] {
        { "Six", Rig::power, ParamIDs::powerPresetType },
        { "Seven", Rig::power, ParamIDs::powerPresetType },
        { "Glassline", Rig::power, ParamIDs::powerPresetType }, // a factory preset with Power index 8
        { "Minus", Rig::control, ParamIDs::controlCompressorCurve },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        // Indexed by Rig::Box, so the order here has to match that enum.
        juce::ComboBox* boxes[] { &rig.controlBox, &rig.characterBox, &rig.atmosphereBox, &rig.powerBox };
        // Selects a valid item first, with a synchronous notification, so that the parameter is
        // already 3 on the next line. Without this start the test could not tell a cleared box
        // from one that was never set.
        boxes[c.box]->setSelectedItemIndex (3, juce::sendNotificationSync);
        ASSERT_EQ (rig.value (c.parameter), 3.0f);

        rig.model->applyMasterPreset (c.name);
        EXPECT_EQ (boxes[c.box]->getSelectedItemIndex(), -1);
        // Clearing the box must not write to the parameter: it keeps 3, the last valid choice.
        EXPECT_EQ (rig.value (c.parameter), 3.0f);
    }
}

TEST_F (MasterPresetModel, ThePlugInShowsTheFirstPresetWithinTolerance)
{
    saveUserPresets ({ makeUserPreset ("Loud", { { ParamIDs::controlGainDb, 6.0f }, { "unknown_id", 99.0f } }) });

    const struct
    {
        const char* what;
        std::function<void (Rig&)> setUp;
        const char* shown; // empty: no current preset
    } cases[] {
        { "fresh", [] (Rig&) {}, "Default" },
        { "within 0.001", [] (Rig& r) { setParameter (*r.processor, ParamIDs::characterLowCut, 0.001f); }, "Default" },
        { "0.002 off", [] (Rig& r) { setParameter (*r.processor, ParamIDs::characterLowCut, 0.002f); }, "" },
        // Close Quarters' decay of 0.9 is not Default's 1.8.
        { "first-open presets", [] (Rig& r) { r.applyFirstOpenPresets(); }, "" },
        // Entries of unknown parameters are ignored.
        { "a user preset", [] (Rig& r) { setParameter (*r.processor, ParamIDs::controlGainDb, 6.0f); }, "Loud" },
        // Parameters outside the thirty do not count.
        { "gate moved", [] (Rig& r) { setParameter (*r.processor, ParamIDs::controlGateAmount, 50.0f); }, "Default" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        c.setUp (rig);
        // Created after setUp, as that may itself write parameters and change boxes, and only the
        // effect of startUp is to be measured.
        WriteRecorder recorder (*rig.processor);
        const auto boxesBefore = rig.boxChanges;

        // With a plug-in wrapper type startUp looks for a preset that matches the current
        // parameters and shows its name. The standalone type, used in the next test, makes it
        // apply a preset instead.
        rig.model->startUp (juce::AudioProcessor::wrapperType_VST3);

        EXPECT_EQ (rig.model->getCurrentPresetName(), c.shown);
        // Without a match the current name is empty while the button still reads "Default". The
        // disabled favourite button is what tells this state from a real "Default".
        EXPECT_EQ (rig.nameButton.getButtonText(), juce::String (c.shown).isEmpty() ? "Default" : c.shown);
        EXPECT_EQ (rig.favouriteButton.isEnabled(), juce::String (c.shown).isNotEmpty());
        EXPECT_EQ (rig.favouriteButton.getButtonText(), "Favorite");
        // Showing is all: no parameter, box or delete button changes.
        EXPECT_TRUE (recorder.writes.isEmpty());
        EXPECT_EQ (rig.boxChanges, boxesBefore);
        EXPECT_FALSE (rig.deleteButton.isVisible());
    }
}

TEST_F (MasterPresetModel, TheStandaloneAppliesItsLaunchPresetOrDefault)
{
    saveUserPresets ({ makeUserPreset ("Warm Room", { { ParamIDs::motionAmount, 42.0f } }) });

    // A null setting stands for no file at all. An absent file, an empty one and a name that no
    // preset has all lead to "Default", and white space and line ends around a name are ignored.
    // The last row takes its amount from values[27], so it depends on the position of the motion
    // amount in a factory preset.
    const struct { const char* setting; const char* applied; bool deletable; float motionAmount; } cases[] {
        { nullptr, "Default", false, 0.0f },
        { "", "Default", false, 0.0f },
        { "Gone Preset", "Default", false, 0.0f },
        { "  Warm Room\r\n", "Warm Room", true, 42.0f },
        { "Glassline", "Glassline", false, factoryPreset ("Glassline").values[27].v },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting != nullptr ? c.setting : "no file");
        // The file written by the case before would otherwise still be there.
        getLaunchMasterPresetSettingsFile().deleteFile();
        if (c.setting != nullptr)
            writeSettingsFile ("launchMasterPreset.settings", c.setting);

        Rig rig;
        // 77 differs from the 0 and 42 expected below, so the check on the amount shows that the
        // preset's values were written and not just its name shown.
        setParameter (*rig.processor, ParamIDs::motionAmount, 77.0f);
        rig.model->startUp (juce::AudioProcessor::wrapperType_Standalone);

        EXPECT_EQ (rig.model->getCurrentPresetName(), c.applied);
        EXPECT_EQ (rig.nameButton.getButtonText(), c.applied);
        EXPECT_EQ (rig.deleteButton.isVisible(), c.deletable);
        EXPECT_TRUE (rig.favouriteButton.isEnabled());
        EXPECT_FLOAT_EQ (rig.value (ParamIDs::motionAmount), c.motionAmount);
    }
}

TEST_F (MasterPresetModel, SteppingWrapsThroughAllPresets)
{
    saveUserPresets (userPresetsNamed ({ "A", "B" }));
    const auto last = lastFactoryName();
    const auto first = getFactoryPresets().front().name;

    // With "A" and "B" stored the order is "Default", "A", "B" and then the factory presets, and
    // both ends join up.
    const struct { juce::String from; int direction; juce::String to; } cases[] {
        { "Default", -1, last }, { last, +1, "Default" }, { "Default", +1, "A" }, { "A", +1, "B" },
        { "B", +1, first }, { first, -1, "B" }, { "A", -1, "Default" },
        // Without a current preset, ">" starts at "Default" and "<" at the last.
        { "", +1, "Default" }, { "", -1, last },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.from + " " + juce::String (c.direction)).toStdString());
        Rig rig;
        // For an empty name nothing is applied. A new model has no current preset until one is
        // applied or startUp is called.
        if (c.from.isNotEmpty())
            rig.model->applyMasterPreset (c.from);
        ASSERT_EQ (rig.model->getCurrentPresetName(), c.from);

        (c.direction > 0 ? rig.nextButton : rig.previousButton).onClick();
        EXPECT_EQ (rig.model->getCurrentPresetName(), c.to);
    }

    // After a delete, ">" starts again at "Default".
    Rig rig;
    rig.model->applyMasterPreset ("B");
    rig.deleteButton.onClick();
    ASSERT_EQ (rig.model->getCurrentPresetName(), "");
    // Going on from the place where "B" stood would give the first factory preset; the empty
    // current name makes the step start over.
    rig.model->stepMasterPreset (+1);
    EXPECT_EQ (rig.model->getCurrentPresetName(), "Default");
}

TEST_F (MasterPresetModel, FavouritesToggleThroughTheStore)
{
    Rig rig;
    // Nothing current: the button is disabled and a toggle stores nothing.
    rig.model->updateFavouriteButton();
    EXPECT_FALSE (rig.favouriteButton.isEnabled());
    rig.model->toggleFavoritePreset();
    EXPECT_FALSE (getFavoritePresetsFile().exists());

    rig.model->applyMasterPreset ("Default");
    EXPECT_TRUE (rig.favouriteButton.isEnabled());
    EXPECT_EQ (rig.favouriteButton.getButtonText(), "Favorite");
    rig.favouriteButton.onClick();
    EXPECT_EQ (rig.favouriteButton.getButtonText(), "Unfavorite");
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ("Default"));

    // Another instance added "Neon" meanwhile: unfavouriting "Default" keeps it.
    saveFavoritePresets ({ "Default", "Neon" });
    // The toggle has to begin with the list in the file. Writing back a list remembered from the
    // first click would lose "Neon".
    rig.favouriteButton.onClick();
    EXPECT_EQ (rig.favouriteButton.getButtonText(), "Favorite");
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ("Neon"));
    EXPECT_EQ (rig.model->getFavoritePresetNames(), juce::StringArray ("Neon"));

    // Applying a preset also brings the button's text up to date, here with a favourite that this
    // model did not add itself.
    rig.model->applyMasterPreset ("Neon");
    EXPECT_EQ (rig.favouriteButton.getButtonText(), "Unfavorite");
    EXPECT_TRUE (rig.model->isFavoritePreset ("Neon"));
    EXPECT_FALSE (rig.model->isFavoritePreset ("neon"));
}

TEST_F (MasterPresetModel, DeleteRemovesOnlyTheCurrentUserPreset)
{
    // Two presets of one name, from a list written before names were kept unique.
    saveUserPresets ({ makeUserPreset ("Warm Room", { { ParamIDs::motionAmount, 1.0f } }), makeUserPreset ("Other"),
                       makeUserPreset ("Warm Room", { { ParamIDs::motionAmount, 2.0f } }) });
    saveFavoritePresets ({ "Warm Room" });
    Rig rig;

    // A factory preset cannot be deleted.
    rig.model->applyMasterPreset ("Gloss");
    // The call is ignored as a whole: the current preset stays selected and the stored list keeps
    // its three entries.
    rig.model->deleteSelectedPreset();
    EXPECT_EQ (rig.model->getCurrentPresetName(), "Gloss");
    EXPECT_EQ (loadUserPresets().size(), 3u);

    rig.model->applyMasterPreset ("Warm Room");
    ASSERT_TRUE (rig.deleteButton.isVisible());
    // A change made by hand after applying, which the delete must leave alone.
    setParameter (*rig.processor, ParamIDs::motionIntensity, 12.0f);
    WriteRecorder recorder (*rig.processor);
    const auto boxesBefore = rig.boxChanges;

    rig.deleteButton.onClick();

    const auto stored = loadUserPresets();
    // The size and order have to be right before stored[1] is read below.
    ASSERT_EQ (namesOf (stored), juce::StringArray ({ "Other", "Warm Room" }));
    // The value 2 belongs to the second "Warm Room", so the first one was removed. Deleting by
    // name alone would have taken both.
    EXPECT_EQ (stored[1].values[0].v, 2.0f);
    // The model's own list must agree with the file after the delete.
    EXPECT_EQ (namesOf (rig.model->getUserPresets()), namesOf (stored));
    EXPECT_EQ (rig.model->getCurrentPresetName(), "");
    EXPECT_EQ (rig.nameButton.getButtonText(), "Master Preset");
    EXPECT_FALSE (rig.deleteButton.isVisible());
    EXPECT_FALSE (rig.favouriteButton.isEnabled());
    EXPECT_EQ (rig.favouriteButton.getButtonText(), "Favorite");
    // Settings and favourites stay as they were.
    EXPECT_TRUE (recorder.writes.isEmpty());
    EXPECT_EQ (rig.boxChanges, boxesBefore);
    EXPECT_EQ (rig.value (ParamIDs::motionIntensity), 12.0f);
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ("Warm Room"));

    // The second of that name is reachable now, and deletable in turn.
    rig.model->applyMasterPreset ("Warm Room");
    EXPECT_EQ (rig.value (ParamIDs::motionAmount), 2.0f);
    rig.model->deleteSelectedPreset();
    EXPECT_EQ (namesOf (loadUserPresets()), juce::StringArray ("Other"));
}

TEST_F (MasterPresetModel, TheMenuListsEveryPresetUnderItsNumber)
{
    const auto categories = factoryCategoryLines();
    ASSERT_EQ (categories.size(), 9u);

    // Puts the category headings between the lines for favourites and user presets and the closing
    // lines. Both lists are taken by value, so head can be extended and returned.
    const auto withCategories = [&] (std::vector<std::string> head, std::vector<std::string> tail)
    {
        head.insert (head.end(), categories.begin(), categories.end());
        head.insert (head.end(), tail.begin(), tail.end());
        return head;
    };

    {
        SCOPED_TRACE ("no user presets, no favourites");
        Rig rig;
        juce::StringArray names;
        // Building the menu also fills names: the item with ID n stands for names[n - 1]. The
        // result handler needs this same list to turn an ID back into a preset.
        const auto menu = rig.model->buildMasterPresetMenu (names);
        // The "(none yet)" items are disabled and use up no number, so the factory presets still
        // begin at #2. Export is off because no user preset is current.
        EXPECT_EQ (describeMenu (menu),
                   withCategories ({ "#1 Default", "---", "Favorites >", "  #1 (none yet) (off)", "User Presets >", "  #1 (none yet) (off)" },
                                   { "---", "#-2 Export Selected Preset... (off)", "#-1 Import Preset..." }));

        // The factory presets follow "Default" in factory order, each under its category.
        ASSERT_EQ (names.size(), 1 + 48);
        EXPECT_EQ (names[0], "Default");
        for (size_t i = 0; i < getFactoryPresets().size(); ++i)
            EXPECT_EQ (names[(int) i + 1], getFactoryPresets()[i].name);

        const auto all = describeMenu (menu, true);
        const auto basicMale = std::find (all.begin(), all.end(), "Basic Male >");
        ASSERT_NE (basicMale, all.end());
        EXPECT_EQ (*(basicMale + 1), "  #2 Clean Slate");
        // The last four lines are the last factory item, the separator, Export and Import.
        // "Default" and 48 factory presets give that item the number 49.
        EXPECT_EQ (all[all.size() - 4], "  #49 " + lastFactoryName().toStdString());
    }

    {
        SCOPED_TRACE ("two user presets, both favourites, one factory favourite, a user preset current");
        saveUserPresets (userPresetsNamed ({ "A", "B" }));
        // Stored in another order than the menu shows: the favourites come out as A, B, Neon, in
        // the order of the presets.
        saveFavoritePresets ({ "Neon", "B", "A" });
        Rig rig;
        rig.model->applyMasterPreset ("A");
        juce::StringArray names;
        const auto menu = rig.model->buildMasterPresetMenu (names);
        EXPECT_EQ (describeMenu (menu),
                   withCategories ({ "#1 Default", "---", "Favorites >", "  #2 A", "  #3 B", "  #4 Neon",
                                     "User Presets >", "  #5 A", "  #6 B" },
                                   { "---", "#-2 Export Selected Preset...", "#-1 Import Preset..." }));
        // A favourite appears in names once for each place it has in the menu, so "A" is both #2
        // and #5. This keeps the numbers unique although the names repeat.
        EXPECT_EQ (names.joinIntoString ("|", 0, 7), "Default|A|B|Neon|A|B|" + getFactoryPresets().front().name);

        // An item applies the name it stands for, whatever submenu it sits in.
        rig.model->handleMasterPresetMenuResult (6, names);
        // ID 6 is names[5], the "B" under "User Presets". ID 4 below is names[3], the "Neon" under
        // "Favorites".
        EXPECT_EQ (rig.model->getCurrentPresetName(), "B");
        rig.model->handleMasterPresetMenuResult (4, names);
        EXPECT_EQ (rig.model->getCurrentPresetName(), "Neon");
        // 0 is what a menu returns when it is closed without a choice. The other two lie just past
        // the last name and just below the two command IDs, -1 and -2.
        for (int nothing : { 0, (int) names.size() + 1, -3 })
        {
            rig.model->handleMasterPresetMenuResult (nothing, names);
            EXPECT_EQ (rig.model->getCurrentPresetName(), "Neon") << nothing;
        }
    }

    {
        SCOPED_TRACE ("\"Default\" and vanished names among the favourites");
        saveUserPresets ({});
        saveFavoritePresets ({ "Default", "Deleted Preset", "Gloss" });
        Rig rig;
        rig.model->applyMasterPreset ("Default");
        // "Default" can be a favourite and the button says so, but the submenu leaves it out, as
        // it does names that no preset has.
        EXPECT_EQ (rig.favouriteButton.getButtonText(), "Unfavorite");
        juce::StringArray names;
        const auto lines = describeMenu (rig.model->buildMasterPresetMenu (names));
        // The six lines before the factory categories; the closing lines are checked from the end.
        const std::vector<std::string> head (lines.begin(), lines.begin() + 6);
        EXPECT_EQ (head, (std::vector<std::string> { "#1 Default", "---", "Favorites >", "  #2 Gloss", "User Presets >",
                                                     "  #1 (none yet) (off)" }));
        EXPECT_EQ (lines.back(), "#-1 Import Preset...");
        EXPECT_EQ (lines[lines.size() - 2], "#-2 Export Selected Preset... (off)");
    }
}

TEST_F (MasterPresetModel, TheMenuOpensOnTheNameButtonAndItsLateResultsDoNothing)
{
    Rig rig;
    juce::Component window;
    window.setBounds (100, 100, 400, 60);
    rig.nameButton.setBounds (10, 10, 188, 40);
    window.addAndMakeVisible (rig.nameButton);
    window.addToDesktop (0);
    window.setVisible (true);
    // A menu closes at once while no window of the program has the focus.
    window.setWantsKeyboardFocus (true);
    window.toFront (true);
    // Lets the window system handle the messages for showing the window before the focus is asked
    // for.
    uitest::pumpMessages (50);
    window.grabKeyboardFocus();
    uitest::pumpMessages (50);

    rig.model->applyMasterPreset ("Gloss");

    // Opens the menu and picks its first item from the keyboard; the result arrives later.
    const auto pickFirstItem = [&]
    {
        rig.nameButton.onClick();
        // The menu opens asynchronously, so messages have to run before it can be found as the
        // modal component.
        uitest::pumpMessages (100);
        auto* menu = juce::Component::getCurrentlyModalComponent();
        if (menu == nullptr)
            return false;
        // The first key press highlights the first item, "Default", and the second one chooses it.
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        return true;
    };

    // This first round, with the model alive, proves that the key presses do choose "Default".
    // Without it, the unchanged name in the second round would prove nothing.
    ASSERT_TRUE (pickFirstItem());
    uitest::pumpMessages (100);
    EXPECT_EQ (rig.model->getCurrentPresetName(), "Default");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    rig.model->applyMasterPreset ("Gloss");
    ASSERT_TRUE (pickFirstItem());
    // Destroys the model after the choice was made but before its result is delivered. The pending
    // callback must then do nothing, and must not reach into the destroyed model.
    rig.model = nullptr;
    uitest::pumpMessages (100);
    // Had the late result been carried out, the button would read "Default" and the decay would be
    // 1.8.
    EXPECT_EQ (rig.nameButton.getButtonText(), "Gloss");
    EXPECT_NEAR (rig.value (ParamIDs::atmosphereReverbDecay), factoryPreset ("Gloss").values[12].v, 1.0e-5f);
    // The model took its click actions with it.
    EXPECT_FALSE (rig.nameButton.onClick);
}
