/*
 * Holds the fixed table of palettes, the process's choice among them and the text that remembers
 * this choice between runs. The first request for the index reads the settings file; after that
 * the index lives in memory, and the colour helpers look it up at each call. setCurrentTheme is
 * the complete way to change it: it stores the index, writes the file and then tells the
 * listeners. The table, index and broadcaster are function-local statics, so each is built at its
 * first use, whatever the order in which source files are initialised.
 */
#include "Themes.h"

#include "processor/SettingsFiles.h"

namespace
{
// The values go in by position, so they must follow the order of Palette::Entry and number exactly
// numEntries; the assertion checks this in debug builds only.
Theme makeTheme (const char* name, std::initializer_list<juce::uint32> argb)
{
    jassert (argb.size() == Palette::numEntries);
    Theme theme { name, {} };
    size_t entry = 0;
    for (auto value : argb)
        theme.palette[entry++] = juce::Colour (value);
    return theme;
}

// A theme's position here is its index, the number that is saved to disk and used by the
// ThemeIndex constants: the fifth entry, "Dino Jungle", is index 4. Moving an entry would change
// what saved settings mean.
std::array<Theme, numThemes> buildThemes()
{
    return { {
        makeTheme ("Spotlight Gold", { 0xff30333c, 0xff30333c, 0xff252830, 0xff4a4e5a, 0xff666b79, 0xffe3a548, 0xffe3a548, 0xff4fc3a1,
                                       0xffd4533e, 0xffffffff, 0xffb8bcc4, 0xff7a7d85, 0xffffffff, 0xffb8bcc4, 0xffffffff, 0xffffffff }),
        makeTheme ("Ocean Blue",     { 0xff1f3347, 0xff1f3347, 0xff182838, 0xff3a5470, 0xff56748f, 0xff4db3ff, 0xff4db3ff, 0xff43d39e,
                                       0xffff5e57, 0xffeaf6ff, 0xffa6b7c9, 0xff708699, 0xffeaf6ff, 0xffa6b7c9, 0xffffffff, 0xffeaf6ff }),
        makeTheme ("Neon Stage",     { 0xff2c1d3a, 0xff2c1d3a, 0xff22162d, 0xff503566, 0xff6b4a85, 0xffff2ed1, 0xffff2ed1, 0xff39d08c,
                                       0xffff4b5c, 0xffffffff, 0xffc7b2d9, 0xff8d7a9d, 0xffffffff, 0xffc7b2d9, 0xffffffff, 0xffffffff }),
        makeTheme ("Graphite Mono",  { 0xff303032, 0xff303032, 0xff262628, 0xff4a4a4e, 0xff67676b, 0xffd0d0d0, 0xffd0d0d0, 0xff4cc38e,
                                       0xffff5252, 0xfff0f0f0, 0xffb5b5b5, 0xff767676, 0xfff0f0f0, 0xffb5b5b5, 0xffffffff, 0xfff0f0f0 }),
        makeTheme ("Dino Jungle",    { 0xff27402f, 0xff27402f, 0xff1e3225, 0xff3d5c47, 0xff5a7d65, 0xff9be65b, 0xff9be65b, 0xff5dd67e,
                                       0xffff684d, 0xffeef8ea, 0xffb9cfb8, 0xff7e9a82, 0xffeef8ea, 0xffb9cfb8, 0xffffffff, 0xffeef8ea }),
        makeTheme ("Tube Warmth",    { 0xff3b2f24, 0xff3b2f24, 0xff2e241b, 0xff5c4a37, 0xff7a6249, 0xffffb064, 0xffffb064, 0xff56d19a,
                                       0xffff6a57, 0xfff5f1eb, 0xffc7bdae, 0xff8a7f6e, 0xfff5f1eb, 0xffc7bdae, 0xffffffff, 0xfff5f1eb }),
        makeTheme ("Cat",            { 0xff3a281e, 0xff3a281e, 0xff2c1e16, 0xff5a4132, 0xff7a5a45, 0xfff39c12, 0xfff39c12, 0xfff39c12,
                                       0xffd4453e, 0xfff7ead9, 0xffcfbfa8, 0xff9c8b75, 0xfff7ead9, 0xffcfbfa8, 0xffffffff, 0xfff7ead9 }),
        makeTheme ("Crimson",        { 0xff8b1c2d, 0xff8b1c2d, 0xff6e1423, 0xffa83a4b, 0xffc05a69, 0xffff5468, 0xffc93a4c, 0xff3be26d,
                                       0xfff9af11, 0xffffffff, 0xfff6e3e6, 0xffe4b4bb, 0xffffffff, 0xfff6c9d1, 0xffffffff, 0xffffffff }),
        makeTheme ("Nubri",          { 0xff3b3c42, 0xff3b3c42, 0xff2e2f34, 0xff55565d, 0xff6f7078, 0xffa7e00b, 0xffa7e00b, 0xffee1489,
                                       0xffff3b30, 0xffffffff, 0xffc0c0c0, 0xff808080, 0xffffffff, 0xffc0c0c0, 0xffffffff, 0xffffffff }),
        makeTheme ("Midas Noir",     { 0xff131316, 0xff131316, 0xff09090b, 0xff2a2a2f, 0xff4d4531, 0xffe0b04a, 0xff9c7a2c, 0xffe0b04a,
                                       0xffe5533f, 0xfff6eedb, 0xffcdc2a6, 0xff8c8470, 0xfff6eedb, 0xffcdc2a6, 0xfff6eedb, 0xfff6eedb }),
    } };
}

bool isThemeIndex (int index) noexcept
{
    return index >= 0 && index < numThemes;
}
} // namespace

