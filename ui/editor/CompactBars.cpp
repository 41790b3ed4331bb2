/*
 * Draws and lays out small touch controls: an icon button, a top bar of buttons, a row of page
 * dots and a bar of four tabs. Input leaves through callbacks that may be unset. A release on the
 * dots or tabs only reports an index: mouseUp() leaves currentPage and selectedTab as they are, so
 * the highlight moves only when those are set. Painting and hit testing work out the same
 * positions separately, so a change to one needs the same change in the other.
 */
#include "CompactBars.h"

#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"

#include <cmath>

namespace
{
void runIfSet (const std::function<void()>& callback)
{
    // Calling an empty std::function throws, so a callback nobody has set is skipped.
    if (callback)
        callback();
}
} // namespace

//==============================================================================
MobileIconButton::MobileIconButton (int kind)
    : RightPressSafeButton<juce::Button> (juce::String()), iconKind (kind)
{
}

// A button 50 by 60 gives an icon area 26 by 36 at (12, 12). Pressed, it becomes 23 by 33 at
// (13.5, 13.5), so the icon shrinks around the same centre. A wide, low button would give a
// negative height, which is held at zero.
juce::Rectangle<float> MobileIconButton::getIconArea (float w, float h, bool down)
{
    // The inset comes from the width on all four sides, so a tall button keeps a square-ish icon.
    const float inset = 0.24f * w;
    auto area = juce::Rectangle<float> (inset, inset, juce::jmax (0.0f, w - 0.48f * w), juce::jmax (0.0f, h - 0.48f * w));

    if (down)
        area = { area.getX() + 1.5f, area.getY() + 1.5f, juce::jmax (0.0f, area.getWidth() - 3.0f), juce::jmax (0.0f, area.getHeight() - 3.0f) };

    return area;
}

void MobileIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getIconArea ((float) getWidth(), (float) getHeight(), down);
    const auto& theme = getCurrentTheme();
    const auto centre = area.getCentre();
    const float r = 0.5f * juce::jmin (area.getWidth(), area.getHeight());

    // The star keeps the accent colour whether hovered or pressed; iconOn only chooses between
    // filled and outlined. Any other kind draws the gear.
    if (iconKind == star)
    {
        g.setColour (theme[Palette::accent]);
        juce::Path path;
        path.addStar (centre, 5, 0.46f * r, r, -juce::MathConstants<float>::halfPi);
        path.setUsingNonZeroWinding (true);

        if (iconOn)
            g.fillPath (path);
        else
            g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }

    g.setColour (theme[highlighted || down ? Palette::text : Palette::labelText]);
    juce::Path gearPath;
    gearPath.addStar (centre, 8, 0.66f * r, r, 0.0f);
    gearPath.addEllipse (centre.x - 0.3f * r, centre.y - 0.3f * r, 0.6f * r, 0.6f * r);
    // With the even-odd rule the circle inside the outline becomes a hole, and the background
    // shows through without being painted again.
    gearPath.setUsingNonZeroWinding (false);
    g.fillPath (gearPath);
}

//==============================================================================
MobileTopBar::MobileTopBar()
{
    for (auto* child : std::initializer_list<juce::Component*> { &gearIcon, &previousButton, &presetButton, &nextButton, &favouriteIcon })
        addAndMakeVisible (child);

    // Each lambda looks its callback up at the click, so the owner can set or replace it after
    // construction.
    gearIcon.onClick       = [this] { runIfSet (onSettings); };
    previousButton.onClick = [this] { runIfSet (onPrevious); };
    nextButton.onClick     = [this] { runIfSet (onNext); };
    presetButton.onClick   = [this] { runIfSet (onPresetMenu); };
    favouriteIcon.onClick  = [this] { runIfSet (onFavourite); };
}

void MobileTopBar::resized()
{
    // The framework's rectangles never go below zero and never take more than what is left.
    auto area = getLocalBounds().reduced (6);

    // The icons follow the bar's height up to a limit. A bar 360 by 56 leaves 348 by 44 inside: 48
    // for each icon, 42 for each arrow, and 152 for the preset button after the side margins.
    const int iconWidth = juce::jmin (area.getHeight(), 44) + 4;
    gearIcon.setBounds (area.removeFromLeft (iconWidth));
    favouriteIcon.setBounds (area.removeFromRight (iconWidth));

    area = area.reduced (4, 0);
    previousButton.setBounds (area.removeFromLeft (42));
    nextButton.setBounds (area.removeFromRight (42));

    presetButton.setBounds (area.reduced (4, 0));
}

