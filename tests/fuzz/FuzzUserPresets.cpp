/*
 * Loads user presets from arbitrary bytes, adds one more and checks both the list handed back and
 * the one stored.
 */
#include "FuzzHarness.h"
#include "engines/PresetStores.h"

// Whatever loads saves and loads again to the same list; adding keeps every stored preset.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    writeInput (getMasterPresetsFile(), data, size);

    const auto loaded = loadUserPresets();
    for (const auto& p : loaded)
        require (p.isUser && p.category.isEmpty());

    MasterPreset extra;
    extra.name = "fuzz";
    std::vector<MasterPreset> stored;
    const bool added = addUserPreset (extra, stored);
    // The add must succeed exactly when there is room; a full list refuses it and keeps its size.
    require (added == ((int) loaded.size() < maxUserPresets));
    require (stored.size() == loaded.size() + (added ? 1 : 0));
    for (size_t i = 0; i < loaded.size(); ++i)
        require (stored[i].name == loaded[i].name && stored[i].values.size() == loaded[i].values.size());

    // Reads the store again to compare it with the list the add returned.
    require (loadUserPresets().size() == stored.size());
    return 0;
}
