/*
 * Checks how a master preset turns into JSON and back, first in memory and then through files.
 * presetToVar and presetFromVar do the conversion, with StoreJson for the text, while the file
 * functions add their own conditions on what may be loaded or saved. Reading in memory accepts any
 * value and fills in defaults, but loading a file refuses one without a usable name or without
 * values. Category and user flag are not part of the stored form, so a preset that has been read
 * has an empty category and counts as a user preset.
 */
#include "common/TestHelpers.h"
#include "engines/MasterPreset.h"
#include "engines/StoreJson.h"

#include <cstring>

using namespace velmor::test;

namespace
{
// Compares floats more strictly than ==, which takes 0.0 and -0.0 as equal. memcpy reads the
// representation without breaking the aliasing rules.
uint32_t bits (float f)
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

// Built so that losses show: -0.1, 0.29 and one third have no exact binary form, control_gain_db
// appears twice so that order and duplicates must survive, and category and isUser differ from
// what a load gives.
MasterPreset samplePreset()
{
    MasterPreset p;
    p.name = "Night Drive";
    p.category = "Pop";
    p.isUser = false;
    p.author = "Ana";
    p.controlPresetIndex = 3;
    p.characterPresetIndex = -1;
    p.atmospherePresetIndex = 13;
    p.powerPresetIndex = 8;
    p.values = { { "control_gain_db", -0.1f }, { "character_low_cut", 0.29f }, { "control_gain_db", 1.0f / 3.0f },
                 { "atmosphere_delay_rate", 2.0f }, { "control_deesser_freq", 5200.0f } };
    return p;
}

juce::var parsed (const juce::String& text)
{
    juce::var result;
    // EXPECT does not end the test, so the text is added to the message to tell which input
    // failed.
    EXPECT_TRUE (StoreJson::parse (text, result)) << text;
    return result;
}

// The names come in the order in which the object holds them, so comparing lists checks the key
// order too. A value that is not an object gives an empty list.
juce::StringArray propertyNames (const juce::var& object)
{
    juce::StringArray names;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            names.add (property.name.toString());
    return names;
}

// Leaves out category and isUser, which do not survive a round trip.
void expectSameContent (const MasterPreset& a, const MasterPreset& b)
{
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.author, b.author);
    EXPECT_EQ (a.controlPresetIndex, b.controlPresetIndex);
    EXPECT_EQ (a.characterPresetIndex, b.characterPresetIndex);
    EXPECT_EQ (a.atmospherePresetIndex, b.atmospherePresetIndex);
    EXPECT_EQ (a.powerPresetIndex, b.powerPresetIndex);
    // The loop indexes both lists, so different lengths must end the comparison here.
    ASSERT_EQ (a.values.size(), b.values.size());
    for (size_t i = 0; i < a.values.size(); ++i)
    {
        EXPECT_EQ (a.values[i].id, b.values[i].id);
        EXPECT_EQ (bits (a.values[i].v), bits (b.values[i].v)) << a.values[i].id;
    }
}
} // namespace

TEST (MasterPreset, ParameterListHoldsThirtyDistinctIdsInOrder)
{
    const auto& ids = getMasterPresetParameterIds();
    ASSERT_EQ (ids.size(), 30);
    EXPECT_EQ (ids[0], "control_compressor_macro");
    EXPECT_EQ (ids[10], "character_gain_db");
    EXPECT_EQ (ids[19], "atmosphere_delay_rate");
    EXPECT_EQ (ids[24], "power_post_atmosphere");
    EXPECT_EQ (ids[29], "motion_bus_mix");
    // The same address on a second call: the list is one shared object, not built anew.
    EXPECT_EQ (&ids, &getMasterPresetParameterIds());

    // With false the comparison minds case, so 30 names left means that no ID is repeated exactly.
    auto unique = ids;
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), 30);

    // A real processor must know each ID, or a preset value stored under it would have no
    // parameter to go to.
    auto processor = makeProcessor();
    for (const auto& id : ids)
        EXPECT_NE (processor->apvts.getParameter (id), nullptr) << id;
}

