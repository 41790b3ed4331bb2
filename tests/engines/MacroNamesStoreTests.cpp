/*
 * Checks the twelve macro names kept in one JSON file, which free functions read and write.
 * Loading takes the file as it stands at that moment, so content written behind the functions'
 * back shows up in the next call. A rename loads the names, changes one and writes the whole list,
 * with the defaults "Macro 1" to "Macro 12" filling what the file does not give.
 */
#include "common/TestHelpers.h"
#include "engines/MacroNamesStore.h"

using namespace velmor::test;

namespace
{
juce::StringArray defaultNames()
{
    juce::StringArray names;
    for (int i = 1; i <= 12; ++i)
        names.add ("Macro " + juce::String (i));
    return names;
}

// Goes past setMacroName, so foreign or broken content reaches the loader byte for byte. The
// folder is created first because no rename may have made it yet.
void writeRaw (const std::string& bytes)
{
    auto file = getMacroNamesFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

class MacroNames : public SettingsTest {};
} // namespace

TEST_F (MacroNames, DefaultsUntilTheFirstRenameWritesAllTwelve)
{
    EXPECT_EQ (loadMacroNames(), defaultNames());
    // Loading alone must not create the file.
    EXPECT_FALSE (getMacroNamesFile().exists());

    setMacroName (2, "  Big Verb ");
    auto expected = defaultNames();
    expected.set (2, "  Big Verb ");
    EXPECT_EQ (loadMacroNames(), expected);
    EXPECT_EQ (getMacroName (2), "  Big Verb ");

    ASSERT_TRUE (getMacroNamesFile().existsAsFile());
    EXPECT_TRUE (getMacroNamesFile().loadFileAsString().contains ("\r\n"));

    // An empty name stands for the default, and the default's text is what the file holds: index 3
    // gives "Macro 4".
    setMacroName (3, "");
    EXPECT_TRUE (getMacroNamesFile().loadFileAsString().contains ("\"Macro 4\""));
}

TEST_F (MacroNames, StoredArraysFillNamesElementByElement)
{
    struct Case
    {
        std::string content;
        std::vector<std::pair<int, const char*>> names;   // entries that differ from the defaults
    };
    // Position decides which name an element fills. In the second row the empty text, null and the
    // containers keep the defaults, while 7 becomes "7" and true becomes "1". Of fourteen elements
    // the last two are ignored. The 50000 open brackets must end in defaults, not in a stack
    // overflow.
    const Case cases[] {
        { "[\"a\", \"b\", \"c\", \"d\", \"e\"]", { { 0, "a" }, { 1, "b" }, { 2, "c" }, { 3, "d" }, { 4, "e" } } },
        { "[\"\", null, 7, true, [], {}, \"g\"]", { { 2, "7" }, { 3, "1" }, { 6, "g" } } },
        { "[1,2,3,4,5,6,7,8,9,10,11,12,13,14]", { { 0, "1" }, { 1, "2" }, { 2, "3" }, { 3, "4" }, { 4, "5" }, { 5, "6" },
                                                   { 6, "7" }, { 7, "8" }, { 8, "9" }, { 9, "10" }, { 10, "11" }, { 11, "12" } } },
        { "{\"0\": \"a\"}", {} },
        { "[\"a\", ", {} },
        { "\x80\x81garbage", {} },
        { std::string (50000, '['), {} },
    };

    for (const auto& c : cases)
    {
        writeRaw (c.content);
        auto expected = defaultNames();
        for (const auto& [index, name] : c.names)
            expected.set (index, name);
        EXPECT_EQ (loadMacroNames(), expected) << c.content.substr (0, 40);
    }
}

TEST_F (MacroNames, RenamesKeepOtherInstancesNamesAndUnreadableFiles)
{
    setMacroName (0, "Mine");
    // Another instance renamed macro 5 since.
    writeRaw ("[\"Mine\", \"\", \"\", \"\", \"Theirs\"]");
    // The rename has to start from the file as it is now; names remembered from the first rename
    // would wipe out "Theirs".
    setMacroName (11, "Last");
    const auto names = loadMacroNames();
    EXPECT_EQ (names[0], "Mine");
    EXPECT_EQ (names[4], "Theirs");
    EXPECT_EQ (names[11], "Last");

    // Nothing can be read from this text, so the rename starts from the defaults and the old bytes
    // move to the .bak file.
    writeRaw ("[\"cut off");
    setMacroName (1, "Two");
    EXPECT_EQ (getMacroName (1), "Two");
    EXPECT_EQ (getMacroNamesFile().getSiblingFile ("macroNames.json.bak").loadFileAsString(), "[\"cut off");
}

TEST_F (MacroNames, IndexesOutsideTheTwelveDoNothing)
{
    for (const int index : { -1, 12, 1000, std::numeric_limits<int>::min() })
    {
        EXPECT_EQ (getMacroName (index), "");
        setMacroName (index, "x");
    }
    EXPECT_FALSE (getMacroNamesFile().exists());

    // A folder in the file's place reads as defaults, and a rename cannot replace it.
    ASSERT_TRUE (getMacroNamesFile().createDirectory());
    EXPECT_EQ (loadMacroNames(), defaultNames());
    setMacroName (0, "x");
    EXPECT_TRUE (getMacroNamesFile().isDirectory());
}
