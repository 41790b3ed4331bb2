#pragma once

#include "ui/look/RightPressSafe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The three bars of the compact layout: preset controls along the top, the strip's page dots and
// the four page tabs. They keep no program state: clicks go out through callbacks, and the main view
// pushes the preset name, favourite state, page and tab in.

// A drawn icon button: a gear (settings) or a star (favourite, filled when on).
class MobileIconButton final : public RightPressSafeButton<juce::Button>
{
public:
    enum { gear = 0, star = 1 };

    explicit MobileIconButton (int kind);

    int iconKind;
    bool iconOn = false;

    // The icon's area in a button of that size, pressed or not.
    static juce::Rectangle<float> getIconArea (float width, float height, bool down);

private:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class MobileTopBar final : public juce::Component
{
public:
    MobileTopBar();

    std::function<void()> onSettings, onPrevious, onNext, onPresetMenu, onFavourite;

    MobileIconButton gearIcon { MobileIconButton::gear };
    MobileIconButton favouriteIcon { MobileIconButton::star };
    RightPressSafeTextButton previousButton { "<" };
    RightPressSafeTextButton nextButton { ">" };
    RightPressSafeTextButton presetButton { "Default" };

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MobileTopBar)
};

class MobileDots final : public juce::Component
{
public:
    std::function<void (int)> onPageSelected;
    int numPages = 0;
    int currentPage = 0;

    static constexpr float spacing = 22.0f;

    // The dot a release at x falls on, or -1 for none.
    int pageAt (float x) const;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
};

class MobileNavBar final : public juce::Component
{
public:
    std::function<void (int)> onTabSelected;
    int selectedTab = 0;

    static const juce::StringArray& getTabNames();
    // The tab a release at x selects: never outside 0 … 3.
    int tabAt (float x) const;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
};
