// Every theme over the whole editor: the strip, the stage and instrument pages, both settings pages,
// a control's right-click menu, the macro popup and the pad options, written as PNGs for review.
// Checked here: the margin shows the theme's background, and the theme with card colours paints
// each card in its own colour.

#include "ui/EditorDriver.h"

#include "ui/editor/SettingsWindow.h"

#include <gtest/gtest.h>

#include <map>

using namespace e2e;

namespace
{
// The colour covering most of the area.
juce::Colour dominantColour (const juce::Image& image, juce::Rectangle<int> area)
{
    // Looks at every second pixel in both directions, a quarter of the area. The map is sorted by
    // colour value and only a higher count replaces the leader, so a tie goes to the lower value.
    std::map<juce::uint32, int> counts;
    // Clipping keeps every read inside the picture. An area wholly outside it leaves the map
    // empty, and the result is transparent black.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            ++counts[image.getPixelAt (x, y).getARGB()];
    juce::uint32 best = 0;
    int bestCount = -1;
    for (const auto& [argb, count] : counts)
        if (count > bestCount)
            best = argb, bestCount = count;
    return juce::Colour (best);
}

// Comparing colours as text makes a failed check print both in a readable form. The padding
// matters for a low alpha: 0x00123456 alone would print as "123456".
juce::String hex (juce::Colour c)
{
    return "0x" + juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8);
}

class Themes : public DriverTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, and the driver then starts in time for the test bodies,
        // which reach the editor through it.
        SettingsTest::SetUp();
        startDriver (standalone);
    }

    // The newest call-out opened by a right-click on the control, as a picture.
    juce::Image rightClickCallOut (juce::Component& control)
    {
        // A call-out left from an earlier click would satisfy the wait below at once and could be
        // the one pictured.
        menutest::closeAllCallOuts();
        EXPECT_TRUE (driver->rightClick (control));
        driver->waitUntil ([] { return menutest::numCallOuts() > 0; }, 1000);
        const auto boxes = menutest::openCallOuts();
        // The result of the wait is not checked, so a timeout shows up here. ADD_FAILURE is used
        // because a fatal assertion cannot return an image; the caller gets a null image and the
        // test goes on.
        if (boxes.empty())
        {
            ADD_FAILURE() << "no call-out opened";
            return {};
        }
        // Gives the call-out time to lay out and paint before the picture.
        driver->pump (100);
        auto image = uitest::snapshot (*boxes.back());
        menutest::closeAllCallOuts();
        return image;
    }
};
} // namespace

