#pragma once

#include <juce_core/juce_core.h>

// The user's names of the twelve macros in "macroNames.json": a JSON array of twelve strings, the
// name of macro 1 first. Nothing is cached: every call reads the file anew.

juce::File getMacroNamesFile();

// "Macro 1" … "Macro 12", each replaced by the non-empty text at the same place among the first
// twelve elements of the stored array.
juce::StringArray loadMacroNames();
// The name of macro index 0..11; empty (and nothing read) for any other index.
juce::String getMacroName (int macroIndex);
// Stores one name (its default for an empty text, otherwise untrimmed) and rewrites the file with
// all twelve names; nothing for an index outside 0..11.
void setMacroName (int macroIndex, const juce::String& name);
