/*
 * Turns the logo text into vector outlines, paints them into two differently styled images and
 * reduces an image to a given slot. Both drawing functions take the fitted outline from
 * makeWordPath() and the face colours from silverGradient(). The getters keep the drawn results,
 * so callers that need the logo repeatedly should use them rather than the drawing functions.
 */
#include "Logos.h"

#include "ui/look/UiFont.h"

namespace
{
const juce::String logoText ("VELMOR");

// The word's outline fitted into the area, centred, keeping its proportions.
juce::Path makeWordPath (juce::Rectangle<float> area)
{
    // The font size does not affect the final size, because the transform below scales the outline
    // to the area.
    auto font = getUiFont (100.0f, true);
    font.setExtraKerningFactor (0.06f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, logoText, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);

    const auto bounds = path.getBounds();
    // Without an outline there is nothing to scale, and the drawing functions then fill an empty
    // path.
    if (bounds.isEmpty())
        return path;
    path.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (bounds, area));
    return path;
}

// Vertical, as both ends share x = 0, and tied to the word's own top and bottom, so the bands fall
// at the same height of the letters in either logo.
juce::ColourGradient silverGradient (juce::Rectangle<float> word)
{
    juce::ColourGradient gradient (juce::Colour (0xfff7f8fa), 0.0f, word.getY(), juce::Colour (0xff9ea3ab), 0.0f,
                                   word.getBottom(), false);
    gradient.addColour (0.42, juce::Colour (0xffd3d6dc));
    gradient.addColour (0.50, juce::Colour (0xffa4a9b2));
    gradient.addColour (0.78, juce::Colour (0xffe2e4e8));
    return gradient;
}
} // namespace

namespace Logos
{
juce::Image drawSilverLogo()
{
    juce::Image image (juce::Image::ARGB, silverWidth, silverHeight, true);
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat().reduced (silverHeight * 0.18f);
    const auto word = makeWordPath (area);
    const auto bounds = word.getBounds();

    g.setGradientFill (silverGradient (bounds));
    g.fillPath (word);
    g.setColour (juce::Colour (0x66000000));
    g.strokePath (word, juce::PathStrokeType (bounds.getHeight() * 0.012f));
    return image;
}

juce::Image drawBevelledLogo()
{
    juce::Image image (juce::Image::ARGB, bevelledWidth, bevelledHeight, true);
    juce::Graphics g (image);

    // About 8 pixels at this height. The area is trimmed by it at the right and bottom, which
    // leaves room for the sides.
    const float depth = bevelledHeight * 0.035f;
    const auto area = image.getBounds().toFloat().reduced (bevelledHeight * 0.18f).withTrimmedRight (depth).withTrimmedBottom (depth);
    const auto word = makeWordPath (area);
    const auto bounds = word.getBounds();

    // A soft shadow, then the sides: the face moved down-right step by step, darkening away from it.
    g.setColour (juce::Colour (0x38000000));
    g.fillPath (word, juce::AffineTransform::translation (depth * 1.6f, depth * 1.9f));
    const int steps = juce::jmax (1, juce::roundToInt (depth));
    // Farthest first, so that nearer, lighter copies cover the darker ones: with 8 steps the
    // offset runs from about 8 pixels down to 1.
    for (int step = steps; step >= 1; --step)
    {
        const float d = depth * (float) step / (float) steps;
        g.setColour (juce::Colour (0xff5d6169).interpolatedWith (juce::Colour (0xff25272c), (float) step / (float) steps));
        g.fillPath (word, juce::AffineTransform::translation (d, d));
    }

    g.setGradientFill (silverGradient (bounds));
    g.fillPath (word);

    // The bevel: light along the upper-left edges of each letter, dark along the lower-right.
    {
        juce::Graphics::ScopedSaveState state (g);
        // Clipped to the letters, a stroke shifted inwards shows on one side and is cut away on
        // the opposite one. Shifted down-right by its half width, the white stroke lies just
        // inside the upper-left edges, while at the lower-right it falls outside the clip.
        g.reduceClipRegion (word);
        const float edge = bevelledHeight * 0.012f;
        const juce::PathStrokeType stroke (edge * 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        g.strokePath (word, stroke, juce::AffineTransform::translation (edge, edge));
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.strokePath (word, stroke, juce::AffineTransform::translation (-edge, -edge));
    }

    g.setColour (juce::Colour (0x80202226));
    g.strokePath (word, juce::PathStrokeType (1.2f));
    return image;
}

const juce::Image& getSilverLogo()
{
    // A function-local static is initialised once, even if first calls coincide, so the returned
    // reference stays good for later callers.
    static const auto logo = drawSilverLogo();
    return logo;
}

const juce::Image& getBevelledLogo()
{
    static const auto logo = drawBevelledLogo();
    return logo;
}

juce::Image chooseBarLogo (const juce::Image& bevelled, const std::function<const juce::Image&()>& silver)
{
    // An empty function cannot be called, so the bevelled image is then returned even if it is
    // invalid.
    if (bevelled.isValid() || silver == nullptr)
        return bevelled;
    return silver();
}

juce::Image fitIntoSlot (const juce::Image& logo, juce::Rectangle<int> slot)
{
    if (! logo.isValid() || slot.isEmpty())
        return {};

    // For the 1153 x 230 logo in a 200 x 60 slot the width decides: the scale is about 0.173 and
    // the result 200 x 40. The loop below halves to 576 x 115 and 288 x 57, and the last step does
    // the rest.
    const double scale = juce::jmin (1.0, (double) slot.getWidth() / logo.getWidth(), (double) slot.getHeight() / logo.getHeight());
    // The returned image shares its pixels with the logo, since copying a juce::Image does not
    // duplicate them.
    if (scale >= 1.0)
        return logo;

    // At least one pixel, as an extreme slot could otherwise round a side down to 0.
    const int width = juce::jmax (1, juce::roundToInt (logo.getWidth() * scale));
    const int height = juce::jmax (1, juce::roundToInt (logo.getHeight() * scale));

    // Halving first keeps the thin bevel lines from breaking up in one large reduction.
    auto image = logo;
    while (image.getWidth() >= 2 * width && image.getHeight() >= 2 * height)
        image = image.rescaled (image.getWidth() / 2, image.getHeight() / 2, juce::Graphics::highResamplingQuality);
    return image.rescaled (width, height, juce::Graphics::highResamplingQuality);
}
} // namespace Logos
