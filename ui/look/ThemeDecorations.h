#pragma once

#include <juce_graphics/juce_graphics.h>

// The decorated themes ("Dino Jungle" and "Cat") and the sizes the skin takes from images.

// The tint laid under cards and inset wells in the decorated themes: brown in "Cat", else green.
juce::Colour getDecorationTint();

// Reference sizes of the two fader caps: the horizontal slider cap and the vertical fader cap.
inline constexpr int sliderCapWidth = 33, sliderCapHeight = 57;
inline constexpr int faderCapWidth = 61, faderCapHeight = 81;
