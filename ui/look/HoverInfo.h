#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Hover help: a control hands its help text to a target (the top bar's hint line) while the mouse is
// over it.
class HoverInfoTarget
{
public:
    virtual ~HoverInfoTarget() = default;
    virtual void showHoverInfo (const juce::String& text) = 0;
    virtual void clearHoverInfo() = 0;
};

// Listens to a control and its nested children: entering shows the text, leaving clears it. Made
// after the control and destroyed before it; the target must outlive it.
class HoverInfoAttachment final : public juce::MouseListener
{
public:
    HoverInfoAttachment (juce::Component& control, HoverInfoTarget& target, const juce::String& text);
    ~HoverInfoAttachment() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    const juce::String& getText() const noexcept { return text; }

private:
    juce::Component& control;
    HoverInfoTarget& target;
    const juce::String text;
    // A panel that rebuilds its controls may get the order wrong: never touch a control that is gone.
    juce::Component::SafePointer<juce::Component> controlAlive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverInfoAttachment)
};
