// The Motion and Power panels: twins that differ only in texts, parameters and one colour.

#include "ui/panels/MotionContent.h"
#include "ui/panels/PowerContent.h"

#include "processor/ParameterIDs.h"

#include "ui/PanelTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using paneltest::WriteCounter;
using velmor::test::getParameter;
using velmor::test::setParameter;

namespace
{
struct Twin
{
    const char* name;
    const char* routingParamID;
    const char* intensityParamID;
    const char* outputParamID;
    const char* firstText;
    const char* secondText;
    juce::uint32 themeColour;
    std::function<std::unique_ptr<RoutedEffectContent> (HoverInfoTarget&, juce::AudioProcessorValueTreeState&)> make;
};

const Twin twins[] = {
    { "Motion", "motion_bus_mix", "motion_intensity", "motion_amount", "Blend", "Bus Mix", 0xff9b5de5,
      [] (HoverInfoTarget& t, juce::AudioProcessorValueTreeState& s) { return std::make_unique<MotionContent> (t, s); } },
    { "Power", "power_post_atmosphere", "power_intensity", "power_amount", "Pre atmosphere", "Post atmosphere", 0xffcc823d,
      [] (HoverInfoTarget& t, juce::AudioProcessorValueTreeState& s) { return std::make_unique<PowerContent> (t, s); } },
};

// Looks only at direct children and returns the first match. When there is none it records a
// failure and returns an idle button, so the caller's reference stays valid and the test runs on;
// later checks may then fail as a result.
juce::TextButton& buttonWithText (juce::Component& panel, const juce::String& text)
{
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return *button;
    ADD_FAILURE() << "no button " << text;
    static juce::TextButton none;
    return none;
}

class RoutedEffectContentTest : public paneltest::ContentTest
{
};
} // namespace

TEST_F (RoutedEffectContentTest, KnobsSitSideBySideOrStackedAboveTheButtonStrip)
{
    for (const auto& twin : twins)
    {
        SCOPED_TRACE (twin.name);
        auto panel = twin.make (hover, processor->apvts);
        auto& first = buttonWithText (*panel, twin.firstText);
        auto& second = buttonWithText (*panel, twin.secondText);
        EXPECT_FALSE (panel->areKnobsSideBySide());

        panel->setKnobsSideBySide (true);
        panel->setSize (300, 200);
        // The strip takes the lowest 32 pixels, from 200 - 32 = 168, and is halved between the
        // buttons. Each knob has half the width less 4 on each side, 150 - 8 = 142, and a height
        // of 200 - 50 = 150.
        paneltest::expectBounds ({
            { "first", &first, { 0, 168, 150, 32 } },
            { "second", &second, { 150, 168, 150, 32 } },
            { "intensity", &panel->intensityKnob, { 4, 4, 142, 150 } },
            { "output", &panel->outputKnob, { 154, 4, 142, 150 } },
        });

        // A wide, low panel: each knob at most its width plus 10 high, centred in its cell.
        panel->setSize (300, 400);
        // 400 - 50 leaves 350 in height, but the knob stops at 160, the 150 of its half plus 10.
        // The rest is shared above and below: (350 - 160) / 2 = 95, so y is 99.
        EXPECT_EQ (panel->intensityKnob.getBounds(), juce::Rectangle<int> (4, 4 + (350 - 160) / 2, 142, 160));

        panel->setKnobsSideBySide (false);
        panel->setSize (300, 420);
        // Stacked, the knobs are squares of 185, centred with (300 - 185) / 2 = 57 after rounding
        // down. The second starts 4 below the first: 2 + 185 + 4 = 191.
        paneltest::expectBounds ({
            { "first", &first, { 0, 388, 150, 32 } },
            { "second", &second, { 150, 388, 150, 32 } },
            { "intensity", &panel->intensityKnob, { 57, 2, 185, 185 } },
            { "output", &panel->outputKnob, { 57, 191, 185, 185 } },
        });

        // The same flag again lays nothing out.
        panel->intensityKnob.setBounds (1, 2, 3, 4);
        // The odd bounds set by hand act as a marker: a layout would overwrite them. A real change
        // of the flag lays out at once, without a resize, and gives the width of 142 again.
        panel->setKnobsSideBySide (false);
        EXPECT_EQ (panel->intensityKnob.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
        panel->setKnobsSideBySide (true);
        EXPECT_EQ (panel->intensityKnob.getBounds().getWidth(), 142);

        // Sizes with no room: 6 wide leaves 3 for each half, less than the 8 of margins, and 30
        // high is less than the strip of 32.
        for (const bool sideBySide : { false, true })
            for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (6, 20), juce::Point<int> (300, 30) })
            {
                panel->setKnobsSideBySide (sideBySide);
                panel->setSize (size.x, size.y);
                for (auto* child : panel->getChildren())
                    EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << size.toString();
            }
    }
}

