#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Our own sticker sheets and paw, drawn by code: one figure in each rectangle of a sheet,
// transparent everywhere else.
namespace StickerArt
{
inline constexpr int catSheetWidth = 2048, catSheetHeight = 415;
inline constexpr int dinoSheetWidth = 2048, dinoSheetHeight = 635;
inline constexpr int pawWidth = 221, pawHeight = 219;

// Each sticker's rectangle in its sheet, in sticker order.
const std::vector<juce::Rectangle<int>>& getCatRectangles();
const std::vector<juce::Rectangle<int>>& getDinoRectangles();

juce::Image drawCatSheet();
juce::Image drawDinoSheet();
// A paw print in opaque white: its alpha is the shape.
juce::Image drawPaw();
} // namespace StickerArt
