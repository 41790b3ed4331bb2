/*
 * Builds a real BottomBar and checks its geometry, meters, parameter bindings, theme colours and
 * logo by reading back its children's state and painted pixels. The fixture gives each test a
 * fresh bar whose two level sources read plain floats, so a test moves a meter by assigning a
 * float and letting the timer callback run. Clicks and parameter changes reach the controls
 * through the message loop, so the tests pump or wait before checking them. The logo helpers are
 * also tested on small blank images, without a bar.
 */
#include "ui/panels/BottomBar.h"
#include "ui/panels/Logos.h"

#include "processor/ParameterIDs.h"

#include "ui/PanelTestRig.h"

#include <gtest/gtest.h>

using paneltest::PanelTest;

namespace
{
using Rect = juce::Rectangle<int>;

class Bar : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The lambdas capture the fixture and not a value, so each call returns what inputDb or
        // outputDb holds at that moment.
        bar = std::make_unique<BottomBar> (hover, tree(), [this] { return inputDb; }, [this] { return outputDb; },
                                           processor->midiLearn, processor->hotkeys);
        host->place (*bar, { 0, 0, 1176, 56 });
    }

    void TearDown() override
    {
        // The bar was built from the base fixture's hover, tree and processor, so it has to go
        // before the base's teardown runs.
        bar.reset();
        PanelTest::TearDown();
    }

    // -100 dB lies far below the meters' 48 dB range, so a source left alone reads as an empty
    // meter.
    float inputDb = -100.0f, outputDb = -100.0f;
    std::unique_ptr<BottomBar> bar;
};

int opaquePixels (const juce::Image& image)
{
    return paneltest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 200; });
}
} // namespace

