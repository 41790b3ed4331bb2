/*
 * Checks three toggle buttons, a slide switch, a power key and a bypass key, for how they start,
 * what they paint and which mouse buttons they obey. The first tests build each button alone and
 * judge its painting by counting or averaging the pixels of a rendered image. The last one shows
 * the buttons in a real desktop window and sends them synthetic presses, so it needs a display.
 * Shared cases hold factories, so each round starts with a fresh button.
 */
#include "ui/look/Switches.h"

#include "ui/look/Vodovev3E.h"
#include "ui/FakeInput.h"
#include "ui/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace widgettest;
using uitest::screenPointIn;

namespace
{
class SwitchesTest : public ThemeTest {};

struct ButtonCase
{
    const char* what;
    std::function<std::unique_ptr<juce::Button>()> make;
    const char* name;
    bool initiallyOn;
};

const ButtonCase buttons[] = {
    { "slide switch", [] { return std::make_unique<AirCharacterSwitch>(); }, "AirCharacterSwitch", false },
    { "power key", [] { return std::make_unique<PowerButton>(); }, "PowerButton", true },
    { "bypass key", [] { return std::make_unique<BypassToggleButton> ("EQ"); }, "EQ", true },
};

struct ClickCounter final : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    void buttonStateChanged (juce::Button*) override {}
    int clicks = 0;
};
} // namespace

TEST_F (SwitchesTest, StartInTheirStateWithoutTellingAnyone)
{
    for (const auto& c : buttons)
    {
        SCOPED_TRACE (c.what);
        auto button = c.make();
        ClickCounter counter;
        // The listener joins after the constructor has returned, so only a notice still waiting in
        // the message queue can reach it. The pump below lets such a notice arrive.
        button->addListener (&counter);
        int stateChanges = 0, clicks = 0;
        button->onStateChange = [&stateChanges] { ++stateChanges; };
        button->onClick = [&clicks] { ++clicks; };
        uitest::pumpMessages (30);

        EXPECT_EQ (button->getName(), c.name);
        EXPECT_EQ (button->getToggleState(), c.initiallyOn);
        EXPECT_TRUE (button->getClickingTogglesState());
        // None of the counters ever goes down, so a sum of 0 proves that each is 0.
        EXPECT_EQ (counter.clicks + clicks + stateChanges, 0);

        // A click toggles and tells.
        button->triggerClick();
        // triggerClick only posts a message; without this pump the button would still be in its
        // old state.
        uitest::pumpMessages (30);
        EXPECT_EQ (button->getToggleState(), ! c.initiallyOn);
        EXPECT_EQ (counter.clicks, 1);
        // The counter is declared after the button and is destroyed first, so the button must let
        // go of its pointer here.
        button->removeListener (&counter);
    }

    BypassToggleButton bypass ("PREAMP");
    EXPECT_EQ (bypass.getButtonText(), "PREAMP");
    AirCharacterSwitch vertical;
    EXPECT_FALSE (vertical.isVertical());
    vertical.setVertical (true);
    EXPECT_TRUE (vertical.isVertical());
}

TEST_F (SwitchesTest, TooSmallToDrawDrawsNothing)
{
    // Each refused size has one side a single pixel under its limit and the other well over, so
    // only that side can be the cause. The vertical switch swaps the limits: 16 by 12 becomes 12
    // by 16.
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<juce::Button>()> make;
        int width, height;
        bool draws;
    } cases[] = {
        { "power key 16 x 16", [] { return std::make_unique<PowerButton>(); }, 16, 16, true },
        { "power key 15 wide", [] { return std::make_unique<PowerButton>(); }, 15, 40, false },
        { "power key 15 high", [] { return std::make_unique<PowerButton>(); }, 40, 15, false },
        { "switch 16 x 12", [] { return std::make_unique<AirCharacterSwitch>(); }, 16, 12, true },
        { "switch 11 high", [] { return std::make_unique<AirCharacterSwitch>(); }, 40, 11, false },
        { "switch 15 wide", [] { return std::make_unique<AirCharacterSwitch>(); }, 15, 30, false },
        { "vertical switch 12 x 16", [] { auto s = std::make_unique<AirCharacterSwitch>(); s->setVertical (true); return s; }, 12, 16, true },
        { "vertical switch 11 wide", [] { auto s = std::make_unique<AirCharacterSwitch>(); s->setVertical (true); return s; }, 11, 40, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto button = c.make();
        button->setSize (c.width, c.height);
        EXPECT_EQ (countPixels (paintAlone (*button), isVisible) > 0, c.draws);
    }
}

TEST_F (SwitchesTest, SwitchBallSitsAtTheOnEnd)
{
    // The ball is lighter than the empty well: left or top when off, right or bottom when on.
    for (const bool vertical : { false, true })
        for (const bool on : { false, true })
        {
            SCOPED_TRACE (juce::String (vertical ? "vertical" : "horizontal") + (on ? " on" : " off"));
            AirCharacterSwitch sw;
            sw.setVertical (vertical);
            sw.setToggleState (on, juce::dontSendNotification);
            sw.setSize (vertical ? 30 : 60, vertical ? 60 : 30);
            const auto image = paintAlone (sw);
            // Mean brightness of the track's two ends, away from its rim.
            const auto mean = [&] (int from, int to)
            {
                // The vertical case swaps along and across into y and x. Across covers 10 to 19,
                // the middle third of the 30 pixels, so mean (10, 25) averages 15 * 10 = 150
                // pixels.
                float sum = 0.0f;
                for (int along = from; along < to; ++along)
                    for (int across = 10; across < 20; ++across)
                        sum += image.getPixelAt (vertical ? across : along, vertical ? along : across).getBrightness();
                return sum / (float) ((to - from) * 10);
            };
            const float start = mean (10, 25), end = mean (35, 50);
            // Both checks are needed. With the ends at 0.40 and 0.42 neither leads by more than
            // 0.03: for an off switch the first check passes and only the second one fails.
            EXPECT_EQ (end > start + 0.03f, on) << start << " " << end;
            EXPECT_EQ (start > end + 0.03f, ! on) << start << " " << end;
        }
}

