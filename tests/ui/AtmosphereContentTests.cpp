/*
 * Checks the atmosphere panel, with its reverb and delay columns, send meters, value boxes and
 * two-thumb cut slider. User changes go to the parameters at once, while outside changes reach the
 * boxes and the cut thumbs on a timer tick, which also reads the meter sources while the meters
 * are shown. Tests call timerCallback themselves, so they need not wait for a real timer. The
 * fixture's build makes the panel with counted meter sources, and a WriteCounter shows whether a
 * gesture or a tick wrote to the parameters.
 */
#include "ui/panels/AtmosphereContent.h"

#include "processor/ParameterIDs.h"

#include "ui/editor/ModulePresets.h"
#include "ui/panels/ModuleFrame.h"

#include "ui/FakeInput.h"
#include "ui/PanelTestRig.h"

#include <gtest/gtest.h>

#include <array>

using paneltest::WriteCounter;
using velmor::test::getParameter;
using velmor::test::setParameter;

namespace
{
// Six meter sources the test sets and counts.
struct MeterSources
{
    // Levels in dB in the order the panel takes its sources: reverb in, duck and out, then the
    // same for delay. These starting values leave all six bars empty.
    std::array<float, 6> db { -100.0f, 0.0f, -100.0f, -100.0f, 0.0f, -100.0f };
    int calls = 0;

    // The returned function keeps a pointer to this object, so the object must outlive any panel
    // built with it. The six sources share one call count, and a full tick adds 6.
    AtmosphereContent::LevelSource source (int index)
    {
        return [this, index] { ++calls; return db[(size_t) index]; };
    }
};

class AtmosphereContentTest : public paneltest::ContentTest
{
protected:
    // The panel uses the processor's parameters, so it goes before the base class tears down.
    void TearDown() override
    {
        panel.reset();
        ContentTest::TearDown();
    }

    // A second call in the same test deletes the earlier panel, and references to it are then no
    // longer valid. The default size leaves room for the meters and a full-height knob.
    AtmosphereContent& build (int width = 219, int height = 420)
    {
        panel = std::make_unique<AtmosphereContent> (hover, processor->apvts, sources.source (0), sources.source (1),
                                                     sources.source (2), sources.source (3), sources.source (4),
                                                     sources.source (5));
        panel->setSize (width, height);
        return *panel;
    }

    // The parameters behind the two boxes and the two cut thumbs. Writes to other parameters, such
    // as ducking, are not counted.
    juce::StringArray watchedIds() const
    {
        return { ParamIDs::atmosphereReverbDecay, ParamIDs::atmosphereDelayRate, ParamIDs::atmosphereLowCut,
                 ParamIDs::atmosphereHighCut };
    }

    // Declared before the panel, so it is destroyed after it and the panel's sources stay valid to
    // the end.
    MeterSources sources;
    std::unique_ptr<AtmosphereContent> panel;
};
} // namespace

