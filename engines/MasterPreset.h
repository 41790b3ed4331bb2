#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One parameter value of a preset: the plain value in the parameter's own range and unit
// (a switch 1 or 0, a choice its index, a level in dB), never normalised.
struct PresetValue
{
    juce::String id;
    float v = 0.0f;
};

// One entry of a module card's preset list.
struct ModulePreset
{
    juce::String name;
    std::vector<PresetValue> values;
};

// A named snapshot of the voice sound: the values of the master-preset parameters and the module
// preset shown on four cards (positions from 0; a position past a card's list selects nothing).
struct MasterPreset
{
    juce::String name;
    juce::String category;   // factory presets only; never stored
    bool isUser = false;     // every preset read from JSON is a user preset
    juce::String author;
    std::vector<PresetValue> values;
    int controlPresetIndex = 0;
    int characterPresetIndex = 0;
    int atmospherePresetIndex = 0;
    int powerPresetIndex = 0;
};

// A preset without values yet: its name, whose it is and the four cards' module-preset positions.
MasterPreset makeMasterPreset (const juce::String& name, bool isUser, int controlPresetIndex, int characterPresetIndex,
                               int atmospherePresetIndex, int powerPresetIndex);

// The 30 parameters a master preset holds, in their fixed order.
const juce::StringArray& getMasterPresetParameterIds();

// The JSON object of one preset: "name", "author", the four indexes, then "values" (objects with
// "id" and "v"). The category and the user flag are never written.
juce::var presetToVar (const MasterPreset& preset);
// Reads any JSON value without failing; missing members keep their defaults ("Untitled", no
// values, indexes 0). Nothing is validated or clamped.
MasterPreset presetFromVar (const juce::var& value);

// A ".vlpreset" file: the object of one preset as multi-line JSON. The target's folder is not
// created; false when the target could not be replaced.
bool savePresetToFile (const MasterPreset& preset, const juce::File& file);
// False for a missing file or folder, unparsable text, a top level that is not an object, an
// object without "name" or "values", or an empty name; the preset is then unspecified.
bool loadPresetFromFile (const juce::File& file, MasterPreset& preset);
