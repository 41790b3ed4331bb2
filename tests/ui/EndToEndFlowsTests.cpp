// A new user's first contact with the editor, driven through a real window: the first open, a
// factory preset, a pad, MIDI learn, the preset files, the themes, the settings window and a macro.

#include "ui/EditorDriver.h"

#include "engines/FactoryPresets.h"
#include "processor/ParameterIDs.h"
#include "processor/SettingsFiles.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace
{
// What a box shows: its item, or the text for no item.
juce::String shownText (const juce::ComboBox& box)
{
    return box.getSelectedId() == 0 ? box.getTextWhenNothingSelected() : box.getText();
}

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        names.add (f.getRelativePathFrom (folder));
    names.sort (true);
    return names;
}

class EndToEndFlows : public velmor::test::SettingsTest,
                      public testing::WithParamInterface<Wrapper>
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setCurrentTheme (0);
        uitest::pumpMessages (20);
        // Only now, so that whatever the test before left in the folder is gone first.
        driver = std::make_unique<EditorDriver> (GetParam());
    }

    void TearDown() override
    {
        driver.reset();
        menutest::closeAllCallOuts();
        setCurrentTheme (0);
        uitest::pumpMessages (20);
        SettingsTest::TearDown();
    }

    float get (const juce::String& id) { return velmor::test::getParameter (driver->processor(), id); }
    MainView& view() { return driver->view(); }

    std::unique_ptr<EditorDriver> driver;
};

std::string wrapperTestName (const testing::TestParamInfo<Wrapper>& info)
{
    return info.param == standalone ? "Standalone" : "PlugIn";
}
} // namespace

//==============================================================================
TEST_P (EndToEndFlows, FirstOpenShowsDefaultAndTheFirstOpenPresetsAndWritesNothing)
{
    auto& bar = view().topBar;
    EXPECT_EQ (bar.presetNameButton.getButtonText(), "Default");
    EXPECT_TRUE (bar.presetNameButton.isShowing());
    EXPECT_FALSE (bar.deletePresetButton.isShowing());
    EXPECT_EQ (driver->findButton ("DELETE"), nullptr);

    const struct
    {
        juce::ComboBox& box;
        const char* shown;
    } boxes[] = {
        { view().controlCard.presetBox, "Polish" },
        { view().characterCard.presetBox, "Natural Balance" },
        { view().atmosphereCard.presetBox, "Close Quarters" },
        { view().powerCard.presetBox, "Amber Drive" },
        { view().motionCard.presetBox, "Twin Voice" },
    };
    for (const auto& b : boxes)
    {
        EXPECT_EQ (shownText (b.box), b.shown);
        EXPECT_TRUE (b.box.isShowing()) << b.shown;
    }

    // The standalone applies "Default" (decay 1.8 s); the plug-in only the first-open presets.
    EXPECT_NEAR (get (ParamIDs::atmosphereReverbDecay), GetParam() == standalone ? 1.8f : 0.9f, 0.001f);

    // Timers run a while, the editor closes: still nothing in the settings folder.
    driver->pump (300);
    driver->closeEditor();
    EXPECT_EQ (filesIn (velmor::test::settingsFolder()), juce::StringArray());
}

TEST_P (EndToEndFlows, AFactoryPresetFromTheNameMenuSetsEverythingButTheGate)
{
    const auto gateBefore = get (ParamIDs::controlGateAmount);
    const auto gateModeBefore = get (ParamIDs::controlGateMode);

    ASSERT_TRUE (driver->click (view().topBar.presetNameButton));
    ASSERT_TRUE (driver->chooseMenuPath ({ "Basic Male", "Clean Slate" }));
    driver->pump (100);

    EXPECT_EQ (view().topBar.presetNameButton.getButtonText(), "Clean Slate");

    const MasterPreset* preset = nullptr;
    for (const auto& p : getFactoryPresets())
        if (p.name == "Clean Slate")
            preset = &p;
    ASSERT_NE (preset, nullptr);

    // The boxes show the preset's module presets.
    const struct
    {
        juce::ComboBox& box;
        int index;
    } boxes[] = {
        { view().controlCard.presetBox, preset->controlPresetIndex },
        { view().characterCard.presetBox, preset->characterPresetIndex },
        { view().atmosphereCard.presetBox, preset->atmospherePresetIndex },
        { view().powerCard.presetBox, preset->powerPresetIndex },
    };
    for (const auto& b : boxes)
        EXPECT_EQ (b.box.getSelectedItemIndex(), b.index) << shownText (b.box);
    EXPECT_NE (shownText (view().controlCard.presetBox), "Polish");

    ASSERT_EQ ((int) preset->values.size(), 30);
    for (const auto& v : preset->values)
        EXPECT_NEAR (get (v.id), v.v, 0.002f) << v.id;

    EXPECT_EQ (get (ParamIDs::controlGateAmount), gateBefore);
    EXPECT_EQ (get (ParamIDs::controlGateMode), gateModeBefore);
}

INSTANTIATE_TEST_SUITE_P (Wrappers, EndToEndFlows, testing::Values (standalone, plugIn), wrapperTestName);
