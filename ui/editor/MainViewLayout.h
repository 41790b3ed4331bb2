#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The grid of the module cards: five columns, the right two split into an upper row (Texture, Motion)
// and a lower one (Air). The stage view lays its own cards out on the same grid.
namespace ModuleCard
{
    enum Index
    {
        control = 0,
        character,
        firstTwoColumns, // Control and Character together: the stage view's left block
        atmosphere,
        texture,
        motion,
        air,
        numRects
    };
}

using ModuleCardBounds = std::array<juce::Rectangle<int>, ModuleCard::numRects>;

// Every rectangle is inset by 8 px on each side, so neighbouring cards stand 16 px apart.
ModuleCardBounds computeModuleCardBounds (juce::Rectangle<int> area);