TEST_F (AtmosphereContentTest, LaysOutBothColumnsAndTheCutStripFromItsSize)
{
    // The width splits into 4 px margins, an 8 px gap and columns of 101 and 102, the odd pixel
    // going to the delay side. The cut strip takes the bottom 38 px, 14 for its labels and 24 for
    // the slider, and the meters get the height the other rows leave.
    auto& p = build (219, 420);
    paneltest::expectBounds ({
        { "reverbMeters", &p.reverbMeters, { 4, 4, 101, 145 } },
        { "reverbOnButton", &p.reverbOnButton, { 4, 155, 101, 30 } },
        { "reverbKnob", &p.reverbKnob, { 4, 189, 101, 119 } },
        { "decayBox", &p.decayBox, { 4, 308, 101, 26 } },
        { "reverbDuckingLabel", &p.reverbDuckingLabel, { 4, 338, 101, 12 } },
        { "reverbDuckingSlider", &p.reverbDuckingSlider, { 4, 350, 101, 18 } },
        { "delayMeters", &p.delayMeters, { 113, 4, 102, 145 } },
        { "delayOnButton", &p.delayOnButton, { 113, 155, 102, 30 } },
        { "delayKnob", &p.delayKnob, { 113, 189, 102, 119 } },
        { "rateBox", &p.rateBox, { 113, 308, 68, 26 } },
        { "stereoButton", &p.stereoButton, { 185, 308, 30, 26 } },
        { "delayDuckingSlider", &p.delayDuckingSlider, { 113, 350, 102, 18 } },
        { "lowCutLabel", &p.lowCutLabel, { 0, 382, 109, 14 } },
        { "highCutLabel", &p.highCutLabel, { 109, 382, 110, 14 } },
        { "wetCutSlider", &p.wetCutSlider, { 0, 396, 219, 24 } },
    });
    for (auto* label : { &p.reverbDuckingLabel, &p.delayDuckingLabel, &p.lowCutLabel, &p.highCutLabel })
        EXPECT_TRUE ((bool) label->getProperties()["staticText"]) << label->getText();

    // Without meters the knob keeps its cap, and at least 60 px; what the columns leave free goes half
    // above them and half below the cut strip, which stays right under them.
    p.setSendMetersHidden (true);
    // From the on buttons to the foot of the cut strip the controls need 261 px. With the 4 px top
    // margin, 548 leaves 283 free: 141 go above, which puts the buttons at 145, and 142 stay below
    // the strip.
    p.setSize (219, 548);
    paneltest::expectBounds ({
        { "reverbOnButton", &p.reverbOnButton, { 4, 145, 101, 30 } },
        { "reverbKnob", &p.reverbKnob, { 4, 179, 101, 119 } },
        { "decayBox", &p.decayBox, { 4, 298, 101, 26 } },
        { "delayKnob", &p.delayKnob, { 113, 179, 102, 119 } },
        { "delayDuckingSlider", &p.delayDuckingSlider, { 113, 340, 102, 18 } },
        { "lowCutLabel", &p.lowCutLabel, { 0, 368, 109, 14 } },
        { "wetCutSlider", &p.wetCutSlider, { 0, 382, 219, 24 } },
    });
    EXPECT_FALSE (p.reverbMeters.isVisible());
    EXPECT_FALSE (p.delayMeters.isVisible());

    // Nothing is left to share out at this height, so the column starts at its margin. The knob
    // sits at 4 + 30 + 4 = 38 with its smallest height of 60.
    p.setSize (219, 200);
    EXPECT_EQ (p.reverbKnob.getBounds(), juce::Rectangle<int> (4, 38, 101, 60));

    // With meters shown and little height the meters keep 90 px and the knob gets what is left.
    p.setSendMetersHidden (false);
    // No setSize was needed: changing the meter state lays the panel out again by itself. The knob
    // starts at 4 + 90 + 6 + 30 + 4 = 134, and its 60 px minimum does not apply while meters are
    // shown.
    EXPECT_EQ (p.reverbMeters.getBounds(), juce::Rectangle<int> (4, 4, 101, 90));
    EXPECT_EQ (p.reverbKnob.getBounds(), juce::Rectangle<int> (4, 134, 101, 18));

    // Sizes too small for the layout never give a control a negative size.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (7, 20), juce::Point<int> (219, 40), juce::Point<int> (30, 9) })
        for (const bool hidden : { false, true })
        {
            // Both meter states are tried at each size because they share out the height
            // differently.
            p.setSendMetersHidden (hidden);
            p.setSize (size.x, size.y);
            for (auto* child : p.getChildren())
            {
                EXPECT_GE (child->getWidth(), 0) << size.toString();
                EXPECT_GE (child->getHeight(), 0) << size.toString();
            }
        }
}

