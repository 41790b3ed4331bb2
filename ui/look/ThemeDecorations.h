#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The decorated themes: "Dino Jungle" scatters dinosaur stickers and "Cat" cat stickers over the
// empty parts of each module card, and "Cat" shows a paw by the card title.

// The tint laid under cards and inset wells in the decorated themes: brown in "Cat", else green.
juce::Colour getDecorationTint();

// Reference sizes of the two fader caps: the horizontal slider cap and the vertical fader cap.
inline constexpr int sliderCapWidth = 33, sliderCapHeight = 57;
inline constexpr int faderCapWidth = 61, faderCapHeight = 81;

// One decorated theme's stickers, cut from its sheet; built once per process.
struct ThemeDecorationAssets
{
    std::vector<juce::Image> sprites;
    std::vector<juce::Rectangle<int>> rectangles;
    // A margin inside each rectangle, taken twice off a sticker's larger side when it is scaled.
    int pad = 3;
};

// One placed sticker: its centre in the component, its scale and its clockwise rotation in radians.
struct DecorationPlacement
{
    int sprite = 0;
    float x = 0.0f, y = 0.0f, scale = 1.0f, angle = 0.0f;
};

// The cat stickers in "Cat", the dinosaur stickers in every other theme.
const ThemeDecorationAssets& getThemeDecorationAssets();
ThemeDecorationAssets loadCatSpriteSheet();
ThemeDecorationAssets loadDinoSpriteSheet();

// The paw of "Cat" (its alpha is the shape); a null image for every other theme.
juce::Image getPawImage (int themeIndex);

// Up to three stickers in the largest free spots of the component as it paints now, none covering
// a knob's tick ring or a caption among its children; none outside the decorated themes or below
// 80 × 80 pixels. The seed shuffles which stickers go where.
std::vector<DecorationPlacement> computeThemeDecorations (juce::Component& component, juce::uint64 seed);
void drawThemeDecorations (juce::Graphics& g, const std::vector<DecorationPlacement>& placements);

// Where a placed sticker of the current theme's sheet draws: its sprite's transform, and the
// rectangle that the turned sprite covers; nothing for an unknown sprite.
juce::AffineTransform getDecorationTransform (const DecorationPlacement& placement);
juce::Rectangle<float> getDecorationBounds (const DecorationPlacement& placement);

// A card's seed, from its title: h = h × 31 + c over the code points, in 32-bit unsigned arithmetic.
juce::uint32 getDecorationSeed (const juce::String& title);

// The order in which a seed tries the stickers.
std::vector<int> getStickerOrder (int count, juce::uint64 seed);
