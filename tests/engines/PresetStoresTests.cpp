/*
 * Checks how the user presets and the favourites are written to and read from their JSON files,
 * and that an edit starts from what is on disk rather than from a list loaded earlier. Tests fill
 * a store either through its own save calls, with presets from makePreset, or with raw bytes from
 * writeRaw, and then compare both the list an edit returns and a fresh load. The file is the only
 * state that instances share, so a second instance is played by a plain save between a load and an
 * edit.
 */
#include "common/TestHelpers.h"
#include "engines/PresetStores.h"

#include <cstring>

using namespace velmor::test;

namespace
{
uint32_t bits (float f)
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

// The category and isUser values here are ones the store does not keep: a loaded preset has an
// empty category and isUser true. The id "power_amount" appears twice to show that values stay an
// ordered list with duplicates. Only the first entry takes the value argument, so values[0] tells
// presets of the same name apart.
MasterPreset makePreset (const juce::String& name, float value = 1.5f)
{
    MasterPreset p;
    p.name = name;
    p.author = "me";
    p.category = "Pop";
    p.isUser = false;
    p.controlPresetIndex = 1;
    p.characterPresetIndex = 2;
    p.atmospherePresetIndex = 3;
    p.powerPresetIndex = 7;
    p.values = { { "power_amount", value }, { "control_gain_db", -0.1f }, { "power_amount", 0.29f } };
    return p;
}

// Bypasses the store's own save to plant content it would not write. The folder is created first
// because it may not exist before a first save. A failed ASSERT_TRUE ends only this helper, and
// the calling test runs on.
void writeRaw (const juce::String& fileName, const std::string& bytes)
{
    auto file = getSettingsFile (fileName);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// Keeps order and duplicates, so comparing two results checks both.
juce::StringArray names (const std::vector<MasterPreset>& presets)
{
    juce::StringArray result;
    for (const auto& p : presets)
        result.add (p.name);
    return result;
}

class PresetStores : public SettingsTest {};
} // namespace

TEST_F (PresetStores, FirstSaveCreatesTheFolderAndRoundTripsExactly)
{
    EXPECT_TRUE (loadUserPresets().empty());
    // Loading alone must not create the folder; only a save does.
    EXPECT_FALSE (settingsFolder().exists());

    // One third has no exact decimal form, so it survives only if enough digits are written. The
    // two presets named "A" must both come back, in their places.
    const std::vector<MasterPreset> saved { makePreset ("A"), makePreset ("B", 1.0f / 3.0f), makePreset ("A", -7.25f) };
    saveUserPresets (saved);
    ASSERT_TRUE (getMasterPresetsFile().existsAsFile());

    const auto loaded = loadUserPresets();
    ASSERT_EQ (loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_EQ (loaded[i].name, saved[i].name);
        EXPECT_EQ (loaded[i].author, "me");
        EXPECT_EQ (loaded[i].category, "");
        EXPECT_TRUE (loaded[i].isUser);
        EXPECT_EQ (loaded[i].powerPresetIndex, 7);
        ASSERT_EQ (loaded[i].values.size(), 3u);
        for (size_t v = 0; v < 3; ++v)
        {
            EXPECT_EQ (loaded[i].values[v].id, saved[i].values[v].id);
            EXPECT_EQ (bits (loaded[i].values[v].v), bits (saved[i].values[v].v));
        }
    }

    // Saving what was loaded rewrites the same bytes, with CR LF line ends.
    const auto before = getMasterPresetsFile().loadFileAsString();
    saveUserPresets (loaded);
    EXPECT_EQ (getMasterPresetsFile().loadFileAsString(), before);
    // With each CR LF pair taken out, a newline that is left would be a bare LF.
    EXPECT_FALSE (before.replace ("\r\n", "").containsChar ('\n'));

    saveUserPresets ({});
    EXPECT_EQ (getMasterPresetsFile().loadFileAsString(), "[]");
    EXPECT_TRUE (loadUserPresets().empty());
}

TEST_F (PresetStores, MalformedUserPresetFilesReadAsWhatTheyHold)
{
    struct Case
    {
        std::string content;
        std::vector<const char*> names;
    };
    // Text that does not parse, or whose root is not an array, gives an empty list, while an entry
    // without a usable name still counts as "Untitled". The long run of brackets checks that deep
    // nesting ends in an empty list too. The "big" case must stay last, because the checks after
    // the loop read the file it leaves behind.
    const Case cases[] {
        { "{\"name\": \"A\", \"values\": []}", {} },        // an object, not an array
        { "[5]", { "Untitled" } },
        { "[{\"values\": [{\"id\": \"x\", \"v\": 1}]}, {\"name\": \"A\"}, {\"name\": \"A\"}]", { "Untitled", "A", "A" } },
        { "[{\"name\": \"A\"}, ", {} },                      // truncated
        { "\xff\xfe\x00\x01", {} },
        { "not json at all", {} },
        { std::string (100000, '['), {} },
        { "[{\"name\": \"\xe2\x82\"}]", { "\xef\xbf\xbd" } }, // a broken character is replaced
        { "[{\"name\": \"big\", \"powerPresetIndex\": 1e999, \"values\": [{\"id\": \"a\", \"v\": -1e999}]}]", { "big" } },
    };

    for (const auto& c : cases)
    {
        writeRaw ("masterPresets.json", c.content);
        const auto loaded = loadUserPresets();
        SCOPED_TRACE (c.content.substr (0, 60));
        ASSERT_EQ (loaded.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ (loaded[i].name, juce::String::fromUTF8 (c.names[i]));
    }

    // The last case keeps its entry with defaults for what cannot be held.
    const auto big = loadUserPresets().front();
    // 1e999 is beyond the range of a double, so index and value both fall back to 0.
    EXPECT_EQ (big.powerPresetIndex, 0);
    ASSERT_EQ (big.values.size(), 1u);
    EXPECT_EQ (big.values[0].v, 0.0f);

    // A folder now stands where the file belongs: loading gives nothing, and saving must leave the
    // folder in place.
    getMasterPresetsFile().deleteFile();
    ASSERT_TRUE (getMasterPresetsFile().createDirectory());
    EXPECT_TRUE (loadUserPresets().empty());
    saveUserPresets ({ makePreset ("A") });
    EXPECT_TRUE (getMasterPresetsFile().isDirectory());
}

TEST_F (PresetStores, UnreadableUserPresetsAreKeptAsideWhenReplaced)
{
    writeRaw ("masterPresets.json", "{\"hand edited\": [");
    std::vector<MasterPreset> stored;
    // The broken file counts as an empty list, so the add succeeds with one preset, and the old
    // bytes move to the .bak file.
    ASSERT_TRUE (addUserPreset (makePreset ("New"), stored));
    EXPECT_EQ (names (stored), juce::StringArray ({ "New" }));
    EXPECT_EQ (settingsFolder().getChildFile ("masterPresets.json.bak").loadFileAsString(), "{\"hand edited\": [");
}

TEST_F (PresetStores, AddingStopsAtThirtyStoredPresets)
{
    std::vector<MasterPreset> stored;
    for (int i = 0; i < maxUserPresets; ++i)
        ASSERT_TRUE (addUserPreset (makePreset ("P" + juce::String (i)), stored)) << i;

    EXPECT_EQ (stored.size(), 30u);
    EXPECT_TRUE (stored.back().isUser);
    EXPECT_EQ (stored.back().category, "");

    const auto before = getMasterPresetsFile().loadFileAsString();
    EXPECT_FALSE (addUserPreset (makePreset ("one too many"), stored));
    EXPECT_EQ (stored.size(), 30u);
    EXPECT_EQ (getMasterPresetsFile().loadFileAsString(), before);

    // The whole-list save enforces nothing: a file with more presets loads whole.
    std::vector<MasterPreset> many (35, makePreset ("X"));
    saveUserPresets (many);
    EXPECT_EQ (loadUserPresets().size(), 35u);
    EXPECT_FALSE (addUserPreset (makePreset ("Y"), stored));
    // A refused add still fills the list with what is stored, here the 35 presets from the file.
    EXPECT_EQ (stored.size(), 35u);

    // Drops all 35 presets of that name, which brings the count below the limit again.
    removeUserPresets ("X");
    EXPECT_TRUE (addUserPreset (makePreset ("Y"), stored));
}

TEST_F (PresetStores, EditsKeepWhatAnotherInstanceSavedMeanwhile)
{
    // The standalone loaded its (empty) list; then a plug-in instance saved a preset.
    const auto standaloneList = loadUserPresets();
    saveUserPresets ({ makePreset ("From the plug-in") });

    std::vector<MasterPreset> stored;
    ASSERT_TRUE (addUserPreset (makePreset ("From the standalone"), stored));
    EXPECT_TRUE (standaloneList.empty());
    EXPECT_EQ (names (stored), juce::StringArray ({ "From the plug-in", "From the standalone" }));
    EXPECT_EQ (names (loadUserPresets()), names (stored));

    // The file now holds plug-in, standalone, plug-in; removing by name takes the first and the
    // last.
    ASSERT_TRUE (addUserPreset (makePreset ("From the plug-in"), stored));
    EXPECT_EQ (names (removeUserPresets ("From the plug-in")), juce::StringArray ({ "From the standalone" }));
    EXPECT_EQ (names (loadUserPresets()), juce::StringArray ({ "From the standalone" }));

    // A removal that matches nothing must not write the file, which its unchanged modification
    // time shows.
    const auto untouched = getMasterPresetsFile().getLastModificationTime();
    EXPECT_EQ (removeUserPresets ("nobody").size(), 1u);
    EXPECT_EQ (getMasterPresetsFile().getLastModificationTime(), untouched);
}

TEST_F (PresetStores, RemovingOnePresetDropsOnlyTheFirstOfItsName)
{
    saveUserPresets ({ makePreset ("A", 1.0f), makePreset ("B"), makePreset ("A", 2.0f) });
    // Another instance added "C" after this one loaded its list.
    auto withC = loadUserPresets();
    withC.push_back (makePreset ("C"));
    saveUserPresets (withC);

    const auto stored = removeUserPreset ("A");
    EXPECT_EQ (names (stored), juce::StringArray ({ "B", "A", "C" }));
    ASSERT_EQ (stored[1].values.size(), 3u);
    // The value 2.0 proves that the first "A", saved with 1.0, was the one removed.
    EXPECT_EQ (stored[1].values[0].v, 2.0f);
    EXPECT_EQ (names (loadUserPresets()), names (stored));

    const auto untouched = getMasterPresetsFile().getLastModificationTime();
    // Names match by exact case, so "a" finds nothing and the file is not written.
    EXPECT_EQ (names (removeUserPreset ("a")), names (stored));
    EXPECT_EQ (getMasterPresetsFile().getLastModificationTime(), untouched);
}

TEST_F (PresetStores, FavouritesAreTextsKeptAsTheyStand)
{
    EXPECT_TRUE (loadFavoritePresets().isEmpty());

    writeRaw ("favoritePresets.json", "[\"Gloss\", 3, true, null, \"Gloss\", \"\", [1], 2.5]");
    // Each entry becomes its text form and keeps its place: true turns into "1", while null and
    // the nested array turn into empty texts.
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ({ "Gloss", "3", "1", "", "Gloss", "", "", "2.5" }));

    for (const std::string bad : { "{\"Gloss\": 1}", "\"Gloss\"", "[\"Gloss\"", "" })
    {
        writeRaw ("favoritePresets.json", bad);
        EXPECT_TRUE (loadFavoritePresets().isEmpty()) << bad;
    }

    const juce::StringArray favourites { "Neon", "Gone Preset", "Neon", juce::String::fromUTF8 ("St\xc3\xa4rk") };
    saveFavoritePresets (favourites);
    EXPECT_EQ (loadFavoritePresets(), favourites);
    saveFavoritePresets ({});
    EXPECT_EQ (getFavoritePresetsFile().loadFileAsString(), "[]");
}

TEST_F (PresetStores, FavouriteEditsReadTheStoreFirst)
{
    saveFavoritePresets ({ "A" });
    // Another instance added "B" after this one loaded its list.
    EXPECT_EQ (addFavoritePreset ("B"), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (addFavoritePreset ("C"), juce::StringArray ({ "A", "B", "C" }));
    // "B" is already stored, so adding it again changes neither the list nor its order.
    EXPECT_EQ (addFavoritePreset ("B"), juce::StringArray ({ "A", "B", "C" }));
    EXPECT_EQ (removeFavoritePreset ("A"), juce::StringArray ({ "B", "C" }));
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ({ "B", "C" }));

    saveFavoritePresets ({ "D", "E", "D" });
    // The whole-list save keeps duplicates, and a removal takes only the first match: D, E, D
    // becomes E, D.
    EXPECT_EQ (removeFavoritePreset ("D"), juce::StringArray ({ "E", "D" }));
    EXPECT_EQ (removeFavoritePreset ("d"), juce::StringArray ({ "E", "D" }));
}
