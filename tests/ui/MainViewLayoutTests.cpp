// The module card grid, as a table of areas and the seven rectangles each gives, and what the main
// view resets when it switches between its desktop and compact layouts.

#include "ui/editor/MainViewLayout.h"

#include "common/TestHelpers.h"
#include "ui/UiTestHelpers.h"
#include "ui/editor/MainView.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

struct GridCase
{
    const char* what;
    R area;
    ModuleCardBounds expected;
};

const GridCase gridCases[] = {
    { "the 1200 x 720 editor's content area", { 12, 78, 1176, 564 },
      { R (20, 86, 219, 548), R (255, 86, 219, 548), R (20, 86, 454, 548), R (490, 86, 219, 548),
        R (725, 86, 219, 357), R (960, 86, 219, 357), R (725, 459, 454, 175) } },
    { "the stage view's own area", { 0, 0, 1176, 564 },
      { R (8, 8, 219, 548), R (243, 8, 219, 548), R (8, 8, 454, 548), R (478, 8, 219, 548),
        R (713, 8, 219, 357), R (948, 8, 219, 357), R (713, 381, 454, 175) } },
    // A remainder of 3 px: 1 before the columns, 2 after.
    { "a width of 1178", { 12, 78, 1178, 564 },
      { R (21, 86, 219, 548), R (256, 86, 219, 548), R (21, 86, 454, 548), R (491, 86, 219, 548),
        R (726, 86, 219, 357), R (961, 86, 219, 357), R (726, 459, 454, 175) } },
    { "no height", { 12, 78, 1176, 0 },
      { R (20, 86, 219, 0), R (255, 86, 219, 0), R (20, 86, 454, 0), R (490, 86, 219, 0),
        R (725, 86, 219, 0), R (960, 86, 219, 0), R (725, 86, 454, 0) } },
    // Columns of 10 px: single cards have no width left, double ones 4 px.
    { "columns narrower than 16 px", { 0, 0, 50, 100 },
      { R (8, 8, 0, 84), R (18, 8, 0, 84), R (8, 8, 4, 84), R (28, 8, 0, 84),
        R (38, 8, 0, 50), R (48, 8, 0, 50), R (38, 74, 4, 18) } },
};
} // namespace

TEST (ModuleCardGrid, GivesEachAreaItsSevenCards)
{
    const char* names[] = { "Control", "Character", "columns one and two", "Atmosphere", "Texture", "Motion", "Air" };

    for (const auto& c : gridCases)
    {
        SCOPED_TRACE (c.what);
        const auto bounds = computeModuleCardBounds (c.area);
        for (int i = 0; i < ModuleCard::numRects; ++i)
            EXPECT_EQ (bounds[(size_t) i], c.expected[(size_t) i]) << names[i];
    }
}

using MainViewLayoutSwitch = velmor::test::SettingsTest;

TEST_F (MainViewLayoutSwitch, ShowsTheSendMetersAgainWhicheverPageHidThem)
{
    auto processor = velmor::test::makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto& view = dynamic_cast<VelmorAudioProcessorEditor&> (*editor).getMainView();
    auto& atmosphere = view.atmosphereContent;

    // The compact stage page hides them; the instrument page has no Atmosphere card to reset them.
    view.setSize (390, 844);
    view.setViewMode (MainView::stage);
    ASSERT_TRUE (atmosphere.areSendMetersHidden());
    view.setViewMode (MainView::instrument);

    view.setSize (1200, 720);
    EXPECT_FALSE (atmosphere.areSendMetersHidden());
    EXPECT_TRUE (atmosphere.reverbMeters.isVisible());
    EXPECT_TRUE (atmosphere.delayMeters.isVisible());

    // Back in the compact layout the stage page hides them again.
    view.setSize (390, 844);
    view.setViewMode (MainView::stage);
    EXPECT_TRUE (atmosphere.areSendMetersHidden());

    editor.reset();
    uitest::pumpMessages (30);
}
