/*
 * Exercises the presets and the last used gains of the instrument equaliser, from single JSON
 * values up to files on disk. Presets are a list kept in order, the last used gains an object with
 * one entry per category. Both kinds of edit read the file again before writing, so what another
 * instance stored meanwhile survives. Damaged content is planted with writeRaw, past the store's
 * own code, and has to load as defaults instead of failing.
 */
#include "common/TestHelpers.h"
#include "engines/InstrumentEqPresetStore.h"
#include "engines/StoreJson.h"

using namespace velmor::test;

namespace
{
// 0.1 and one third have no exact binary form, so they reveal a store that prints too few digits.
// firstBand lets two presets differ in nothing but one gain.
InstrumentEqPreset makePreset (const juce::String& name, const juce::String& category, float firstBand = 1.5f)
{
    return { name, category, { firstBand, -2.25f, 0.1f, 12.0f, -12.0f, 1.0f / 3.0f, 0.0f } };
}

// ASSERT leaves just this helper, not the test that called it.
void writeRaw (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

juce::var parsed (const juce::String& text)
{
    juce::var result;
    EXPECT_TRUE (StoreJson::parse (text, result)) << text;
    return result;
}

class InstrumentEqStores : public SettingsTest {};
} // namespace

TEST (InstrumentEqPreset, ConvertsWithExactKeysAndDefaults)
{
    const auto v = eqPresetToVar (makePreset ("Bright", "Piano"));
    const auto& props = v.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 3);
    EXPECT_EQ (props.getName (0).toString(), "name");
    EXPECT_EQ (props.getName (1).toString(), "category");
    EXPECT_EQ (props.getName (2).toString(), "bands");
    ASSERT_EQ (v["bands"].size(), 7);
    EXPECT_TRUE (v["bands"][0].isDouble());

    struct Case
    {
        const char* json;
        const char* name;
        const char* category;
        InstrumentEqGains bands;
    };
    // A missing name becomes "Untitled", but a present empty one stays empty. Missing bands are 0,
    // those after the seventh are dropped, and "2.5" and true convert to 2.5 and 1. Numbers too
    // large for a float give 0, while 99 is kept: no gain limit is applied here.
    const Case cases[] {
        { "{}", "Untitled", "", {} },
        { "[1, 2]", "Untitled", "", {} },
        { "{\"name\": \"\", \"category\": null}", "", "", {} },
        { "{\"name\": \"A\", \"category\": \"Bass\", \"bands\": [1, \"2.5\", true]}", "A", "Bass", { 1.0f, 2.5f, 1.0f } },
        { "{\"bands\": [1, 2, 3, 4, 5, 6, 7, 8, 9]}", "Untitled", "", { 1, 2, 3, 4, 5, 6, 7 } },
        { "{\"bands\": \"1,2\"}", "Untitled", "", {} },
        { "{\"bands\": [1e300, -1e400, null, [], {}, 99]}", "Untitled", "", { 0, 0, 0, 0, 0, 99 } },
    };

    for (const auto& c : cases)
    {
        const auto preset = eqPresetFromVar (parsed (c.json));
        EXPECT_EQ (preset.name, juce::String (c.name)) << c.json;
        EXPECT_EQ (preset.category, juce::String (c.category)) << c.json;
        EXPECT_EQ (preset.bands, c.bands) << c.json;
    }
}

TEST_F (InstrumentEqStores, PresetsRoundTripInOrderUnfiltered)
{
    EXPECT_TRUE (loadInstrumentEqPresets().empty());

    // Two identical presets and an unknown category must all come back, as loading neither merges
    // nor filters.
    const std::vector<InstrumentEqPreset> saved { makePreset ("Warm", "Piano"), makePreset ("Warm", "Piano"),
                                                  makePreset ("Odd", "no such category"), makePreset ("Bare", "") };
    saveInstrumentEqPresets (saved);
    const auto loaded = loadInstrumentEqPresets();
    ASSERT_EQ (loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_EQ (loaded[i].name, saved[i].name);
        EXPECT_EQ (loaded[i].category, saved[i].category);
        EXPECT_EQ (loaded[i].bands, saved[i].bands);
    }

    // Saving what was loaded must give the same text, so repeated saves cannot make the gains
    // drift.
    const auto before = getInstrumentEqPresetsFile().loadFileAsString();
    saveInstrumentEqPresets (loaded);
    EXPECT_EQ (getInstrumentEqPresetsFile().loadFileAsString(), before);

    // The first is valid JSON of the wrong kind, the second is cut off, the third is not text and
    // the last is empty.
    for (const std::string bad : { "{}", "[{\"name\": ", "\xfe\xff", "" })
    {
        writeRaw (getInstrumentEqPresetsFile(), bad);
        EXPECT_TRUE (loadInstrumentEqPresets().empty()) << bad;
    }
}