TEST_F (Bar, LaysOutTheDesktopAndTheCompactBar)
{
    struct Case
    {
        const char* name;
        int width;
        bool compact;
        // A caption area is its meter widened by 10 on both sides: a meter at 62, 40 wide, gives a
        // caption at 52, 60 wide.
        Rect input, inputMeter, logo, outputMeter, output, mute, inputCaption, outputCaption;
    };

    // At 400 wide the knobs take 56 at each end, the mute key is centred in the 288 between them
    // at 56 + (288 - 84) / 2 = 158, and the input meter runs from 62 to 6 short of the key, 152 -
    // 62 = 90. At 200 the key starts at 58, so that meter would end at 52, before its own start.
    const Case cases[] = {
        { "desktop", 1176, false, { 0, 0, 56, 56 }, { 62, 23, 40, 10 }, { 102, 0, 916, 56 }, { 1018, 23, 40, 10 },
          { 1064, 0, 56, 56 }, { 1126, 17, 50, 22 }, { 52, 6, 60, 14 }, { 1008, 6, 60, 14 } },
        { "compact", 400, true, { 0, 0, 56, 56 }, { 62, 23, 90, 10 }, {}, { 248, 23, 90, 10 }, { 344, 0, 56, 56 },
          { 158, 8, 84, 40 }, { 52, 6, 110, 14 }, { 238, 6, 110, 14 } },
        // Too little room between the knobs for meters: they get no width.
        { "compact and narrow", 200, true, { 0, 0, 56, 56 }, { 62, 23, 0, 10 }, {}, { 148, 23, 0, 10 }, { 144, 0, 56, 56 },
          { 58, 8, 84, 40 }, { 52, 6, 20, 14 }, { 138, 6, 20, 14 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bar->setCompact (c.compact);
        // One bar runs through the rows in order. From the second to the third the mode stays
        // compact, so the resize alone has to bring the new layout.
        bar->setSize (c.width, 56);
        EXPECT_EQ (bar->inputKnob.getBounds(), c.input);
        EXPECT_EQ (bar->inputMeter.getBounds(), c.inputMeter);
        EXPECT_EQ (bar->outputMeter.getBounds(), c.outputMeter);
        EXPECT_EQ (bar->outputKnob.getBounds(), c.output);
        EXPECT_EQ (bar->muteButton.getBounds(), c.mute);
        EXPECT_EQ (bar->getInputCaptionArea(), c.inputCaption);
        EXPECT_EQ (bar->getOutputCaptionArea(), c.outputCaption);
        EXPECT_EQ (bar->logo.isVisible(), ! c.compact);
        // The compact rows leave the logo rectangle empty, because a hidden logo's bounds are of
        // no interest.
        if (! c.compact)
            EXPECT_EQ (bar->logo.getBounds(), c.logo);
    }
}

TEST_F (Bar, SettingTheSameLayoutAgainDoesNothing)
{
    // A rectangle that no layout produces works as a marker: if it survives the call, no layout
    // ran.
    bar->inputKnob.setBounds (5, 5, 5, 5);
    bar->setCompact (false);
    EXPECT_EQ (bar->inputKnob.getBounds(), Rect (5, 5, 5, 5));

    bar->setCompact (true);
    EXPECT_FALSE (bar->logo.isVisible());
    EXPECT_EQ (bar->muteButton.getBounds(), Rect (56 + (1064 - 84) / 2, 8, 84, 40));
    bar->muteButton.setBounds (1, 1, 1, 1);
    bar->setCompact (true);
    EXPECT_EQ (bar->muteButton.getBounds(), Rect (1, 1, 1, 1));

    bar->setCompact (false);
    EXPECT_TRUE (bar->logo.isVisible());
    EXPECT_EQ (bar->muteButton.getBounds(), Rect (1126, 17, 50, 22));
}

TEST_F (Bar, MetersShowTheLastFortyEightDecibelsOfTheirSources)
{
    struct Case
    {
        float db;
        float level;
    };
    // The level is (dB + 48) / 48 held within 0 to 1: -12 gives 36 / 48 = 0.75, and 3 would give
    // more than 1.
    const Case cases[] = { { -100.0f, 0.0f }, { -48.0f, 0.0f }, { -24.0f, 0.5f }, { -12.0f, 0.75f }, { 0.0f, 1.0f }, { 3.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        inputDb = c.db;
        // In the -100 row this source reads 0 dB, so the output meter is full while the input
        // meter is empty; swapped sources would fail.
        outputDb = -100.0f - c.db;   // the other meter moves independently
        bar->timerCallback();
        EXPECT_FLOAT_EQ (bar->inputMeter.getLevel(), c.level);
        EXPECT_FLOAT_EQ (bar->outputMeter.getLevel(), juce::jlimit (0.0f, 1.0f, (-100.0f - c.db + 48.0f) / 48.0f));
    }

    // Its own timer reads the sources too.
    inputDb = -24.0f;
    // The last row left the input meter at 1.0 and nothing calls timerCallback() here, so 0.5 has
    // to come from the bar's running timer.
    uitest::pumpMessages (150);
    EXPECT_FLOAT_EQ (bar->inputMeter.getLevel(), 0.5f);
}

TEST_F (Bar, AnEmptyLevelSourceLeavesItsMeterAsItIs)
{
    // The nullptr becomes an empty std::function, which throws when called, so the bar must test
    // the source before reading it.
    BottomBar partial (hover, tree(), nullptr, [] { return 0.0f; }, processor->midiLearn, processor->hotkeys);
    partial.inputMeter.setLevel (0.3f);
    partial.timerCallback();
    uitest::pumpMessages (100);
    EXPECT_FLOAT_EQ (partial.inputMeter.getLevel(), 0.3f);
    EXPECT_FLOAT_EQ (partial.outputMeter.getLevel(), 1.0f);
}

TEST_F (Bar, KnobsAndMuteAreTheirParameters)
{
    EXPECT_EQ (getControlParamIds (bar->inputKnob.slider), juce::StringArray (ParamIDs::globalInputGainDb));
    EXPECT_EQ (getControlParamIds (bar->outputKnob.slider), juce::StringArray (ParamIDs::globalOutputGainDb));
    EXPECT_EQ (getControlParamIds (bar->muteButton), juce::StringArray (ParamIDs::globalVoiceMute));
    for (auto* control : { static_cast<juce::Component*> (&bar->inputKnob.slider),
                           static_cast<juce::Component*> (&bar->outputKnob.slider), static_cast<juce::Component*> (&bar->muteButton) })
        EXPECT_TRUE (hasRightClickPopup (*control));
    EXPECT_EQ (bar->muteButton.getTooltip(), "Mute your voice only -- soundboard playback keeps going");
    EXPECT_EQ (bar->muteButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffff0000));
    EXPECT_EQ (bar->muteButton.findColour (juce::TextButton::textColourOnId), juce::Colours::white);

    // triggerClick() posts the click instead of running it, so the parameter changes during the
    // pump.
    bar->muteButton.triggerClick();
    uitest::pumpMessages (20);
    EXPECT_FLOAT_EQ (get (ParamIDs::globalVoiceMute), 1.0f);
    set (ParamIDs::globalOutputGainDb, -6.0f);
    uitest::pumpMessages (20);
    EXPECT_DOUBLE_EQ (bar->outputKnob.slider.getValue(), -6.0);
}

TEST_F (Bar, KnobCaptionsStayEmptyAndTheme8ColoursTheKnobs)
{
    EXPECT_TRUE (bar->inputKnob.label.getText().isEmpty());
    EXPECT_TRUE (bar->outputKnob.label.getText().isEmpty());

    // Theme 8 is entered, left, entered again and left, so its knob colours must be removed as
    // well as set. Ending on 0 also fixes the theme of the snapshot below.
    for (const int index : { 8, 4, 8, 0 })
    {
        SCOPED_TRACE (index);
        paneltest::switchTheme (index);
        EXPECT_TRUE (bar->inputKnob.label.getText().isEmpty());
        EXPECT_TRUE (bar->outputKnob.label.getText().isEmpty());
        EXPECT_FALSE (bar->inputKnob.slider.getProperties().contains ("knobBottomPad"));
        EXPECT_EQ (bar->inputKnob.slider.getBounds(), bar->inputKnob.getLocalBounds());

        const bool on = index == 8;
        // isColourSpecified() looks at colours set on the slider itself, so false means the
        // override is gone, not replaced by another colour.
        EXPECT_EQ (bar->inputKnob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId), on);
        EXPECT_EQ (bar->outputKnob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId), on);
        if (on)
        {
            EXPECT_EQ (bar->inputKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xffa7e00b));
            EXPECT_EQ (bar->outputKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xffee1489));
        }
    }

    // The bar prints its own captions above the meters.
    const auto image = uitest::snapshot (*bar);
    const auto light = [] (juce::Colour c) { return c.getBrightness() > 0.8f; };
    EXPECT_GT (paneltest::countPixels (image, bar->getInputCaptionArea(), light), 15);
    EXPECT_GT (paneltest::countPixels (image, bar->getOutputCaptionArea(), light), 15);
}

