#include "ExpectedParameters.h"
#include "PluginHost.h"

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
