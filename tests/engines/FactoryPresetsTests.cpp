/*
 * Holds the built-in preset list to a table typed out by hand, so that a changed number, index,
 * name or position makes a test fail. The table leaves out the values that are equal in every
 * preset; allThirtyValues puts them back, and the first test compares the thirty by position. The
 * other tests take the same list from getFactoryPresets and look at its grouping and unique names,
 * its legality against the real parameters, its sharing between threads and its conversion to a
 * var and back. The tests hand nothing on to one another.
 */
#include "common/TestHelpers.h"
#include "engines/FactoryPresets.h"
#include "engines/StoreJson.h"

#include <set>
#include <thread>

using namespace velmor::test;

namespace
{
// Rows are aggregates, so the compiler rejects one with more than 22 numbers but accepts a shorter
// one and fills its end with zeros. A forgotten number also moves the later ones forward: without
// the 9.4 of Clean Slate, its 3.5 would be taken as value 12.
struct Row
{
    const char* name;
    const char* category;
    int indexes[4];      // Control, Character, Atmosphere, Power
    // Position 10 holds value 12 and position 13 holds value 16, because the two gains 11 and 15
    // are left out.
    float listed[22];    // values 1-10, 12-14 and 16-24 of the parameter list
};

// The factory table as published, in menu order.
const Row factoryTable[] {
        { "Clean Slate", "Basic Male", { 3, 2, 3, 0 }, { 39, 134, 25, 5200, -0.1f, -2, 2.6f, 2.4f, 0.29f, 1, 9.4f, 3.5f, 1, 0, 1, 26, 13, 2, 1, 1, 0, 5 } },
        { "Glassline", "Basic Male", { 3, 2, 1, 8 }, { 40, 100, 30, 5800, 0.3f, -2.1f, 1.1f, 3.1f, 0.24f, 1, 2.6f, 2.8f, 1, 0, 0.84f, 0, 1.2f, 2, 1, 1, 0, 10 } },
        { "Forward Edge", "Basic Male", { 4, 3, 4, 4 }, { 34, 120, 25, 5200, 0.2f, -2.6f, 3, 3.4f, 0.24f, 1, 2.1f, 2.5f, 1, 0, 0.74f, 34, 0, 2, 0, 0, 0, 15 } },
        { "Hearthline", "Basic Male", { 0, 5, 4, 5 }, { 36, 100, 15, 4800, 3, -2.1f, -1.5f, 3.9f, 0.24f, 0.95f, 4, 2.4f, 1, 0, 0.74f, 36, 3.1f, 2, 1, 1, 17, 15 } },
        { "Skylight", "Basic Female", { 0, 2, 7, 8 }, { 40, 100, 20, 5500, 1.1f, -3.4f, -2, 4.6f, 0.31f, 0.98f, 6.3f, 3.4f, 1, 0, 1, 20, 8.7f, 2, 1, 1, 12, 0 } },
        { "Clearwater", "Basic Female", { 3, 1, 1, 0 }, { 40, 100, 30, 5500, 0.3f, -2.5f, 1.6f, 2.9f, 0.28f, 1, 5.9f, 2.8f, 1, 0, 0.82f, 0, 2.5f, 2, 1, 1, 0, 0 } },
        { "Silk Road", "Basic Female", { 0, 6, 2, 0 }, { 38, 100, 30, 5000, 2.2f, 2.2f, -1.4f, 4.1f, 0.31f, 0.99f, 1.7f, 4.5f, 1, 0, 1, 23, 0, 2, 0, 0, 0, 10 } },
        { "Fireside", "Basic Female", { 3, 4, 0, 0 }, { 25, 100, 15, 5000, 0.1f, 4.4f, -1.9f, 2.4f, 0.11f, 0.98f, 5.1f, 0.8f, 1, 0, 1, 0, 0, 2, 0, 0, 0, 0 } },
        { "Close Mic", "Basic Female", { 3, 1, 0, 0 }, { 43, 113, 20, 5000, -1.3f, -3, 1.9f, 3, 0.13f, 1, 5, 0.6f, 0, 0.41f, 0.88f, 20, 0, 2, 0, 0, 0, 0 } },
        { "Velvet Room", "Basic Female", { 6, 7, 5, 5 }, { 39, 100, 20, 4800, -0.1f, 3.7f, -3.1f, 3.7f, 0.23f, 1, 2.2f, 3, 1, 0, 1, 0, 9, 2, 1, 1, 0, 20 } },
        { "Amber Hall", "Basic Female", { 5, 5, 1, 5 }, { 37, 132, 20, 5000, -2.5f, 1.1f, -3.9f, 5.1f, 0.26f, 1, 8.4f, 2.9f, 1, 0.2f, 0.76f, 0, 0, 2, 0, 0, 0, 10 } },
        { "Sharp Cut", "Hip-Hop", { 3, 6, 12, 7 }, { 29, 100, 30, 5500, 1.2f, -1.8f, 1.7f, 0, 0.14f, 1, 8.5f, 0.7f, 1, 0, 1, 0, 0, 2, 0, 0, 0, 25 } },
        { "Open Lane", "Hip-Hop", { 3, 2, 2, 5 }, { 47, 112, 25, 5200, -1.9f, -2, 1.3f, 2.5f, 0.28f, 1, 10, 4.4f, 1, 0, 1, 0, 6.5f, 2, 1, 1, 0, 10 } },
        { "Street Lead", "Hip-Hop", { 5, 2, 0, 4 }, { 37, 121, 25, 5200, 0.7f, -2.5f, 2.3f, 3, 0.2f, 1, 4.5f, 0.9f, 1, 0, 1, 17, 0, 2, 0, 0, 0, 20 } },
        { "Front Row", "Hip-Hop", { 6, 6, 0, 4 }, { 33, 121, 25, 5200, 0.4f, -2.5f, 1.9f, 3.2f, 0.28f, 1, 1.4f, 0.9f, 1, 0, 1, 17, 0, 2, 0, 0, 0, 20 } },
        { "Sunwarm", "Hip-Hop", { 0, 5, 1, 6 }, { 39, 119, 20, 5000, 0.1f, 0.3f, -3.4f, 4, 0.27f, 1, 1.1f, 2.5f, 1, 0, 0.78f, 0, 1, 2, 1, 1, 0, 10 } },
        { "Arena Glow", "Pop", { 6, 6, 11, 2 }, { 36, 95, 20, 5000, -0.1f, -2.3f, 0.9f, 4.3f, 0.28f, 0.94f, 3, 2.7f, 1, 0, 0.8f, 33, 4, 1, 1, 1, 11, 15 } },
        { "Big Chorus", "Pop", { 1, 3, 10, 5 }, { 42, 100, 25, 5000, 0.4f, -1.4f, -0.1f, 1.8f, 0.31f, 1, 6.4f, 2.2f, 1, 0, 1, 23, 3.7f, 2, 1, 1, 0, 15 } },
        { "Lift Off", "Pop", { 3, 2, 3, 0 }, { 34, 100, 35, 6000, -0.3f, 0, 3.2f, 0, 0.26f, 1, 3.3f, 3.2f, 1, 0, 1, 0, 3.5f, 2, 1, 1, 0, 10 } },
        { "Sparkle Lead", "Pop", { 3, 1, 9, 0 }, { 36, 110, 30, 5800, 0.4f, -3, 2.3f, 4.5f, 0.23f, 1, 3.4f, 4, 1, 0, 0.86f, 19, 8.2f, 2, 1, 1, 21, 0 } },
        { "Sunrise Drive", "Pop", { 4, 3, 4, 4 }, { 37, 100, 25, 5200, 0.1f, 0, 2.2f, 3.9f, 0.35f, 1, 4.8f, 2.4f, 1, 0, 0.8f, 15, 0, 2, 0, 0, 0, 15 } },
        { "Gloss", "Pop", { 0, 2, 12, 8 }, { 40, 115, 30, 5800, 0, 0, 1.9f, 4.3f, 0.34f, 1, 2, 2.3f, 1, 0, 1, 13, 2.5f, 2, 1, 1, 15, 15 } },
        { "Cloud Pop", "Pop", { 3, 2, 1, 8 }, { 36, 110, 30, 5800, -0.3f, -1.6f, 1.6f, 3.5f, 0.24f, 1, 4.7f, 2.7f, 1, 0, 0.84f, 0, 3.7f, 2, 1, 1, 0, 15 } },
        { "Full Throttle", "Pop", { 6, 7, 1, 4 }, { 47, 100, 25, 5000, -3.4f, -1.6f, -2.3f, 5.3f, 0.24f, 1, 6.6f, 2.7f, 1, 0, 1, 0, 3.6f, 2, 1, 1, 0, 20 } },
        { "Quick Step", "Pop", { 3, 3, 4, 8 }, { 48, 118, 30, 5600, -0.9f, -2.3f, 3.2f, 0, 0.26f, 1, 8.2f, 2.6f, 1, 0, 0.8f, 11, 11, 1, 1, 1, 0, 12 } },
        { "Old Gold", "Pop", { 3, 5, 5, 3 }, { 32, 100, 20, 4800, 0.9f, -2.4f, 0, 4.9f, 0.2f, 1, 5.4f, 1.4f, 1, 0, 1, 0, 0, 2, 0, 0, 0, 25 } },
        { "Razor", "Electronic", { 4, 5, 4, 4 }, { 38, 100, 25, 5200, 0.3f, -1.4f, -3.3f, 4.8f, 0.43f, 1, 7.8f, 2.3f, 1, 0.26f, 0.78f, 17, 3.3f, 1, 0, 1, 15, 30 } },
        { "Neon", "Electronic", { 3, 2, 3, 8 }, { 38, 100, 35, 6000, -1.4f, -1.4f, 0.6f, 4.4f, 0.19f, 1, 4.5f, 3.1f, 1, 0, 1, 0, 8.1f, 2, 1, 1, 0, 0 } },
        { "Technicolor", "Electronic", { 3, 3, 6, 8 }, { 37, 110, 35, 6000, -0.7f, 0, 0, 4.5f, 0.36f, 1, 11, 2.4f, 1, 0, 1, 15, 6.2f, 2, 1, 1, 16, 15 } },
        { "Deep Blue", "Electronic", { 3, 1, 6, 0 }, { 39, 137, 20, 5000, -0.6f, -3.5f, 3.2f, 5, 0.22f, 1, 2.8f, 4.4f, 1, 0.36f, 0.8f, 13, 9, 1, 1, 1, 0, 5 } },
        { "Pulse Lead", "Electronic", { 4, 3, 2, 7 }, { 40, 100, 35, 6000, 0.5f, 0, 2.5f, 5.5f, 0.3f, 1, 5, 4.9f, 1, 0, 1, 39, 4.2f, 2, 0, 1, 28, 25 } },
        { "Lifted Clean", "RnB", { 4, 6, 4, 0 }, { 23, 100, 30, 5800, -0.6f, 1.3f, -0.4f, 5.8f, 0.24f, 1, 4, 2.1f, 1, 0, 0.76f, 0, 5.3f, 2, 1, 1, 0, 5 } },
        { "Pillow Talk", "RnB", { 0, 5, 5, 0 }, { 40, 100, 25, 5200, 1, -1.4f, -3.6f, 2.5f, 0.23f, 1, 3.6f, 1.4f, 1, 0, 1, 0, 0, 2, 0, 0, 0, 0 } },
        { "Midnight Radio", "RnB", { 0, 1, 12, 0 }, { 35, 110, 30, 5500, 0, 0, 2.7f, -0.6f, 0.4f, 1, 4.8f, 0.7f, 1, 0, 1, 13, 0, 2, 0, 0, 0, 0 } },
        { "Smooth Operator", "RnB", { 0, 2, 2, 5 }, { 45, 100, 25, 5000, 0.5f, -1.9f, 1.5f, 3.8f, 0.3f, 0.99f, 1.6f, 4.3f, 1, 0, 1, 23, 0, 2, 0, 0, 0, 15 } },
        { "Warm Glow", "RnB", { 6, 2, 10, 5 }, { 38, 100, 25, 5000, 0.4f, 0, 3.2f, 0, 0.31f, 1, 1.5f, 1.9f, 1, 0, 1, 0, 0.5f, 2, 1, 1, 0, 20 } },
        { "Amp Room", "Rock", { 3, 3, 3, 4 }, { 30, 100, 25, 5200, -0.7f, -0.2f, 1.2f, 4.4f, 0.26f, 1, 3.8f, 3.4f, 1, 0, 1, 14, 0, 2, 0, 0, 0, 25 } },
        { "Tape Room", "Rock", { 3, 1, 3, 0 }, { 23, 100, 20, 5000, -1.1f, 0, 2.8f, 0, 0.26f, 0.96f, 3.6f, 3.1f, 1, 0, 1, 0, 13, 3, 0, 1, 0, 0 } },
        { "Soft Landing", "Rock", { 0, 1, 2, 0 }, { 38, 133, 20, 5000, -5.5f, 0, -0.9f, 2.2f, 0.3f, 1, 4.3f, 4.5f, 1, 0, 1, 0, 0, 2, 0, 0, 0, 10 } },
        { "Center Stage", "Rock", { 1, 7, 10, 2 }, { 34, 123, 20, 5000, 0.4f, -2.1f, 2.6f, -1.5f, 0.26f, 1, 9.7f, 1.8f, 1, 0, 1, 23, 17, 2, 0, 1, 18, 15 } },
        { "Moonlit", "Indie", { 6, 6, 2, 4 }, { 27, 100, 20, 4800, 0.2f, 3.7f, -3.2f, 0.1f, 0.27f, 1, 4.2f, 4.1f, 1, 0, 1, 0, 3.7f, 2, 1, 1, 0, 20 } },
        { "Smoke Room", "Indie", { 5, 5, 1, 5 }, { 26, 100, 15, 4800, -0.8f, 2.6f, -4, 2, 0.04f, 1, 20, 1.8f, 0, 0.39f, 0.87f, 20, 0, 2, 0, 0, 0, 5 } },
        { "Cassette", "Indie", { 3, 2, 5, 1 }, { 36, 100, 15, 4800, 0.7f, 0, 0, 0, 0.48f, 1, 4.1f, 0.6f, 1, 0, 1, 0, 12, 3, 1, 1, 13, 35 } },
        { "Open Window", "Indie", { 0, 2, 1, 0 }, { 23, 100, 15, 5200, 1.8f, -2.9f, 0, 1.6f, 0.26f, 1, 5.9f, 2.8f, 1, 0, 0.82f, 0, 1.6f, 2, 0, 1, 0, 0 } },
        { "Pushed", "Indie", { 0, 1, 3, 0 }, { 25, 100, 35, 6000, 4.1f, -5.4f, -2.4f, 3.6f, 0.41f, 1, 6.3f, 3.4f, 1, 0, 1, 0, 0, 2, 0, 0, 0, 10 } },
        { "Old Radio", "Indie", { 6, 7, 11, 3 }, { 45, 119, 20, 4800, 0, 3.3f, -2.7f, 3.9f, 0.33f, 1, 3.8f, 2.2f, 1, 0, 1, 22, 1.1f, 2, 1, 1, 15, 20 } },
        { "Echo Vault", "Effects", { 0, 2, 8, 7 }, { 27, 100, 20, 5000, -4, -3.8f, 0, 0, 0.3f, 0.95f, 91, 4.8f, 1, 0, 0.82f, 0, 82, 2, 1, 1, 0, 20 } },
        { "Mist Veil", "Effects", { 3, 2, 9, 8 }, { 26, 100, 20, 5500, 0.3f, 0, 0, 0, 0.02f, 0.59f, 9, 4.1f, 1, 0, 0.7f, 0, 14, 2, 1, 1, 0, 25 } },
};

// Values 11, 15 and 25-30 are the same in every factory preset.
std::vector<float> allThirtyValues (const Row& row)
{
    // The second pointer is one past the end, so this copies listed[0] to listed[9]. The vector
    // has to grow strictly in parameter order, since the comparison goes by position: 10 + 1 + 3 +
    // 1 + 9 + 6 makes 30.
    std::vector<float> v (row.listed, row.listed + 10);
    v.push_back (0.0f);                                           // 11 character gain
    // listed[10] to listed[12] become values 12 to 14; for Clean Slate these are 9.4, 3.5 and 1.
    v.insert (v.end(), row.listed + 10, row.listed + 13);
    v.push_back (0.0f);                                           // 15 atmosphere gain
    v.insert (v.end(), row.listed + 13, row.listed + 22);
    // The 50 stands third, so it lands on value 27, which is v[26].
    v.insert (v.end(), { 0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 0.0f }); // 25-30
    return v;
}
} // namespace

