#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The product logo, "VELMOR" in Manrope Bold, drawn by our own code: a flat silver one and a
// bevelled one with depth. Each is drawn once per process at its first use and kept.
namespace Logos
{
inline constexpr int silverWidth = 2338, silverHeight = 491;
inline constexpr int bevelledWidth = 1153, bevelledHeight = 230;

juce::Image drawSilverLogo();
juce::Image drawBevelledLogo();

const juce::Image& getSilverLogo();
const juce::Image& getBevelledLogo();

// What the bottom bar shows: the bevelled logo, or the silver one (asked for only then) when the
// bevelled one could not be made.
juce::Image chooseBarLogo (const juce::Image& bevelled, const std::function<const juce::Image&()>& silver);

// The logo reduced to fit the slot, keeping its proportions; never enlarged.
juce::Image fitIntoSlot (const juce::Image& logo, juce::Rectangle<int> slot);
} // namespace Logos
