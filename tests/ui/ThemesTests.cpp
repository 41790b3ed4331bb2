/*
 * Checks the theme table and the way the current theme's index is parsed, stored and announced.
 * Parsing and table lookups are tested on plain values, and file reading on a temporary folder.
 * The last two tests go through the process-wide current theme and its real settings file. They
 * note the index they find, work relative to it and put it back, so they do not depend on which
 * theme an earlier test left current.
 */
#include "ui/look/Themes.h"

#include "processor/SettingsFiles.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Counts calls instead of keeping a flag, so that a second announcement of the same change would
// show up as 2.
struct CountingListener final : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

// Gives the raw text, not the parsed index, so that the "v2:" prefix is checked along with the
// number.
juce::String readThemeFile()
{
    return getThemeSettingsFile().loadFileAsString();
}
} // namespace

// Text with the "v2:" prefix holds an index of the present table; a bare number follows the older
// numbering, where 7 falls to theme 0 and 8 and 9 move down by one. Anything malformed or out of
// range gives 0. Two cases catch integer wrap-around: 18446744073709551625 is 2^64 + 9 and would
// read as 9, and 4294967304 is 2^32 + 8 and would read as 8, hence 7.
TEST (Themes, SettingsTextReadsAsTheStoredOrRenumberedIndex)
{
    const struct
    {
        const char* text;
        int index;
    } cases[] = {
        { "v2:9", 9 }, { "v2:0", 0 }, { "v2:10", 0 }, { "v2:-1", 0 }, { "v2:", 0 }, { "v2:x", 0 },
        { "  v2:9\r\n", 9 }, { "V2:9", 0 }, { "v2:18446744073709551625", 0 }, { "v2:+3", 3 },
        // the older numbering
        { "7", 0 }, { "8", 7 }, { "9", 8 }, { "5", 5 }, { "0", 0 }, { "6", 6 }, { "12", 0 }, { "-2", 0 }, { "abc", 0 }, { "", 0 }, { "4294967304", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseThemeSettingsText (c.text), c.index) << "\"" << c.text << "\"";
}

TEST (Themes, FileReadingGivesZeroWithoutAFile)
{
    // createTempFile only picks an unused name; the folder exists once createDirectory has run.
    const auto folder = juce::File::createTempFile ("themes");
    ASSERT_TRUE (folder.createDirectory());

    EXPECT_EQ (readThemeSettingsFile (folder.getChildFile ("missing.settings")), 0);
    EXPECT_EQ (readThemeSettingsFile (juce::File()), 0);

    // A folder with the settings file's name exists but has no text to read, so a test for
    // existence alone would not be enough.
    const auto asFolder = folder.getChildFile ("theme.settings");
    ASSERT_TRUE (asFolder.createDirectory());
    EXPECT_EQ (readThemeSettingsFile (asFolder), 0);

    const auto stored = folder.getChildFile ("stored.settings");
    ASSERT_TRUE (stored.replaceWithText ("v2:8"));
    EXPECT_EQ (readThemeSettingsFile (stored), 8);

    folder.deleteRecursively();
}

TEST (Themes, TableHoldsTheTenPalettes)
{
    // Entries 0 to 15: background, surface, well, outline, border, accent, second accent, on colour,
    // alert, text, label text, muted text, hint text, dim text, text on, popup text.
    const struct
    {
        const char* name;
        // Colours are written as 0xAARRGGBB, the form getARGB() returns, so a changed alpha fails
        // as well as a changed hue.
        std::array<juce::uint32, Palette::numEntries> palette;
    } rows[] = {
        { "Spotlight Gold", { 0xff30333c, 0xff30333c, 0xff252830, 0xff4a4e5a, 0xff666b79, 0xffe3a548, 0xffe3a548, 0xff4fc3a1,
                              0xffd4533e, 0xffffffff, 0xffb8bcc4, 0xff7a7d85, 0xffffffff, 0xffb8bcc4, 0xffffffff, 0xffffffff } },
        { "Ocean Blue",     { 0xff1f3347, 0xff1f3347, 0xff182838, 0xff3a5470, 0xff56748f, 0xff4db3ff, 0xff4db3ff, 0xff43d39e,
                              0xffff5e57, 0xffeaf6ff, 0xffa6b7c9, 0xff708699, 0xffeaf6ff, 0xffa6b7c9, 0xffffffff, 0xffeaf6ff } },
        { "Neon Stage",     { 0xff2c1d3a, 0xff2c1d3a, 0xff22162d, 0xff503566, 0xff6b4a85, 0xffff2ed1, 0xffff2ed1, 0xff39d08c,
                              0xffff4b5c, 0xffffffff, 0xffc7b2d9, 0xff8d7a9d, 0xffffffff, 0xffc7b2d9, 0xffffffff, 0xffffffff } },
        { "Graphite Mono",  { 0xff303032, 0xff303032, 0xff262628, 0xff4a4a4e, 0xff67676b, 0xffd0d0d0, 0xffd0d0d0, 0xff4cc38e,
                              0xffff5252, 0xfff0f0f0, 0xffb5b5b5, 0xff767676, 0xfff0f0f0, 0xffb5b5b5, 0xffffffff, 0xfff0f0f0 } },
        { "Dino Jungle",    { 0xff27402f, 0xff27402f, 0xff1e3225, 0xff3d5c47, 0xff5a7d65, 0xff9be65b, 0xff9be65b, 0xff5dd67e,
                              0xffff684d, 0xffeef8ea, 0xffb9cfb8, 0xff7e9a82, 0xffeef8ea, 0xffb9cfb8, 0xffffffff, 0xffeef8ea } },
        { "Tube Warmth",    { 0xff3b2f24, 0xff3b2f24, 0xff2e241b, 0xff5c4a37, 0xff7a6249, 0xffffb064, 0xffffb064, 0xff56d19a,
                              0xffff6a57, 0xfff5f1eb, 0xffc7bdae, 0xff8a7f6e, 0xfff5f1eb, 0xffc7bdae, 0xffffffff, 0xfff5f1eb } },
        { "Cat",            { 0xff3a281e, 0xff3a281e, 0xff2c1e16, 0xff5a4132, 0xff7a5a45, 0xfff39c12, 0xfff39c12, 0xfff39c12,
                              0xffd4453e, 0xfff7ead9, 0xffcfbfa8, 0xff9c8b75, 0xfff7ead9, 0xffcfbfa8, 0xffffffff, 0xfff7ead9 } },
        { "Crimson",        { 0xff8b1c2d, 0xff8b1c2d, 0xff6e1423, 0xffa83a4b, 0xffc05a69, 0xffff5468, 0xffc93a4c, 0xff3be26d,
                              0xfff9af11, 0xffffffff, 0xfff6e3e6, 0xffe4b4bb, 0xffffffff, 0xfff6c9d1, 0xffffffff, 0xffffffff } },
        { "Nubri",          { 0xff3b3c42, 0xff3b3c42, 0xff2e2f34, 0xff55565d, 0xff6f7078, 0xffa7e00b, 0xffa7e00b, 0xffee1489,
                              0xffff3b30, 0xffffffff, 0xffc0c0c0, 0xff808080, 0xffffffff, 0xffc0c0c0, 0xffffffff, 0xffffffff } },
        { "Midas Noir",     { 0xff131316, 0xff131316, 0xff09090b, 0xff2a2a2f, 0xff4d4531, 0xffe0b04a, 0xff9c7a2c, 0xffe0b04a,
                              0xffe5533f, 0xfff6eedb, 0xffcdc2a6, 0xff8c8470, 0xfff6eedb, 0xffcdc2a6, 0xfff6eedb, 0xfff6eedb } },
    };

    // Fatal on a mismatch, because the loop below pairs the two tables by index.
    ASSERT_EQ (getThemes().size(), std::size (rows));
    for (int i = 0; i < numThemes; ++i)
    {
        const auto& theme = getTheme (i);
        const auto& row = rows[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (theme.name, juce::String (row.name));
        EXPECT_EQ (getThemeName (i), juce::String (row.name));
        for (int entry = 0; entry < Palette::numEntries; ++entry)
            EXPECT_EQ (theme[entry].getARGB(), row.palette[(size_t) entry]) << "entry " << entry;
    }
}

TEST (Themes, AnIndexOutsideTheTableGivesThemeZero)
{
    // 10 is the first index past the ten themes. The smallest int is there for arithmetic on the
    // index that could overflow.
    for (int index : { -1, 10, 1000, std::numeric_limits<int>::min() })
    {
        EXPECT_EQ (getTheme (index).name, "Spotlight Gold") << index;
        EXPECT_EQ (themeAt (index).name, "Spotlight Gold") << index;
    }
}

TEST (Themes, ChangesAreWrittenAndAnnouncedOnce)
{
    CountingListener listener;
    addThemeListener (&listener);

    const int start = currentThemeIndex();
    // With ten themes the offsets 3 and 5 give three different indices, whatever the start: from 8
    // they lead to 1 and 3.
    const int other = (start + 3) % numThemes;
    const int third = (start + 5) % numThemes;

    // Choosing the current theme writes and sends nothing.
    getThemeSettingsFile().deleteFile();
    setCurrentTheme (start);
    uitest::pumpMessages (50);
    EXPECT_FALSE (getThemeSettingsFile().exists());
    EXPECT_EQ (listener.calls, 0);

    // Two changes before the loop runs reach a listener once.
    setCurrentTheme (other);
    // The file is read before any messages are pumped: the write happens inside setCurrentTheme,
    // while the announcement waits for the message loop.
    EXPECT_EQ (readThemeFile(), "v2:" + juce::String (other));
    setCurrentTheme (third);
    EXPECT_EQ (readThemeFile(), "v2:" + juce::String (third));
    EXPECT_EQ (currentThemeIndex(), third);
    uitest::pumpMessages (50);
    EXPECT_EQ (listener.calls, 1);

    // An index outside the table is not a theme.
    setCurrentTheme (numThemes);
    EXPECT_EQ (currentThemeIndex(), third);

    // The listener is a local, so it has to be unregistered before it goes out of scope. Doing so
    // before the theme is restored also keeps that last change away from it.
    removeThemeListener (&listener);
    setCurrentTheme (start);
}

TEST (Themes, AFolderInThePlaceOfTheFileIsNeverReplaced)
{
    const auto file = getThemeSettingsFile();
    // deleteRecursively clears the path whether a file or a folder is there, so that
    // createDirectory can succeed.
    file.deleteRecursively();
    ASSERT_TRUE (file.createDirectory());

    const int start = currentThemeIndex();
    setCurrentTheme ((start + 1) % numThemes);
    EXPECT_TRUE (file.isDirectory());
    // The theme still changes in memory although it cannot be stored.
    EXPECT_EQ (currentThemeIndex(), (start + 1) % numThemes);

    // Restored while the folder is still in the way, so this change leaves no settings file behind
    // either.
    setCurrentTheme (start);
    file.deleteRecursively();
}
