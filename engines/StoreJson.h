#pragma once

#include <juce_core/juce_core.h>

// JSON reading and writing shared by the preset, macro-name and instrument-EQ stores.
//
// The framework's own parser reads past the end of text that stops after a '-', overflows on
// long integers, recurses without limit and splits characters beyond the basic plane; store
// files come from disk and may be anything, so they are parsed here instead. The grammar is the
// framework's (single-quoted strings and trailing commas are accepted, text after the top-level
// value is ignored); writing still uses the framework's JSON writer.
namespace StoreJson
{
// Deeper nesting than this is not a store of ours and does not parse.
constexpr int maxDepth = 64;
// A store file larger than this is not loaded.
constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

// Parses an object or array. False for anything else, or for text that does not parse.
bool parse (const juce::String& text, juce::var& result);

// Conversions of a JSON value, as the stores read them. Nothing here can fail.
// Text: strings unchanged, numbers as decimal text, true/false as "1"/"0", null, arrays and
// objects as empty text.
juce::String toText (const juce::var& value);
// A float: numbers narrowed, text parsed as a decimal number, true/false 1/0, anything else 0.
// A value that is not a finite float (NaN, infinite, beyond the float range) reads as 0.
float toFloat (const juce::var& value);
// An integer: reals truncated toward zero, text parsed as a number, true/false 1/0, anything
// else 0. A value outside the 32-bit range or not finite reads as 0.
int toInt (const juce::var& value);

// A boolean as the framework reads one, without its integer overflow: numbers other than 0, texts that
// read as a whole number other than 0 or say "true" or "yes", and any object or array are true.
bool toBool (const juce::var& value);

// A property of an object, converted as above; the fallback when the value is no object or lacks
// the property.
int intProperty (const juce::var& object, const juce::Identifier& key, int fallback);
float floatProperty (const juce::var& object, const juce::Identifier& key, float fallback);
juce::String textProperty (const juce::var& object, const juce::Identifier& key, const juce::String& fallback = {});
bool boolProperty (const juce::var& object, const juce::Identifier& key, bool fallback);

enum class Shape { array, object };

// Reads a store file holding JSON of the given shape. False (result untouched) when the file is
// missing, a folder, too large, does not parse or holds another shape.
bool readFile (const juce::File& file, Shape shape, juce::var& result);

// The multi-line text of the framework's JSON writer (CR LF line ends).
juce::String render (const juce::var& content);

// Writes a store file through the store-file convention. A file in its place that holds text but
// cannot be read as this shape is first moved aside to "<name>.bak", so nothing is lost unseen.
bool writeFile (const juce::File& file, Shape shape, const juce::var& content);
} // namespace StoreJson
