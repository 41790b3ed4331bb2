#include "ThemeDecorations.h"

#include "ui/look/Themes.h"

juce::Colour getDecorationTint()
{
    return currentThemeIndex() == ThemeIndex::cat ? juce::Colour (0xff6b4b36) : juce::Colour (0xff3f6a4c);
}