TEST (MasterPreset, WritesExactlyTheKeysInOrderWithoutCategoryOrUserFlag)
{
    const auto v = presetToVar (samplePreset());
    EXPECT_EQ (propertyNames (v), juce::StringArray ({ "name", "author", "controlPresetIndex", "characterPresetIndex",
                                                       "atmospherePresetIndex", "powerPresetIndex", "values" }));
    EXPECT_TRUE (v["controlPresetIndex"].isInt());
    EXPECT_EQ ((int) v["characterPresetIndex"], -1);

    const auto* values = v["values"].getArray();
    ASSERT_NE (values, nullptr);
    ASSERT_EQ (values->size(), 5);
    EXPECT_EQ (propertyNames ((*values)[0]), juce::StringArray ({ "id", "v" }));
    // Widening a float to a double loses nothing, so narrowing it on reading gives the same bits.
    // The double 0.29 would be a different number.
    EXPECT_TRUE ((*values)[1]["v"].isDouble());
    EXPECT_EQ ((double) (*values)[1]["v"], (double) 0.29f); // the float's exact double

    // Empty fields are still written as keys. For values this matters: loading a file refuses an
    // object without that key.
    MasterPreset empty;
    const auto e = presetToVar (empty);
    EXPECT_EQ (e["author"].toString(), "");
    EXPECT_TRUE (e.getDynamicObject()->hasProperty ("author"));
    ASSERT_NE (e["values"].getArray(), nullptr);
    EXPECT_TRUE (e["values"].getArray()->isEmpty());

    // The whole text of a small preset, as a preset file holds it.
    MasterPreset tiny;
    tiny.name = "A";
    tiny.values = { { "power_amount", 5.0f } };
    // Fixes the two-space indent, the CRLF line ends, the lack of a line end after the last brace,
    // and 5.0 instead of 5 for a whole float.
    EXPECT_EQ (StoreJson::render (presetToVar (tiny)),
               "{\r\n  \"name\": \"A\",\r\n  \"author\": \"\",\r\n  \"controlPresetIndex\": 0,\r\n"
               "  \"characterPresetIndex\": 0,\r\n  \"atmospherePresetIndex\": 0,\r\n  \"powerPresetIndex\": 0,\r\n"
               "  \"values\": [\r\n    {\r\n      \"id\": \"power_amount\",\r\n      \"v\": 5.0\r\n    }\r\n  ]\r\n}");
}

TEST (MasterPreset, ReadsAnyValueWithDefaultsForWhatIsMissing)
{
    struct Case
    {
        const char* json;
        const char* name;
        const char* author;
        int control, character, atmosphere, power;
        std::vector<std::pair<const char*, float>> values;
    };
    // A missing name gives "Untitled", but null or a container gives an empty one. Fractions are
    // cut towards zero, so 2.9 becomes 2 and -2.9 becomes -2, while 1e30 and 5000000000 do not fit
    // an int and become 0. An index such as 99 is kept unchecked. In the values list 5 and "x"
    // still give entries, with an empty ID and 0, so eight elements stay eight.
    const Case cases[] {
        { "[]", "Untitled", "", 0, 0, 0, 0, {} },
        { "{}", "Untitled", "", 0, 0, 0, 0, {} },
        { "{\"name\": null, \"author\": null, \"controlPresetIndex\": null}", "", "", 0, 0, 0, 0, {} },
        { "{\"name\": 12, \"author\": true, \"values\": 7}", "12", "1", 0, 0, 0, 0, {} },
        { "{\"name\": [1], \"author\": {}}", "", "", 0, 0, 0, 0, {} },
        { "{\"controlPresetIndex\": 2.9, \"characterPresetIndex\": -1, \"atmospherePresetIndex\": 99,"
          " \"powerPresetIndex\": \"4\"}", "Untitled", "", 2, -1, 99, 4, {} },
        { "{\"controlPresetIndex\": 1e30, \"characterPresetIndex\": 5000000000, \"atmospherePresetIndex\": [],"
          " \"powerPresetIndex\": -2.9}", "Untitled", "", 0, 0, 0, -2, {} },
        { "{\"values\": [{\"id\": \"a\", \"v\": \"2.5\"}, {\"id\": \"b\", \"v\": true}, {\"id\": \"c\"}, {\"v\": 3},"
          " 5, \"x\", {\"id\": 7, \"v\": null}, {\"id\": \"a\", \"v\": 1e300}]}",
          "Untitled", "", 0, 0, 0, 0,
          { { "a", 2.5f }, { "b", 1.0f }, { "c", 0.0f }, { "", 3.0f }, { "", 0.0f }, { "", 0.0f }, { "7", 0.0f }, { "a", 0.0f } } },
        { "{\"name\": \"N\", \"category\": \"Pop\", \"isUser\": false, \"extra\": 1}", "N", "", 0, 0, 0, 0, {} },
    };

    for (const auto& c : cases)
    {
        const auto preset = presetFromVar (parsed (c.json));
        SCOPED_TRACE (c.json);
        EXPECT_EQ (preset.name, juce::String (c.name));
        EXPECT_EQ (preset.author, juce::String (c.author));
        // The last case stores a category and isUser false; neither is taken over.
        EXPECT_EQ (preset.category, "");
        EXPECT_TRUE (preset.isUser);
        EXPECT_EQ (preset.controlPresetIndex, c.control);
        EXPECT_EQ (preset.characterPresetIndex, c.character);
        EXPECT_EQ (preset.atmospherePresetIndex, c.atmosphere);
        EXPECT_EQ (preset.powerPresetIndex, c.power);
        ASSERT_EQ (preset.values.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            EXPECT_EQ (preset.values[i].id, juce::String (c.values[i].first));
            EXPECT_EQ (preset.values[i].v, c.values[i].second);
        }
    }

    // Not JSON text at all: a plain value.
    EXPECT_EQ (presetFromVar (juce::var (5)).name, "Untitled");
    EXPECT_EQ (presetFromVar (juce::var()).values.size(), 0u);
}