TEST_F (Bar, ShowsTheBevelledLogoFittedOnceToItsSlot)
{
    const auto& bevelled = Logos::getBevelledLogo();
    const auto& silver = Logos::getSilverLogo();
    EXPECT_EQ (bevelled.getBounds(), Rect (0, 0, 1153, 230));
    EXPECT_EQ (silver.getBounds(), Rect (0, 0, 2338, 491));
    // Made once per process: the same pixels every time.
    EXPECT_EQ (Logos::getBevelledLogo(), bevelled);
    // A blank image would pass the size checks, so more than a tenth of the pixels must be opaque,
    // here over 26519.
    EXPECT_GT (opaquePixels (bevelled), 1153 * 230 / 10);
    EXPECT_GT (opaquePixels (silver), 2338 * 491 / 10);

    // Comparing juce::Image objects asks whether they share the same pixel data; a copy that looks
    // equal would fail.
    EXPECT_EQ (bar->getLogoSource(), bevelled);
    const auto shown = bar->logo.getImage();
    EXPECT_EQ (shown.getHeight(), 56);
    // The slot is 916 by 56, so the height is the limit: 56 * 1153 / 230 is about 280.7, and the
    // tolerance allows rounding either way.
    EXPECT_NEAR (shown.getWidth(), 56 * 1153 / 230, 1);

    // Laying out again at the same size keeps the fitted image; a new size fits it again.
    bar->resized();
    EXPECT_EQ (bar->logo.getImage(), shown);
    bar->setSize (400, 56);
    // The desktop layout keeps 102 left of the logo and 158 right of it, 260 together. The 140
    // left over now limits the width, which makes the logo about 28 high.
    EXPECT_EQ (bar->logo.getImage().getWidth(), 400 - 260);
    EXPECT_LT (bar->logo.getImage().getHeight(), 56);
}

