/*
 * Reads and writes two lists in the settings folder, each as one JSON array. An edit loads the
 * whole list from its file, changes it in memory and writes the whole list back if something
 * changed. Presets pass through presetToVar and presetFromVar on the way, favourites are plain
 * strings.
 */
#include "PresetStores.h"

#include "StoreJson.h"
#include "processor/SettingsFiles.h"

#include <algorithm>

juce::File getMasterPresetsFile()   { return getSettingsFile ("masterPresets.json"); }
juce::File getFavoritePresetsFile() { return getSettingsFile ("favoritePresets.json"); }

namespace
{
juce::Array<juce::var> readArray (const juce::File& file)
{
    juce::var parsed;
    if (! StoreJson::readFile (file, StoreJson::Shape::array, parsed))
        return {};

    // The dereference relies on readFile having accepted nothing but an array. After a failed read
    // the caller gets an empty list, the same as for a file holding an empty array.
    return *parsed.getArray();
}

void writeArray (const juce::File& file, juce::Array<juce::var> items)
{
    StoreJson::writeFile (file, StoreJson::Shape::array, juce::var (std::move (items)));
}
} // namespace

std::vector<MasterPreset> loadUserPresets()
{
    std::vector<MasterPreset> presets;
    for (const auto& element : readArray (getMasterPresetsFile()))
        presets.push_back (presetFromVar (element));

    return presets;
}

void saveUserPresets (const std::vector<MasterPreset>& presets)
{
    juce::Array<juce::var> items;
    for (const auto& preset : presets)
        items.add (presetToVar (preset));

    writeArray (getMasterPresetsFile(), std::move (items));
}

juce::StringArray loadFavoritePresets()
{
    juce::StringArray names;
    for (const auto& element : readArray (getFavoritePresetsFile()))
        names.add (StoreJson::toText (element));

    return names;
}

void saveFavoritePresets (const juce::StringArray& names)
{
    juce::Array<juce::var> items;
    for (const auto& name : names)
        items.add (name);

    writeArray (getFavoritePresetsFile(), std::move (items));
}

bool addUserPreset (const MasterPreset& preset, std::vector<MasterPreset>& storedPresets)
{
    storedPresets = loadUserPresets();
    // The count is taken from the list just read, not from the caller's. With 29 stored the preset
    // becomes number 30; with 30 stored the caller still receives those 30.
    if ((int) storedPresets.size() >= maxUserPresets)
        return false;

    storedPresets.push_back (preset);
    saveUserPresets (storedPresets);
    // What the file now holds: read back, a preset carries no category and is a user preset.
    storedPresets.back() = presetFromVar (presetToVar (preset));
    return true;
}

std::vector<MasterPreset> removeUserPresets (const juce::String& name)
{
    auto presets = loadUserPresets();
    const auto sizeBefore = presets.size();
    // remove_if moves the kept presets forward in their order and erase cuts off the rest: A, B, A
    // without A leaves B.
    presets.erase (std::remove_if (presets.begin(), presets.end(),
                                   [&name] (const MasterPreset& p) { return p.name == name; }),
                   presets.end());

    // An unchanged size means no name matched, so the file is not rewritten.
    if (presets.size() != sizeBefore)
        saveUserPresets (presets);

    return presets;
}

std::vector<MasterPreset> removeUserPreset (const juce::String& name)
{
    auto presets = loadUserPresets();
    const auto match = std::find_if (presets.begin(), presets.end(),
                                     [&name] (const MasterPreset& p) { return p.name == name; });
    // Later presets of the same name stay: A, B, A without A leaves B, A.
    if (match != presets.end())
    {
        presets.erase (match);
        saveUserPresets (presets);
    }

    return presets;
}

juce::StringArray addFavoritePreset (const juce::String& name)
{
    auto names = loadFavoritePresets();
    // The comparison is case-sensitive, so "Warm" and "warm" can both be favourites.
    if (! names.contains (name))
    {
        names.add (name);
        saveFavoritePresets (names);
    }
    return names;
}

juce::StringArray removeFavoritePreset (const juce::String& name)
{
    auto names = loadFavoritePresets();
    const int index = names.indexOf (name);
    // indexOf gives -1 for a name that is not stored, and the file is then left alone.
    if (index >= 0)
    {
        names.remove (index);
        saveFavoritePresets (names);
    }
    return names;
}
