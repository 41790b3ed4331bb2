#include "PopupTracking.h"

namespace
{
struct ContentHolder
{
    std::unique_ptr<juce::Component> ownedContent;
};

// A call-out box that owns its content and lives on the heap by itself, so that its owner can
// delete it at once (the framework's own launch keeps the box inside a callback object that only
// the modal manager may delete, later).
class OwningCallOutBox final : private ContentHolder, public juce::CallOutBox
{
public:
    OwningCallOutBox (std::unique_ptr<juce::Component> c, juce::Rectangle<int> area)
        : ContentHolder { std::move (c) }, juce::CallOutBox (*ownedContent, area, nullptr)
    {
        setVisible (true);
        enterModalState (true, nullptr, true);

        // As the framework's call-outs do: a standalone program that loses the focus closes them.
        if (juce::JUCEApplicationBase::isStandaloneApp())
            focusWatch.startTimer (200);
    }

private:
    struct FocusWatch final : juce::Timer
    {
        explicit FocusWatch (juce::CallOutBox& b) : box (b) {}
        void timerCallback() override
        {
            if (! juce::Process::isForegroundProcess())
                box.dismiss();
        }
        juce::CallOutBox& box;
    };

    FocusWatch focusWatch { *this };
};
} // namespace

void PopupTracker::trackPopup (juce::Component& popup)
{
    popups.erase (std::remove_if (popups.begin(), popups.end(), [] (const auto& p) { return p == nullptr; }), popups.end());
    popups.emplace_back (&popup);
}

void PopupTracker::closeAll()
{
    // Deleting one popup may delete another (a box owns its content): take each out before deleting.
    while (! popups.empty())
    {
        auto popup = popups.back();
        popups.pop_back();
        delete popup.getComponent();
    }
}

int PopupTracker::getNumOpen() const
{
    return (int) std::count_if (popups.begin(), popups.end(), [] (const auto& p) { return p != nullptr; });
}

PopupOwner* findPopupOwner (juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (auto* owner = dynamic_cast<PopupOwner*> (c))
            return owner;

    return nullptr;
}

juce::CallOutBox& launchCallOut (std::unique_ptr<juce::Component> content, juce::Component& control, PopupOwner* owner)
{
    if (owner == nullptr)
        owner = findPopupOwner (control);

    jassert (content != nullptr);
    auto& box = *new OwningCallOutBox (std::move (content), control.getScreenBounds());

    if (owner != nullptr)
        owner->trackPopup (box);

    return box;
}

void dismissEnclosingCallOut (juce::Component& content)
{
    if (auto* box = content.findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

juce::Colour getCallOutBodyColour()
{
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*> (&look))
        return v4->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::UIColour::widgetBackground);
    return look.findColour (juce::TextButton::buttonColourId);
}
