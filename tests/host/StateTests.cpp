#include "ExpectedParameters.h"
#include "PluginHost.h"

#include <cmath>
#include <vector>

using namespace velmor::host;

namespace
{
// A value away from the default for every parameter, different from one parameter to the next.
float changedValue (const ExpectedParameter& expected, size_t index)
{
    switch (expected.kind)
    {
        case Kind::Switch:
            return expected.defaultValue > 0.5f ? 0.0f : 1.0f;
        case Kind::Choice:
        {
            const int items = (int) expected.end + 1;
            const int item = ((int) expected.defaultValue + 1 + (int) index % (items - 1)) % items;
            return (float) item / (float) (items - 1);
        }
        case Kind::WholeNumber:
            return 3.0f / (expected.end - expected.start);
        case Kind::Float:
            break;
    }

    const float value = 0.05f + 0.9f * (float) ((index * 37) % 101) / 100.0f;
    return std::abs (value - normalisedDefault (expected)) < 0.01f ? 0.5f * value : value;
}
} // namespace

TEST_F (PluginHostTest, StateRoundTripsThroughTheHost)
{
    for (size_t i = 0; i < expectedParameters.size(); ++i)
        setNormalised (*plugin, expectedParameters[i].id, changedValue (expectedParameters[i], i));

    const auto saved = saveState (*plugin);
    ASSERT_GT (saved.getSize(), 8u);

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restoreState (*restored, saved);

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        EXPECT_NEAR (getNormalised (*restored, expected.id), getNormalised (*plugin, expected.id), 1.0e-5f)
            << expected.id;
        EXPECT_NE (getNormalised (*restored, expected.id), normalisedDefault (expected)) << expected.id;
    }

    EXPECT_EQ (saveState (*restored), saved) << "the re-saved state differs";
}

TEST_F (PluginHostTest, RestoringDefaultsStateUndoesChanges)
{
    const auto defaults = saveState (*plugin);

    setNormalised (*plugin, "power_amount", 0.7f);
    setNormalised (*plugin, "atmosphere_delay_rate", 0.0f);
    setNormalised (*plugin, "pitcher_active", 0.0f);
    restoreState (*plugin, defaults);

    for (const auto& expected : expectedParameters)
        EXPECT_NEAR (getNormalised (*plugin, expected.id), normalisedDefault (expected), 1.0e-6f) << expected.id;

    EXPECT_EQ (saveState (*plugin), defaults);
}

namespace
{
// A random value as a host holds it: on a step for a switch, a choice or a whole number, as a
// host's stepped control sends them (the plug-in snaps anything else, and the host keeps its own
// unsnapped copy).
float randomHostValue (Instance& plugin, Parameter& p, juce::Random& random)
{
    const float value = random.nextFloat();
    int steps = p.isDiscrete() || p.getNumSteps() == 2 ? p.getNumSteps() - 1 : 0;

    for (const auto& expected : expectedParameters)
        if (expected.kind == Kind::WholeNumber && &parameter (plugin, expected.id) == &p)
            steps = (int) (expected.end - expected.start);

    return steps > 0 ? std::round (value * (float) steps) / (float) steps : value;
}
} // namespace

// A host's project holds whatever the user left: random values everywhere, saved, overwritten by
// other random values, then restored. Every parameter comes back (discrete ones snapped, floats
// within 0.1) and the state saved again is the same bytes.
TEST_F (PluginHostTest, RandomisedStateRestoresAndSavesIdentically)
{
    juce::Random random (10);
    const auto parameters = visibleParameters (*plugin);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        for (auto* p : parameters)
            p->setValueNotifyingHost (randomHostValue (*plugin, *p, random));

        std::vector<float> values;
        for (auto* p : parameters)
            values.push_back (p->getValue());
        const auto saved = saveState (*plugin);

        for (auto* p : parameters)
            p->setValueNotifyingHost (randomHostValue (*plugin, *p, random));
        restoreState (*plugin, saved);

        for (size_t i = 0; i < parameters.size(); ++i)
            EXPECT_NEAR (parameters[i]->getValue(), values[i], 0.1f) << parameters[i]->getName (1024);

        EXPECT_EQ (saveState (*plugin), saved) << "the re-saved state differs";
    }
}

// Hosts show and type values as text: every parameter's text, read back by the same parameter,
// is the value it was made from and prints as the same text again. Random values first, then the
// ends and the middle of each range.
TEST_F (PluginHostTest, ParameterTextRoundTrips)
{
    juce::Random random (11);

    for (auto* p : visibleParameters (*plugin))
    {
        const auto name = p->getName (1024);

        for (int n = 0; n < 8; ++n)
        {
            const float value = n < 5 ? random.nextFloat() : (float) (n - 5) * 0.5f;
            const auto text = p->getText (value, 1024);
            ASSERT_TRUE (text.isNotEmpty()) << name << " at " << value;

            const float parsed = p->getValueForText (text);
            ASSERT_TRUE (std::isfinite (parsed) && parsed >= 0.0f && parsed <= 1.0f) << name << ": " << text;
            EXPECT_EQ (p->getText (parsed, 1024), text) << name << " at " << value;

            // Discrete and whole-number values snap; one shown with decimals loses only their rounding.
            if (text.containsChar ('.'))
                EXPECT_NEAR (parsed, value, 0.01f) << name << ": " << text;
        }
    }
}

// Values written from text land on the parameter itself, as a host's value field does it.
TEST_F (PluginHostTest, ValuesSetFromTextReadBackAsThatText)
{
    juce::Random random (12);

    for (auto* p : visibleParameters (*plugin))
    {
        const auto text = p->getText (random.nextFloat(), 1024);
        p->setValueNotifyingHost (p->getValueForText (text));
        EXPECT_EQ (p->getCurrentValueAsText(), text) << p->getName (1024);
    }
}

// A host may write a value between off and on to a switch (a stepped control dragged halfway, a
// curve drawn through it). The plug-in holds it as off or on, so after a state load the host reads
// exactly what was saved, and saving again gives the same bytes.
TEST_F (PluginHostTest, SwitchesReadExactlyOffOrOnAfterAStateLoad)
{
    const auto saved = saveState (*plugin);

    struct Case { const char* id; float written, afterLoad; };
    const Case cases[] = {
        { "power_post_atmosphere", 0.31f, 0.0f }, // off by default, still off
        { "character_active", 0.69f, 1.0f },      // on by default, still on
        { "macro_4_on", 0.49f, 0.0f },
        { "global_voice_mute", 0.5f, 0.0f },      // on, and back off with the load
    };

    for (const auto& c : cases)
        setNormalised (*plugin, c.id, c.written);

    // The plug-in receives the values with the next block and through its controller.
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    process (*plugin, block);
    pumpMessages (100);

    restoreState (*plugin, saved);
    for (const auto& c : cases)
        EXPECT_EQ (getNormalised (*plugin, c.id), c.afterLoad) << c.id;

    EXPECT_EQ (saveState (*plugin), saved);
}
