/*
 * Checks the character panel: its layout, the links between its sliders and the parameters, and
 * the response curve it draws. Parameters reach the curve and the cut thumbs by polling, so the
 * tests set parameters, call timerCallback themselves and then read the panel's members. User
 * changes go the other way, from slider to parameter, and a tick must neither write anything back
 * nor move thumbs that are being held. The CharacterEqCurve tests need no panel: they set the
 * curve's fields directly and examine the computed levels or a snapshot.
 */
#include "ui/panels/CharacterContent.h"

#include "processor/ParameterIDs.h"

#include "ui/FakeInput.h"
#include "ui/PanelTestRig.h"

#include <gtest/gtest.h>

#include <cmath>

using paneltest::PanelTest;

namespace
{
using Rect = juce::Rectangle<int>;

class CharacterPanel : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        panel = std::make_unique<CharacterContent> (hover, tree());
        host->place (*panel, { 0, 0, 360, 320 });
    }

    void TearDown() override
    {
        // The panel is bound to the rig's parameter tree, so it has to be gone before the base
        // class takes the rig down.
        panel.reset();
        PanelTest::TearDown();
    }

    std::unique_ptr<CharacterContent> panel;
};

// The drawn level nearest to a frequency.
float levelNear (const CharacterEq::ResponseCurve& levels, float hz)
{
    // The levels have one entry per frequency in this list, so an index found here is valid for
    // both. Distance is measured on a log scale, as a ratio: for 1000 Hz, 1100 is nearer than 900,
    // since |ln 1.1| = 0.095 and |ln 0.9| = 0.105. On a tie the lower frequency stays. hz must be
    // above zero.
    const auto& f = CharacterEqCurve::getFrequencies();
    size_t best = 0;
    for (size_t i = 1; i < f.size(); ++i)
        if (std::abs (std::log (f[i] / hz)) < std::abs (std::log (f[best] / hz)))
            best = i;
    return levels[best];
}

int accentPixels (const juce::Image& image)
{
    // The accent is read at each call, so the image must have been painted under the theme that is
    // still current. The tolerance of 40 also catches pixels slightly blended with the background.
    const auto accent = getThemeAccentColour();
    return paneltest::countPixels (image, image.getBounds(), [accent] (juce::Colour p) { return paneltest::closeTo (p, accent, 40); });
}
} // namespace

TEST_F (CharacterPanel, LaysOutTheCurveTheBandsAndTheCuts)
{
    // Each band has a third of the width, 120 px, with its fader inset by 8 px on both sides,
    // leaving 104. The cut slider takes the bottom 24 px with its captions in the 14 px above, so
    // these sit at 320 - 24 = 296 and 296 - 14 = 282.
    EXPECT_EQ (panel->curve.getBounds(), Rect (6, 0, 348, 104));
    EXPECT_EQ (panel->lowSlider.getBounds(), Rect (8, 112, 104, 88));
    EXPECT_EQ (panel->midSlider.getBounds(), Rect (128, 112, 104, 88));
    EXPECT_EQ (panel->highSlider.getBounds(), Rect (248, 112, 104, 88));
    EXPECT_EQ (panel->lowLabel.getBounds(), Rect (0, 200, 120, 14));
    EXPECT_EQ (panel->midLabel.getBounds(), Rect (120, 200, 120, 14));
    EXPECT_EQ (panel->highLabel.getBounds(), Rect (240, 200, 120, 14));
    EXPECT_EQ (panel->lowCutLabel.getBounds(), Rect (0, 282, 180, 14));
    EXPECT_EQ (panel->highCutLabel.getBounds(), Rect (180, 282, 180, 14));
    EXPECT_EQ (panel->cutSlider.getBounds(), Rect (0, 296, 360, 24));

    // A taller panel gives the curve 30 % of it, up to 170.
    panel->setSize (219, 600);
    // 30 % of 600 would be 180, so the limit of 170 applies. The faders start 8 px below the curve
    // and take up the extra height, while the 68 px between the band captions and the cut captions
    // stay the same as at 320. Columns are 219 / 3 = 73 wide, so the faders get 73 - 16 = 57.
    EXPECT_EQ (panel->curve.getBounds(), Rect (6, 0, 207, 170));
    EXPECT_EQ (panel->lowSlider.getBounds(), Rect (8, 178, 57, 302));
    EXPECT_EQ (panel->highSlider.getBounds(), Rect (154, 178, 57, 302));
    EXPECT_EQ (panel->cutSlider.getBounds(), Rect (0, 576, 219, 24));
}

