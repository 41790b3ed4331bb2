/*
 * Checks the compact layout's top bar, page dots, tab bar and icon buttons, each built on its own
 * without an editor. Geometry is read from child bounds, and painting from single pixels compared
 * with the current theme's palette. Releases are handed straight to mouseUp, while button clicks
 * are posted and need the message loop to run. The last test switches the global theme through its
 * whole range and puts the starting one back.
 */
#include "ui/editor/CompactBars.h"

#include "ui/look/Themes.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Builds a single click pressed and released at one point, with no drag. It bypasses the desktop's
// hit-testing, so x may lie outside the target.
juce::MouseEvent releaseAt (juce::Component& target, float x, float y = 10.0f)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    return { source, { x, y }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, { x, y }, now, 1, false };
}
} // namespace

TEST (MobileTopBar, LaysOutIconsStepButtonsAndTheName)
{
    MobileTopBar bar;
    bar.setSize (400, 56);
    EXPECT_EQ (bar.gearIcon.getBounds(), juce::Rectangle<int> (6, 6, 48, 44));
    EXPECT_EQ (bar.favouriteIcon.getBounds(), juce::Rectangle<int> (346, 6, 48, 44));
    EXPECT_EQ (bar.previousButton.getBounds(), juce::Rectangle<int> (58, 6, 42, 44));
    EXPECT_EQ (bar.nextButton.getBounds(), juce::Rectangle<int> (300, 6, 42, 44));
    // The name gets what the others leave: it starts 4 after the previous button's end at 100 and
    // stops 4 before the next button at 300, so 296 - 104 = 192.
    EXPECT_EQ (bar.presetButton.getBounds(), juce::Rectangle<int> (104, 6, 192, 44));

    // A low bar: icons of min (8, 44) + 4, children 8 high.
    bar.setSize (400, 20);
    EXPECT_EQ (bar.gearIcon.getWidth(), 12);
    EXPECT_EQ (bar.presetButton.getHeight(), 8);

    // Too small for anything: nothing negative.
    bar.setSize (10, 10);
    for (auto* child : bar.getChildren())
        EXPECT_GE (child->getWidth(), 0);
}

TEST (MobileTopBar, ClicksRunTheirCallbacksOnlyWhenSet)
{
    MobileTopBar bar;
    bar.setSize (400, 56);

    // No callbacks yet: nothing to run.
    for (auto* button : { (juce::Button*) &bar.gearIcon, (juce::Button*) &bar.previousButton, (juce::Button*) &bar.nextButton,
                          (juce::Button*) &bar.presetButton, (juce::Button*) &bar.favouriteIcon })
        button->triggerClick();
    // The posted clicks must arrive while the callbacks are still empty; left in the queue, they
    // would be recorded in calls later on.
    uitest::pumpMessages (20);

    juce::StringArray calls;
    bar.onSettings = [&] { calls.add ("settings"); };
    bar.onPrevious = [&] { calls.add ("previous"); };
    bar.onNext = [&] { calls.add ("next"); };
    bar.onPresetMenu = [&] { calls.add ("menu"); };
    bar.onFavourite = [&] { calls.add ("favourite"); };

    bar.gearIcon.triggerClick();
    bar.previousButton.triggerClick();
    bar.nextButton.triggerClick();
    bar.presetButton.triggerClick();
    bar.favouriteIcon.triggerClick();
    uitest::pumpMessages (20);
    // Posted clicks arrive in the order they were sent, so the list checks both which callback ran
    // and that each ran once.
    EXPECT_EQ (calls, juce::StringArray ({ "settings", "previous", "next", "menu", "favourite" }));
}

TEST (MobileDots, AReleaseSelectsTheNearestDot)
{
    MobileDots dots;
    dots.setSize (360, 24);
    dots.numPages = 6;

    int selected = -1;
    dots.onPageSelected = [&] (int page) { selected = page; };

    // Six dots 22 apart, centred on 180, stand at 125, 147, 169, 191, 213 and 235. The page is (x
    // - 125) / 22 rounded: 160 gives 1.59 and so 2, 245 gives 5.45 and so 5, while 246 gives 5.5,
    // which rounds to 6 and is past the last page.
    const struct { float x; int page; } cases[] = {
        { 125.0f, 0 }, { 235.0f, 5 }, { 160.0f, 2 }, { 147.0f, 1 }, { 100.0f, -1 }, { 260.0f, -1 }, { 245.0f, 5 }, { 246.0f, -1 },
    };

    for (const auto& c : cases)
    {
        // Reset for each release, or one that selects nothing would still show the page before it.
        selected = -1;
        dots.mouseUp (releaseAt (dots, c.x));
        EXPECT_EQ (selected, c.page) << "x " << c.x;
    }

    // No pages: nothing selected, nothing drawn.
    dots.numPages = 0;
    selected = -1;
    dots.mouseUp (releaseAt (dots, 180.0f));
    EXPECT_EQ (selected, -1);

    const auto image = uitest::snapshot (dots);
    EXPECT_EQ (image.getPixelAt (180, 12).getAlpha(), 0);
}