// Goes through list and table in step, so a preset inserted in the middle also makes the rows
// behind it fail. The trace shows the name of the expected row, not that of the preset found
// there.
TEST (FactoryPresets, MatchTheTableEntryForEntry)
{
    const auto& presets = getFactoryPresets();
    // Ends the test when the sizes differ, because the loop takes its bound from the presets but
    // indexes the table as well; a 49th preset would read past the table's end.
    ASSERT_EQ (presets.size(), std::size (factoryTable));
    const auto& ids = getMasterPresetParameterIds();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& p = presets[i];
        const auto& row = factoryTable[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (p.name, juce::String (row.name));
        EXPECT_EQ (p.category, juce::String (row.category));
        EXPECT_FALSE (p.isUser);
        EXPECT_TRUE (p.author.isEmpty());
        EXPECT_EQ (p.controlPresetIndex, row.indexes[0]);
        EXPECT_EQ (p.characterPresetIndex, row.indexes[1]);
        EXPECT_EQ (p.atmospherePresetIndex, row.indexes[2]);
        // Compared as a plain number: the 8 of Glassline has to come through unchanged.
        EXPECT_EQ (p.powerPresetIndex, row.indexes[3]);

        const auto expected = allThirtyValues (row);
        // Guards the indexing below. ASSERT leaves the whole test, so the presets after this one
        // are then not compared.
        ASSERT_EQ (p.values.size(), expected.size());
        for (size_t v = 0; v < expected.size(); ++v)
        {
            // Two swapped entries fail here even when they hold the same number.
            EXPECT_EQ (p.values[v].id, ids[(int) v]);
            // There is no tolerance: the preset has to hold the very float that the table's
            // literal gives.
            EXPECT_EQ (p.values[v].v, expected[v]) << ids[(int) v];
        }
    }
}

