/*
 * Tests the two-column voice effects panel against a real processor: layout, the binding between
 * controls and parameters in both directions, the properties attached to controls, and the
 * separator lines as painted. The fixture builds a fresh panel at 454 by 300 for each test, and
 * the expected coordinates depend on that size. Tests change a parameter and read the control, or
 * operate the control and read the parameter, running the message loop where the update arrives
 * asynchronously.
 */
#include "ui/panels/VoiceEffectsContent.h"

#include "processor/ParameterIDs.h"
#include "ui/editor/ModulePresets.h"

#include "ui/PanelTestHelpers.h"

#include <gtest/gtest.h>

using velmor::test::getParameter;
using velmor::test::setParameter;

namespace
{
class VoiceEffectsContentTest : public paneltest::ContentTest
{
protected:
    // The base class has to be set up first, because the panel is constructed from hover and from
    // the addresses of members of the processor. The width of 454 splits into two columns of 227.
    void SetUp() override
    {
        ContentTest::SetUp();
        content = std::make_unique<VoiceEffectsContent> (hover, processor->apvts, &processor->midiLearn, &processor->hotkeys);
        content->setSize (454, 300);
    }

    // The panel goes before the base class is torn down, so it does not outlive the processor
    // whose members it was given.
    void TearDown() override
    {
        content.reset();
        ContentTest::TearDown();
    }

    std::unique_ptr<VoiceEffectsContent> content;
};
} // namespace

// Rows repeat every 75 pixels: row i has its toggle at 3 + 75 * i and its slider at 60 + 75 * i,
// so row 2 starts at 153. A margin of 4 on both sides leaves 219 of the 227 pixels.
TEST_F (VoiceEffectsContentTest, TwoColumnsOfEffectRowsWithTheMotionRowUnderTheShifters)
{
    auto& left = content->leftPanel;
    auto& right = content->rightPanel;
    EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (0, 0, 227, 300));
    EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (227, 0, 227, 300));

    // These stop the test when a count is off, since the loop below indexes both arrays without
    // checking.
    ASSERT_EQ (left.effectButtons.size(), 4);
    ASSERT_EQ (right.effectButtons.size(), 2);
    const juce::Rectangle<int> toggles[] = { { 4, 3, 219, 55 }, { 4, 78, 219, 55 }, { 4, 153, 219, 55 }, { 4, 228, 219, 55 } };
    const juce::Rectangle<int> sliders[] = { { 4, 60, 219, 12 }, { 4, 135, 219, 12 }, { 4, 210, 219, 12 }, { 4, 285, 219, 12 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (left.effectButtons[i]->getBounds(), toggles[i]) << i;
        EXPECT_EQ (left.effectSliders[i]->getBounds(), sliders[i]) << i;
        if (i < 2)
        {
            EXPECT_EQ (right.effectButtons[i]->getBounds(), toggles[i]) << i;
            EXPECT_EQ (right.effectSliders[i]->getBounds(), sliders[i]) << i;
        }
    }

    // With two effect rows above it, the Motion row starts where a third would: 3 + 2 * 75 = 153.
    // Its small sliders begin at 4 + 58 = 62, right after the labels, and end at 223 like the wide
    // controls.
    EXPECT_EQ (right.getMotionRowTop(), 153);
    paneltest::expectBounds ({
        { "motionButton", &right.motionButton, { 4, 153, 219, 55 } },
        { "motionPresetBox", &right.motionPresetBox, { 4, 212, 219, 24 } },
        { "motionIntensityLabel", &right.motionIntensityLabel, { 4, 257, 58, 18 } },
        { "motionIntensitySlider", &right.motionIntensitySlider, { 62, 259, 161, 14 } },
        { "motionDryWetLabel", &right.motionDryWetLabel, { 4, 279, 58, 18 } },
        { "motionDryWetSlider", &right.motionDryWetSlider, { 62, 281, 161, 14 } },
    });

    // The Motion row belongs to the shifters' column only.
    EXPECT_EQ (left.motionButton.getParentComponent(), nullptr);
    EXPECT_EQ (left.motionPresetBox.getParentComponent(), nullptr);
    // A column without the Motion row still has the members, but they are not added to it, and its
    // row top reads 0.
    EXPECT_EQ (left.getMotionRowTop(), 0);
    EXPECT_EQ (right.motionButton.getParentComponent(), &right);

    // These sizes are too small for the layout: a width of 6 gives columns of 3, less than the two
    // margins of 4 together. The children may shrink to nothing but must not get a negative size.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (6, 20), juce::Point<int> (454, 30) })
    {
        content->setSize (size.x, size.y);
        for (auto* column : { &left, &right })
            for (auto* child : column->getChildren())
                EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << size.toString();
    }
}

