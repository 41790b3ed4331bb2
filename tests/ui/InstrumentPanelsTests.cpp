// The instrument channel panel and the preamp view: layout, algorithms, bindings, help texts.

#include "ui/panels/InstrumentContent.h"
#include "ui/panels/InstrumentPreampView.h"

#include "processor/ParameterIDs.h"
#include "ui/InstrumentTestRig.h"
#include "ui/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using instrumenttest::PanelTest;
using juce::Rectangle;

namespace
{
// Builds the channel panel alone, without the page around it. Layout tests give it a size
// directly, while tests that use the mouse call `showContent()` first, since they aim at screen
// positions. Preamp views are made locally by the tests that need one.
class InstrumentPanels : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        content = std::make_unique<InstrumentContent> (hover, processor->apvts, processor->midiLearn, processor->hotkeys);
    }

    void TearDown() override
    {
        // The window goes before the panel it may be showing, and the panel before the processor
        // its controls are attached to.
        window.reset();
        content.reset();
        PanelTest::TearDown();
    }

    // The same size the panel has inside the full 1200 x 600 page.
    void showContent() { instrumenttest::show (*window, *content, 340, 398); }

    // Captions from left to right, in the order used by the rows of `reverbParamLabels`.
    juce::StringArray algorithmCaptions() const
    {
        return { content->firstAlgorithmKnob.label.getText(), content->secondAlgorithmKnob.label.getText(),
                 content->thirdAlgorithmKnob.label.getText() };
    }

    paneltest::RecordingHoverTarget hover;
    std::unique_ptr<InstrumentContent> content;
};

// Looks at direct children only, not at what lies inside them.
void expectNoNegativeSizes (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        EXPECT_GE (child->getWidth(), 0) << child->getName();
        EXPECT_GE (child->getHeight(), 0) << child->getName();
    }
}
} // namespace

