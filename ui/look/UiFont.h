#pragma once

#include <juce_graphics/juce_graphics.h>

// The interface typefaces, Manrope Medium and Manrope Bold, compiled into the deliverables.

// The interface font at a height: Manrope Bold when bold, else Manrope Medium. When a typeface could
// not be made, the default font at that height, bold or plain.
juce::Font getUiFont (float height, bool bold = false);

// A typeface from font-file bytes, or nullptr when the bytes make none.
juce::Typeface::Ptr makeEmbeddedTypeface (const void* data, size_t size);
// The typeface at a height; without one, the default font at that height, bold or plain.
juce::Font makeUiFont (const juce::Typeface::Ptr& typeface, float height, bool bold);