TEST_F (CharacterPanel, BuildsItsControlsBoundToTheirParameters)
{
    for (auto* slider : { &panel->lowSlider, &panel->midSlider, &panel->highSlider })
    {
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearVertical);
        // The text shows the place within -12 … 12 as a percentage, (value + 12) / 24, so no gain
        // at all reads 50%.
        EXPECT_EQ (slider->getTextFromValue (-12.0), "0%");
        EXPECT_EQ (slider->getTextFromValue (0.0), "50%");
        EXPECT_EQ (slider->getTextFromValue (12.0), "100%");
        EXPECT_TRUE (hasRightClickPopup (*slider));
        EXPECT_FALSE (slider->isDoubleClickReturnEnabled());
    }
    EXPECT_EQ (getControlParamIds (panel->lowSlider), juce::StringArray (ParamIDs::characterLowGain));
    EXPECT_EQ (getControlParamIds (panel->midSlider), juce::StringArray (ParamIDs::characterMidGain));
    EXPECT_EQ (getControlParamIds (panel->highSlider), juce::StringArray (ParamIDs::characterHighGain));
    EXPECT_EQ (getControlParamIds (panel->cutSlider), juce::StringArray (ParamIDs::characterLowCut, ParamIDs::characterHighCut));
    EXPECT_TRUE (hasRightClickPopup (panel->cutSlider));
    EXPECT_EQ (panel->cutSlider.getTextFromValue (0.25), "25%");
    EXPECT_EQ (panel->lowCutLabel.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (panel->highCutLabel.getJustificationType(), juce::Justification::centredRight);

    // A band fader writes its parameter at once; the cut slider writes both of its own.
    panel->midSlider.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (get (ParamIDs::characterMidGain), -6.0f);
    // The low thumb is moved first and the high cut read as well, to show that moving one thumb
    // leaves the other parameter at 1.
    panel->cutSlider.setMinValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (get (ParamIDs::characterLowCut), 0.3f);
    EXPECT_FLOAT_EQ (get (ParamIDs::characterHighCut), 1.0f);
    panel->cutSlider.setMaxValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (get (ParamIDs::characterHighCut), 0.8f);
}

