/*
 * Builds the five fixed preset tables and writes a chosen entry into the parameter tree. An
 * entry's number is its place in the table, so the order of the names is data: moving or inserting
 * one shifts the choice values and stored indexes of those after it. Atmosphere entries carry a
 * decay value as well as their number; the other lists set one parameter each.
 */
#include "ModulePresets.h"

#include "processor/ParameterIDs.h"

namespace
{
// The list's size is read before the new entry is added, so it equals that entry's position:
// "Polish" gets 0 and "Silk", the seventh name, gets 6.
std::vector<ModulePreset> singleChoiceList (const juce::String& parameterId, std::initializer_list<const char*> names)
{
    std::vector<ModulePreset> list;
    list.reserve (names.size());
    for (auto* name : names)
        list.push_back ({ name, { { parameterId, (float) list.size() } } });
    return list;
}
} // namespace

const std::vector<ModulePreset>& getControlModulePresets()
{
    // A function-local static is built once, even if two threads call at the same moment, and the
    // returned reference stays good for the life of the process.
    static const auto list = singleChoiceList (ParamIDs::controlCompressorCurve,
        { "Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk" });
    return list;
}

const std::vector<ModulePreset>& getCharacterModulePresets()
{
    static const auto list = singleChoiceList (ParamIDs::characterEqCurve,
        { "Natural Balance", "Transparent", "Clarity", "Focus", "Contour", "Heritage", "Crestline", "Amber Glow" });
    return list;
}

const std::vector<ModulePreset>& getAtmosphereModulePresets()
{
    static const auto list = []
    {
        const struct { const char* name; float decay; } entries[] {
            { "Close Quarters", 0.9f }, { "Shadow Hall", 2.9f }, { "Steel Bloom", 4.8f }, { "Clearwave", 3.4f },
            { "Stone Chamber", 2.4f }, { "Quick Bloom", 1.4f }, { "Glass Air", 2.3f }, { "Sunlit Hall", 3.6f },
            { "Everglow", 5.5f }, { "Full Bloom", 4.7f }, { "Open Space", 1.9f }, { "Old Tape", 2.5f },
            { "Whisper Space", 0.7f }, { "Cathedral", 5.7f },
        };

        std::vector<ModulePreset> result;
        for (const auto& entry : entries)
        {
            // Taken before push_back, so it counts from 0: "Shadow Hall", the second row, gets
            // curve 1 with decay 2.9.
            const auto curve = (float) result.size();
            result.push_back ({ entry.name, { { ParamIDs::atmosphereReverbDecay, entry.decay },
                                              { ParamIDs::atmosphereReverbCurve, curve } } });
        }
        return result;
    }();
    return list;
}

const std::vector<ModulePreset>& getPowerModulePresets()
{
    static const auto list = singleChoiceList (ParamIDs::powerPresetType,
        { "Amber Drive", "Telephone", "Stage Width", "Analog Tape", "Grit Amp", "Warm Body" });
    return list;
}

const std::vector<ModulePreset>& getMotionModulePresets()
{
    static const auto list = singleChoiceList (ParamIDs::motionPresetType, { "Twin Voice", "Wild Motion", "Shimmer", "Sweep" });
    return list;
}

juce::StringArray getModulePresetNames (const std::vector<ModulePreset>& list)
{
    juce::StringArray names;
    for (const auto& entry : list)
        names.add (entry.name);
    return names;
}

void applyModulePresetValues (juce::AudioProcessorValueTreeState& tree, const ModulePreset& preset)
{
    // Table values are in the parameter's own units while the host call expects 0 to 1. With a
    // choice parameter of exactly seven names, index 3 becomes 3 / 6 = 0.5.
    for (const auto& value : preset.values)
        if (auto* parameter = tree.getParameter (value.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value.v));
}

void applyModulePresetAt (juce::AudioProcessorValueTreeState& tree, const std::vector<ModulePreset>& list, int index)
{
    // The sign is tested first because the cast to size_t would turn -1 into a huge position.
    if (index >= 0 && index < (int) list.size())
        applyModulePresetValues (tree, list[(size_t) index]);
}
