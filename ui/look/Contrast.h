#pragma once

#include <juce_graphics/juce_graphics.h>

// Text contrast by the web's accessibility rule: the ratio of the relative luminances of two
// opaque colours, each plus 0.05, from 1 (the same) to 21 (black on white).

// What every text must reach against its background as it is drawn. Small texts (the 10-pixel
// captions) have strokes thinner than a pixel, which read dimmer than their colour: their colours
// are chosen with room to spare.
inline constexpr float minimumTextContrast = 4.5f;
inline constexpr float smallTextContrast = 5.5f;

float getRelativeLuminance (juce::Colour colour);
float getContrastRatio (juce::Colour a, juce::Colour b);

// The colour unchanged when it reaches the ratio against the background; else moved just far
// enough towards white (on a dark background) or black (on a light one) to reach it, or as far as
// that goes. Alpha is kept.
juce::Colour withContrastAgainst (juce::Colour colour, juce::Colour background, float ratio);

// A key's face darkened until a text colour on it reaches the ratio, also while the framework's look
// lightens the key under the pointer: for a text whose own colour is to stay (the red keys).
juce::Colour withFaceDarkenedFor (juce::Colour face, juce::Colour text, float ratio);