// The counts 4 + 7 + 5 + 10 + 5 + 5 + 4 + 6 + 2 add up to 48, which keeps index inside the list. A
// new preset needs its category's count and the total raised here, besides its row in the table.
TEST (FactoryPresets, CategoriesStandTogetherAndNamesAreUnique)
{
    const auto& presets = getFactoryPresets();
    ASSERT_EQ (presets.size(), 48u);
    EXPECT_EQ (presets.front().name, "Clean Slate");
    EXPECT_EQ (presets.back().name, "Mist Veil");

    const std::pair<const char*, int> categories[] { { "Basic Male", 4 }, { "Basic Female", 7 }, { "Hip-Hop", 5 },
                                                     { "Pop", 10 }, { "Electronic", 5 }, { "RnB", 5 },
                                                     { "Rock", 4 }, { "Indie", 6 }, { "Effects", 2 } };
    // Runs on across the categories instead of restarting, so Hip-Hop covers 11 to 15 and Pop 16
    // to 25.
    size_t index = 0;
    for (const auto& [category, count] : categories)
        for (int n = 0; n < count; ++n, ++index)
            ASSERT_EQ (presets[index].category, juce::String (category)) << presets[index].name;
    // Pins the borders: 4 + 7 = 11 starts Hip-Hop, 11 + 5 = 16 starts Pop, and 25 is the last of
    // its ten. The loop above compares categories alone and would not notice two presets swapped
    // within one.
    EXPECT_EQ (presets[11].name, "Sharp Cut");
    EXPECT_EQ (presets[16].name, "Arena Glow");
    EXPECT_EQ (presets[25].name, "Old Gold");

    // A set drops repeats, so one doubled name would give 47 entries against 48 presets.
    std::set<juce::String> names;
    for (const auto& p : presets)
        names.insert (p.name);
    EXPECT_EQ (names.size(), presets.size());
}