const std::array<Theme, numThemes>& getThemes()
{
    // Built once and never changed, so references handed out by getTheme stay valid while the
    // table exists.
    static const auto themes = buildThemes();
    return themes;
}

const Theme& getTheme (int index)
{
    return getThemes()[(size_t) (isThemeIndex (index) ? index : 0)];
}

const Theme& themeAt (int index)
{
    return getTheme (index);
}

juce::String getThemeName (int index)
{
    return getTheme (index).name;
}

int parseThemeSettingsText (const juce::String& rawText)
{
    const auto text = rawText.trim();
    static const juce::String marker ("v2:");

    if (text.startsWith (marker))
    {
        // A number outside the table, such as 12 after the marker, falls back to theme 0 instead
        // of the nearest one.
        const auto value = parseLeadingInt (text.fromFirstOccurrenceOf (marker, false, false));
        return value >= 0 && value < numThemes ? value : 0;
    }

    // The older numbering had no "Spotlight Gold" slot at 7: its 7 is today's 0, its 8 and 9 moved down.
    const auto old = parseLeadingInt (text);
    // Numbers 0 to 6 mean the same in both numberings. After that 8 becomes 7 and 9 becomes 8,
    // while 7 and everything else end at 0.
    if (old >= 0 && old <= 6)
        return (int) old;
    if (old == 8)
        return 7;
    if (old == 9)
        return 8;
    return 0;
}

int readThemeSettingsFile (const juce::File& file)
{
    juce::String text;
    return readStoreFile (file, text) ? parseThemeSettingsText (text) : 0;
}

juce::File getThemeSettingsFile()
{
    return getSettingsFile ("theme.settings");
}

// Always writes the marker, so the next run reads the number in today's numbering. The index is
// not checked here; setCurrentTheme does that before it calls.
void saveThemeIndex (int index)
{
    // A failed write is ignored: the theme still changes for this process.
    writeStoreFile (getThemeSettingsFile(), "v2:" + juce::String (index));
}

// The reference is writable, but a change made through it is neither saved nor announced. The file
// is read only when the static is built, so later edits to it go unseen by this process.
int& getCurrentThemeIndex()
{
    static int current = readThemeSettingsFile (getThemeSettingsFile());
    return current;
}

int currentThemeIndex()
{
    return getCurrentThemeIndex();
}

const Theme& getCurrentTheme()
{
    return getTheme (currentThemeIndex());
}

juce::ChangeBroadcaster& getThemeBroadcaster()
{
    static juce::ChangeBroadcaster broadcaster;
    return broadcaster;
}

void setCurrentTheme (int index)
{
    if (! isThemeIndex (index) || index == currentThemeIndex())
        return;

    // The index changes before the message goes out, so listeners that ask for colours get the new
    // theme. The message is delivered later from the message loop, not inside this call, and
    // several quick changes may arrive as one.
    getCurrentThemeIndex() = index;
    saveThemeIndex (index);
    getThemeBroadcaster().sendChangeMessage();
}

// The broadcaster keeps plain pointers and lasts until the process ends, so a listener must be
// removed before it is destroyed.
void addThemeListener (juce::ChangeListener* listener)    { getThemeBroadcaster().addChangeListener (listener); }
void removeThemeListener (juce::ChangeListener* listener) { getThemeBroadcaster().removeChangeListener (listener); }

// Returns a copy taken from the theme of the moment: a caller that stores it must fetch it again
// after a change. An entry outside the palette is clamped to the first or last one.
juce::Colour getThemeColour (int entry)       { return getCurrentTheme()[entry]; }
juce::Colour getThemeBackgroundColour()       { return getThemeColour (Palette::background); }
juce::Colour getThemeSurfaceColour()          { return getThemeColour (Palette::surface); }
juce::Colour getThemeAccentColour()           { return getThemeColour (Palette::accent); }
juce::Colour getThemeAlertColour()            { return getThemeColour (Palette::alert); }
juce::Colour getThemeLabelTextColour()        { return getThemeColour (Palette::labelText); }
juce::Colour getThemeMutedTextColour()        { return getThemeColour (Palette::mutedText); }
juce::Colour getThemePopupTextColour()        { return getThemeColour (Palette::popupText); }
