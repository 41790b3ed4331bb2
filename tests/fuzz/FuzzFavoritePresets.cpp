/*
 * Runs arbitrary bytes through the favourites store's load, save and add, aborting on the first
 * mismatch.
 */
#include "FuzzHarness.h"
#include "engines/PresetStores.h"

// Whatever loads saves and loads again to the same names.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    writeInput (getFavoritePresetsFile(), data, size);

    const auto names = loadFavoritePresets();
    saveFavoritePresets (names);
    require (loadFavoritePresets() == names);

    const auto added = addFavoritePreset ("fuzz");
    // A name already loaded must not be added twice: the size then stays the same.
    require (added.contains ("fuzz") && added.size() == names.size() + (names.contains ("fuzz") ? 0 : 1));
    return 0;
}
