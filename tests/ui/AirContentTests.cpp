/*
 * Checks the air panel's layout, its A and B slots and its theme colours against a real processor.
 * The knobs work on one pair of values while a second pair waits in the "other" parameters. A
 * click on the slot not in use swaps the pairs and writes the slot, but a slot change from the
 * host only moves the buttons. Button states are read after pumping messages, since clicks and
 * parameter changes reach them through the message queue.
 */
#include "ui/panels/AirContent.h"

#include "processor/ParameterIDs.h"

#include "ui/PanelTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using paneltest::WriteCounter;
using velmor::test::getParameter;
using velmor::test::setParameter;

namespace
{
// All five parameters a slot change can touch, so a counter's total shows a swap as well as a lone
// slot write.
const juce::StringArray airIds { "air_mid", "air_high", "air_other_mid", "air_other_high", "air_slot_b" };

class AirContentTest : public paneltest::ContentTest
{
protected:
    void setAir (float mid, float high, float otherMid, float otherHigh, float slotB)
    {
        setParameter (*processor, ParamIDs::airMid, mid);
        setParameter (*processor, ParamIDs::airHigh, high);
        setParameter (*processor, ParamIDs::airOtherMid, otherMid);
        setParameter (*processor, ParamIDs::airOtherHigh, otherHigh);
        setParameter (*processor, ParamIDs::airSlotB, slotB);
    }

    // Compares exactly, without a tolerance, so the values used must come back unchanged from the
    // parameter's own range.
    void expectAir (float mid, float high, float otherMid, float otherHigh, float slotB)
    {
        EXPECT_EQ (getParameter (*processor, ParamIDs::airMid), mid);
        EXPECT_EQ (getParameter (*processor, ParamIDs::airHigh), high);
        EXPECT_EQ (getParameter (*processor, ParamIDs::airOtherMid), otherMid);
        EXPECT_EQ (getParameter (*processor, ParamIDs::airOtherHigh), otherHigh);
        EXPECT_EQ (getParameter (*processor, ParamIDs::airSlotB), slotB);
    }
};
} // namespace

TEST_F (AirContentTest, WidePanelsPutTheKnobsRightTallOnesStackEverything)
{
    AirContent p (hover, processor->apvts);

    // Wide layout: two rows of 30 with 6 between make a block of 66, centred at (140 - 66) / 2 =
    // 37. The knobs fill the right side up to a 4 px margin.
    p.setSize (300, 140);
    paneltest::expectBounds ({
        { "midAirKnob", &p.midAirKnob, { 154, 4, 67, 132 } },
        { "highAirKnob", &p.highAirKnob, { 229, 4, 67, 132 } },
        { "presetLabel", &p.presetLabel, { 0, 37, 46, 30 } },
        { "presetBox", &p.presetBox, { 46, 37, 94, 30 } },
        { "slotLabel", &p.slotLabel, { 0, 73, 46, 30 } },
        { "slotAButton", &p.slotAButton, { 46, 73, 44, 30 } },
        { "slotBButton", &p.slotBButton, { 96, 73, 44, 30 } },
    });

    // Tall layout: the rows start at the top and the knobs become squares of 152, centred at (180
    // - 152) / 2 = 14.
    p.setSize (180, 400);
    paneltest::expectBounds ({
        { "presetLabel", &p.presetLabel, { 0, 0, 46, 34 } },
        { "presetBox", &p.presetBox, { 46, 0, 134, 34 } },
        { "slotLabel", &p.slotLabel, { 0, 42, 46, 34 } },
        { "slotAButton", &p.slotAButton, { 46, 42, 64, 34 } },
        { "slotBButton", &p.slotBButton, { 116, 42, 64, 34 } },
        { "midAirKnob", &p.midAirKnob, { 14, 90, 152, 152 } },
        { "highAirKnob", &p.highAirKnob, { 14, 246, 152, 152 } },
    });

    // Tall only above 1.2 times the width.
    p.setSize (100, 120);
    // 120 is exactly 1.2 times 100 and still counts as wide, so the 66 px block is centred at 27.
    // One pixel more moves it to the top.
    EXPECT_EQ (p.presetBox.getY(), (120 - 66) / 2);
    p.setSize (100, 121);
    EXPECT_EQ (p.presetBox.getY(), 0);

    // Both layouts are covered: 5 x 60 and 20 x 30 count as tall, 0 x 0 and 60 x 5 as wide.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (5, 60), juce::Point<int> (60, 5), juce::Point<int> (20, 30) })
    {
        p.setSize (size.x, size.y);
        for (auto* child : p.getChildren())
            EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << size.toString();
    }
}