//==============================================================================
TEST_F (Themes, EveryPageAndPopupInEveryTheme)
{
    auto& view = driver->view();
    for (int theme = 0; theme < numThemes; ++theme)
    {
        // The index keeps file names unique and in theme order; a theme 3 called "Some Name" would
        // give "3-Some-Name".
        const auto name = juce::String (theme) + "-" + getThemeName (theme).replaceCharacter (' ', '-');
        SCOPED_TRACE (name.toStdString());
        driver->setTheme (theme);
        const auto background = getTheme (theme)[Palette::background];

        struct Page
        {
            const char* what;
            int mode;
        };
        for (const auto& page : { Page { "strip", MainView::strip }, Page { "stage", MainView::stage },
                                  Page { "instrument", MainView::instrument } })
        {
            // The pump after the switch lets the page lay out and repaint before its picture is
            // taken.
            view.setViewMode (page.mode);
            driver->pump (120);
            const auto image = driver->snapshot();
            // Pixel (4, 4) lies in the margin at the top left corner, where no page draws anything
            // over the background.
            EXPECT_EQ (hex (image.getPixelAt (4, 4)), hex (background)) << page.what;
            uitest::writeScreenshot (image, "e2e-theme-" + name + "-" + page.what);

            if (page.mode == MainView::strip)
            {
                // The page's own picture was taken before this click, so the card check below
                // samples it without a call-out on top.
                uitest::writeScreenshot (rightClickCallOut (view.controlContent.compressorKnob.slider), "e2e-theme-" + name + "-knob-menu");

                // The theme with card colours paints each module card in its colour.
                if (theme == ThemeIndex::nubri)
                    for (auto* card : view.getCards())
                        if (card->isVisible() && card->getCardColour().getAlpha() > 0)
                        {
                            // The card's sheen lightens its colour a little.
                            const auto shown = dominantColour (image, card->getBounds());
                            const auto colour = card->getCardColour();
                            // Sums the differences of red, green and blue, so 10 on each channel
                            // just passes. Alpha is left out.
                            EXPECT_LE (std::abs (shown.getRed() - colour.getRed()) + std::abs (shown.getGreen() - colour.getGreen())
                                           + std::abs (shown.getBlue() - colour.getBlue()), 30)
                                << card->getTitleLabel().getText() << ": " << hex (shown) << " for " << hex (colour);
                        }
            }
            else if (page.mode == MainView::stage)
            {
                // The first macro button and the first pad stand for the rest, and each helper
                // call closes its call-out before the next one opens.
                uitest::writeScreenshot (rightClickCallOut (*view.macroButtons[0]), "e2e-theme-" + name + "-macro-popup");
                uitest::writeScreenshot (rightClickCallOut (view.stageView.getPad (0)), "e2e-theme-" + name + "-pad-options");
            }
        }

        // Both settings pages, in the window the gear opens.
        view.setViewMode (MainView::strip);
        driver->pump (50);
        auto* window = driver->openSettings();
        // Fatal, because the rest of the round dereferences the window.
        ASSERT_NE (window, nullptr);
        driver->pump (150);
        uitest::writeScreenshot (uitest::snapshot (*window), "e2e-theme-" + name + "-settings-general");
        // Found by component ID, so a change to the tab's caption does not break the search.
        auto* aboutTab = findFirst<juce::Component> (*window, [] (juce::Component& c) { return c.getComponentID() == "tabAbout"; });
        ASSERT_NE (aboutTab, nullptr);
        ASSERT_TRUE (driver->click (*aboutTab));
        driver->pump (150);
        uitest::writeScreenshot (uitest::snapshot (*window), "e2e-theme-" + name + "-settings-about");
        window->closeButtonPressed();
        // Closing finishes on the message loop. Both the desktop window and the top bar's pointer
        // must be gone, or the next theme's round could meet the old window.
        EXPECT_TRUE (driver->waitUntil ([&] { return findWindow<SettingsWindow>() == nullptr && view.topBar.getSettingsWindow() == nullptr; }));
    }
}

TEST_F (Themes, ThePlusKeysShowACrossSizedToTheKey)
{
    auto& view = driver->view();
    view.setViewMode (MainView::instrument);
    driver->pump (100);
    // The search starts at the instrument page, so the top bar's own plus key cannot be the match.
    auto* eqPlus = findFirst<juce::TextButton> (view.instrumentPage, [] (juce::TextButton& b) { return b.getButtonText() == "+"; });
    ASSERT_NE (eqPlus, nullptr);

    // The cast gives both list entries one pointer type, which a braced list in a range-based for
    // needs.
    for (auto* key : { static_cast<juce::TextButton*> (&view.topBar.savePresetButton), eqPlus })
    {
        SCOPED_TRACE (key->getBounds().toString().toStdString());
        const auto image = uitest::snapshot (*key);
        // The extent of the light ink on the dark key.
        juce::Rectangle<int> ink;
        // Grows a box around every pixel brighter than 0.6. The empty rectangle stands for
        // "nothing found yet"; if no pixel qualifies it stays empty and the size checks fail.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        // The shorter side sets the scale: on a 28 by 28 key, 28 * 3 / 10 gives 8, so the cross
        // must span at least 8 pixels each way.
        const int side = juce::jmin (key->getWidth(), key->getHeight());
        EXPECT_GE (ink.getWidth(), side * 3 / 10) << ink.toString();
        EXPECT_GE (ink.getHeight(), side * 3 / 10) << ink.toString();
        EXPECT_NEAR (ink.getCentreX(), key->getWidth() / 2, 2);
    }
}
