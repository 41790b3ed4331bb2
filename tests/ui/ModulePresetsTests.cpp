/*
 * Checks the built-in preset lists of five modules and the functions that write a preset's values
 * into the parameter tree. One test compares each list with a table and with the processor's own
 * choice parameters, so list position, preset name and choice item must stay in step. The second
 * takes a snapshot of the parameters before and after applying an entry and compares the
 * difference with the values expected to be written. The last feeds in a made-up preset with an
 * unknown ID and values off the range. Each test makes its own processor, so no parameter values
 * pass between them.
 */
#include "ui/editor/ModulePresets.h"

#include "processor/ParameterIDs.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <map>

using namespace velmor::test;

namespace
{
// The plain value of every parameter of the processor.
std::map<juce::String, float> snapshotParameters (VelmorAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    // Parameters hold a value from 0 to 1; convertFrom0to1 turns it into the plain one, such as a
    // decay of 5.7. Parameters that are not ranged have no such conversion and are left out.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

// The IDs whose plain value differs between two snapshots.
juce::StringArray changedBetween (const std::map<juce::String, float>& before, const std::map<juce::String, float>& after)
{
    juce::StringArray changed;
    // The comparison is exact, which works because an untouched parameter converts to the same
    // float both times. Both snapshots must come from the same set of parameters: at() throws for
    // an ID that the first one lacks.
    for (const auto& [id, value] : after)
        if (before.at (id) != value)
            changed.add (id);
    return changed;
}

class ModulePresets : public SettingsTest {};
} // namespace

TEST_F (ModulePresets, EveryListHoldsItsEntriesInOrder)
{
    struct Entry
    {
        // This is a reference, not a copy, because the test tells the lists apart by address when
        // it looks up the choice parameter.
        const std::vector<ModulePreset>& list;
        int index;
        const char* name;
        float decay; // the Atmosphere entries' first value; the others have none
    };

    const auto& control = getControlModulePresets();
    const auto& character = getCharacterModulePresets();
    const auto& atmosphere = getAtmosphereModulePresets();
    const auto& power = getPowerModulePresets();
    const auto& motion = getMotionModulePresets();

    const Entry entries[] {
        { control, 0, "Polish", 0 }, { control, 1, "Snap", 0 }, { control, 2, "Blend Glue", 0 }, { control, 3, "Dual Drive", 0 },
        { control, 4, "Front Line", 0 }, { control, 5, "Amber Punch", 0 }, { control, 6, "Silk", 0 },
        { character, 0, "Natural Balance", 0 }, { character, 1, "Transparent", 0 }, { character, 2, "Clarity", 0 },
        { character, 3, "Focus", 0 }, { character, 4, "Contour", 0 }, { character, 5, "Heritage", 0 },
        { character, 6, "Crestline", 0 }, { character, 7, "Amber Glow", 0 },
        { atmosphere, 0, "Close Quarters", 0.9f }, { atmosphere, 1, "Shadow Hall", 2.9f }, { atmosphere, 2, "Steel Bloom", 4.8f },
        { atmosphere, 3, "Clearwave", 3.4f }, { atmosphere, 4, "Stone Chamber", 2.4f }, { atmosphere, 5, "Quick Bloom", 1.4f },
        { atmosphere, 6, "Glass Air", 2.3f }, { atmosphere, 7, "Sunlit Hall", 3.6f }, { atmosphere, 8, "Everglow", 5.5f },
        { atmosphere, 9, "Full Bloom", 4.7f }, { atmosphere, 10, "Open Space", 1.9f }, { atmosphere, 11, "Old Tape", 2.5f },
        { atmosphere, 12, "Whisper Space", 0.7f }, { atmosphere, 13, "Cathedral", 5.7f },
        { power, 0, "Amber Drive", 0 }, { power, 1, "Telephone", 0 }, { power, 2, "Stage Width", 0 },
        { power, 3, "Analog Tape", 0 }, { power, 4, "Grit Amp", 0 }, { power, 5, "Warm Body", 0 },
        { motion, 0, "Twin Voice", 0 }, { motion, 1, "Wild Motion", 0 }, { motion, 2, "Shimmer", 0 }, { motion, 3, "Sweep", 0 },
    };

    // The table below only visits the entries it names, so these sizes catch one added to a list
    // but not to the table. They sum to 39, the number of rows.
    EXPECT_EQ (control.size(), 7u);
    EXPECT_EQ (character.size(), 8u);
    EXPECT_EQ (atmosphere.size(), 14u);
    EXPECT_EQ (power.size(), 6u);
    EXPECT_EQ (motion.size(), 4u);

    const std::pair<const std::vector<ModulePreset>*, juce::String> choiceOf[] {
        { &control, ParamIDs::controlCompressorCurve }, { &character, ParamIDs::characterEqCurve },
        { &atmosphere, ParamIDs::atmosphereReverbCurve }, { &power, ParamIDs::powerPresetType },
        { &motion, ParamIDs::motionPresetType },
    };

    auto processor = makeProcessor();
    for (const auto& e : entries)
    {
        SCOPED_TRACE (e.name);
        // An index past the end stops the test here, before the list is read with it.
        ASSERT_LT ((size_t) e.index, e.list.size());
        const auto& preset = e.list[(size_t) e.index];
        EXPECT_EQ (preset.name, e.name);

        juce::String choiceId;
        for (const auto& [list, id] : choiceOf)
            if (list == &e.list)
                choiceId = id;

        // Each entry sets its module's choice to its own position; Atmosphere sets the decay first.
        const std::vector<std::pair<juce::String, float>> expected = &e.list == &atmosphere
            ? std::vector<std::pair<juce::String, float>> { { ParamIDs::atmosphereReverbDecay, e.decay }, { choiceId, (float) e.index } }
            : std::vector<std::pair<juce::String, float>> { { choiceId, (float) e.index } };
        // The values are compared by position, so their order counts too. Shadow Hall, for
        // example, must hold the decay 2.9 first and then the curve 1. The size is asserted
        // because the loop indexes both lists.
        ASSERT_EQ (preset.values.size(), expected.size());
        for (size_t v = 0; v < expected.size(); ++v)
        {
            EXPECT_EQ (preset.values[v].id, expected[v].first);
            EXPECT_EQ (preset.values[v].v, expected[v].second);
        }

        // The name is the item the choice parameter shows for that value.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor->apvts.getParameter (choiceId));
        ASSERT_NE (choice, nullptr);
        // A preset and its choice item carry the same name, so renaming or reordering one means
        // doing the same to the other.
        EXPECT_EQ (choice->choices[e.index], preset.name);
    }

    EXPECT_EQ (getModulePresetNames (motion), juce::StringArray ({ "Twin Voice", "Wild Motion", "Shimmer", "Sweep" }));
    // Built once: every call hands out the same list.
    EXPECT_EQ (&getAtmosphereModulePresets(), &atmosphere);
}

TEST_F (ModulePresets, ApplyingWritesTheEntrysValuesAndNothingElse)
{
    auto processor = makeProcessor();
    auto& tree = processor->apvts;
    // These two amounts belong to modules whose presets are applied below, but no preset should
    // touch them. An entry that also wrote one of them would show up as an unexpected change.
    setParameter (*processor, ParamIDs::controlCompressorMacro, 64.0f);
    setParameter (*processor, ParamIDs::atmosphereReverbAmount, 30.0f);

    struct Case
    {
        const std::vector<ModulePreset>& list;
        int index;
        std::vector<std::pair<juce::String, float>> written;
    };
    // Each entry has to differ from what the processor holds when its turn comes. Applying a value
    // that is already set changes nothing, so its ID would be missing from the difference and the
    // comparison would fail.
    const Case cases[] {
        { getAtmosphereModulePresets(), 13, { { ParamIDs::atmosphereReverbCurve, 13.0f }, { ParamIDs::atmosphereReverbDecay, 5.7f } } },
        { getControlModulePresets(), 6, { { ParamIDs::controlCompressorCurve, 6.0f } } },
        { getPowerModulePresets(), 5, { { ParamIDs::powerPresetType, 5.0f } } },
        // A box showing no item, or an index past the list, applies nothing.
        { getControlModulePresets(), -1, {} },
        { getMotionModulePresets(), 4, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // The cases share one processor and their changes add up, so a new starting snapshot is
        // taken for each.
        const auto before = snapshotParameters (*processor);
        applyModulePresetAt (tree, c.list, c.index);
        const auto after = snapshotParameters (*processor);

        juce::StringArray expectedIds;
        for (const auto& [id, value] : c.written)
        {
            expectedIds.add (id);
            // The value has been scaled to 0..1 and back, so a small rounding error is allowed.
            EXPECT_NEAR (after.at (id), value, 1.0e-5f) << id;
        }
        auto changed = changedBetween (before, after);
        // Two StringArrays are equal only if their order matches too, hence the same sort on both.
        // For the cases that apply nothing, both must be empty.
        changed.sort (false);
        expectedIds.sort (false);
        EXPECT_EQ (changed, expectedIds);
    }

    EXPECT_EQ (getParameter (*processor, ParamIDs::controlCompressorMacro), 64.0f);
}

TEST_F (ModulePresets, ValuesOutsideARangeAreClampedAndUnknownIdsSkipped)
{
    auto processor = makeProcessor();
    // The unknown ID comes first on purpose: the entries after it must still be written, which
    // shows that it is skipped and does not end the run. The decay of 25 is held at the top of its
    // range, 10; the curve 2.6 goes to the nearest item, 3; and -4 is raised to 0.
    const ModulePreset odd { "Odd", { { "no_such_parameter", 3.0f }, { ParamIDs::atmosphereReverbDecay, 25.0f },
                                      { ParamIDs::atmosphereReverbCurve, 2.6f }, { ParamIDs::powerPresetType, -4.0f } } };
    // Starting from 3 makes the final 0 meaningful, since it can then only come from the preset's
    // value being clamped.
    setParameter (*processor, ParamIDs::powerPresetType, 3.0f);

    applyModulePresetValues (processor->apvts, odd);
    EXPECT_FLOAT_EQ (getParameter (*processor, ParamIDs::atmosphereReverbDecay), 10.0f);
    EXPECT_EQ (getParameter (*processor, ParamIDs::atmosphereReverbCurve), 3.0f);
    EXPECT_EQ (getParameter (*processor, ParamIDs::powerPresetType), 0.0f);
}