TEST_F (CharacterPanel, CurveAndCutThumbsFollowTheParametersWithinOneTickWritingNothingBack)
{
    struct Case
    {
        const char* name;
        int voicing;
        float low, mid, high, lowCut, highCut;
        double thumbLow, thumbHigh;
    };
    // A two-thumb slider can't hold its minimum above its maximum, so a low cut of 0.9 with a high
    // cut of 0.4 puts the thumbs at 0.4 and 0.9. The curve still gets the two values unsorted. The
    // last row then has to bring both thumbs back out to the ends.
    const Case cases[] = {
        { "a raised low band and cuts", 3, 6.0f, -2.0f, 1.5f, 0.2f, 0.7f, 0.2, 0.7 },
        { "low cut above high cut shows the thumbs sorted", 0, 0.0f, 0.0f, 0.0f, 0.9f, 0.4f, 0.4, 0.9 },
        { "back to the defaults", 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0, 1.0 },
    };

    const juce::StringArray ids { ParamIDs::characterEqCurve, ParamIDs::characterLowGain, ParamIDs::characterMidGain,
                                  ParamIDs::characterHighGain, ParamIDs::characterLowCut, ParamIDs::characterHighCut };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (ParamIDs::characterEqCurve, (float) c.voicing);
        set (ParamIDs::characterLowGain, c.low);
        set (ParamIDs::characterMidGain, c.mid);
        set (ParamIDs::characterHighGain, c.high);
        set (ParamIDs::characterLowCut, c.lowCut);
        set (ParamIDs::characterHighCut, c.highCut);

        // The counter is created after the parameters are set, so it sees only writes made by the
        // panel's own ticks.
        paneltest::WriteCounter writes (tree(), ids);
        panel->timerCallback();
        EXPECT_EQ (panel->curve.curveIndex, c.voicing);
        EXPECT_FLOAT_EQ (panel->curve.lowGain, c.low);
        EXPECT_FLOAT_EQ (panel->curve.midGain, c.mid);
        EXPECT_FLOAT_EQ (panel->curve.highGain, c.high);
        EXPECT_FLOAT_EQ (panel->curve.lowCut, c.lowCut);
        EXPECT_FLOAT_EQ (panel->curve.highCut, c.highCut);
        EXPECT_NEAR (panel->cutSlider.getMinValue(), c.thumbLow, 1.0e-6);
        EXPECT_NEAR (panel->cutSlider.getMaxValue(), c.thumbHigh, 1.0e-6);
        // The second tick runs with the thumbs already in place. If moving them had been reported
        // as a user change, the crossed cuts would have been written back sorted.
        panel->timerCallback();
        EXPECT_EQ (writes.total(), 0);
        EXPECT_FLOAT_EQ (get (ParamIDs::characterLowCut), c.lowCut);
        EXPECT_FLOAT_EQ (get (ParamIDs::characterHighCut), c.highCut);
    }

    // The curve's voicing is the parameter rounded.
    set (ParamIDs::characterEqCurve, 5.0f);
    // refreshCurve is called without a tick, so it must read the parameter by itself.
    panel->refreshCurve();
    EXPECT_EQ (panel->curve.curveIndex, 5);
}

TEST_F (CharacterPanel, CutThumbsAreLeftAloneWhileTheyAreHeld)
{
    uitest::FakeInput input;
    // Without working fake input nothing would be pressed and the rest would prove nothing, so the
    // test stops here.
    ASSERT_TRUE (input.isOpen());
    set (ParamIDs::characterLowCut, 0.2f);
    set (ParamIDs::characterHighCut, 0.8f);
    panel->timerCallback();
    // The host has to be on screen before a point in the slider can be turned into a screen
    // position to press.
    host->show();

    // Hold the button down on the slider's middle, between the thumbs, without moving.
    input.moveTo (uitest::screenPointIn (panel->cutSlider, 0.5f, 0.5f));
    input.press (uitest::leftButton, true);
    ASSERT_TRUE (panel->cutSlider.isMouseButtonDown());
    // The positions are read after the press, because the press itself may already have moved a
    // thumb. What counts is that the tick below changes nothing.
    const double heldLow = panel->cutSlider.getMinValue(), heldHigh = panel->cutSlider.getMaxValue();

    set (ParamIDs::characterLowCut, 0.1f);
    set (ParamIDs::characterHighCut, 0.6f);
    panel->timerCallback();
    EXPECT_DOUBLE_EQ (panel->cutSlider.getMinValue(), heldLow);
    EXPECT_DOUBLE_EQ (panel->cutSlider.getMaxValue(), heldHigh);

    input.press (uitest::leftButton, false);
    // The release may have written the held thumbs; the next change elsewhere is mirrored.
    set (ParamIDs::characterLowCut, 0.1f);
    set (ParamIDs::characterHighCut, 0.6f);
    panel->timerCallback();
    EXPECT_NEAR (panel->cutSlider.getMinValue(), 0.1, 1.0e-6);
    EXPECT_NEAR (panel->cutSlider.getMaxValue(), 0.6, 1.0e-6);
}