TEST_F (SwitchesTest, PowerSymbolGlowsWhiteOrInTheAccentOfMidasNoir)
{
    // The two ranges cannot overlap: white needs blue above 245, gold needs it below 110. A dimmed
    // symbol such as 200, 200, 200 counts as neither, as the off rows expect.
    const auto isPureWhite = [] (juce::Colour c) { return c.getRed() > 245 && c.getGreen() > 245 && c.getBlue() > 245; };
    const auto isGold = [] (juce::Colour c) { return c.getRed() > 190 && c.getGreen() > 140 && c.getBlue() < 110; };

    const struct
    {
        int theme;
        bool on;
        bool white, gold;
    } cases[] = {
        { 0, true, true, false },
        { 0, false, false, false },
        { ThemeIndex::midasNoir, true, false, true },
        { ThemeIndex::midasNoir, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + (c.on ? " on" : " off"));
        setCurrentTheme (c.theme);
        PowerButton power;
        power.setToggleState (c.on, juce::dontSendNotification);
        Host host (power, 40, 40);
        const auto image = host.snapshot();
        // Five matching pixels or fewer count as none, so a few blended edge pixels do not decide
        // the result.
        EXPECT_EQ (countPixels (image, isPureWhite) > 5, c.white);
        EXPECT_EQ (countPixels (image, isGold) > 5, c.gold);
    }
}

TEST_F (SwitchesTest, BypassTextIsTextOnWhenOnAndLabelTextWhenOff)
{
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        BypassToggleButton bypass ("EQ");
        bypass.setToggleState (on, juce::dontSendNotification);
        bypass.setSize (80, 36);
        const auto expected = getTheme (0)[on ? Palette::textOn : Palette::labelText];
        // The area is the middle 40 by 20 of the 80 by 36 key. The match is exact, so softened
        // glyph edges do not count and at least six pixels must carry the full text colour.
        EXPECT_GT (countPixels (paintAlone (bypass), { 20, 8, 40, 20 }, [&] (juce::Colour c) { return c == expected; }), 5);
    }
}

//==============================================================================
class SwitchesWindow : public SwitchesTest
{
protected:
    // A failed assertion here ends SetUp and GoogleTest skips the test body, but TearDown still
    // runs, so it must cope with a window that was never shown.
    void SetUp() override
    {
        SwitchesTest::SetUp();
        ASSERT_TRUE (input.isOpen()) << "no X display";
        window.setBounds (200, 200, 300, 120);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        // X shows and raises windows asynchronously, so messages run for a while before a press is
        // aimed at this one.
        uitest::pumpMessages (200);
    }

    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
        uitest::pumpMessages (50);
        SwitchesTest::TearDown();
    }

    struct Window final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    uitest::FakeInput input;
    Window window;
};

TEST_F (SwitchesWindow, RightPressesNeverToggleLeftClicksDo)
{
    for (const auto& c : buttons)
    {
        SCOPED_TRACE (c.what);
        auto button = c.make();
        button->setBounds (100, 30, 80, 50);
        window.addAndMakeVisible (*button);

        // A right-click menu's listener still hears the press.
        struct PressListener final : juce::MouseListener
        {
            void mouseDown (const juce::MouseEvent& e) override { rightPresses += e.mods.isRightButtonDown() ? 1 : 0; }
            int rightPresses = 0;
        } listener;
        // false limits the listener to the button's own events, without those of child components.
        button->addMouseListener (&listener, false);

        int rightClicks = 0;
        auto* bypass = dynamic_cast<BypassToggleButton*> (button.get());
        if (bypass != nullptr)
            bypass->onRightClick = [&rightClicks, bypass] (const juce::MouseEvent& e)
            {
                EXPECT_TRUE (e.mods.isRightButtonDown());
                EXPECT_EQ (e.eventComponent, bypass);
                ++rightClicks;
            };
        int clicks = 0;
        button->onClick = [&clicks] { ++clicks; };

        // The right click comes first, while the button is still in its starting state, so a wrong
        // toggle cannot be hidden by the left click.
        input.click (screenPointIn (*button, 0.5f, 0.5f), uitest::rightButton);
        EXPECT_EQ (button->getToggleState(), c.initiallyOn);
        EXPECT_EQ (clicks, 0);
        EXPECT_EQ (listener.rightPresses, 1);
        EXPECT_EQ (rightClicks, bypass != nullptr ? 1 : 0);
        EXPECT_NE (button->getState(), juce::Button::buttonDown);

        input.click (screenPointIn (*button, 0.5f, 0.5f), uitest::leftButton);
        EXPECT_EQ (button->getToggleState(), ! c.initiallyOn);
        EXPECT_EQ (clicks, 1);
        EXPECT_EQ (rightClicks, bypass != nullptr ? 1 : 0);

        // The listener is destroyed before the button, and the next button takes the same bounds,
        // so both ties are cut here.
        button->removeMouseListener (&listener);
        window.removeChildComponent (button.get());
    }
}