TEST_F (AirContentTest, SlotsSwapTheTwoPairsAndTheButtonsShowTheSlotInUse)
{
    setAir (70.0f, 20.0f, 10.0f, 90.0f, 0.0f);
    AirContent p (hover, processor->apvts);
    EXPECT_TRUE (p.slotAButton.getToggleState());
    EXPECT_FALSE (p.slotBButton.getToggleState());
    // The buttons must not toggle themselves. Their state follows the slot, otherwise a click on
    // the lit button would switch it off.
    EXPECT_FALSE (p.slotAButton.getClickingTogglesState());

    // Made after the starting values are set, so it counts only what the clicks write.
    WriteCounter writes (processor->apvts, airIds);

    // triggerClick only posts the click; it is handled while the messages are pumped.
    p.slotBButton.triggerClick();
    uitest::pumpMessages (50);
    expectAir (10.0f, 90.0f, 70.0f, 20.0f, 1.0f);
    // Four values and the slot, one write each.
    EXPECT_EQ (writes.total(), 5) << writes.describe();
    EXPECT_NEAR (p.midAirKnob.slider.getValue(), 10.0, 1.0e-4);
    EXPECT_NEAR (p.highAirKnob.slider.getValue(), 90.0, 1.0e-4);
    EXPECT_TRUE (p.slotBButton.getToggleState());
    EXPECT_FALSE (p.slotAButton.getToggleState());

    // The slot already shown: nothing is written, the buttons stay.
    writes.reset();
    // Without a check for the slot in use, this click would swap the pairs back under an unchanged
    // button.
    p.slotBButton.triggerClick();
    uitest::pumpMessages (50);
    EXPECT_EQ (writes.total(), 0) << writes.describe();
    EXPECT_TRUE (p.slotBButton.getToggleState());
    expectAir (10.0f, 90.0f, 70.0f, 20.0f, 1.0f);

    // Turning B's knob, then back to A: A's values return, B's edited ones wait behind.
    p.midAirKnob.slider.setValue (33.0, juce::sendNotificationSync);
    // The edit to 33 went into the live pair. The swap moves it to the waiting pair with 90 and
    // brings back 70 and 20.
    p.slotAButton.triggerClick();
    uitest::pumpMessages (50);
    expectAir (70.0f, 20.0f, 33.0f, 90.0f, 0.0f);
    EXPECT_TRUE (p.slotAButton.getToggleState());
    EXPECT_FALSE (p.slotBButton.getToggleState());
}

TEST_F (AirContentTest, AHostSwitchingTheSlotMovesTheButtonsAndSwapsNothing)
{
    setAir (70.0f, 20.0f, 10.0f, 90.0f, 1.0f);
    AirContent p (hover, processor->apvts);
    EXPECT_TRUE (p.slotBButton.getToggleState());
    EXPECT_FALSE (p.slotAButton.getToggleState());

    WriteCounter writes (processor->apvts, airIds);

    setParameter (*processor, ParamIDs::airSlotB, 0.0f);
    uitest::pumpMessages (50);
    EXPECT_TRUE (p.slotAButton.getToggleState());
    EXPECT_FALSE (p.slotBButton.getToggleState());

    // The same change from another thread. After the join the parameter is set, but the buttons
    // follow only once messages are pumped here.
    std::thread host ([this] { setParameter (*processor, ParamIDs::airSlotB, 1.0f); });
    host.join();
    uitest::pumpMessages (50);
    EXPECT_TRUE (p.slotBButton.getToggleState());
    EXPECT_FALSE (p.slotAButton.getToggleState());

    // Both writes are the test's own slot changes. A swap would have added writes to the four
    // values.
    EXPECT_EQ (writes.total(), 2) << writes.describe();
    expectAir (70.0f, 20.0f, 10.0f, 90.0f, 1.0f);
}