class PresetFiles : public SettingsTest
{
protected:
    // Not created here, so a test can also work with the folder missing.
    juce::File folder() const { return settingsFolder().getChildFile ("exports"); }

    // Raw bytes, so that malformed text reaches the loader as it would from disk.
    juce::File write (const std::string& bytes)
    {
        folder().createDirectory();
        auto file = folder().getChildFile ("case.vlpreset");
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }
};

TEST_F (PresetFiles, LoadingAcceptsOnlyNamedObjectsWithValues)
{
    struct Case
    {
        const char* text;
        bool loads;
    };
    // Loading is stricter than presetFromVar. The root must be an object and the values key must
    // be there, though its type does not matter. The name is judged after conversion to text, so 0
    // passes as "0". A missing name fails, although presetFromVar would call it "Untitled".
    const Case cases[] {
        { "{\"name\": \"A\", \"values\": []}", true },
        { "{\"name\": \"A\", \"values\": 7}", true },
        { "{\"name\": 0, \"values\": null}", true },                // "0" is a name
        { "{\"name\": \"\", \"values\": []}", false },
        { "{\"name\": null, \"values\": []}", false },
        { "{\"values\": []}", false },
        { "{\"name\": \"A\"}", false },
        { "[{\"name\": \"A\", \"values\": []}]", false },
        { "42", false },
        { "\"A\"", false },
        { "", false },
        { "{\"name\": \"A\", \"values\": [", false },              // truncated
        { "\x01\xff\xfe garbage", false },
    };

    for (const auto& c : cases)
    {
        MasterPreset preset;
        EXPECT_EQ (loadPresetFromFile (write (c.text), preset), c.loads) << c.text;
    }

    MasterPreset preset;
    ASSERT_TRUE (loadPresetFromFile (write ("{\"name\": \"A\", \"values\": []}"), preset));
    EXPECT_TRUE (preset.values.empty());
    EXPECT_TRUE (preset.isUser);
    EXPECT_EQ (preset.author, "");
    EXPECT_EQ (preset.category, "");

    EXPECT_FALSE (loadPresetFromFile (juce::File(), preset));
    EXPECT_FALSE (loadPresetFromFile (folder().getChildFile ("missing.vlpreset"), preset));
    // The earlier calls to write have created this folder, so the case is a directory and not a
    // missing path.
    EXPECT_FALSE (loadPresetFromFile (folder(), preset));
}

TEST_F (PresetFiles, ExportAndImportRoundTripBitIdentically)
{
    // Saving does not create folders, so this one has to exist first.
    folder().createDirectory();
    const auto file = folder().getChildFile ("Night Drive.vlpreset");
    const auto original = samplePreset();

    ASSERT_TRUE (savePresetToFile (original, file));
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CRLF pairs taken out, any line feed left over would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (text.contains ("category"));

    MasterPreset loaded;
    ASSERT_TRUE (loadPresetFromFile (file, loaded));
    expectSameContent (loaded, original);
    EXPECT_EQ (loaded.category, "");
    EXPECT_TRUE (loaded.isUser);

    // Saving what was read gives the same bytes.
    const auto again = folder().getChildFile ("again.vlpreset");
    ASSERT_TRUE (savePresetToFile (loaded, again));
    EXPECT_TRUE (again.hasIdenticalContentTo (file));
}

TEST_F (PresetFiles, ExportIntoAMissingFolderFailsAndCreatesNothing)
{
    // This test creates neither folder of the path. Saving must fail instead of making them.
    const auto target = folder().getChildFile ("nowhere").getChildFile ("x.vlpreset");
    EXPECT_FALSE (savePresetToFile (samplePreset(), target));
    EXPECT_FALSE (target.getParentDirectory().exists());
}