TEST_F (AtmosphereContentTest, MeterVisibilityChangesOnlyWhenAskedForADifferentState)
{
    auto& p = build();
    EXPECT_FALSE (p.areSendMetersHidden());

    // The same value lays nothing out again.
    p.reverbKnob.setBounds (1, 2, 3, 4);
    // The odd bounds set just before are a marker: any new layout would overwrite them.
    p.setSendMetersHidden (false);
    EXPECT_EQ (p.reverbKnob.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));

    p.setSendMetersHidden (true);
    EXPECT_TRUE (p.areSendMetersHidden());
    // At 420 px without meters 155 are free, of which 77 go above: 4 + 77 + 30 + 4 = 115.
    EXPECT_EQ (p.reverbKnob.getBounds(), juce::Rectangle<int> (4, 115, 101, 119));

    // Showing every control brings hidden ones back but keeps the meters hidden while asked to.
    p.reverbKnob.setVisible (false);
    p.wetCutSlider.setVisible (false);
    // Brings back controls that something else had hidden one by one. The meters are the
    // exception, because their visibility belongs to setSendMetersHidden.
    p.showAllControls();
    EXPECT_TRUE (p.reverbKnob.isVisible());
    EXPECT_TRUE (p.wetCutSlider.isVisible());
    EXPECT_FALSE (p.reverbMeters.isVisible());
    p.setSendMetersHidden (false);
    p.showAllControls();
    EXPECT_TRUE (p.reverbMeters.isVisible());
    EXPECT_TRUE (p.delayMeters.isVisible());
}

TEST_F (AtmosphereContentTest, DuckingLabelsShowTheWholePercentOfEveryValueChange)
{
    // Set before the panel is built, so the label has to take its first text from the parameter
    // and not wait for a change.
    setParameter (*processor, ParamIDs::atmosphereDelayDucking, 42.0f);
    auto& p = build();
    EXPECT_EQ (p.reverbDuckingLabel.getText(), "Ducking  0%");
    EXPECT_EQ (p.delayDuckingLabel.getText(), "Ducking  42%");

    // The percent is cut off, not rounded: 99.99 reads 99%, so 100% appears only at the full
    // value, and 0.4 reads 0%.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        { 37.9, "Ducking  37%" },
        { 99.99, "Ducking  99%" },
        { 100.0, "Ducking  100%" },
        { 0.4, "Ducking  0%" },
        { 0.0, "Ducking  0%" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        p.reverbDuckingSlider.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (p.reverbDuckingLabel.getText(), c.text);
        p.delayDuckingSlider.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (p.delayDuckingLabel.getText(), c.text);
    }

    // A change that comes from the parameter renames the label too.
    setParameter (*processor, ParamIDs::atmosphereReverbDucking, 63.5f);
    // No timer tick and no pumped messages come before this check, so the label has to follow the
    // parameter at once. 63.5 is cut to 63.
    EXPECT_EQ (p.reverbDuckingLabel.getText(), "Ducking  63%");
}

