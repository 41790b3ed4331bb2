#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

// The ten colour themes, the process-wide current theme and its broadcaster. Message thread only.

// Palette entries by role; every component names its colours through these.
namespace Palette
{
    enum Entry
    {
        background = 0,
        surface,
        well,
        outline,
        border,
        accent,
        secondAccent,
        onColour,
        alert,
        text,
        labelText,
        mutedText,
        hintText,
        dimText,
        textOn,
        popupText,
        numEntries
    };
}

struct Theme
{
    juce::String name;
    std::array<juce::Colour, Palette::numEntries> palette;

    juce::Colour operator[] (int entry) const noexcept { return palette[(size_t) juce::jlimit (0, Palette::numEntries - 1, entry)]; }
};

inline constexpr int numThemes = 10;

// Themes with behaviour of their own.
namespace ThemeIndex
{
    enum { spotlightGold = 0, dinoJungle = 4, cat = 6, crimson = 7, nubri = 8, midasNoir = 9 };
}

const std::array<Theme, numThemes>& getThemes();
// An index outside 0–9 gives theme 0.
const Theme& getTheme (int index);
const Theme& themeAt (int index);
juce::String getThemeName (int index);

// The current index; its first use reads "theme.settings".
int& getCurrentThemeIndex();
int currentThemeIndex();
const Theme& getCurrentTheme();
// Makes the index current, writes it and announces it; the current index changes nothing.
void setCurrentTheme (int index);

juce::ChangeBroadcaster& getThemeBroadcaster();
void addThemeListener (juce::ChangeListener*);
void removeThemeListener (juce::ChangeListener*);

// Empty when there is no settings folder: the theme then lives in memory only.
juce::File getThemeSettingsFile();
void saveThemeIndex (int index);
// The reading rule for the file's text: "v2:N", or a bare number of the older numbering.
int parseThemeSettingsText (const juce::String& text);
// What the first use reads: 0 without a file (a folder of that name included).
int readThemeSettingsFile (const juce::File& file);

juce::Colour getThemeColour (int entry);
juce::Colour getThemeBackgroundColour();
juce::Colour getThemeSurfaceColour();
juce::Colour getThemeAccentColour();
juce::Colour getThemeAlertColour();
juce::Colour getThemeLabelTextColour();
juce::Colour getThemeMutedTextColour();
juce::Colour getThemePopupTextColour();
