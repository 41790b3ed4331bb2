#pragma once

#include <juce_graphics/juce_graphics.h>

// What a card tells the controls inside it about its own colour. The module card implements it;
// controls find the nearest one among their parents (isOnLightCard). A fully transparent colour
// means the card has none.
class CardColourSource
{
public:
    virtual ~CardColourSource() = default;
    virtual juce::Colour getCardColour() const = 0;
};
