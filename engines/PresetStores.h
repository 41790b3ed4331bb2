#pragma once

#include "MasterPreset.h"

// The user's master presets ("masterPresets.json") and the names of the favourite presets
// ("favoritePresets.json") in the settings folder. The store keeps no list between calls.
//
// Every instance on the machine shares these files. The save functions rewrite a file from the
// caller's copy of the list; the edit functions re-read the file right before their one change,
// so an edit saved meanwhile by another instance is kept, and hand back the list as now stored.

// The user keeps at most this many master presets.
constexpr int maxUserPresets = 30;

juce::File getMasterPresetsFile();
juce::File getFavoritePresetsFile();

// Every element of the stored array, in order, through presetFromVar; empty when there is no
// usable file.
std::vector<MasterPreset> loadUserPresets();
void saveUserPresets (const std::vector<MasterPreset>& presets);

// The stored names converted to text, in order, repeats and empty names included.
juce::StringArray loadFavoritePresets();
void saveFavoritePresets (const juce::StringArray& names);

// Appends a preset to the stored list unless it already holds maxUserPresets; false (nothing
// written) at the limit. storedPresets receives the list as stored afterwards.
bool addUserPreset (const MasterPreset& preset, std::vector<MasterPreset>& storedPresets);
// Removes every stored preset of that name; returns the list as stored afterwards.
std::vector<MasterPreset> removeUserPresets (const juce::String& name);
// Removes only the first stored preset of that name (the one a lookup by name finds); returns the
// list as stored afterwards.
std::vector<MasterPreset> removeUserPreset (const juce::String& name);

// Appends a favourite unless the stored list already names it; returns the stored list.
juce::StringArray addFavoritePreset (const juce::String& name);
// Removes the first stored entry of that name; returns the stored list.
juce::StringArray removeFavoritePreset (const juce::String& name);