// Goes round the full loop for each row: parameter to control, then click to parameter. The table
// also fixes which effect sits in which column and row.
TEST_F (VoiceEffectsContentTest, EffectRowsFollowTheirParametersAndCarryNoMacroIds)
{
    const struct
    {
        const VocalEffectsContent& column;
        int row;
        const char* name;
        const char* onID;
        const char* amountID;
    } rows[] = {
        { content->leftPanel, 0, "Megaphone", "stage_megaphone_on", "stage_megaphone_amount" },
        { content->leftPanel, 1, "Telephone", "stage_telephone_on", "stage_telephone_amount" },
        { content->leftPanel, 2, "Super Reverb", "stage_super_reverb_on", "stage_super_reverb_amount" },
        { content->leftPanel, 3, "Spooky", "stage_spooky_on", "stage_spooky_amount" },
        { content->rightPanel, 0, "Male to Female", "stage_male_to_female_on", "stage_male_to_female_amount" },
        { content->rightPanel, 1, "Female to Male", "stage_female_to_male_on", "stage_female_to_male_amount" },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        auto& button = *r.column.effectButtons[r.row];
        auto& slider = *r.column.effectSliders[r.row];
        EXPECT_EQ (button.getButtonText(), r.name);
        EXPECT_TRUE (button.getClickingTogglesState());
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff1d9e75));
        EXPECT_EQ (slider.getMinimum(), 0.0);
        EXPECT_EQ (slider.getMaximum(), 100.0);
        // Effect rows must not carry the macro property, unlike the Motion controls, but they do
        // announce a right-click popup of their own.
        EXPECT_FALSE (button.getProperties().contains ("velmorMacroParamIDs"));
        EXPECT_FALSE (slider.getProperties().contains ("velmorMacroParamIDs"));
        EXPECT_TRUE ((bool) button.getProperties()["velmorHasRightClickPopup"]);
        EXPECT_TRUE ((bool) slider.getProperties()["velmorHasRightClickPopup"]);

        setParameter (*processor, r.onID, 1.0f);
        // The amount is given in the parameter's own range of 0 to 100, not normalised to 0 to 1,
        // so the slider is expected to read 37.
        setParameter (*processor, r.amountID, 37.0f);
        EXPECT_TRUE (button.getToggleState());
        EXPECT_NEAR (slider.getValue(), 37.0, 1.0e-4);
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "37%");

        // The toggle was switched on above, so the click has to bring the parameter back to 0.
        // triggerClick only posts the click, so the message loop must run before the result can be
        // read.
        button.triggerClick();
        uitest::pumpMessages (30);
        EXPECT_EQ (getParameter (*processor, r.onID), 0.0f);
    }

    // Untouched: the effects without a control anywhere.
    for (const char* id : { "stage_pitch_stereo_on", "stage_chipmunk_on" })
        EXPECT_EQ (getParameter (*processor, id), 0.0f);
}

