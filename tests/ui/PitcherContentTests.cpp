/*
 * Checks the pitcher panel against a real processor: where its knobs and boxes land, that a choice
 * in a box writes the parameter, and that the boxes follow changes made elsewhere without writing
 * them back. The fixture places a panel in the host window, and the tests drive it through its
 * boxes, through parameter writes and by calling its timer callback directly. A box's handler may
 * run in a later message, so the last test pumps the message loop before it reads results.
 */
#include "ui/panels/PitcherContent.h"

#include "processor/ParameterIDs.h"

#include "ui/PanelTestRig.h"

#include <gtest/gtest.h>

using paneltest::PanelTest;

namespace
{
using Rect = juce::Rectangle<int>;

class PitchPanel : public PanelTest
{
protected:
    // The caller owns the panel and the host keeps it only as a child. As a local of the test body
    // it is destroyed before TearDown takes away the host and the processor.
    std::unique_ptr<PitcherContent> makePanel()
    {
        auto panel = std::make_unique<PitcherContent> (hover, tree(), processor->midiLearn);
        host->place (*panel, { 0, 0, 400, 150 });
        return panel;
    }
};
} // namespace

TEST_F (PitchPanel, LaysOutSideBySideOrStacked)
{
    struct Case
    {
        const char* name;
        bool compact;
        int width, height;
        Rect retune, correction, keyLabel, keyBox, scaleLabel, scaleBox;
    };

    // On the desktop the two rows are centred on the left: 30 + 6 + 30 is 66, so in 150 the first
    // starts at (150 - 66) / 2 = 42 and the second at 78. A height of 50 leaves nothing to centre,
    // so they start at 0 and 36.
    const Case cases[] = {
        { "desktop 400 x 150", false, 400, 150, { 204, 4, 92, 142 }, { 304, 4, 92, 142 }, { 0, 42, 46, 30 },
          { 46, 42, 144, 30 }, { 0, 78, 46, 30 }, { 46, 78, 144, 30 } },
        { "compact 300 x 400", true, 300, 400, { 74, 90, 152, 152 }, { 74, 246, 152, 152 }, { 0, 0, 46, 34 },
          { 46, 0, 254, 34 }, { 0, 42, 46, 34 }, { 46, 42, 254, 34 } },
        // Lower than the two rows: the first row keeps its 30, the second gets what is left.
        { "desktop 400 x 50", false, 400, 50, { 204, 4, 92, 42 }, { 304, 4, 92, 42 }, { 0, 0, 46, 30 },
          { 46, 0, 144, 30 }, { 0, 36, 46, 14 }, { 46, 36, 144, 14 } },
    };

    auto panel = makePanel();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel->setCompact (c.compact);
        panel->setSize (c.width, c.height);
        EXPECT_EQ (panel->retuneKnob.getBounds(), c.retune);
        EXPECT_EQ (panel->correctionKnob.getBounds(), c.correction);
        EXPECT_EQ (panel->keyLabel.getBounds(), c.keyLabel);
        EXPECT_EQ (panel->keyBox.getBounds(), c.keyBox);
        EXPECT_EQ (panel->scaleLabel.getBounds(), c.scaleLabel);
        EXPECT_EQ (panel->scaleBox.getBounds(), c.scaleBox);
    }

    // The same mode again lays nothing out.
    panel->keyBox.setBounds (1, 1, 1, 1);
    // The last case left the panel in desktop mode at 400 x 50, so this call changes nothing and
    // the planted bounds survive. The switch to compact lays out again at that size, which gives
    // the box 400 - 46 = 354.
    panel->setCompact (false);
    EXPECT_EQ (panel->keyBox.getBounds(), Rect (1, 1, 1, 1));
    panel->setCompact (true);
    EXPECT_EQ (panel->keyBox.getBounds(), Rect (46, 0, 354, 34));
}

