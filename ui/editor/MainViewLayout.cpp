/*
 * Divides an area into five equal columns, cuts the right two into an upper and a lower row, then
 * insets each rectangle.
 */
#include "MainViewLayout.h"

ModuleCardBounds computeModuleCardBounds (juce::Rectangle<int> area)
{
    const int w = juce::jmax (0, area.getWidth());
    const int h = juce::jmax (0, area.getHeight());
    // A width of 1203 gives columns of 240 and a remainder of 3, so the grid starts 1 px in.
    const int column = w / 5;
    // The remainder of the width is shared out, the smaller half before the columns.
    const int x0 = area.getX() + (w % 5) / 2;
    const int y = area.getY();

    auto columns = [&] (int first, int count, int top, int height)
    {
        return juce::Rectangle<int> (x0 + column * first, top, column * count, height);
    };

    const int lowerHeight = juce::jmin (h, (int) ((float) h * 0.34f));
    // Subtracting keeps the two rows exactly h tall despite the truncation: 564 gives 191 below
    // and 373 above.
    const int upperHeight = h - lowerHeight;

    ModuleCardBounds bounds;
    bounds[ModuleCard::control] = columns (0, 1, y, h);
    bounds[ModuleCard::character] = columns (1, 1, y, h);
    bounds[ModuleCard::firstTwoColumns] = columns (0, 2, y, h);
    bounds[ModuleCard::atmosphere] = columns (2, 1, y, h);
    bounds[ModuleCard::texture] = columns (3, 1, y, upperHeight);
    bounds[ModuleCard::motion] = columns (4, 1, y, upperHeight);
    bounds[ModuleCard::air] = columns (3, 2, y + upperHeight, lowerHeight);

    for (auto& r : bounds)
        r = { r.getX() + 8, r.getY() + 8, juce::jmax (0, r.getWidth() - 16), juce::jmax (0, r.getHeight() - 16) };

    return bounds;
}