//==============================================================================
int MobileDots::pageAt (float x) const
{
    if (numPages < 1)
        return -1;

    // Centre of the first dot, with the row centred in the width. If spacing were 20, four pages
    // in a width of 300 would start at 120 and end at 180.
    const float first = (float) getWidth() * 0.5f - (float) (numPages - 1) * spacing * 0.5f;
    // Each dot owns half a spacing on either side. In that example x = 152 gives 1.6, so page 2,
    // while x = 110 gives -0.5, which rounds away from zero to -1: no page.
    const int page = juce::roundToInt (std::round ((x - first) / spacing));
    return page >= 0 && page < numPages ? page : -1;
}

void MobileDots::paint (juce::Graphics& g)
{
    if (numPages < 1)
        return;

    const auto& theme = getCurrentTheme();
    const float first = (float) getWidth() * 0.5f - (float) (numPages - 1) * spacing * 0.5f;
    const float y = (float) getHeight() * 0.5f;

    for (int i = 0; i < numPages; ++i)
    {
        const bool current = i == currentPage;
        const float radius = current ? 5.0f : 3.5f;
        g.setColour (theme[current ? Palette::accent : Palette::mutedText]);
        g.fillEllipse (first + (float) i * spacing - radius, y - radius, 2.0f * radius, 2.0f * radius);
    }
}

void MobileDots::mouseUp (const juce::MouseEvent& e)
{
    if (! onPageSelected)
        return;

    // A release beside the dots gives -1 and is dropped. The current page's own dot is reported
    // like the others.
    const int page = pageAt (e.position.x);
    if (page >= 0)
        onPageSelected (page);
}

//==============================================================================
const juce::StringArray& MobileNavBar::getTabNames()
{
    // The order is the tab index: tabAt() and paint() both count on exactly four names.
    static const juce::StringArray names { "Strip", "Stage", "Macros", "Instrument" };
    return names;
}

int MobileNavBar::tabAt (float x) const
{
    // A bar without width would divide by zero below, so it answers with the first tab. At a width
    // of 400, x = 250 is tab 2, and x = 400 gives 4, which is limited to 3.
    const float tabWidth = (float) getWidth() * 0.25f;
    if (tabWidth <= 0.0f)
        return 0;

    // Truncation toward zero, then the bar's ends: a release left of it is the first tab.
    return juce::jlimit (0, 3, (int) (x / tabWidth));
}

void MobileNavBar::paint (juce::Graphics& g)
{
    const auto& theme = getCurrentTheme();
    g.fillAll (theme[Palette::well]);
    g.setColour (theme[Palette::outline]);
    g.fillRect (0, 0, getWidth(), 1);

    const float t = (float) getWidth() * 0.25f;
    const auto& names = getTabNames();

    for (int i = 0; i < 4; ++i)
    {
        const bool selected = i == selectedTab;
        if (selected)
        {
            g.setColour (theme[Palette::accent].withAlpha ((juce::uint8) 51));
            g.fillRoundedRectangle ((float) i * t + 6.0f, 9.0f, juce::jmax (0.0f, t - 12.0f),
                                    juce::jmax (0.0f, (float) getHeight() - 18.0f), 12.0f);
        }

        // Set again for each tab, since the highlight leaves a translucent accent as the current
        // colour.
        g.setColour (theme[selected ? Palette::accent : Palette::labelText]);
        g.setFont (getUiFont (15.0f, selected));
        // Each left edge is rounded from its exact position, so errors do not add up: at a width
        // of 401 the last tab starts at 301, not 300.
        g.drawText (names[i], juce::Rectangle<int> (juce::roundToInt ((float) i * t), 0, juce::roundToInt (t), getHeight()),
                    juce::Justification::centred, true);
    }
}

void MobileNavBar::mouseUp (const juce::MouseEvent& e)
{
    // tabAt() gives 0 to 3 for a release anywhere, so no check for "no tab" is needed here.
    if (onTabSelected)
        onTabSelected (tabAt (e.position.x));
}
