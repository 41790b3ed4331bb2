/*
 * Checks that the interface font comes from the embedded Manrope data in two weights, and that
 * bytes which make no typeface still lead to a usable default font. The first test asks getUiFont
 * for finished fonts; the second calls makeEmbeddedTypeface and makeUiFont separately, so loading
 * and falling back are checked apart.
 */
#include "ui/look/UiFont.h"

#include "resources/VelmorResources.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

TEST (UiFont, MediumAndBoldAreTheEmbeddedManrope)
{
    const struct
    {
        bool bold;
        const char* style;
    } cases[] = { { false, "Medium" }, { true, "Bold" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        const auto font = getUiFont (13.0f, c.bold);
        EXPECT_EQ (font.getTypefaceName(), "Manrope");
        EXPECT_EQ (font.getTypefaceStyle(), c.style);
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
        EXPECT_EQ (font.isBold(), c.bold);
        // A typeface with a name but no outlines would measure nothing.
        EXPECT_GT (font.getStringWidthFloat ("Velmor"), 20.0f);
    }

    // Bold glyphs are wider than medium ones of the same height.
    EXPECT_GT (getUiFont (20.0f, true).getStringWidthFloat ("Atmosphere"),
               getUiFont (20.0f, false).getStringWidthFloat ("Atmosphere"));
}

TEST (UiFont, FontDataThatMakesNoTypefaceGivesTheDefaultFont)
{
    juce::MemoryBlock garbage (4096);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) (i * 37 + 11);
    // A font file cut short after its header.
    const juce::MemoryBlock truncated (VelmorResources::Manrope_Bold_ttf, 64);

    EXPECT_EQ (makeEmbeddedTypeface (garbage.getData(), garbage.getSize()), nullptr);
    EXPECT_EQ (makeEmbeddedTypeface (truncated.getData(), truncated.getSize()), nullptr);
    EXPECT_EQ (makeEmbeddedTypeface (nullptr, 0), nullptr);
    // The pointer is valid here, but a size of 0 must still count as no data.
    EXPECT_EQ (makeEmbeddedTypeface (garbage.getData(), 0), nullptr);

    for (bool bold : { false, true })
    {
        // The null typeface stands for a failed load. The name falls back to JUCE's default, while
        // the requested height and weight must survive.
        const auto font = makeUiFont (nullptr, 15.0f, bold);
        EXPECT_EQ (font.getTypefaceName(), juce::Font (15.0f).getTypefaceName());
        EXPECT_EQ (font.isBold(), bold);
        EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
    }

    // The embedded bytes themselves do make a typeface.
    const auto made = makeEmbeddedTypeface (VelmorResources::Manrope_Bold_ttf, (size_t) VelmorResources::Manrope_Bold_ttfSize);
    // ASSERT ends the test here on null, because the next check dereferences the pointer.
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getName(), "Manrope");
}
