/*
 * Keeps the macro names in a settings file as one complete list. Loading starts from the default
 * names and lays the stored texts over them, so a file that is short or cannot be read still gives
 * a name for each macro. Changing one name is therefore a load, a replacement and a rewrite of the
 * whole list.
 */
#include "MacroNamesStore.h"

#include "StoreJson.h"
#include "processor/ParameterIDs.h"
#include "processor/SettingsFiles.h"

juce::File getMacroNamesFile() { return getSettingsFile ("macroNames.json"); }

namespace
{
juce::String defaultMacroName (int macroIndex) { return "Macro " + juce::String (macroIndex + 1); }

bool isMacroIndex (int macroIndex) { return macroIndex >= 0 && macroIndex < ParamIDs::numMacros; }
} // namespace

juce::StringArray loadMacroNames()
{
    juce::StringArray names;
    for (int i = 0; i < ParamIDs::numMacros; ++i)
        names.add (defaultMacroName (i));

    juce::var parsed;
    if (StoreJson::readFile (getMacroNamesFile(), StoreJson::Shape::array, parsed))
    {
        const auto& stored = *parsed.getArray();
        // With three stored elements, macros 4 to 12 keep their defaults; elements past the
        // twelfth are ignored.
        for (int i = 0; i < juce::jmin (stored.size(), ParamIDs::numMacros); ++i)
        {
            const auto text = StoreJson::toText (stored.getReference (i));
            if (text.isNotEmpty())
                names.set (i, text);
        }
    }

    return names;
}

juce::String getMacroName (int macroIndex)
{
    return isMacroIndex (macroIndex) ? loadMacroNames()[macroIndex] : juce::String();
}

void setMacroName (int macroIndex, const juce::String& name)
{
    if (! isMacroIndex (macroIndex))
        return;

    // Read right before the change, so names another instance stored meanwhile are kept.
    auto names = loadMacroNames();
    // The default goes in as ordinary text: an empty name for index 4 stores "Macro 5".
    names.set (macroIndex, name.isNotEmpty() ? name : defaultMacroName (macroIndex));

    juce::Array<juce::var> items;
    for (const auto& n : names)
        items.add (n);

    StoreJson::writeFile (getMacroNamesFile(), StoreJson::Shape::array, juce::var (std::move (items)));
}
