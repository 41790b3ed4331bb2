#include "ui/look/HoverInfo.h"

#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct RecordingTarget final : HoverInfoTarget
{
    void showHoverInfo (const juce::String& text) override { events.push_back ("show " + text); }
    void clearHoverInfo() override { events.push_back ("clear"); }

    std::vector<juce::String> take() { return std::exchange (events, {}); }

    std::vector<juce::String> events;
};

// A window with two controls side by side; the first has a child of its own.
struct HoverWindow
{
    HoverWindow()
    {
        window.setBounds (100, 100, 300, 120);
        first.setBounds (10, 10, 120, 60);
        child.setBounds (60, 10, 40, 40);
        second.setBounds (160, 10, 120, 60);
        first.addAndMakeVisible (child);
        window.addAndMakeVisible (first);
        window.addAndMakeVisible (second);
        window.addToDesktop (0);
        window.setVisible (true);
        uitest::pumpMessages (30);
    }

    // Moves the mouse to a point of the window as the system would report it.
    void moveTo (int x, int y)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { (float) x, (float) y }, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    juce::Component window, first, child, second;
};

using Events = std::vector<juce::String>;
} // namespace

TEST (HoverInfo, EnteringShowsTheTextAndLeavingClearsIt)
{
    HoverWindow w;
    RecordingTarget target;
    HoverInfoAttachment firstHelp (w.first, target, "Gate amount");
    HoverInfoAttachment secondHelp (w.second, target, "Output level");

    const struct
    {
        int x, y;
        Events expected;
    } steps[] = {
        { 5, 100, {} },                                       // the window, no control
        { 20, 20, { "show Gate amount" } },
        { 30, 40, {} },                                       // still inside
        { 80, 30, { "clear", "show Gate amount" } },          // onto the control's child
        { 20, 20, { "clear", "show Gate amount" } },          // back off the child
        { 200, 30, { "clear", "show Output level" } },        // over to the second control
        { 150, 100, { "clear" } },                            // off every control
    };

    for (const auto& step : steps)
    {
        w.moveTo (step.x, step.y);
        EXPECT_EQ (target.take(), step.expected) << "at " << step.x << ", " << step.y;
    }
}

TEST (HoverInfo, AnAttachmentDestroyedBeforeItsControlIsNeverCalledAgain)
{
    HoverWindow w;
    RecordingTarget target;
    auto help = std::make_unique<HoverInfoAttachment> (w.first, target, "Gate amount");
    EXPECT_EQ (help->getText(), "Gate amount");

    w.moveTo (20, 20);
    EXPECT_EQ (target.take(), Events { "show Gate amount" });

    help.reset();
    for (auto [x, y] : { std::pair { 80, 30 }, { 20, 20 }, { 150, 100 }, { 20, 20 } })
        w.moveTo (x, y);
    EXPECT_TRUE (target.events.empty());
}

TEST (HoverInfo, AControlDestroyedFirstLeavesAnAttachmentThatCanStillGo)
{
    HoverWindow w;
    RecordingTarget target;
    HoverInfoAttachment secondHelp (w.second, target, "Output level");

    // A panel rebuilding its controls in the wrong order: the control goes while hovered, then its
    // attachment. Nothing may reach the gone control's memory, and the line is not touched again.
    uitest::OverwrittenAfterUse<juce::Component> memory;
    auto& control = memory.make();
    control.setBounds (10, 10, 120, 60);
    w.window.addAndMakeVisible (control);
    auto help = std::make_unique<HoverInfoAttachment> (control, target, "Trim");
    w.moveTo (20, 20);
    EXPECT_EQ (target.take(), Events { "show Trim" });

    memory.destroy();
    help.reset();
    EXPECT_TRUE (target.take().empty());

    // The other control's help still comes and goes.
    w.moveTo (200, 30);
    w.moveTo (150, 100);
    EXPECT_EQ (target.take(), (Events { "show Output level", "clear" }));
}