TEST_F (PitchPanel, BoxesChooseTheKeyAndScale)
{
    // Set before the panel exists, so the texts below show that it takes over the current values
    // when built. Keys count from C as 0, which makes 11 the B.
    set (ParamIDs::pitcherKey, 11.0f);
    set (ParamIDs::pitcherScale, 1.0f);
    auto panel = makePanel();
    EXPECT_EQ (panel->keyBox.getText(), "B");
    EXPECT_EQ (panel->scaleBox.getText(), "Major");
    EXPECT_EQ (panel->keyBox.getNumItems(), 12);
    EXPECT_EQ (panel->scaleBox.getNumItems(), 3);
    EXPECT_EQ (panel->keyBox.getItemId (0), 1);

    struct Case
    {
        juce::ComboBox& box;
        const char* text;
        const juce::String& id;
        float value;
    };
    // Each choice differs from the one before it in the same box, because a ComboBox sends no
    // notification when the selected item is chosen again.
    const Case cases[] = {
        { panel->keyBox, "F#", ParamIDs::pitcherKey, 6.0f },
        { panel->keyBox, "C", ParamIDs::pitcherKey, 0.0f },
        { panel->scaleBox, "Natural Minor", ParamIDs::pitcherScale, 2.0f },
        { panel->scaleBox, "Chromatic", ParamIDs::pitcherScale, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        for (int i = 0; i < c.box.getNumItems(); ++i)
            if (c.box.getItemText (i) == c.text)
                c.box.setSelectedItemIndex (i, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (get (c.id), c.value);
    }

    EXPECT_EQ (panel->retuneKnob.label.getText(), "Retune Speed");
    EXPECT_EQ (panel->correctionKnob.label.getText(), "Correction");
    EXPECT_EQ (getControlParamIds (panel->retuneKnob.slider), juce::StringArray (ParamIDs::pitcherRetuneSpeed));
    EXPECT_EQ (getControlParamIds (panel->correctionKnob.slider), juce::StringArray (ParamIDs::pitcherCorrectionAmount));
    EXPECT_TRUE (hasRightClickPopup (panel->retuneKnob.slider));
    EXPECT_FALSE (hasRightClickPopup (panel->keyBox));
}

TEST_F (PitchPanel, BoxesFollowKeyAndScaleChangedElsewhereWritingNothingBack)
{
    auto panel = makePanel();

    // As the box's menu delivers a choice: the box shows it at once, its handler runs in a later message.
    const auto pick = [] (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                box.setSelectedItemIndex (i, juce::sendNotificationAsync);
    };

    struct Case
    {
        const char* name;
        std::function<void()> change;
        const char* key;
        const char* scale;
        float keyValue, scaleValue;
        // The writes after the change, the panel's own included.
        juce::String writes;
    };
    // The cases build on each other: the key-only change still expects Natural Minor from the case
    // before, and the scale pick still expects the D# picked before it.
    const Case cases[] = {
        { "automation", [this] { set (ParamIDs::pitcherKey, 4.0f); set (ParamIDs::pitcherScale, 2.0f); }, "E", "Natural Minor",
          4.0f, 2.0f, {} },
        { "a preset writing the key only", [this] { set (ParamIDs::pitcherKey, 10.0f); }, "A#", "Natural Minor", 10.0f, 2.0f, {} },
        { "a restored state", [this]
          {
              auto other = velmor::test::makeProcessor();
              velmor::test::setParameter (*other, ParamIDs::pitcherKey, 7.0f);
              velmor::test::setParameter (*other, ParamIDs::pitcherScale, 1.0f);
              juce::MemoryBlock state;
              other->getStateInformation (state);
              processor->setStateInformation (state.getData(), (int) state.getSize());
          },
          "G", "Major", 7.0f, 1.0f, {} },
        // The timer ticks between the pick and its delivery.
        { "a key picked, ticked over before it arrives", [&] { pick (panel->keyBox, "D#"); panel->timerCallback(); },
          "D#", "Major", 3.0f, 1.0f, ParamIDs::pitcherKey },
        { "a scale picked, ticked over before it arrives", [&] { pick (panel->scaleBox, "Chromatic"); panel->timerCallback(); },
          "D#", "Chromatic", 3.0f, 0.0f, ParamIDs::pitcherScale },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.change();
        // Counting starts after the change, so the writes of the change itself stay out. A picked
        // item is still queued here, and its write is counted when the message arrives.
        paneltest::WriteCounter writes (tree(), { ParamIDs::pitcherKey, ParamIDs::pitcherScale });
        panel->timerCallback();
        // After a pick the box is ahead of the parameter, which still holds the old value; the
        // ticks must not put the old text back.
        EXPECT_EQ (panel->keyBox.getText(), c.key);
        EXPECT_EQ (panel->scaleBox.getText(), c.scale);

        // What is queued arrives; later ticks keep the boxes and write nothing more.
        uitest::waitFor ([&] { return writes.describe() == c.writes; });
        // Where no write is expected the wait above is already satisfied, so this pump gives a
        // stray one time to arrive.
        uitest::pumpMessages (30);
        panel->timerCallback();
        EXPECT_EQ (panel->keyBox.getText(), c.key);
        EXPECT_EQ (panel->scaleBox.getText(), c.scale);
        EXPECT_FLOAT_EQ (get (ParamIDs::pitcherKey), c.keyValue);
        EXPECT_FLOAT_EQ (get (ParamIDs::pitcherScale), c.scaleValue);
        EXPECT_EQ (writes.describe(), c.writes);
    }

    // The panel's own timer brings it there too.
    set (ParamIDs::pitcherKey, 2.0f);
    // The callback is not called by hand here, so the change has to arrive through the message
    // loop.
    EXPECT_TRUE (uitest::waitFor ([&] { return panel->keyBox.getText() == "D"; }));
}