TEST_F (InstrumentEqStores, EditsReadTheStoreFirstAndStopAtThirty)
{
    const auto viewList = loadInstrumentEqPresets();
    saveInstrumentEqPresets ({ makePreset ("Theirs", "Bass") });   // another instance, meanwhile

    std::vector<InstrumentEqPreset> stored;
    ASSERT_TRUE (addInstrumentEqPreset (makePreset ("Mine", "Guitar"), stored));
    EXPECT_TRUE (viewList.empty());
    ASSERT_EQ (stored.size(), 2u);
    EXPECT_EQ (stored[0].name, "Theirs");
    EXPECT_EQ (stored[1].name, "Mine");

    // Removal compares the gains too. With a first band of 0 instead of 1.5 nothing matches, and
    // the list comes back with both presets.
    EXPECT_EQ (removeInstrumentEqPreset (makePreset ("Theirs", "Bass", 0.0f)).size(), 2u);  // bands differ
    const auto left = removeInstrumentEqPreset (makePreset ("Theirs", "Bass"));
    ASSERT_EQ (left.size(), 1u);
    EXPECT_EQ (left[0].name, "Mine");

    // stored still has the 2 entries from before the removal, while the file has 1. The first call
    // refreshes it to 1 + 1 = 2, and from there it grows with the file up to 30.
    while (stored.size() < (size_t) maxInstrumentEqPresets)
        ASSERT_TRUE (addInstrumentEqPreset (makePreset ("P", "Piano"), stored));
    EXPECT_FALSE (addInstrumentEqPreset (makePreset ("too many", "Piano"), stored));
    EXPECT_EQ (loadInstrumentEqPresets().size(), 30u);
}

TEST_F (InstrumentEqStores, LastUsedGainsArePerCategoryAndKeepTheOthers)
{
    EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), InstrumentEqGains {});

    InstrumentEqGains piano {};
    piano[2] = 4.5f;
    saveInstrumentEqLastUsed ("Piano", piano);
    saveInstrumentEqLastUsed ("Bass", { 1, 2, 3, 4, 5, 6, 7 });
    EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), piano);
    // Category names are compared with their case, so "piano" finds nothing and gives zeros.
    EXPECT_EQ (loadInstrumentEqLastUsed ("piano"), InstrumentEqGains {});

    // Another instance stored "Guitar" in the meantime; it stays.
    auto text = getInstrumentEqLastUsedFile().loadFileAsString();
    writeRaw (getInstrumentEqLastUsedFile(),
              text.replace ("\"Bass\"", "\"Guitar\": [9],\r\n  \"Bass\"").toStdString());
    saveInstrumentEqLastUsed ("Piano", {});
    EXPECT_EQ (loadInstrumentEqLastUsed ("Guitar"), (InstrumentEqGains { 9 }));
    EXPECT_EQ (loadInstrumentEqLastUsed ("Bass"), (InstrumentEqGains { 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), InstrumentEqGains {});

    const auto obj = parsed (getInstrumentEqLastUsedFile().loadFileAsString());
    EXPECT_EQ (obj.getDynamicObject()->getProperties().getName (0).toString(), "Piano");  // replaced in place

    // An unusable entry turns to 0 in its own place instead of moving the others up: 8 and 9 stay
    // sixth and seventh, and the eighth number is dropped.
    writeRaw (getInstrumentEqLastUsedFile(), "{\"General\": [1, 2, \"x\", null, 1e99, 8, 9, 10], \"Keyboards\": 5}");
    EXPECT_EQ (loadInstrumentEqLastUsed ("General"), (InstrumentEqGains { 1, 2, 0, 0, 0, 8, 9 }));
    EXPECT_EQ (loadInstrumentEqLastUsed ("Keyboards"), InstrumentEqGains {});
    EXPECT_EQ (loadInstrumentEqLastUsed (""), InstrumentEqGains {});
}

TEST_F (InstrumentEqStores, AnUnreadableLastUsedFileIsMovedAsideNotLost)
{
    writeRaw (getInstrumentEqLastUsedFile(), "{\"Piano\": [1, 2");
    // The broken text cannot be merged with the new entry, so it moves to the .bak file and the
    // store starts again with Bass alone.
    saveInstrumentEqLastUsed ("Bass", { 3 });

    EXPECT_EQ (loadInstrumentEqLastUsed ("Bass"), (InstrumentEqGains { 3 }));
    const auto obj = parsed (getInstrumentEqLastUsedFile().loadFileAsString());
    EXPECT_EQ (obj.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ (getInstrumentEqLastUsedFile().getSiblingFile ("instrumentEqLastUsed.json.bak").loadFileAsString(),
               "{\"Piano\": [1, 2");

    // An empty category adds no entry, so the count stays at 1.
    saveInstrumentEqLastUsed ("", { 5 });
    EXPECT_EQ (parsed (getInstrumentEqLastUsedFile().loadFileAsString()).getDynamicObject()->getProperties().size(), 1);

    getInstrumentEqLastUsedFile().deleteFile();
    // With a folder in the file's place the save has no effect, and loading falls back to zeros.
    ASSERT_TRUE (getInstrumentEqLastUsedFile().createDirectory());
    saveInstrumentEqLastUsed ("Bass", { 3 });
    EXPECT_EQ (loadInstrumentEqLastUsed ("Bass"), InstrumentEqGains {});
}