// Header items share the centre line y = 30: ON is 14 + 32 / 2, the arrows 19 + 22 / 2, Volume 4 +
// 52 / 2. The bottom row splits 340 into three columns of 113 and centres an 80-pixel knob in
// each, (113 - 80) / 2 = 16, which gives x = 16, 129 and 242.
TEST_F (InstrumentPanels, ChannelPanelLaysOutItsHeaderAndTwoKnobRows)
{
    content->setSize (340, 398);
    const struct
    {
        const char* name;
        juce::Component& control;
        Rectangle<int> bounds;
    } cases[] = {
        { "ON", content->onButton, { 4, 14, 60, 32 } },
        { "<", content->previousButton, { 72, 19, 22, 22 } },
        { "box", content->algorithmBox, { 98, 19, 108, 22 } },
        { ">", content->nextButton, { 210, 19, 22, 22 } },
        { "Volume", content->volumeKnob, { 240, 4, 96, 52 } },
        { "Decay", content->decayKnob, { 57, 127, 112, 120 } },
        { "Mix", content->mixKnob, { 170, 127, 112, 120 } },
        { "first", content->firstAlgorithmKnob, { 16, 253, 80, 88 } },
        { "second", content->secondAlgorithmKnob, { 129, 253, 80, 88 } },
        { "third", content->thirdAlgorithmKnob, { 242, 253, 80, 88 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.control.getBounds(), c.bounds) << c.name;

    // Too small for the knobs: nothing is laid out with a negative size.
    for (const auto size : { juce::Point<int> (0, 0), { 40, 30 }, { 90, 75 }, { 200, 80 } })
    {
        SCOPED_TRACE (size.toString());
        // The same panel is shrunk and grown again, so each size is also a fresh layout over the
        // previous one.
        content->setSize (size.x, size.y);
        expectNoNegativeSizes (*content);
    }
}

// Margins and gaps are 32 pixels: (800 - 6 * 32) / 5 = 121 after rounding down, so knobs start 121
// + 32 = 153 apart, and the 3 pixels left over stay at the right. The height is 220 - 2 * 32 =
// 156.
TEST_F (InstrumentPanels, PreampPutsFiveKnobsInARow)
{
    InstrumentPreampView preamp (processor->apvts);
    preamp.setSize (800, 220);

    const juce::StringArray captions { "Gain", "Bass", "Mid", "Treble", "Level" };
    const int xs[] = { 32, 185, 338, 491, 644 };
    // `captions` and `xs` hold five entries each; a change to `numKnobs` needs both to change with
    // it, or `xs` is read past its end.
    for (int i = 0; i < InstrumentPreampView::numKnobs; ++i)
    {
        EXPECT_EQ (preamp.knobs[(size_t) i].label.getText(), captions[i]);
        EXPECT_EQ (preamp.knobs[(size_t) i].getBounds(), Rectangle<int> (xs[i], 32, 121, 156)) << captions[i];
    }

    for (const auto size : { juce::Point<int> (20, 20), { 60, 50 } })
    {
        // Both sizes are smaller than the two 32-pixel margins in each direction, so no knob has
        // room. `isEmpty()` also accepts negative sizes, which is why the check after the loop is
        // needed as well.
        preamp.setSize (size.x, size.y);
        for (auto& knob : preamp.knobs)
            EXPECT_TRUE (knob.getBounds().isEmpty()) << size.toString() << " " << knob.getBounds().toString();
        expectNoNegativeSizes (preamp);
    }
}

// Every row uses a different value, so a knob wired to its neighbour's parameter would be noticed.
TEST_F (InstrumentPanels, KnobsDriveTheirOwnParameters)
{
    InstrumentPreampView preamp (processor->apvts);

    const struct
    {
        juce::Slider& slider;
        const juce::String& paramID;
        double value;
    } cases[] = {
        { content->volumeKnob.slider, ParamIDs::instrumentVolume, -6.5 },
        { content->decayKnob.slider, ParamIDs::instrumentReverbDecay, 12.0 },
        { content->mixKnob.slider, ParamIDs::instrumentReverbMix, 77.0 },
        { content->firstAlgorithmKnob.slider, ParamIDs::instrumentReverbParam1, 3.0 },
        { content->secondAlgorithmKnob.slider, ParamIDs::instrumentReverbParam2, 91.0 },
        { content->thirdAlgorithmKnob.slider, ParamIDs::instrumentReverbParam3, 64.0 },
        { preamp.knobs[0].slider, ParamIDs::instrumentPreampGain, 35.0 },
        { preamp.knobs[1].slider, ParamIDs::instrumentPreampBass, -4.0 },
        { preamp.knobs[2].slider, ParamIDs::instrumentPreampMid, 2.5 },
        { preamp.knobs[3].slider, ParamIDs::instrumentPreampTreble, 11.0 },
        { preamp.knobs[4].slider, ParamIDs::instrumentPreampLevel, -12.0 },
    };

    for (const auto& c : cases)
    {
        // The synchronous notification writes the parameter before the call returns, so the next
        // line can read it without pumping messages.
        c.slider.setValue (c.value, juce::sendNotificationSync);
        EXPECT_NEAR (value (c.paramID), c.value, 1.0e-3) << c.paramID;
        EXPECT_EQ (getControlParamIds (c.slider), juce::StringArray (c.paramID));
    }

    // The channel switch is bound both ways.
    content->onButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (value (ParamIDs::instrumentOn), 1.0f);
    set (ParamIDs::instrumentOn, 0.0f);
    // From parameter to button the update may be queued, so it gets time to arrive.
    uitest::pumpMessages (30);
    EXPECT_FALSE (content->onButton.getToggleState());
}

// Decibel texts have one decimal and round to it: -11.96 reads "-12.0dB". Volume is the odd one
// out, as 0.0 reads "50%", so its percentage is not the raw value, while Gain and Mix show their
// own number.
TEST_F (InstrumentPanels, DecibelKnobsShowTheirOwnTextOthersAPercentage)
{
    InstrumentPreampView preamp (processor->apvts);

    const struct
    {
        juce::Slider& slider;
        double value;
        const char* text;
    } cases[] = {
        { preamp.knobs[0].slider, 50.0, "50%" },
        { preamp.knobs[1].slider, -3.5, "-3.5dB" },
        { preamp.knobs[2].slider, 0.0, "0.0dB" },
        { preamp.knobs[3].slider, 12.0, "12.0dB" },
        { preamp.knobs[4].slider, -11.96, "-12.0dB" },
        { content->volumeKnob.slider, 0.0, "50%" },
        { content->mixKnob.slider, 20.0, "20%" },
    };

    // Only converts a number to text; the knob does not move and no parameter is written.
    for (const auto& c : cases)
        EXPECT_EQ (c.slider.getTextFromValue (c.value), c.text);
}

TEST_F (InstrumentPanels, ChoosingAnAlgorithmWritesItAndRecaptionsTheKnobs)
{
    // A new panel starts on algorithm 0, with the captions belonging to it already in place.
    EXPECT_EQ (content->algorithmBox.getText(), "Room");
    EXPECT_EQ (algorithmCaptions(), juce::StringArray ({ "HP", "LP", "Drift" }));
    EXPECT_EQ (instrumenttest::itemTexts (content->algorithmBox),
               juce::StringArray ({ "Room", "Hall", "Plate", "Spring", "Shimmer", "Cloud", "Bloom", "Swell", "Lofi" }));

    // With nine algorithms the normalised value is index / 8, so 3 gives 0.375 and 7 gives 0.875.
    // A tenth would change the divisor and with it every value here but the one for index 0. The
    // last row returns to Room to show that its first captions come back.
    const struct
    {
        int index;
        float normalised;
        juce::StringArray captions;
    } cases[] = {
        { 4, 0.5f, { "HP", "Pitch", "Amount" } },
        { 8, 1.0f, { "Sample", "Noise", "Drift" } },
        { 3, 0.375f, { "HP", "LP", "Dwell" } },
        { 7, 0.875f, { "HP", "LP", "RiseTime" } },
        { 0, 0.0f, { "HP", "LP", "Drift" } },
    };

    // Set before the loop and checked after it: the second knob is renamed to Pitch and Noise on
    // the way, and its value must survive that.
    set (ParamIDs::instrumentReverbParam2, 33.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // As the box's menu selects: the handler runs when the change message arrives.
        content->algorithmBox.setSelectedItemIndex (c.index, juce::sendNotificationAsync);
        uitest::pumpMessages (30);
        EXPECT_EQ (value (ParamIDs::instrumentReverbAlgorithm), (float) c.index);
        // `value()` gives the plain index, whereas the parameter object itself reports the
        // position between 0 and 1 that a host sees.
        EXPECT_FLOAT_EQ (processor->apvts.getParameter (ParamIDs::instrumentReverbAlgorithm)->getValue(), c.normalised);
        EXPECT_EQ (algorithmCaptions(), c.captions);
    }

    // Relabelling leaves the knobs' values alone.
    EXPECT_NEAR (value (ParamIDs::instrumentReverbParam2), 33.0f, 1.0e-3f);
}

// The expected results match (start + step + 9) % 9. From 0, "<" gives 8; from 8, ">" gives 0.
// With nothing selected the index is -1, so ">" gives 0 and "<" gives (-1 - 1 + 9) % 9 = 7.
TEST_F (InstrumentPanels, StepButtonsWrapRound)
{
    showContent();

    const struct
    {
        int start; // -1: nothing selected
        bool next;
        int expected;
    } cases[] = {
        { 0, false, 8 },
        { 8, true, 0 },
        { 3, true, 4 },
        { 3, false, 2 },
        { -1, true, 0 },
        { -1, false, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + (c.next ? " >" : " <"));
        // An ID of 0 clears a combo box. The start is set without notifying listeners, so the
        // parameter can still hold the previous row's result: in the third row the box is at 3 and
        // the parameter at 0, and the expected 4 shows that the step counts from the box.
        if (c.start < 0)
            content->algorithmBox.setSelectedId (0, juce::dontSendNotification);
        else
            content->algorithmBox.setSelectedItemIndex (c.start, juce::dontSendNotification);

        // A click at the middle of the button on screen, so the panel must be showing.
        input.click (uitest::screenPointIn (c.next ? content->nextButton : content->previousButton, 0.5f, 0.5f),
                     uitest::leftButton);
        EXPECT_EQ (content->algorithmBox.getSelectedItemIndex(), c.expected);
        EXPECT_EQ (value (ParamIDs::instrumentReverbAlgorithm), (float) c.expected);
        // Compared with the panel's own table, which checks that the row matching the new index is
        // used, not what the words are.
        EXPECT_EQ (algorithmCaptions()[2], InstrumentContent::reverbParamLabels[(size_t) c.expected][2]);
    }
}

// A restored state, automation or a master preset changes the algorithm while the panel is open.
TEST_F (InstrumentPanels, AlgorithmBoxFollowsItsParameterFromAnyThread)
{
    // Each algorithm differs from the one before it, starting from Room, so no row can pass on
    // what was left in the box.
    const struct
    {
        bool fromAudioThread;
        int algorithm;
        const char* shown;
        const char* secondCaption;
    } cases[] = {
        { false, 8, "Lofi", "Noise" },
        { true, 4, "Shimmer", "Pitch" },
        { true, 1, "Hall", "LP" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        // Joining at once keeps the captured references valid and guarantees the write is finished
        // before messages are pumped.
        if (c.fromAudioThread)
            std::thread ([this, &c] { set (ParamIDs::instrumentReverbAlgorithm, (float) c.algorithm); }).join();
        else
            set (ParamIDs::instrumentReverbAlgorithm, (float) c.algorithm);

        // Components may only be touched on the message thread, so a change written from another
        // thread shows up only once this thread handles its messages.
        uitest::pumpMessages (50);
        EXPECT_EQ (content->algorithmBox.getText(), c.shown);
        EXPECT_EQ (content->secondAlgorithmKnob.label.getText(), c.secondCaption);
        // Reading the parameter again makes sure that updating the box did not write a different
        // value back.
        EXPECT_EQ (value (ParamIDs::instrumentReverbAlgorithm), (float) c.algorithm);
    }

    // A panel built afterwards starts from the parameter as well.
    InstrumentContent later (hover, processor->apvts, processor->midiLearn, processor->hotkeys);
    // Hall is what the last row left in the parameter. No messages are pumped in between, so the
    // constructor itself has to pick it up.
    EXPECT_EQ (later.algorithmBox.getText(), "Hall");
}

// Moves the pointer over each control and reads what the recording target was told. The empty text
// in the last row means that nothing may be reported, not that an empty help text is.
TEST_F (InstrumentPanels, ControlsHandTheirHelpToTheHoverTarget)
{
    showContent();

    const struct
    {
        juce::Component& control;
        const char* text;
    } cases[] = {
        { content->onButton, "Instrument -- whole-channel on/off" },
        { content->volumeKnob, "Instrument -- whole-channel volume (post-EQ/reverb)" },
        { content->algorithmBox,
          "Instrument reverb algorithm -- Room, Hall, Plate, Spring, Shimmer, Cloud, Bloom, Swell, or Lofi" },
        { content->decayKnob, "Reverb decay time" },
        { content->mixKnob, "Instrument reverb -- wet/dry mix" },
        { content->firstAlgorithmKnob, "Meaning changes per algorithm -- see the knob's own label" },
        { content->thirdAlgorithmKnob, "Meaning changes per algorithm -- see the knob's own label" },
        { content->previousButton, "" },
    };

    for (const auto& c : cases)
    {
        // The list grows over all the rows, so silence can only be recognised by comparing its
        // length before and after the move.
        const int before = hover.shown.size();
        input.moveTo (uitest::screenPointIn (c.control, 0.5f, 0.5f));
        // If nothing was ever reported the index is -1, for which a StringArray returns an empty
        // string, so the comparison fails instead of crashing.
        if (juce::String (c.text).isEmpty())
            EXPECT_EQ (hover.shown.size(), before) << hover.shown.joinIntoString ("|");
        else
            EXPECT_EQ (hover.shown[hover.shown.size() - 1], c.text);
    }

    // The step buttons explain themselves with ordinary tooltips, separate from the hover target.
    EXPECT_EQ (content->previousButton.getTooltip(), "Previous algorithm");
    EXPECT_EQ (content->nextButton.getTooltip(), "Next algorithm");
}