// Checks the preset box in both directions, then the button and the sliders, and last the
// parameter ids stored on the controls.
TEST_F (VoiceEffectsContentTest, MotionRowSharesTheMotionCardsParameters)
{
    auto& right = content->rightPanel;
    EXPECT_EQ (right.motionPresetBox.getNumItems(), 4);
    const char* names[] = { "Twin Voice", "Wild Motion", "Shimmer", "Sweep" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (right.motionPresetBox.getItemText (i), names[i]);
        // Item ids start at 1 because a combo box uses 0 for no selection. The parameter counts
        // from 0, so choosing id 3 must store 2.
        EXPECT_EQ (right.motionPresetBox.getItemId (i), i + 1);
    }

    right.motionPresetBox.setSelectedId (3);   // "Shimmer"
    uitest::pumpMessages (30);
    EXPECT_EQ (getParameter (*processor, ParamIDs::motionPresetType), 2.0f);

    // The Motion card's "Sweep" preset selects the fourth item.
    const auto& presets = getMotionModulePresets();
    // Guards the access to presets[3] below.
    ASSERT_GE ((int) presets.size(), 4);
    EXPECT_EQ (presets[3].name, "Sweep");
    // This time the change comes from the parameters: the preset writes to the processor's state,
    // and the box has to follow to index 3, which is id 4.
    applyModulePresetAt (processor->apvts, presets, 3);
    uitest::pumpMessages (30);
    EXPECT_EQ (right.motionPresetBox.getSelectedId(), 4);
    EXPECT_EQ (right.motionPresetBox.getText(), "Sweep");

    setParameter (*processor, ParamIDs::motionActive, 0.0f);
    setParameter (*processor, ParamIDs::motionIntensity, 64.0f);
    // The slider named dry/wet is bound to the motion amount parameter. Different values for the
    // two sliders, 64 and 12, would reveal swapped bindings.
    setParameter (*processor, ParamIDs::motionAmount, 12.0f);
    EXPECT_FALSE (right.motionButton.getToggleState());
    EXPECT_NEAR (right.motionIntensitySlider.getValue(), 64.0, 1.0e-4);
    EXPECT_NEAR (right.motionDryWetSlider.getValue(), 12.0, 1.0e-4);

    // The ids are spelled out as text instead of taken from ParamIDs, so a changed constant shows
    // up here.
    const struct
    {
        const juce::Component& control;
        const char* id;
    } ids[] = {
        { right.motionButton, "motion_active" },
        { right.motionPresetBox, "motion_preset_type" },
        { right.motionIntensitySlider, "motion_intensity" },
        { right.motionDryWetSlider, "motion_amount" },
    };
    for (const auto& entry : ids)
        EXPECT_EQ (entry.control.getProperties()["velmorMacroParamIDs"].toString(), entry.id);
    // The preset box leaves its right-click to the main view.
    EXPECT_FALSE (right.motionPresetBox.getProperties().contains ("velmorHasRightClickPopup"));
}

// The panel was built before the loop selects a theme and is not told of the change, so a line
// colour stored at construction would fail. Row 150 lies in the gap between the second slider,
// ending at 147, and the next toggle at 153.
TEST_F (VoiceEffectsContentTest, SeparatorsTakeTheOutlineColourOfTheThemeAtEveryPaint)
{
    for (const int theme : { 0, 7, 8 })
    {
        SCOPED_TRACE (theme);
        setCurrentTheme (theme);
        const auto outline = getCurrentTheme()[Palette::outline];
        const auto image = uitest::snapshot (*content);

        // The vertical line between the columns, clear of the controls.
        EXPECT_EQ (image.getPixelAt (227, 150), outline);
        // Together with the next check this places the top end of the vertical line: row 7 is on
        // it and row 4 is not.
        EXPECT_EQ (image.getPixelAt (227, 7), outline);
        EXPECT_NE (image.getPixelAt (227, 4), outline);
        // The line over the Motion row in the right column, none in the left.
        EXPECT_EQ (image.getPixelAt (227 + 6, 150), outline);
        // The horizontal line stops short of the column's right edge: x = 220 within the column
        // belongs to it, 222 does not.
        EXPECT_EQ (image.getPixelAt (227 + 220, 150), outline);
        EXPECT_NE (image.getPixelAt (227 + 222, 150), outline);
        EXPECT_FALSE (image.getPixelAt (100, 150).isOpaque());
        // Looks one row higher as well, so a line shifted by a pixel in the left column would also
        // be noticed.
        EXPECT_FALSE (image.getPixelAt (100, 149).isOpaque());
    }
}
