#include "common/TestHelpers.h"
#include "engines/StoreJson.h"

#include <limits>

using namespace velmor::test;

namespace
{
struct ParseCase
{
    const char* text;
    bool parses;
};

juce::var parsed (const juce::String& text)
{
    juce::var result;
    EXPECT_TRUE (StoreJson::parse (text, result)) << text;
    return result;
}

juce::String nested (int depth)
{
    return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
}
} // namespace

TEST (StoreJson, AcceptsWhatTheStoresWriteAndRejectsBrokenText)
{
    const ParseCase cases[] {
        { "[]", true },
        { "{}", true },
        { " \r\n[1, 2.5, -3, \"a\", true, false, null] trailing text is ignored", true },
        { "{\"a\": {\"b\": [ {}, [] ]}}", true },
        { "[1, 2,]", true },                        // trailing commas are accepted
        { "{'single': 'quotes'}", false },          // keys need double quotes
        { "['single quotes']", true },
        { "[- 5]", true },
        { "\xef\xbb\xbf[1]", true },                // byte-order mark
        { "", false },
        { "   ", false },
        { "5", false },                             // the top level must be an object or an array
        { "\"text\"", false },
        { "null", false },
        { "[", false },
        { "[-", false },                            // ends after a sign
        { "[-x]", false },
        { "[1 2]", false },
        { "{\"a\" 1}", false },
        { "{\"a\": }", false },
        { "{\"a\": 1", false },
        { "[\"unterminated", false },
        { "[\"bad escape \\u12", false },
        { "[\"ends in a backslash \\", false },
        { "[tru]", false },
        { "[nul", false },
        { "{1: 2}", false },
        { "[\"\xf0\"", false },                     // a cut multi-byte character at the very end
    };

    for (const auto& c : cases)
    {
        juce::var result;
        EXPECT_EQ (StoreJson::parse (juce::String::fromUTF8 (c.text), result), c.parses) << c.text;
    }
}

TEST (StoreJson, DepthIsLimitedInsteadOfExhaustingTheStack)
{
    juce::var result;
    EXPECT_TRUE (StoreJson::parse (nested (StoreJson::maxDepth), result));
    EXPECT_FALSE (StoreJson::parse (nested (StoreJson::maxDepth + 1), result));
    EXPECT_FALSE (StoreJson::parse (nested (200000), result));
    EXPECT_FALSE (StoreJson::parse (juce::String::repeatedString ("{\"a\":", 200000), result));
}

TEST (StoreJson, NumbersKeepTheirKindAndHugeOnesDoNotOverflow)
{
    const auto v = parsed ("[7, -2147483648, 5000000000, 123456789012345678901234567890, 2.5, 1e400, -0]");
    ASSERT_EQ (v.size(), 7);
    EXPECT_TRUE (v[0].isInt());
    EXPECT_EQ ((int) v[0], 7);
    EXPECT_TRUE (v[1].isInt());
    EXPECT_EQ ((int) v[1], std::numeric_limits<int>::min());
    EXPECT_TRUE (v[2].isInt64());
    EXPECT_EQ ((juce::int64) v[2], 5000000000LL);
    EXPECT_TRUE (v[3].isDouble());
    EXPECT_NEAR ((double) v[3] / 1.2345678901234568e29, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ ((double) v[4], 2.5);
    EXPECT_TRUE (std::isinf ((double) v[5]));
}

TEST (StoreJson, TextSurvivesTheWriterIncludingCharactersBeyondTheBasicPlane)
{
    const auto name = juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xa4 \"quoted\" back\\slash\ttab");
    juce::Array<juce::var> items;
    items.add (name);
    const auto text = StoreJson::render (juce::var (items));

    EXPECT_TRUE (text.containsIgnoreCase ("\\ud83c\\udfa4")) << text; // written as a surrogate pair
    EXPECT_EQ (parsed (text)[0].toString(), name);

    // Lone surrogates and malformed bytes become U+FFFD instead of broken text.
    EXPECT_EQ (parsed ("[\"a\\ud83cb\"]")[0].toString(), juce::String::fromUTF8 ("a\xef\xbf\xbd" "b"));
    EXPECT_EQ (parsed ("[\"\\u0041\\/\\q\"]")[0].toString(), "A/q");
    EXPECT_EQ (parsed ("[\"zero\\u0000dropped\"]")[0].toString(), "zerodropped");
}

TEST (StoreJson, ConversionsFollowTheValueKind)
{
    struct Case
    {
        const char* json;
        const char* text;
        float number;
        int integer;
    };
    const Case cases[] {
        { "\"abc\"", "abc", 0.0f, 0 },
        { "\"2.5\"", "2.5", 2.5f, 2 },
        { "7", "7", 7.0f, 7 },
        { "2.9", "2.9", 2.9f, 2 },
        { "-2.9", "-2.9", -2.9f, -2 },
        { "true", "1", 1.0f, 1 },
        { "false", "0", 0.0f, 0 },
        { "null", "", 0.0f, 0 },
        { "[1]", "", 0.0f, 0 },
        { "{}", "", 0.0f, 0 },
        { "1e300", nullptr, 0.0f, 0 },                   // beyond float and int: the default
        { "5000000000", "5000000000", 5.0e9f, 0 },
        { "1e400", nullptr, 0.0f, 0 },                  // infinite
        { "\"nan\"", "nan", 0.0f, 0 },
        { "\"1e999\"", "1e999", 0.0f, 0 },
        { "\"  -4.5e1x\"", "  -4.5e1x", -45.0f, -45 },          // the leading number of a text
        { "\"--4\"", "--4", 0.0f, 0 },
        { "\"1e99999999999999999999\"", "1e99999999999999999999", 0.0f, 0 },
        { "1e99999999999999999999", nullptr, 0.0f, 0 },
        { "1e-400", nullptr, 0.0f, 0 },
        { "0.00000000000000000001", nullptr, 1.0e-20f, 0 },
    };

    for (const auto& c : cases)
    {
        const auto value = parsed ("[" + juce::String (c.json) + "]")[0];
        if (c.text != nullptr)
            EXPECT_EQ (StoreJson::toText (value), juce::String (c.text)) << c.json;
        EXPECT_EQ (StoreJson::toFloat (value), c.number) << c.json;
        EXPECT_EQ (StoreJson::toInt (value), c.integer) << c.json;
    }
}

