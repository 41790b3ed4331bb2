#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// Windows that float above the editor (call-outs, menus' follow-ups, the settings window) must
// never outlive it: the editor implements PopupOwner, every launch records its window there, and
// the editor deletes what is still open when it goes.
class PopupOwner
{
public:
    virtual ~PopupOwner() = default;
    virtual void trackPopup (juce::Component& popup) = 0;
};

// A PopupOwner's list: deletes whatever it tracked that still exists, at closeAll and when it goes.
class PopupTracker : public PopupOwner
{
public:
    PopupTracker() = default;
    ~PopupTracker() override { closeAll(); }

    void trackPopup (juce::Component& popup) override;
    void closeAll();
    int getNumOpen() const;

private:
    std::vector<juce::Component::SafePointer<juce::Component>> popups;

    JUCE_DECLARE_NON_COPYABLE (PopupTracker)
};

// The PopupOwner among the component's parents, or nullptr.
PopupOwner* findPopupOwner (juce::Component& component);

// Shows content in a call-out box pointing at the control's screen bounds, with no parent, and
// records the box with the given owner, or else the PopupOwner among the control's parents.
// The box owns the content; a content closes itself by dismissing the box.
juce::CallOutBox& launchCallOut (std::unique_ptr<juce::Component> content, juce::Component& control,
                                 PopupOwner* owner = nullptr);

// Dismisses the first call-out box among the component's parents.
void dismissEnclosingCallOut (juce::Component& content);

// The colour of a call-out's body, on which its content's texts sit. The boxes have no parent, so
// the framework's default look draws them: its widget colour, laid translucent over a dark shadow,
// so that over the editor the body is never lighter than this.
juce::Colour getCallOutBodyColour();