TEST (MobileDots, TheCurrentPageIsTheLargerAccentDot)
{
    MobileDots dots;
    dots.setSize (360, 24);
    dots.numPages = 6;
    dots.currentPage = 2;

    const auto image = uitest::snapshot (dots);
    const auto& theme = getCurrentTheme();
    // With 6 pages, dot 2 is centred on x 169 and dot 1 on 147.
    EXPECT_EQ (image.getPixelAt (169, 12).getARGB(), theme[Palette::accent].getARGB());
    EXPECT_EQ (image.getPixelAt (147, 12).getARGB(), theme[Palette::mutedText].getARGB());
    // The current dot reaches 5 px out, the others only 3.5.
    EXPECT_EQ (image.getPixelAt (172, 12).getARGB(), theme[Palette::accent].getARGB());
    // Pixel 151 starts 4 px from the centre of dot 1: beyond a radius of 3.5, but inside one of 5.
    EXPECT_EQ (image.getPixelAt (151, 12).getAlpha(), 0);
}

TEST (MobileNavBar, EveryReleaseSelectsATabWithinTheBar)
{
    MobileNavBar nav;
    nav.setSize (400, 56);

    std::vector<int> tabs;
    nav.onTabSelected = [&] (int tab) { tabs.push_back (tab); };

    // Four tabs of 100 each: 99 is still tab 0 and 100 already tab 1. Releases beyond either end,
    // such as a drag that left the bar, are held to the first or last tab.
    for (float x : { -30.0f, 0.0f, 99.0f, 100.0f, 250.0f, 399.0f, 400.0f, 900.0f })
        nav.mouseUp (releaseAt (nav, x));

    EXPECT_EQ (tabs, (std::vector<int> { 0, 0, 0, 1, 2, 3, 3, 3 }));

    // The tab already selected is announced again.
    nav.selectedTab = 1;
    tabs.clear();
    nav.mouseUp (releaseAt (nav, 150.0f));
    EXPECT_EQ (tabs, (std::vector<int> { 1 }));
}

