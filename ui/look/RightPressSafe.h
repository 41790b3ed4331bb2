#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

// Controls that leave the right mouse button to their mouse listeners (the right-click menus). The
// framework's own handling takes a right press as a drag start or a click: a linear slider jumps to
// the pointer and writes its parameter, a two-thumb slider moves its nearer thumb, a knob opens an
// empty change gesture, and a button toggles on the release. With these classes a right press
// changes nothing; the listeners still receive it. Every right-clickable slider and toggle uses them.

// A juce::Slider that ignores right presses itself.
class RightPressSafeSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    bool rightPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightPressSafeSlider)
};

// Any framework button (juce::TextButton, juce::ToggleButton, or juce::Button for a button that
// paints itself) that ignores right presses itself: no toggle, no click, no pressed look.
template <typename ButtonType>
class RightPressSafeButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void mouseDown (const juce::MouseEvent& e) override
    {
        rightPress = e.mods.isRightButtonDown();
        if (! rightPress)
            ButtonType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! rightPress)
            ButtonType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! std::exchange (rightPress, false))
        {
            ButtonType::mouseUp (e);
            return;
        }

        // Taking the focus on the press may have drawn the button pressed. A menu the press opened
        // is modal: the framework then tells the button nothing of the pointer leaving it, and a
        // hover look set now would stay after the menu has closed.
        const bool hovered = this->isEnabled() && this->isMouseOver() && ! this->isCurrentlyBlockedByAnotherModalComponent();
        this->setState (hovered ? juce::Button::buttonOver : juce::Button::buttonNormal);
    }

private:
    bool rightPress = false;
};

using RightPressSafeTextButton = RightPressSafeButton<juce::TextButton>;
using RightPressSafeToggleButton = RightPressSafeButton<juce::ToggleButton>;
