/*
 * Starts one engine on arbitrary store bytes, checks the pads it loaded, and lets its destruction
 * write the store. A second engine then reads that store and must show the same pads. Readability
 * is noted before the first engine exists, because afterwards the input has been replaced.
 */
#include "EngineFuzzHarness.h"

#include <array>
#include <cmath>

namespace
{
struct PadSettings
{
    juce::String path;
    int mode = 0, retrigger = 0;
    float gainDb = 0.0f;

    // Gains are compared exactly, so a value rounded on its way through the store counts as a
    // difference.
    bool operator== (const PadSettings& other) const
    {
        return path == other.path && mode == other.mode && retrigger == other.retrigger && gainDb == other.gainDb;
    }
};

std::array<PadSettings, SoundboardEngine::numPads> settingsOf (const SoundboardEngine& engine)
{
    std::array<PadSettings, SoundboardEngine::numPads> pads;
    for (int i = 0; i < SoundboardEngine::numPads; ++i)
        pads[(size_t) i] = { engine.getPadPath (i), (int) engine.getPadMode (i), engine.getPadRetrigger (i),
                             engine.getPadGainDb (i) };
    return pads;
}
} // namespace

// Whatever "soundboard.json" holds, the pads start in range; the file the engine writes back loads as
// the same pads; and what the reader refused is kept aside, not lost.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    const auto file = SoundboardEngine::getSoundboardFile();
    writeInput (file, data, size);
    const bool readable = isReadable (file);

    // Declared outside the block so that the snapshot outlives the engine it came from.
    std::array<PadSettings, SoundboardEngine::numPads> loaded;
    {
        SoundboardEngine engine;
        loaded = settingsOf (engine);

        for (const auto& pad : loaded)
        {
            require (pad.mode >= 0 && pad.mode < numPadModes, "mode in range");
            require (pad.retrigger >= 0 && pad.retrigger < numRetriggerModes, "behaviour in range");
            require (std::isfinite (pad.gainDb) && std::abs (pad.gainDb) <= 12.0f, "gain in range");
        }
    } // destruction writes the store

    require (isReadable (file), "the written store reads back");
    require (settingsOf (SoundboardEngine()) == loaded, "the written store loads as the same pads");

    // Empty input leaves no file behind, so there is nothing to keep aside.
    if (! readable && size > 0)
        requireKeptAside (file, data, size);
    return 0;
}
