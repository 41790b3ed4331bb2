/*
 * Imports arbitrary bytes as a preset file and, if accepted, takes the result through an export
 * and a second import, comparing the two field by field.
 */
#include "FuzzHarness.h"
#include "engines/MasterPreset.h"

// Whatever loads is a named preset that exports and imports again unchanged.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    const auto file = getSettingsFile ("input.vlpreset");
    writeInput (file, data, size);

    MasterPreset preset;
    // A refused input is a valid outcome, so the run ends without a failure.
    if (! loadPresetFromFile (file, preset))
        return 0;

    require (preset.name.isNotEmpty() && preset.isUser && preset.category.isEmpty());

    const auto exported = getSettingsFile ("exported.vlpreset");
    require (savePresetToFile (preset, exported));
    MasterPreset again;
    require (loadPresetFromFile (exported, again));
    require (again.name == preset.name && again.author == preset.author);
    require (again.controlPresetIndex == preset.controlPresetIndex && again.powerPresetIndex == preset.powerPresetIndex);
    // This must hold before the loop, which indexes both lists with the same i.
    require (again.values.size() == preset.values.size());
    for (size_t i = 0; i < preset.values.size(); ++i)
        require (again.values[i].id == preset.values[i].id && again.values[i].v == preset.values[i].v);
    return 0;
}