TEST_F (AtmosphereContentTest, BoxesAndCutSliderStartFromTheirParametersAndWriteThem)
{
    // Set before build, so the boxes and thumbs must read these values as the panel is made. The
    // rate is an index into the list of choices: 0 is 1/2, 1 is 1/4, 2 is 1/8 and 3 is 1/16.
    setParameter (*processor, ParamIDs::atmosphereReverbDecay, 4.2f);
    setParameter (*processor, ParamIDs::atmosphereDelayRate, 3.0f);
    setParameter (*processor, ParamIDs::atmosphereLowCut, 0.25f);
    setParameter (*processor, ParamIDs::atmosphereHighCut, 0.8f);
    auto& p = build();

    EXPECT_EQ (p.decayBox.getDisplayText(), "4.2s");
    EXPECT_EQ (p.rateBox.getDisplayText(), "1/16");
    EXPECT_NEAR (p.wetCutSlider.getMinValue(), 0.25, 1.0e-6);
    EXPECT_NEAR (p.wetCutSlider.getMaxValue(), 0.8, 1.0e-6);
    EXPECT_EQ (p.wetCutSlider.getProperties()["velmorMacroParamIDs"].toString(), "atmosphere_low_cut,atmosphere_high_cut");

    WriteCounter writes (processor->apvts, watchedIds());

    // The cases run in order on one panel, each starting from what the last one left. A decay of
    // 25 lies past the range and is written as its top, 10. The low thumb goes to 0.4 before the
    // high one comes down to 0.6, so the two never cross.
    const struct
    {
        const char* name;
        std::function<void()> userChange;
        const char* paramID;
        float expected;
    } cases[] = {
        { "decay dragged", [&] { p.decayBox.setValue (7.5, true); }, "atmosphere_reverb_decay", 7.5f },
        { "decay past its range", [&] { p.decayBox.setValue (25.0, true); }, "atmosphere_reverb_decay", 10.0f },
        { "rate to 1/2", [&] { p.rateBox.setChoiceIndex (0, true); }, "atmosphere_delay_rate", 0.0f },
        { "rate to 1/4", [&] { p.rateBox.setChoiceIndex (1, true); }, "atmosphere_delay_rate", 1.0f },
        { "low cut thumb", [&] { p.wetCutSlider.setMinValue (0.4, juce::sendNotificationSync); }, "atmosphere_low_cut", 0.4f },
        { "high cut thumb", [&] { p.wetCutSlider.setMaxValue (0.6, juce::sendNotificationSync); }, "atmosphere_high_cut", 0.6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writes.reset();
        c.userChange();
        EXPECT_NEAR (getParameter (*processor, c.paramID), c.expected, 1.0e-5f);
        // Asks for at least one write, since a single change may notify more than once.
        EXPECT_GE (writes.of (c.paramID), 1);
    }
    // Moving one thumb leaves the other parameter where it was.
    EXPECT_NEAR (getParameter (*processor, ParamIDs::atmosphereLowCut), 0.4f, 1.0e-6f);
}

TEST_F (AtmosphereContentTest, TimerBringsOutsideChangesToBoxesAndThumbsWithoutWritingBack)
{
    auto& p = build();
    WriteCounter writes (processor->apvts, watchedIds());

    // In the last case the low cut, 0.7, lies above the high cut, 0.2. The slider needs its
    // minimum thumb below its maximum, so it shows 0.2 and 0.7 while the parameters keep their own
    // order.
    const struct
    {
        const char* name;
        float decay, rate, low, high;
        const char* decayText;
        const char* rateText;
        double lowThumb, highThumb;
    } cases[] = {
        { "a preset", 3.4f, 0.0f, 0.1f, 0.9f, "3.4s", "1/2", 0.1, 0.9 },
        { "automation", 9.9f, 3.0f, 0.3f, 0.35f, "9.9s", "1/16", 0.3, 0.35 },
        { "low cut above high cut shows them sorted", 0.1f, 2.0f, 0.7f, 0.2f, "0.1s", "1/8", 0.2, 0.7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParameter (*processor, ParamIDs::atmosphereReverbDecay, c.decay);
        setParameter (*processor, ParamIDs::atmosphereDelayRate, c.rate);
        setParameter (*processor, ParamIDs::atmosphereLowCut, c.low);
        setParameter (*processor, ParamIDs::atmosphereHighCut, c.high);
        // Clears the four writes the test has just made, so whatever is counted from here on comes
        // from the tick.
        writes.reset();

        p.timerCallback();
        EXPECT_EQ (p.decayBox.getDisplayText(), c.decayText);
        EXPECT_EQ (p.rateBox.getDisplayText(), c.rateText);
        EXPECT_NEAR (p.wetCutSlider.getMinValue(), c.lowThumb, 1.0e-6);
        EXPECT_NEAR (p.wetCutSlider.getMaxValue(), c.highThumb, 1.0e-6);
        EXPECT_EQ (writes.total(), 0) << writes.describe();

        // A second tick with nothing new must be quiet too. This matters most for the sorted
        // thumbs, which still differ from their parameters.
        p.timerCallback();
        EXPECT_EQ (writes.total(), 0) << writes.describe();
    }
    // Writing the sorted thumbs back would have exchanged these two values.
    EXPECT_NEAR (getParameter (*processor, ParamIDs::atmosphereLowCut), 0.7f, 1.0e-6f);
    EXPECT_NEAR (getParameter (*processor, ParamIDs::atmosphereHighCut), 0.2f, 1.0e-6f);
}

TEST_F (AtmosphereContentTest, MetersReadTheirSourcesEachTickOnlyWhileShown)
{
    auto& p = build();
    // The in and out bars run from -60 dB to 12 dB, so -24 gives 36 / 72 = 0.5 and 30 is held at a
    // full bar. The duck bars grow downwards from 0 dB to -24 dB, so -12 gives 0.5 and -24 fills
    // them.
    sources.db = { 12.0f, -12.0f, -60.0f, -24.0f, -24.0f, 30.0f };
    p.timerCallback();
    EXPECT_EQ (sources.calls, 6);

    const struct
    {
        const SendMeterTrio& trio;
        SendMeterTrio::Bar bar;
        float proportion;
    } bars[] = {
        { p.reverbMeters, SendMeterTrio::inBar, 1.0f },   { p.reverbMeters, SendMeterTrio::duckBar, 0.5f },
        { p.reverbMeters, SendMeterTrio::outBar, 0.0f },  { p.delayMeters, SendMeterTrio::inBar, 0.5f },
        { p.delayMeters, SendMeterTrio::duckBar, 1.0f },  { p.delayMeters, SendMeterTrio::outBar, 1.0f },
    };
    // The message is the bar's index in the table, found from its address.
    for (const auto& b : bars)
        EXPECT_NEAR (b.trio.getProportion (b.bar), b.proportion, 1.0e-6f) << &b - bars;

    p.setSendMetersHidden (true);
    sources.db = { -100.0f, 0.0f, -100.0f, -100.0f, 0.0f, -100.0f };
    p.timerCallback();
    // The tick read no source while the meters were hidden, so the bar keeps its last level
    // although the source has dropped.
    EXPECT_EQ (sources.calls, 6);
    EXPECT_NEAR (p.reverbMeters.getProportion (SendMeterTrio::inBar), 1.0f, 1.0e-6f);

    p.setSendMetersHidden (false);
    p.timerCallback();
    // One more round of six reads after the meters are shown again, and the bar falls to the
    // current level. -100 lies below the scale and is held at 0.
    EXPECT_EQ (sources.calls, 12);
    EXPECT_NEAR (p.reverbMeters.getProportion (SendMeterTrio::inBar), 0.0f, 1.0e-6f);
}

TEST_F (AtmosphereContentTest, AnEmptyMeterSourceLeavesItsBarAsItIs)
{
    // Every second source missing: calling one would end the program.
    int calls = 0;
    auto minusTwelve = [&calls] { ++calls; return -12.0f; };
    // Only reverb in, reverb out and delay duck have a source here, so a tick makes three calls.
    AtmosphereContent p (hover, processor->apvts, minusTwelve, {}, minusTwelve, {}, minusTwelve, {});
    p.setSize (219, 420);

    // Starting levels to tell moved bars from untouched ones. The bars with a source go to -12 dB,
    // which is 48 / 72 on an in or out bar and 0.5 on a duck bar. The rest keep what is set here,
    // for example -6 dB of ducking as 0.25.
    p.reverbMeters.setLevels (-60.0f, -6.0f, 12.0f);
    p.delayMeters.setLevels (-24.0f, -18.0f, -60.0f);
    p.timerCallback();
    EXPECT_EQ (calls, 3);

    EXPECT_NEAR (p.reverbMeters.getProportion (SendMeterTrio::inBar), 48.0f / 72.0f, 1.0e-6f);
    EXPECT_NEAR (p.reverbMeters.getProportion (SendMeterTrio::duckBar), 0.25f, 1.0e-6f);
    EXPECT_NEAR (p.reverbMeters.getProportion (SendMeterTrio::outBar), 48.0f / 72.0f, 1.0e-6f);
    EXPECT_NEAR (p.delayMeters.getProportion (SendMeterTrio::inBar), 0.5f, 1.0e-6f);
    EXPECT_NEAR (p.delayMeters.getProportion (SendMeterTrio::duckBar), 0.5f, 1.0e-6f);
    EXPECT_NEAR (p.delayMeters.getProportion (SendMeterTrio::outBar), 0.0f, 1.0e-6f);

    // All six missing: nothing moves, nothing ends.
    AtmosphereContent none (hover, processor->apvts, {}, {}, {}, {}, {}, {});
    // 0 dB is 60 / 72 of the bar and -12 dB of ducking is half. Both must still read so after the
    // tick.
    none.reverbMeters.setLevels (0.0f, -12.0f, 0.0f);
    none.timerCallback();
    EXPECT_NEAR (none.reverbMeters.getProportion (SendMeterTrio::inBar), 60.0f / 72.0f, 1.0e-6f);
    EXPECT_NEAR (none.reverbMeters.getProportion (SendMeterTrio::duckBar), 0.5f, 1.0e-6f);
}

TEST_F (AtmosphereContentTest, ThemeEightColoursTheKnobsAndOnButtonsButNotTheStereoKey)
{
    auto& p = build();
    // Green is the plain on colour expected in themes 0, 3 and 8 alike, so one constant serves for
    // all of them.
    const juce::Colour pink (0xffee1489), green (0xff1d9e75);

    auto expectColours = [&] (bool themed)
    {
        for (auto* knob : { &p.reverbKnob, &p.delayKnob })
        {
            // Outside theme 8 only the lack of an own fill colour is checked, because the knob
            // then draws with whatever the theme supplies.
            EXPECT_EQ (knob->slider.isColourSpecified (juce::Slider::rotarySliderFillColourId), themed);
            if (themed)
                EXPECT_EQ (knob->slider.findColour (juce::Slider::rotarySliderFillColourId), pink);
        }
        for (auto* button : { &p.reverbOnButton, &p.delayOnButton })
            EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), themed ? pink : green);
        // Takes no account of themed: the stereo button stays green even while the on buttons
        // beside it turn pink.
        EXPECT_EQ (p.stereoButton.findColour (juce::TextButton::buttonOnColourId), green);
        for (auto* label : { &p.reverbDuckingLabel, &p.delayDuckingLabel, &p.lowCutLabel, &p.highCutLabel })
            EXPECT_EQ (label->findColour (juce::Label::textColourId), getCurrentTheme()[Palette::labelText]);
    };

    expectColours (false);
    // Theme 8 comes up twice with another theme between, so the pink has to go away and return.
    for (const int theme : { 8, 3, 8, 0 })
    {
        SCOPED_TRACE (theme);
        setCurrentTheme (theme);
        uitest::pumpMessages (30);
        expectColours (theme == 8);
    }

    // Built while theme 8 is current, the panel starts in its colours.
    setCurrentTheme (8);
    // No messages are pumped before the checks, so the colours must be set during construction and
    // not by a later theme change.
    AtmosphereContent themed (hover, processor->apvts, {}, {}, {}, {}, {}, {});
    EXPECT_EQ (themed.reverbOnButton.findColour (juce::TextButton::buttonOnColourId), pink);
    EXPECT_EQ (themed.delayKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), pink);
}