// Power indexes from 6 up must stay in the list as given, neither clamped nor replaced. Sunwarm
// with 6 just gets in, Hearthline with 5 stays out, and the highest in the table is 8.
TEST (FactoryPresets, PowerIndexesPastTheCardAreKeptAsTheyStand)
{
    juce::StringArray beyond;
    for (const auto& p : getFactoryPresets())
        if (p.powerPresetIndex >= 6)
            beyond.add (p.name);

    // Order counts in this comparison and follows the menu, so moving one of these presets changes
    // the expected list too.
    EXPECT_EQ (beyond, juce::StringArray ({ "Glassline", "Skylight", "Sharp Cut", "Sunwarm", "Gloss", "Cloud Pop",
                                            "Quick Step", "Neon", "Technicolor", "Pulse Lead", "Echo Vault", "Mist Veil" }));
}

// Measures the presets against the parameters of a real processor, so a changed range or step
// there can fail here although no preset was touched.
TEST (FactoryPresets, EveryValueIsALegalValueOfItsParameter)
{
    auto processor = makeProcessor();
    for (const auto& p : getFactoryPresets())
    {
        // Starts empty for each preset, because the same ids come back in the next one. insert
        // answers false in .second for an id this preset has already used.
        std::set<juce::String> seen;
        for (const auto& value : p.values)
        {
            SCOPED_TRACE (p.name + " " + value.id);
            EXPECT_TRUE (seen.insert (value.id).second);
            auto* parameter = processor->apvts.getParameter (value.id);
            // An id the tree does not know gives a null pointer, which the lines below would
            // dereference.
            ASSERT_NE (parameter, nullptr);
            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE (value.v, range.start);
            EXPECT_LE (value.v, range.end);
            // Switches and choices hold whole steps; applying the value changes nothing.
            EXPECT_FLOAT_EQ (range.snapToLegalValue (value.v), value.v);
            // Converts to the 0 to 1 scale and back. The allowed error grows with the range,
            // because rounding on that scale is magnified by the range's width: a width of 100
            // allows 0.0001.
            EXPECT_NEAR (parameter->convertFrom0to1 (parameter->convertTo0to1 (value.v)), value.v,
                         1.0e-6f * (range.end - range.start));
        }
    }
}

