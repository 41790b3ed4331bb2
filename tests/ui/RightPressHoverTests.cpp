// A right press that opens a menu leaves the button drawn as it is, not hovered, once the pointer has
// gone to the menu and the menu has closed.
#include "ui/look/PopupTracking.h"
#include "ui/look/RightPressSafe.h"

#include "ui/FakeInput.h"
#include "ui/MenuTestHelpers.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct OwnerWindow final : juce::Component, PopupTracker
{
};

// Opens a call-out with one button at the control on a right press, as the right-click menus do.
struct OpensMenu final : juce::MouseListener
{
    explicit OpensMenu (juce::Component& c) : control (c) { control.addMouseListener (this, false); }
    ~OpensMenu() override { control.removeMouseListener (this); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! e.mods.isRightButtonDown())
            return;
        auto content = std::make_unique<juce::TextButton> ("RESET");
        content->setSize (120, 40);
        launchCallOut (std::move (content), control);
    }

    juce::Component& control;
};
} // namespace

TEST (RightPressHover, AButtonWhoseRightPressOpenedAMenuIsNotLeftHovered)
{
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen());

    OwnerWindow window;
    window.setBounds (100, 100, 400, 300);
    RightPressSafeTextButton button ("MUTE");
    button.setBounds (150, 200, 50, 22);
    window.addAndMakeVisible (button);
    OpensMenu menu (button);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    uitest::pumpMessages (300);

    input.moveTo (uitest::screenPointIn (button, 0.5f, 0.5f));
    input.press (uitest::rightButton, true);
    input.press (uitest::rightButton, false);
    uitest::pumpMessages (200);
    ASSERT_EQ (menutest::numCallOuts(), 1);

    // The pointer goes to the menu, then away; the menu closes without a choice.
    auto* content = menutest::newestCallOutContent();
    ASSERT_NE (content, nullptr);
    input.moveTo (uitest::screenPointIn (*content, 0.5f, 0.5f));
    input.moveTo (window.getScreenBounds().getTopLeft() + juce::Point<int> { 20, 20 });
    menutest::closeAllCallOuts();
    uitest::pumpMessages (300);
    ASSERT_EQ (menutest::numCallOuts(), 0);

    EXPECT_EQ (button.getState(), juce::Button::buttonNormal) << "the button still looks hovered";
}