TEST_F (AtmosphereContentTest, WithoutMetersTheControlsStayTogetherWhateverTheHeight)
{
    auto& p = build();
    p.setSendMetersHidden (true);

    // The compact card's content, the compact stage page's on a tall screen, and one just tall enough.
    for (const auto size : { juce::Point<int> (219, 548), juce::Point<int> (415, 480), juce::Point<int> (219, 252) })
    {
        SCOPED_TRACE (size.toString());
        p.setSize (size.x, size.y);
        for (auto* slider : { &p.reverbDuckingSlider, &p.delayDuckingSlider })
        {
            // The cut labels stay 10 to 14 px under the ducking sliders at each height, so spare
            // room never opens a gap between columns and strip.
            EXPECT_GE (p.lowCutLabel.getY() - slider->getBottom(), 10);
            EXPECT_LE (p.lowCutLabel.getY() - slider->getBottom(), 14);
        }
        // The space above counts from the 4 px margin. An odd number of free pixels cannot be
        // halved, hence the allowed difference of 1: at 548 px it is 141 above and 142 below.
        const int above = p.reverbOnButton.getY() - 4, below = size.y - p.wetCutSlider.getBottom();
        EXPECT_GE (above, 0);
        EXPECT_LE (std::abs (above - below), 1) << above << " above, " << below << " below";
        EXPECT_EQ (p.delayOnButton.getY(), p.reverbOnButton.getY());
    }
}