TEST (MobileNavBar, TheSelectedTabIsHighlighted)
{
    MobileNavBar nav;
    nav.setSize (400, 56);
    // Tab 2 covers x 200 to 300, so the pixel at x 5 shows plain well and the one at 210 lies in
    // the pill.
    nav.selectedTab = 2;

    const auto image = uitest::snapshot (nav);
    const auto& theme = getCurrentTheme();
    EXPECT_EQ (image.getPixelAt (5, 30).getARGB(), theme[Palette::well].getARGB());
    EXPECT_EQ (image.getPixelAt (200, 0).getARGB(), theme[Palette::outline].getARGB());
    // Inside the selected tab's pill, away from its label: the accent over the well.
    const auto expected = theme[Palette::well].overlaidWith (theme[Palette::accent].withAlpha ((juce::uint8) 51));
    const auto pill = image.getPixelAt (210, 14);
    EXPECT_NEAR (pill.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (pill.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (pill.getBlue(), expected.getBlue(), 2);
}

TEST (MobileIconButton, TheStarFillsWhenOnAndShrinksWhenDown)
{
    const auto expectArea = [] (juce::Rectangle<float> area, float x, float y, float w, float h)
    {
        EXPECT_NEAR (area.getX(), x, 1e-4f);
        EXPECT_NEAR (area.getY(), y, 1e-4f);
        EXPECT_NEAR (area.getWidth(), w, 1e-4f);
        EXPECT_NEAR (area.getHeight(), h, 1e-4f);
    };
    // The inset is 0.24 of the width, 48 * 0.24 = 11.52, on all sides, leaving 48 - 23.04 = 24.96
    // by 20.96. Being pressed adds 1.5 to each side.
    expectArea (MobileIconButton::getIconArea (48.0f, 44.0f, false), 11.52f, 11.52f, 24.96f, 20.96f);
    expectArea (MobileIconButton::getIconArea (48.0f, 44.0f, true), 13.02f, 13.02f, 21.96f, 17.96f);
    // The insets exceed the size here, so the height stops at 0 instead of turning negative.
    EXPECT_EQ (MobileIconButton::getIconArea (2.0f, 0.0f, true).getHeight(), 0.0f);

    MobileIconButton starButton (MobileIconButton::star);
    starButton.setSize (48, 44);
    const auto centre = juce::Point<int> (24, 22);
    const auto outlined = uitest::snapshot (starButton);
    // An outlined star leaves its middle unpainted, so this one pixel tells it from the filled
    // star.
    EXPECT_EQ (outlined.getPixelAt (centre.x, centre.y).getAlpha(), 0);

    starButton.iconOn = true;
    const auto filled = uitest::snapshot (starButton);
    EXPECT_EQ (filled.getPixelAt (centre.x, centre.y).getARGB(), getCurrentTheme()[Palette::accent].getARGB());

    // The gear has a hole in its middle.
    MobileIconButton gearButton (MobileIconButton::gear);
    gearButton.setSize (48, 44);
    const auto gear = uitest::snapshot (gearButton);
    EXPECT_EQ (gear.getPixelAt (centre.x, centre.y).getAlpha(), 0);
    // Six pixels to the right of the centre is past the hole and on the gear's body.
    EXPECT_EQ (gear.getPixelAt (centre.x + 6, centre.y).getARGB(), getCurrentTheme()[Palette::labelText].getARGB());
}

TEST (CompactBars, ScreenshotsInEveryTheme)
{
    // The theme is global to the process, so it is remembered here and restored after the loop for
    // the tests that follow.
    const int start = currentThemeIndex();
    for (int theme = 0; theme < numThemes; ++theme)
    {
        setCurrentTheme (theme);
        // Declared before the bars, the column outlives them; each bar takes itself out of its
        // parent when destroyed.
        juce::Component column;
        column.setSize (400, 140);
        MobileTopBar top;
        MobileDots dots;
        MobileNavBar nav;
        top.setBounds (0, 0, 400, 56);
        dots.setBounds (0, 56, 400, 28);
        nav.setBounds (0, 84, 400, 56);
        dots.numPages = 6;
        dots.currentPage = 1;
        nav.selectedTab = 1;
        // Alternating by theme puts both the filled and the outlined star into the screenshots.
        top.favouriteIcon.iconOn = theme % 2 == 0;
        top.presetButton.setButtonText ("Clean Slate");
        for (auto* c : std::initializer_list<juce::Component*> { &top, &dots, &nav })
            column.addAndMakeVisible (c);

        juce::Image image (juce::Image::ARGB, 400, 140, true);
        {
            // The inner scope ends the Graphics object, and with it the drawing, before any pixel
            // is read.
            juce::Graphics g (image);
            g.fillAll (getCurrentTheme()[Palette::background]);
            column.paintEntireComponent (g, true);
        }
        // The bars paint in the theme they are shown in: the current dot and the others, the gear,
        // and the selected tab's pill (accent over the well), away from its label.
        const auto& palette = getCurrentTheme();
        const auto argbAt = [&image] (int x, int y) { return image.getPixelAt (x, y).getARGB(); };
        // At 400 wide the dots are centred on 200, so the first is at 200 - 55 = 145 and the
        // current one at 167. The strip starts at y 56 and is 28 high, which puts their middle at
        // 56 + 14.
        EXPECT_EQ (argbAt (167, 56 + 14), palette[Palette::accent].getARGB()) << theme;
        EXPECT_EQ (argbAt (145, 56 + 14), palette[Palette::mutedText].getARGB()) << theme;
        EXPECT_EQ (uitest::nearestDistance (image, uitest::areaIn (column, top.gearIcon), palette[Palette::labelText]), 0) << theme;
        const auto pill = palette[Palette::well].overlaidWith (palette[Palette::accent].withAlpha ((juce::uint8) 51));
        // Tab 1 starts at x 100 and the tab bar at y 84, so this pixel is 10 in and 14 down.
        EXPECT_LE (uitest::nearestDistance (image, { 110, 84 + 14, 1, 1 }, pill), 6) << theme;
        uitest::writeScreenshot (image, "compact-bars-theme" + juce::String (theme));
    }
    setCurrentTheme (start);
}
