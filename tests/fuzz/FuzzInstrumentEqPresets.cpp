/*
 * Loads presets from arbitrary bytes, writes them back and aborts unless the second load matches
 * the first.
 */
#include "FuzzHarness.h"
#include "engines/InstrumentEqPresetStore.h"

// Whatever loads saves and loads again to the same presets.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    writeInput (getInstrumentEqPresetsFile(), data, size);

    const auto presets = loadInstrumentEqPresets();
    saveInstrumentEqPresets (presets);
    const auto again = loadInstrumentEqPresets();
    // Equal sizes come first, since the loop indexes again by the positions of presets.
    require (again.size() == presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
        require (again[i].name == presets[i].name && again[i].category == presets[i].category
                 && again[i].bands == presets[i].bands);
    return 0;
}