TEST_F (RoutedEffectContentTest, ExactlyOneRoutingButtonIsLitAndOnlyTheSecondWritesTheParameter)
{
    enum Action { none, clickFirst, clickSecond, setElsewhere, setFromAnotherThread };

    // Clicking the lit button must write nothing, and clicking the unlit one must write exactly
    // once, whichever of the two it is. An outside change counts as its own single write, so the
    // panel must not write it back to the parameter.
    const struct
    {
        const char* name;
        float atBuild;
        Action action;
        float value;        // for the outside changes
        float expected;
        int expectedWrites; // the outside change's own write counted
    } cases[] = {
        { "off at build", 0.0f, none, 0.0f, 0.0f, 0 },
        { "on at build", 1.0f, none, 0.0f, 1.0f, 0 },
        { "click the second", 0.0f, clickSecond, 0.0f, 1.0f, 1 },
        { "click the first", 1.0f, clickFirst, 0.0f, 0.0f, 1 },
        { "click the lit first", 0.0f, clickFirst, 0.0f, 0.0f, 0 },
        { "click the lit second", 1.0f, clickSecond, 0.0f, 1.0f, 0 },
        { "switched off elsewhere", 1.0f, setElsewhere, 0.0f, 0.0f, 1 },
        { "switched on elsewhere", 0.0f, setElsewhere, 1.0f, 1.0f, 1 },
        { "switched off by the host's thread", 1.0f, setFromAnotherThread, 0.0f, 0.0f, 1 },
    };

    for (const auto& twin : twins)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (twin.name) + ": " + c.name);
            // Set before the panel is built, so the buttons must pick up the starting state
            // themselves. The counter comes after the build and sees only what the action causes.
            setParameter (*processor, twin.routingParamID, c.atBuild);
            auto panel = twin.make (hover, processor->apvts);
            auto& first = buttonWithText (*panel, twin.firstText);
            auto& second = buttonWithText (*panel, twin.secondText);
            WriteCounter writes (processor->apvts, { twin.routingParamID });

            switch (c.action)
            {
                // triggerClick() only posts the click; it takes effect in the pumping after the
                // switch.
                case clickFirst: first.triggerClick(); break;
                case clickSecond: second.triggerClick(); break;
                case setElsewhere: setParameter (*processor, twin.routingParamID, c.value); break;
                case setFromAnotherThread:
                {
                    // The write happens off the message thread. After join() it is complete, so
                    // the pumping that follows can bring the buttons up to date.
                    std::thread host ([&] { setParameter (*processor, twin.routingParamID, c.value); });
                    host.join();
                    break;
                }
                case none: break;
            }
            uitest::pumpMessages (60);

            EXPECT_EQ (getParameter (*processor, twin.routingParamID), c.expected);
            // A value of 0.5 or more lights the second button and a lower one the first; the
            // conditions are opposites, so exactly one is lit.
            EXPECT_EQ (second.getToggleState(), c.expected >= 0.5f);
            EXPECT_EQ (first.getToggleState(), c.expected < 0.5f);
            EXPECT_EQ (writes.total(), c.expectedWrites) << writes.describe();
        }
}

TEST_F (RoutedEffectContentTest, ThemeEightGivesTheKnobsAndFirstButtonTheModuleColour)
{
    for (const auto& twin : twins)
    {
        SCOPED_TRACE (twin.name);
        setCurrentTheme (0);
        auto panel = twin.make (hover, processor->apvts);
        auto& first = buttonWithText (*panel, twin.firstText);
        auto& second = buttonWithText (*panel, twin.secondText);

        EXPECT_TRUE (panel->intensityKnob.label.bold);
        EXPECT_TRUE (panel->outputKnob.label.bold);
        // Both knobs carry their parameter's ID as a property. Of the two buttons only the second
        // does, although a click on the first can change the same parameter.
        EXPECT_EQ (panel->intensityKnob.slider.getProperties()["velmorMacroParamIDs"].toString(), twin.intensityParamID);
        EXPECT_EQ (panel->outputKnob.slider.getProperties()["velmorMacroParamIDs"].toString(), twin.outputParamID);
        EXPECT_EQ (second.getProperties()["velmorMacroParamIDs"].toString(), twin.routingParamID);
        EXPECT_FALSE (first.getProperties().contains ("velmorMacroParamIDs"));

        // Theme 8 is entered twice and left twice, so the module colour must go away again and
        // come back, not just appear once.
        for (const int theme : { 0, 8, 5, 8, 2 })
        {
            SCOPED_TRACE (theme);
            setCurrentTheme (theme);
            uitest::pumpMessages (30);
            const bool themed = theme == 8;
            for (auto* knob : { &panel->intensityKnob, &panel->outputKnob })
            {
                // Asks whether a colour is set at all, not which: outside theme 8 it has to be
                // removed, and replacing it with another would fail.
                EXPECT_EQ (knob->slider.isColourSpecified (juce::Slider::rotarySliderFillColourId), themed);
                if (themed)
                    EXPECT_EQ (knob->slider.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (twin.themeColour));
            }
            EXPECT_EQ (first.findColour (juce::TextButton::buttonOnColourId),
                       themed ? juce::Colour (twin.themeColour) : getCurrentTheme()[Palette::onColour]);
            EXPECT_FALSE (second.isColourSpecified (juce::TextButton::buttonOnColourId));
        }
    }
}
