#pragma once

#include "engines/MasterPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The preset lists of the Control, Character, Atmosphere, Power and Motion cards. Each is built on
// first use and shared by every editor of the process; an entry's position is the module-preset
// index a master preset stores. The names are those of the module's choice parameter.
const std::vector<ModulePreset>& getControlModulePresets();
const std::vector<ModulePreset>& getCharacterModulePresets();
const std::vector<ModulePreset>& getAtmosphereModulePresets();
const std::vector<ModulePreset>& getPowerModulePresets();
const std::vector<ModulePreset>& getMotionModulePresets();

// The entries' names in list order, as a card's preset box lists them (item id = index + 1).
juce::StringArray getModulePresetNames (const std::vector<ModulePreset>& list);

// Writes the entry's values, in order, through each parameter's own range (snapped to its legal
// values), notifying listeners and host without a change gesture. Unknown IDs are skipped.
void applyModulePresetValues (juce::AudioProcessorValueTreeState& tree, const ModulePreset& preset);

// What a preset box does when its selection changes: applies the entry at that index, and
// nothing for an index outside the list (-1 when the box shows no item).
void applyModulePresetAt (juce::AudioProcessorValueTreeState& tree, const std::vector<ModulePreset>& list, int index);