TEST (Logos, TheSilverLogoStandsInWhenTheBevelledOneFails)
{
    int silverAsked = 0;
    const juce::Image silver (juce::Image::ARGB, 20, 4, true);
    // Without the explicit return type the lambda would return a copy, and the identity check
    // against silver would fail.
    auto silverSource = [&] () -> const juce::Image& { ++silverAsked; return silver; };

    EXPECT_EQ (Logos::chooseBarLogo (juce::Image(), silverSource), silver);
    EXPECT_EQ (silverAsked, 1);

    const juce::Image bevelled (juce::Image::ARGB, 10, 2, true);
    EXPECT_EQ (Logos::chooseBarLogo (bevelled, silverSource), bevelled);
    // The count is still 1: with a valid bevelled logo the silver one is not even fetched.
    EXPECT_EQ (silverAsked, 1);

    // Fitting only ever reduces, keeping the proportions.
    EXPECT_EQ (Logos::fitIntoSlot (bevelled, { 0, 0, 100, 100 }), bevelled);
    // The width limits here: 20 by 4 is halved to 10 by 2.
    EXPECT_EQ (Logos::fitIntoSlot (silver, { 0, 0, 10, 10 }).getBounds(), Rect (0, 0, 10, 2));
    EXPECT_FALSE (Logos::fitIntoSlot (silver, {}).isValid());
}

TEST_F (Bar, AMutedVoiceLightsTheMuteKeyRedInEveryThemeAndLayout)
{
    const auto red = [] (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 70 && c.getBlue() < 70; };

    for (const bool compact : { false, true })
    {
        bar->setCompact (compact);
        for (int theme = 0; theme < numThemes; ++theme)
        {
            SCOPED_TRACE ((compact ? "compact, " : "desktop, ") + getThemeName (theme));
            paneltest::switchTheme (theme);

            // Unmuting comes second, so the next theme starts from an unlit key and has to light
            // it afresh.
            for (const bool muted : { true, false })
            {
                set (ParamIDs::globalVoiceMute, muted ? 1.0f : 0.0f);
                // The button follows the parameter through the message loop; a snapshot taken
                // sooner could still show the old state.
                ASSERT_TRUE (uitest::waitFor ([&] { return bar->muteButton.getToggleState() == muted; }));

                // The key's face inside its rim: lit red, text and all, or no red at all.
                const auto face = bar->muteButton.getBounds().reduced (4) + bar->getPosition();
                // The picture is of the host, hence the bar's position added to the face. On the
                // desktop bar the face is 42 by 14, so more than 294 of its 588 pixels must be
                // red.
                const int lit = paneltest::countPixels (uitest::snapshot (*host), face, red);
                const int all = face.getWidth() * face.getHeight();
                if (muted)
                    EXPECT_GT (lit, all / 2) << lit << " of " << all;
                else
                    EXPECT_EQ (lit, 0);
            }
        }
    }
    paneltest::switchTheme (0);

    // Look at it.
    bar->setCompact (false);
    set (ParamIDs::globalVoiceMute, 1.0f);
    ASSERT_TRUE (uitest::waitFor ([this] { return bar->muteButton.getToggleState(); }));
    uitest::writeScreenshot (uitest::snapshot (*host).getClippedImage (bar->getBounds().withTrimmedLeft (900)), "bottom-bar-muted");
}