TEST_F (AtmosphereContentTest, BoxesWriteOnlyAValueTheirParameterDoesNotHoldYet)
{
    // The gestures are sent to screen positions, so the panel has to be placed in a shown host
    // first. The host is a local and is gone before TearDown deletes the panel.
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen());
    auto& p = build();
    paneltest::Host host;
    host.place (p, { 0, 0, 219, 420 });
    host.show();

    // Called inside each gesture, so the position is worked out when the gesture runs.
    const auto centreOf = [] (juce::Component& c) { return uitest::screenPointIn (c, 0.5f, 0.5f); };
    // Each case names the box, its parameter, the value before and after, and the most writes
    // allowed. Where start and end are equal the limit is 0, because a box at its end or still on
    // the same choice has nothing new to write.
    const struct
    {
        const char* name;
        DragValueBox& box;
        const juce::String& paramID;
        float start;
        std::function<void()> gesture;
        float end;
        int mostWrites;
    } cases[] = {
        // Eight drag events that all stay on the first choice.
        { "rate dragged less than half a step", p.rateBox, ParamIDs::atmosphereDelayRate, 0.0f,
          [&] { input.drag (centreOf (p.rateBox), centreOf (p.rateBox) - juce::Point<int> (0, 8)); }, 0.0f, 0 },
        { "rate wheeled past its last choice", p.rateBox, ParamIDs::atmosphereDelayRate, 3.0f,
          [&] { input.wheel (centreOf (p.rateBox), uitest::wheelUp); }, 3.0f, 0 },
        { "decay wheeled past its top", p.decayBox, ParamIDs::atmosphereReverbDecay, 10.0f,
          [&] { input.wheel (centreOf (p.decayBox), uitest::wheelUp); }, 10.0f, 0 },
        // Eight drag events over three choices: one write per choice reached.
        { "rate dragged over three steps", p.rateBox, ParamIDs::atmosphereDelayRate, 0.0f,
          [&] { input.drag (centreOf (p.rateBox), centreOf (p.rateBox) - juce::Point<int> (0, 50)); }, 3.0f, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParameter (*processor, c.paramID, c.start);
        // Brings the start value into the box. Without this tick the gesture would begin from the
        // value the previous case left there.
        p.timerCallback();
        // A new counter for each case, made after the start value is set so that write is not
        // counted.
        WriteCounter writes (processor->apvts, { c.paramID });
        c.gesture();
        EXPECT_NEAR (getParameter (*processor, c.paramID), c.end, 1.0e-5f);
        // An upper limit and not an exact number: a drag event may pass over a choice, so going
        // from 0 to 3 can take one to three writes.
        EXPECT_LE (writes.total(), c.mostWrites);
        if (c.mostWrites > 0)
            EXPECT_GE (writes.total(), 1);
    }
}

