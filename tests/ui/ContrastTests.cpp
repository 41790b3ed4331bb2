/*
 * Checks the contrast ratio against known values, then the function that moves a colour away from
 * its background until a wanted ratio is reached. Each table row ends in one of three ways:
 * unchanged, stopped at white, or moved just far enough.
 */
#include "ui/look/Contrast.h"

#include <gtest/gtest.h>

TEST (Contrast, RatiosFollowTheAccessibilityRule)
{
    EXPECT_NEAR (getContrastRatio (juce::Colour (0xff000000), juce::Colour (0xffffffff)), 21.0f, 0.01f);
    // The ratio must not depend on which colour comes first.
    EXPECT_NEAR (getContrastRatio (juce::Colour (0xffffffff), juce::Colour (0xff000000)), 21.0f, 0.01f);
    EXPECT_NEAR (getContrastRatio (juce::Colour (0xff808080), juce::Colour (0xff808080)), 1.0f, 1e-6f);
    // Mid grey on the value boxes' fill, and pure red on black.
    EXPECT_NEAR (getContrastRatio (juce::Colour (0xff808080), juce::Colour (0xff15161b)), 4.57f, 0.01f);
    // Red's luminance is 0.2126, so (0.2126 + 0.05) / 0.05 = 5.25.
    EXPECT_NEAR (getContrastRatio (juce::Colour (0xffff0000), juce::Colour (0xff000000)), 5.25f, 0.01f);
}

TEST (Contrast, AColourMovesJustFarEnoughFromItsBackground)
{
    const struct
    {
        const char* name;
        juce::uint32 colour, background;
        float ratio;
    } cases[] = {
        { "dim grey on a dark body is lightened", 0xff7a7d85, 0xff263238, 5.5f },
        { "a translucent tint on a dark body keeps its alpha", 0x809c8b75, 0xff263238, 4.5f },
        { "grey on a light background is darkened", 0xffa0a0a0, 0xfff0f0f0, 4.5f },
        { "a colour that reaches the ratio stays", 0xffe4b4bb, 0xff263238, 4.5f },
        { "an unreachable ratio ends at white", 0xff7a7d85, 0xff263238, 30.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::Colour colour (c.colour), background (c.background);
        const auto raised = withContrastAgainst (colour, background, c.ratio);
        EXPECT_EQ (raised.getAlpha(), colour.getAlpha());

        if (getContrastRatio (colour, background) >= c.ratio)
        {
            EXPECT_EQ (raised, colour);
            continue;
        }
        // Black on white, 21 : 1, is the most two colours can reach, so a target of 30 ends at
        // white on this dark background.
        if (c.ratio > 21.0f)
        {
            EXPECT_EQ (raised.withAlpha (1.0f), juce::Colour (0xffffffff));
            continue;
        }

        EXPECT_GE (getContrastRatio (raised, background), c.ratio);
        // No further than needed: a step back towards the colour falls short.
        const bool lighter = getRelativeLuminance (raised) > getRelativeLuminance (colour);
        // Near a luminance of 0.18 black and white contrast equally; darker backgrounds push the
        // colour lighter, brighter ones darker.
        EXPECT_EQ (lighter, getRelativeLuminance (background) < 0.18f);
        // Going 5 % back towards the original must already miss the target.
        EXPECT_LT (getContrastRatio (raised.interpolatedWith (colour, 0.05f), background), c.ratio);
    }
}