// Compares addresses, not contents, so a second list with equal presets would fail.
TEST (FactoryPresets, TheListIsBuiltOnceAndShared)
{
    // Each thread writes a slot of its own, so no lock is needed. The lambda copies i, because the
    // loop goes on counting while the threads start.
    const std::vector<MasterPreset>* seen[4] {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread ([&seen, i] { seen[i] = &getFactoryPresets(); });
    // Joining comes before the reads: it makes the threads' writes visible here, and destroying a
    // std::thread that is still joinable would end the program.
    for (auto& t : threads)
        t.join();

    for (auto* list : seen)
        EXPECT_EQ (list, &getFactoryPresets());
}

TEST (FactoryPresets, WriteTheirNameIndexesAndValuesButNoCategory)
{
    const auto& first = getFactoryPresets().front();
    const auto v = presetToVar (first);
    EXPECT_EQ (v["name"].toString(), "Clean Slate");
    EXPECT_EQ (v["author"].toString(), "");
    // Asks for the property itself, because a missing key reads as a void var, whose text is empty
    // just like that of a stored empty string.
    EXPECT_FALSE (v.getDynamicObject()->hasProperty ("category"));
    EXPECT_EQ ((int) v["controlPresetIndex"], 3);
    ASSERT_EQ (v["values"].size(), 30);

    // The var goes back in as an object and not as JSON text, so no decimal printing takes part
    // and the floats can be compared exactly.
    const auto back = presetFromVar (v);
    ASSERT_EQ (back.values.size(), 30u);
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ (back.values[i].v, first.values[i].v);
}