TEST_F (AtmosphereContentTest, ScreenshotTheTallCardWithoutMetersInEveryTheme)
{
    auto& p = build();
    p.setSendMetersHidden (true);
    // The frame shows the panel the fixture owns. Card and host are locals, so both are gone
    // before TearDown deletes that panel.
    ModuleFrame card ("Atmosphere", "Space", getModulePresetNames (getAtmosphereModulePresets()), p, hover, true, true, true);
    paneltest::Host host;
    // The compact strip's card size, given a content of 219 x 548.
    host.place (card, { 0, 0, 239, 689 });

    // Cards stand side by side with 10 px between them. At 239 wide the pitch is 249, so theme 2
    // is drawn at x = 498.
    const int pitch = card.getWidth() + 10;
    juce::Image sheet (juce::Image::ARGB, numThemes * pitch, card.getHeight(), true);
    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE (theme);
        paneltest::switchTheme (theme);
        // Only this theme gives the card the panel's own colour. Transparent black must be set
        // again for the others, because one card is used for all of them.
        card.setCardColour (theme == ThemeIndex::nubri ? juce::Colour (AtmosphereContent::themeColour) : juce::Colours::transparentBlack);
        // The look and feel takes the new theme's colours before the components hear of the
        // change. A snapshot taken earlier could still show the theme before.
        host.lookAndFeel.applyThemeColours();
        host.sendLookAndFeelChange();
        const auto image = uitest::snapshot (host);
        juce::Graphics (sheet).drawImageAt (image, theme * pitch, 0);

        // The cut slider's thumbs show right under the columns, not at the card's foot.
        const auto cuts = p.wetCutSlider.getBounds() + p.getPosition();
        // The slider's bounds are moved by the panel's position within the card. With a card 689
        // high its foot must lie above 589, which a strip held at the bottom would miss.
        EXPECT_LT (cuts.getBottom(), card.getHeight() - 100);
    }
    // Only the slider's position is asserted above. The colours of each theme are left to whoever
    // looks at the sheet.
    uitest::writeScreenshot (sheet, "atmosphere-tall-card-without-meters");
}