TEST (CharacterEqCurve, DrawsTheAudioPathsResponse)
{
    CharacterEqCurve curve;
    const auto flat = curve.computeLevels();
    EXPECT_NEAR (levelNear (flat, 1000.0f), 0.0f, 0.5f);
    // Even with untouched fields both ends of the drawn range lie more than 2 dB down, so only the
    // middle is expected near 0.
    EXPECT_LT (flat.front(), -2.0f);
    EXPECT_LT (flat.back(), -2.0f);

    // Raising Low lifts the low end and leaves the top alone.
    curve.lowGain = 9.0f;
    const auto lifted = curve.computeLevels();
    EXPECT_GT (levelNear (lifted, 150.0f), levelNear (flat, 150.0f) + 6.0f);
    EXPECT_NEAR (levelNear (lifted, 10000.0f), levelNear (flat, 10000.0f), 0.2f);

    // Voicings outside 1 … 7 draw as voicing 0.
    for (const int outside : { 9, -1 })
    {
        SCOPED_TRACE (outside);
        CharacterEqCurve zero, other;
        // The gains are not zero so that the voicing has something to shape; the whole level
        // arrays must then match exactly.
        zero.lowGain = other.lowGain = 6.0f;
        zero.highGain = other.highGain = -4.0f;
        other.curveIndex = outside;
        EXPECT_EQ (other.computeLevels(), zero.computeLevels());
    }
    // Voicing 3 must differ from voicing 0 at the same gain. Without this, the equalities above
    // would also hold if curveIndex were ignored.
    CharacterEqCurve voiced;
    voiced.curveIndex = 3;
    voiced.lowGain = 6.0f;
    CharacterEqCurve plain;
    plain.lowGain = 6.0f;
    EXPECT_NE (voiced.computeLevels(), plain.computeLevels());

    // Values no parameter can hold still design finite filters; a closed band is drawn at the floor.
    CharacterEqCurve extreme;
    extreme.lowGain = -1000.0f;
    extreme.midGain = 1000.0f;
    // A low cut at its top and a high cut at its bottom leave no band open, so even a mid gain of
    // 1000 ends at the -60 floor at 1000 Hz.
    extreme.lowCut = 1.0f;
    extreme.highCut = 0.0f;
    for (const float level : extreme.computeLevels())
    {
        EXPECT_TRUE (std::isfinite (level));
        EXPECT_GE (level, -60.0f);
    }
    EXPECT_FLOAT_EQ (levelNear (extreme.computeLevels(), 1000.0f), -60.0f);
}

TEST (CharacterEqCurve, ACurveSmallerThan42By40ShowsOnlyItsBackground)
{
    paneltest::ScopedTheme theme (0);
    struct Case
    {
        int width, height;
        bool drawsCurve;
    };
    // Both limits are inclusive and each is tested alone: one pixel less in either direction is
    // enough to drop the curve.
    const Case cases[] = { { 42, 40, true }, { 41, 40, false }, { 42, 39, false }, { 348, 104, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        CharacterEqCurve curve;
        curve.setSize (c.width, c.height);
        const auto image = uitest::snapshot (curve);
        EXPECT_EQ (accentPixels (image) > 0, c.drawsCurve);
        // The dark background fills it either way.
        EXPECT_EQ (image.getPixelAt (c.width / 2, c.height - 3).getAlpha(), 255);
    }
}

TEST_F (CharacterPanel, Theme8GivesTheBandFadersTheModuleColour)
{
    // Going in and out of theme 8 twice shows that the override is removed on leaving and set
    // again on return.
    for (const int index : { 8, 5, 8, 0 })
    {
        SCOPED_TRACE (index);
        paneltest::switchTheme (index);
        for (auto* slider : { &panel->lowSlider, &panel->midSlider, &panel->highSlider })
        {
            EXPECT_EQ (slider->isColourSpecified (juce::Slider::rotarySliderFillColourId), index == 8);
            if (index == 8)
                EXPECT_EQ (slider->findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xff25b0e9));
        }
        // The cut slider is no band fader and keeps the theme's own colour even in theme 8.
        EXPECT_FALSE (panel->cutSlider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
        for (auto* label : { &panel->lowLabel, &panel->midLabel, &panel->highLabel, &panel->lowCutLabel, &panel->highCutLabel })
            EXPECT_EQ (label->findColour (juce::Label::textColourId), getThemeLabelTextColour());
    }
}