TEST_F (AirContentTest, APanelGoneBeforeItsUpdateArrivesIsNotCalled)
{
    // Two editors on one processor: one closes with its slot update still on its way, and the host
    // moves the slot and the theme afterwards. The panel that stays follows; the gone one is never
    // reached.
    AirContent staying (hover, processor->apvts);
    uitest::OverwrittenAfterUse<AirContent> gone;
    gone.make (hover, processor->apvts);
    // No messages are pumped between this change and the destruction, so the update is still
    // waiting when the panel goes.
    setParameter (*processor, ParamIDs::airSlotB, 1.0f);
    gone.destroy();

    // Once the remaining panel has followed, messages have been handled while the other panel was
    // already gone.
    EXPECT_TRUE (uitest::waitFor ([&] { return staying.slotBButton.getToggleState(); }));
    EXPECT_FALSE (staying.slotAButton.getToggleState());

    setParameter (*processor, ParamIDs::airSlotB, 0.0f);
    setCurrentTheme (ThemeIndex::nubri);
    // The slot and the theme may arrive in separate messages, so the wait below asks for both
    // together.
    const auto airOn = [&] { return staying.slotAButton.findColour (juce::TextButton::buttonOnColourId) == juce::Colour (AirContent::themeColour); };
    EXPECT_TRUE (uitest::waitFor ([&] { return staying.slotAButton.getToggleState() && airOn(); }));
    EXPECT_FALSE (staying.slotBButton.getToggleState());
}

TEST_F (AirContentTest, ThemeEightColoursButtonsAndKnobsInTheAirColour)
{
    AirContent p (hover, processor->apvts);
    // Written out here and not taken from AirContent, so a changed constant in the panel makes the
    // test fail.
    const juce::Colour air (0xff2ed3b7);

    EXPECT_TRUE (p.midAirKnob.label.bold);
    EXPECT_TRUE (p.highAirKnob.label.bold);
    EXPECT_EQ (p.midAirKnob.slider.getProperties()["velmorMacroParamIDs"].toString(), "air_mid");
    EXPECT_EQ (p.highAirKnob.slider.getProperties()["velmorMacroParamIDs"].toString(), "air_high");
    for (auto* control : std::initializer_list<juce::Component*> { &p.slotAButton, &p.slotBButton, &p.presetBox })
        EXPECT_FALSE (control->getProperties().contains ("velmorMacroParamIDs"));

    // Theme 8 is entered and left twice, so the air colour must come off again as well as go on.
    for (const int theme : { 0, 8, 7, 8, 1 })
    {
        SCOPED_TRACE (theme);
        setCurrentTheme (theme);
        uitest::pumpMessages (30);
        const bool themed = theme == 8;
        for (auto* button : { &p.slotAButton, &p.slotBButton })
            EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId),
                       themed ? air : getCurrentTheme()[Palette::onColour]);
        // Away from theme 8 the knob may keep no fill colour of its own, or it would hide the one
        // the current theme supplies.
        for (auto* knob : { &p.midAirKnob, &p.highAirKnob })
            EXPECT_EQ (knob->slider.isColourSpecified (juce::Slider::rotarySliderFillColourId), themed);
        for (auto* label : { &p.presetLabel, &p.slotLabel })
            EXPECT_EQ (label->findColour (juce::Label::textColourId), getCurrentTheme()[Palette::labelText]);
    }
}