// As the framework reads a boolean, texts included, but without its overflow on long digit runs.
TEST (StoreJson, BooleansFollowTheFrameworksReading)
{
    const std::pair<const char*, bool> cases[] {
        { "true", true },        { "false", false },     { "0", false },          { "-3", true },
        { "0.25", true },        { "0.0", false },       { "\"true\"", true },    { "\" YES \"", true },
        { "\"no\"", false },     { "\"0.5\"", false },   { "\"-2147483648\"", true }, { "\"7 dwarves\"", true },
        { "\"\"", false },       { "null", false },      { "[]", true },          { "{}", true },
        { "1e400", true },
    };

    for (const auto& [json, expected] : cases)
        EXPECT_EQ (StoreJson::toBool (parsed ("[" + juce::String (json) + "]")[0]), expected) << json;

    const auto object = parsed (R"([{"on": "1", "off": 0}])")[0];
    EXPECT_TRUE (StoreJson::boolProperty (object, "on", false));
    EXPECT_FALSE (StoreJson::boolProperty (object, "off", true));
    EXPECT_TRUE (StoreJson::boolProperty (object, "missing", true));
    EXPECT_EQ (StoreJson::intProperty (juce::var ("not an object"), "x", -1), -1);
    EXPECT_EQ (StoreJson::textProperty (object, "off"), "0");
}

class StoreJsonFiles : public SettingsTest
{
protected:
    juce::File file() const { return getSettingsFile ("store.json"); }
};

TEST_F (StoreJsonFiles, ReadsOnlyFilesOfTheExpectedShape)
{
    juce::var result;
    EXPECT_FALSE (StoreJson::readFile (file(), StoreJson::Shape::array, result));

    writeSettingsFile ("store.json", "{\"a\": 1}");
    EXPECT_FALSE (StoreJson::readFile (file(), StoreJson::Shape::array, result));
    EXPECT_TRUE (StoreJson::readFile (file(), StoreJson::Shape::object, result));

    file().deleteFile();
    ASSERT_TRUE (file().createDirectory());
    EXPECT_FALSE (StoreJson::readFile (file(), StoreJson::Shape::object, result));
    EXPECT_FALSE (StoreJson::writeFile (file(), StoreJson::Shape::object, juce::var (new juce::DynamicObject())));
    EXPECT_TRUE (file().isDirectory());
}

TEST_F (StoreJsonFiles, UnreadableContentIsMovedAsideBeforeItIsReplaced)
{
    writeSettingsFile ("store.json", "{ not json");
    juce::Array<juce::var> items;
    items.add (1);
    ASSERT_TRUE (StoreJson::writeFile (file(), StoreJson::Shape::array, juce::var (items)));

    const auto backup = settingsFolder().getChildFile ("store.json.bak");
    EXPECT_EQ (backup.loadFileAsString(), "{ not json");

    // A second unreadable file does not overwrite the first backup.
    writeSettingsFile ("store.json", "{\"right JSON, wrong shape\": 1}");
    ASSERT_TRUE (StoreJson::writeFile (file(), StoreJson::Shape::array, juce::var (items)));
    EXPECT_EQ (backup.loadFileAsString(), "{ not json");
    EXPECT_EQ (settingsFolder().findChildFiles (juce::File::findFiles, false, "*.bak").size(), 2);

    // A readable file is simply replaced.
    ASSERT_TRUE (StoreJson::writeFile (file(), StoreJson::Shape::array, juce::var (items)));
    EXPECT_EQ (settingsFolder().findChildFiles (juce::File::findFiles, false, "*.bak").size(), 2);
    EXPECT_EQ (file().loadFileAsString(), "[\r\n  1\r\n]");
}

TEST_F (StoreJsonFiles, ReadsUtf16FilesWithAByteOrderMark)
{
    const auto text = juce::String::fromUTF8 ("[\"Caf\xc3\xa9\"]");
    for (const bool bigEndian : { false, true })
    {
        juce::MemoryOutputStream out;
        out.writeShort (bigEndian ? (short) 0xfffe : (short) 0xfeff);   // the mark, little-endian stream
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = (uint16_t) p.getAndAdvance();
            out.writeShort ((short) (bigEndian ? (uint16_t) ((c >> 8) | (c << 8)) : c));
        }
        ASSERT_TRUE (file().getParentDirectory().createDirectory());
        ASSERT_TRUE (file().replaceWithData (out.getData(), out.getDataSize()));

        juce::var result;
        ASSERT_TRUE (StoreJson::readFile (file(), StoreJson::Shape::array, result)) << (int) bigEndian;
        EXPECT_EQ (result[0].toString(), juce::String::fromUTF8 ("Caf\xc3\xa9"));
    }
}

TEST_F (StoreJsonFiles, OversizedFilesAreNotLoaded)
{
    const auto big = "[" + juce::String::repeatedString ("0,", (int) (StoreJson::maxFileBytes / 2)) + "0]";
    writeSettingsFile ("store.json", big);
    juce::var result;
    EXPECT_FALSE (StoreJson::readFile (file(), StoreJson::Shape::array, result));
}
