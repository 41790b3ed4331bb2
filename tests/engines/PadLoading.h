#pragma once

#include "engines/SoundboardEngine.h"

namespace velmor::test
{
// Asks for a pad's file and waits for the engine's loader: true when the pad then holds that file.
inline bool loadAndWait (SoundboardEngine& engine, int pad, const juce::File& file, int timeoutMs = 20000)
{
    if (! engine.loadPadFile (pad, file))
        return false;

    const int request = engine.getPadLoadStatus (pad).request;
    engine.waitForPadLoads (timeoutMs);
    const auto status = engine.getPadLoadStatus (pad);
    return status.request == request && status.state == PadLoadState::loaded;
}
} // namespace velmor::test
