/*
 * Turns the bytes of a JSON file into a juce::var tree, converts single values of that tree to
 * plain types, and writes a tree back to disk. Reading goes from readFile through a Parser to a
 * check that the outermost value is the array or object the caller asked for; the caller's result
 * is assigned after that check, so a failed read leaves it alone. The converters accept a value of
 * the wrong type and fall back to 0, false or empty text. Writing first reads the file already
 * there, because one that does not parse is moved aside before the new text takes its place.
 */
#include "StoreJson.h"

#include "processor/SettingsFiles.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace StoreJson
{
namespace
{
using juce::juce_wchar;

constexpr juce_wchar replacementCharacter = 0xfffd;

// Whether a decimal number beyond the double range is large rather than tiny: its order of
// magnitude is the count of digits before the point (or minus the zeros after it) plus the exponent.
bool isBeyondMaximum (const char* first, const char* last) noexcept
{
    // Caps each count so that absurdly long input cannot overflow: the largest step, 1000000 * 10
    // + 9, still fits a 32-bit long.
    constexpr long limit = 1000000;
    const auto isDigit = [&first, last] { return first < last && *first >= '0' && *first <= '9'; };
    long digitsBeforePoint = 0, zerosAfterPoint = 0, exponent = 0;

    // Leading zeros add no magnitude: 000.5 must count as having no digits before the point.
    while (first < last && *first == '0')
        ++first;
    for (; isDigit(); ++first)
        digitsBeforePoint = std::min (digitsBeforePoint + 1, limit);

    if (first < last && *first == '.')
        for (++first; isDigit() && *first == '0'; ++first)
            zerosAfterPoint = std::min (zerosAfterPoint + 1, limit);
    // The other digits of the fraction do not change the order of magnitude; they are passed over
    // to reach the exponent.
    while (isDigit())
        ++first;

    if (first < last && (*first == 'e' || *first == 'E'))
    {
        ++first;
        const bool negative = first < last && *first == '-';
        if (first < last && (*first == '-' || *first == '+'))
            ++first;
        for (; isDigit(); ++first)
            exponent = std::min (exponent * 10 + (*first - '0'), limit);
        if (negative)
            exponent = -exponent;
    }

    // For 0.001e400 this is -2 + 400, so the number is huge; for 1e-400 it is 1 - 400, so it is
    // tiny. The zeros after the point matter only when no digit but zero stands before it.
    return (digitsBeforePoint > 0 ? digitsBeforePoint : -zerosAfterPoint) + exponent > 0;
}

// The longest decimal number at the start of the text (after white space), 0 when there is none.
// Locale-independent, and infinite or zero instead of failing when it lies beyond the doubles.
double readDecimal (const char* first, const char* last) noexcept
{
    while (first < last && (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r'))
        ++first;

    bool negative = false;
    // The sign is taken here because std::from_chars accepts a minus but no plus.
    if (first < last && (*first == '-' || *first == '+'))
        negative = *first++ == '-';
    // Without this test from_chars would take a second minus itself, and "--5" would come out as
    // 5.
    if (first < last && (*first == '-' || *first == '+'))
        return 0.0;

    double value = 0.0;
    // Reading ends at the first character that does not fit, so "12abc" gives 12. The words "inf"
    // and "nan" are accepted too, one reason why toFloat and toInt test for a finite value.
    const auto result = std::from_chars (first, last, value, std::chars_format::general);

    // On a range error from_chars leaves the value untouched and does not say in which direction
    // it failed, so the text itself is examined.
    if (result.ec == std::errc::result_out_of_range)
        value = isBeyondMaximum (first, last) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
        value = 0.0;

    return negative ? -value : value;
}

// A recursive-descent reader over raw UTF-8 bytes with explicit bounds: it never reads past the
// end, never recurses deeper than maxDepth and reports failure instead of throwing.
class Parser
{
public:
    // The parser keeps pointers into the caller's bytes and copies nothing, so those bytes must
    // outlive it.
    Parser (const char* data, size_t size) : pos (data), end (data + size)
    {
        // A UTF-8 byte-order mark is not part of the text.
        if (size >= 3 && (unsigned char) data[0] == 0xef && (unsigned char) data[1] == 0xbb && (unsigned char) data[2] == 0xbf)
            pos += 3;
    }

    // The outermost value must be an object or an array; empty text fails as well, since peek then
    // answers a zero character. Parsing ends at the matching closing bracket, and what follows it
    // is not looked at.
    bool parseTopLevel (juce::var& result)
    {
        skipWhitespace();
        if (peek() != '{' && peek() != '[')
            return false;

        return parseValue (result, 0);
    }

private:
    const char* pos;
    const char* const end;

    // Answers a zero character at the end, so a comparison with a real character fails there
    // without a bounds check of its own. A zero byte in the data looks the same; atEnd tells the
    // two apart.
    char peek() const noexcept { return pos < end ? *pos : '\0'; }
    bool atEnd() const noexcept { return pos >= end; }

    void skipWhitespace() noexcept
    {
        while (pos < end && (*pos == ' ' || *pos == '\t' || *pos == '\n' || *pos == '\r' || *pos == '\f' || *pos == '\v'))
            ++pos;
    }

    // The position moves even when the word turns out not to match. That is harmless because a
    // failed match ends the whole parse.
    bool matchWord (const char* word) noexcept
    {
        for (; *word != 0; ++word, ++pos)
            if (atEnd() || *pos != *word)
                return false;

        return true;
    }

    // Depth is the number of containers already open around this value, and the check comes before
    // the recursion. With a maxDepth of 2, [[1]] would be read and [[[1]]] refused.
    bool parseValue (juce::var& out, int depth)
    {
        skipWhitespace();

        switch (peek())
        {
            case '{':  return depth < maxDepth && parseObject (out, depth + 1);
            case '[':  return depth < maxDepth && parseArray (out, depth + 1);
            case '"':
            case '\'':
            {
                juce::String text;
                if (! parseString (text))
                    return false;
                out = text;
                return true;
            }
            // The value is set before the word is checked; when false is returned, the callers
            // discard it.
            case 't':  out = true;       return matchWord ("true");
            case 'f':  out = false;      return matchWord ("false");
            case 'n':  out = juce::var(); return matchWord ("null");
            default:   break;
        }

        // Whatever is left must be a number. An unknown character or the end of the data fails
        // there, for want of a digit.
        return parseNumber (out);
    }

    bool parseObject (juce::var& out, int depth)
    {
        ++pos; // '{'
        auto* object = new juce::DynamicObject();
        // The var holds a reference from here on, so every early return below leaves the object
        // owned by out and nothing leaks.
        out = juce::var (object);

        for (;;)
        {
            skipWhitespace();
            if (peek() == '}')
            {
                ++pos;
                return true;
            }

            // Names need double quotes, although parseValue also takes texts in single quotes.
            if (peek() != '"')
                return false;

            juce::String key;
            if (! parseString (key))
                return false;

            skipWhitespace();
            if (peek() != ':')
                return false;
            ++pos;

            juce::var value;
            if (! parseValue (value, depth))
                return false;

            // An empty name cannot be a property; the member is dropped, the rest kept.
            if (key.isNotEmpty())
                object->setProperty (key, value);

            skipWhitespace();
            if (peek() == ',')
            {
                // Going back to the top also lets a comma stand before the closing brace: {"a":1,}
                // is read as one member.
                ++pos;
                continue;
            }
            if (peek() == '}')
            {
                ++pos;
                return true;
            }
            return false;
        }
    }

    bool parseArray (juce::var& out, int depth)
    {
        ++pos; // '['
        // Items gather in a local array that is moved into out at the end, so a failure halfway
        // leaves out unchanged. As in objects, a comma before the closing bracket adds nothing:
        // [1,] has one item.
        juce::Array<juce::var> items;

        for (;;)
        {
            skipWhitespace();
            if (peek() == ']')
            {
                ++pos;
                break;
            }
            if (atEnd())
                return false;

            juce::var value;
            if (! parseValue (value, depth))
                return false;
            items.add (std::move (value));

            skipWhitespace();
            if (peek() == ',')
            {
                ++pos;
                continue;
            }
            if (peek() == ']')
            {
                ++pos;
                break;
            }
            return false;
        }

        out = juce::var (std::move (items));
        return true;
    }

    int readHexDigit() noexcept
    {
        // The byte is consumed even when it is no hex digit. Going through unsigned char keeps
        // bytes above 0x7f from becoming negative character codes.
        return atEnd() ? -1 : juce::CharacterFunctions::getHexDigitValue ((juce_wchar) (unsigned char) *pos++);
    }

    bool readHex4 (juce_wchar& value) noexcept
    {
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int digit = readHexDigit();
            if (digit < 0)
                return false;
            value = (value << 4) | (juce_wchar) digit;
        }
        return true;
    }

    // One character of raw UTF-8; a malformed sequence becomes U+FFFD and is stepped over.
    juce_wchar readUtf8() noexcept
    {
        // Reads without a bounds check: the caller must have made sure that at least one byte is
        // left.
        const auto lead = (unsigned char) *pos++;
        if (lead < 0x80)
            return lead;

        int extra = 0;
        juce_wchar value = 0, minimum = 0;
        // The lead byte tells how many bytes follow. The minimum is the smallest character that
        // needs this length, so an overlong form is refused below: c0 af decodes to 0x2f, which is
        // under 0x80.
        if ((lead & 0xe0) == 0xc0)      { extra = 1; value = lead & 0x1f; minimum = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; value = lead & 0x0f; minimum = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; value = lead & 0x07; minimum = 0x10000; }
        else return replacementCharacter;

        for (int i = 0; i < extra; ++i)
        {
            // The byte that breaks the sequence is not consumed but read next as a character of
            // its own. A cut-off sequence right before the closing quote therefore cannot swallow
            // the quote.
            if (atEnd() || ((unsigned char) *pos & 0xc0) != 0x80)
                return replacementCharacter;
            value = (value << 6) | ((unsigned char) *pos++ & 0x3f);
        }

        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return replacementCharacter;

        return value;
    }

    // "\u" escapes, recombining a surrogate pair into one character as the writer split it.
    bool readUnicodeEscape (juce_wchar& c) noexcept
    {
        if (! readHex4 (c))
            return false;

        // A low surrogate with no high one before it stands for no character.
        if (c >= 0xdc00 && c <= 0xdfff)
        {
            c = replacementCharacter;
        }
        else if (c >= 0xd800 && c <= 0xdbff)
        {
            const auto* const afterHigh = pos;
            juce_wchar low = 0;

            if (end - pos >= 2 && pos[0] == '\\' && pos[1] == 'u')
            {
                pos += 2;
                if (readHex4 (low) && low >= 0xdc00 && low <= 0xdfff)
                {
                    // Each half carries ten bits: d83d and de00 give 0x10000 + (0x3d << 10) +
                    // 0x200 = 0x1f600.
                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                    return true;
                }
            }

            pos = afterHigh;
            c = replacementCharacter;
        }

        return true;
    }

    bool parseString (juce::String& out)
    {
        // The text ends at the same kind of quote that opened it; the other kind is ordinary
        // content.
        const char quote = *pos++;
        juce::MemoryOutputStream buffer (64);

        for (;;)
        {
            if (atEnd())
                return false;

            juce_wchar c = readUtf8();

            if (c == (juce_wchar) quote)
                break;

            if (c == '\\')
            {
                if (atEnd())
                    return false;

                c = (juce_wchar) (unsigned char) *pos++;

                switch (c)
                {
                    case 'a': c = '\a'; break;
                    case 'b': c = '\b'; break;
                    case 'f': c = '\f'; break;
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 't': c = '\t'; break;
                    case 'u':
                        if (! readUnicodeEscape (c))
                            return false;
                        break;
                    default:
                        // Any other escaped character stands for itself.
                        if (c >= 0x80)
                        {
                            // Steps back to the lead byte so that readUtf8 sees the whole
                            // multi-byte character.
                            --pos;
                            c = readUtf8();
                        }
                        break;
                }
            }

            // A text cannot hold a zero character: it is dropped.
            if (c != 0)
                buffer.appendUTF8Char (c);
        }

        out = juce::String::fromUTF8 (static_cast<const char*> (buffer.getData()), (int) buffer.getDataSize());
        return true;
    }

    static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    bool parseNumber (juce::var& out)
    {
        std::string token;

        if (peek() == '-')
        {
            token += '-';
            ++pos;
            // White space between the minus and the digits is tolerated and left out of the token:
            // "- 5" gives -5.
            skipWhitespace();
        }

        if (! isDigit (peek()))
            return false;

        // A point or an exponent makes the number a real even when its value is whole: 2.0 and 1e3
        // become doubles.
        bool isInteger = true;
        while (isDigit (peek()))
            token += *pos++;

        if (peek() == '.')
        {
            isInteger = false;
            token += *pos++;
            while (isDigit (peek()))
                token += *pos++;
        }

        if (peek() == 'e' || peek() == 'E')
        {
            isInteger = false;
            token += *pos++;
            if (peek() == '+' || peek() == '-')
                token += *pos++;
            while (isDigit (peek()))
                token += *pos++;
        }

        const bool negative = token[0] == '-';
        const size_t numDigits = token.size() - (negative ? 1 : 0);

        // Up to 18 digits always fit a 64-bit integer; longer integers are read as reals.
        if (isInteger && numDigits <= 18)
        {
            juce::int64 magnitude = 0;
            for (size_t i = negative ? 1 : 0; i < token.size(); ++i)
                magnitude = magnitude * 10 + (token[i] - '0');

            const auto value = negative ? -magnitude : magnitude;
            // The narrowest type that fits is stored: 5 becomes an int, 3000000000 a 64-bit
            // integer.
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                out = (int) value;
            else
                out = value;
            return true;
        }

        out = readDecimal (token.data(), token.data() + token.size());
        return true;
    }
};

double toDouble (const juce::var& value)
{
    if (value.isString())
    {
        // The named copy keeps the text alive while readDecimal walks its raw bytes.
        const auto text = value.toString();
        return readDecimal (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8());
    }

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return (double) value;

    return 0.0;
}

bool holdsShape (const juce::var& value, Shape shape)
{
    // For an object, the second test makes sure that there is a DynamicObject whose properties can
    // be read.
    return shape == Shape::array ? value.isArray() : (value.isObject() && value.getDynamicObject() != nullptr);
}
} // namespace

bool parse (const juce::String& text, juce::var& result)
{
    Parser parser (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::var parsed;
    if (! parser.parseTopLevel (parsed))
        return false;

    result = std::move (parsed);
    return true;
}

juce::String toText (const juce::var& value)
{
    if (value.isString())
        return value.toString();

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();

    // Null, objects and arrays give empty text rather than a rendering of their content.
    return {};
}

float toFloat (const juce::var& value)
{
    const double d = toDouble (value);

    // Narrowing a value beyond the float range is undefined; such a value is no setting anyway.
    if (! std::isfinite (d) || std::abs (d) > (double) std::numeric_limits<float>::max())
        return 0.0f;

    return (float) d;
}

// A value out of range gives 0 and is not clamped: 3000000000 becomes 0. Fractions are cut toward
// zero, so the text "7.9" gives 7 and -7.9 gives -7.
int toInt (const juce::var& value)
{
    if (value.isInt() || value.isBool())
        return (int) value;

    const double d = value.isInt64() ? (double) (juce::int64) value : toDouble (value);
    if (! std::isfinite (d))
        return 0;

    // The range is tested before the cast, because casting a double outside the int range is
    // undefined. Truncating first lets 2147483647.5 through as the largest int.
    const double truncated = std::trunc (d);
    if (truncated < (double) std::numeric_limits<int>::min() || truncated > (double) std::numeric_limits<int>::max())
        return 0;

    return (int) truncated;
}

bool toBool (const juce::var& value)
{
    if (value.isBool() || value.isInt() || value.isInt64())
        return (bool) value;

    if (value.isDouble())
        return (double) value != 0.0;

    if (value.isString())
    {
        const auto text = value.toString().trim();
        // Numeric text counts from a magnitude of 1 on, unlike a stored number: the text "0.5" is
        // false, the number 0.5 true.
        return text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes") || std::abs (toDouble (value)) >= 1.0;
    }

    return value.isObject() || value.isArray();
}

// The fallback serves a missing key only. A key that is present with an unusable value, such as
// null or "abc", gives the converter's 0; the three functions below follow the same rule.
int intProperty (const juce::var& object, const juce::Identifier& key, int fallback)
{
    return object.hasProperty (key) ? toInt (object[key]) : fallback;
}

float floatProperty (const juce::var& object, const juce::Identifier& key, float fallback)
{
    return object.hasProperty (key) ? toFloat (object[key]) : fallback;
}

juce::String textProperty (const juce::var& object, const juce::Identifier& key, const juce::String& fallback)
{
    return object.hasProperty (key) ? toText (object[key]) : fallback;
}

bool boolProperty (const juce::var& object, const juce::Identifier& key, bool fallback)
{
    return object.hasProperty (key) ? toBool (object[key]) : fallback;
}

bool readFile (const juce::File& file, Shape shape, juce::var& result)
{
    juce::MemoryBlock bytes;
    if (! readStoreFileData (file, maxFileBytes, bytes))
        return false;

    juce::var parsed;
    const auto* raw = static_cast<const unsigned char*> (bytes.getData());

    // A file saved by hand as UTF-16 (with its byte-order mark) is decoded by the framework first.
    if (bytes.getSize() >= 2 && ((raw[0] == 0xff && raw[1] == 0xfe) || (raw[0] == 0xfe && raw[1] == 0xff)))
    {
        if (! parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()), parsed))
            return false;
    }
    else
    {
        // Parsed straight from the bytes, so malformed UTF-8 meets readUtf8 and turns into U+FFFD
        // one sequence at a time.
        Parser parser (static_cast<const char*> (bytes.getData()), bytes.getSize());
        if (! parser.parseTopLevel (parsed))
            return false;
    }

    // Valid JSON of the other shape counts as a failed read, which makes writeFile keep such a
    // file as a backup.
    if (! holdsShape (parsed, shape))
        return false;

    result = std::move (parsed);
    return true;
}

juce::String render (const juce::var& content)
{
    return juce::JSON::toString (content, false);
}

// The shape describes what the file on disk is expected to hold; the new content is not checked
// against it. A store that reads well is replaced without a backup.
bool writeFile (const juce::File& file, Shape shape, const juce::var& content)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    if (file.existsAsFile())
    {
        juce::var existing;
        // The parsed content is thrown away, as only the success of the read matters. An empty
        // file holds nothing worth keeping and is simply overwritten.
        if (! readFile (file, shape, existing) && file.getSize() > 0)
        {
            // "soundboard.json" moves to "soundboard.json.bak"; if that name is taken, a free one
            // is chosen so that an earlier backup survives.
            auto backup = file.getSiblingFile (file.getFileName() + ".bak");
            if (backup.exists())
                backup = backup.getNonexistentSibling();

            // Overwriting what could not be read would lose it silently: keep it beside the store.
            if (! file.moveFileTo (backup))
                return false;
        }
    }

    return writeStoreFile (file, render (content));
}
} // namespace StoreJson
