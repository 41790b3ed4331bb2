#pragma once

#include "ui/look/RightPressSafe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The skin's toggle buttons. Each toggles its own state on a left click and draws itself with the
// skin functions; a right press never toggles (it belongs to the button's right-click menu).
// Owners bind the state to a parameter or read it in their click callbacks. Message thread only.

// A slide switch, off at first: the ball sits left (top) when off, right (bottom) when on.
class AirCharacterSwitch : public RightPressSafeButton<juce::Button>
{
public:
    AirCharacterSwitch();

    void setVertical (bool shouldBeVertical);
    bool isVertical() const noexcept { return vertical; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool vertical = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AirCharacterSwitch)
};

// The round power key of a module card, on at first. Draws nothing below 16 pixels either way.
class PowerButton : public RightPressSafeButton<juce::Button>
{
public:
    PowerButton();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};

// A key with a printed label, on at first, that hands a right press to its owner instead.
class BypassToggleButton : public RightPressSafeButton<juce::Button>
{
public:
    explicit BypassToggleButton (const juce::String& buttonText);

    std::function<void (const juce::MouseEvent&)> onRightClick;

    void mouseDown (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassToggleButton)
};
