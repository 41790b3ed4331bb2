#include "EngineFuzzHarness.h"

#include <cmath>

namespace
{
// What the user sees of the twelve macros and what a reload must give back: hold modes, the linked
// parameters in order with their value texts, and the values themselves.
juce::StringArray describe (const MacroEngine& engine)
{
    juce::StringArray lines;
    for (int m = 0; m < MacroEngine::numMacros; ++m)
    {
        lines.add (engine.isHold (m) ? "hold" : "toggle");
        for (const auto& info : engine.getLinkInfos (m))
            lines.add (info.paramID + " | " + info.displayName + " | " + info.valueText + " | "
                       + juce::String (engine.getLinkValue (m, info.paramID), 9));
    }
    return lines;
}
} // namespace

// Whatever "macroLinks.json" holds: every macro engages and releases its links without harm and leaves
// the parameters in range, the file written back loads as the same macros, and what the reader refused is
// kept aside when replaced.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    const auto file = MacroEngine::getMacroLinksFile();
    writeInput (file, data, size);
    const bool readable = isReadable (file);

    auto& host = tree();
    MacroEngine engine;
    engine.attachToState (host.tree);
    const auto before = describe (engine);

    // The first tick only learns the switches (all off); then every macro on, and off again.
    for (float on : { 0.0f, 1.0f, 0.0f })
    {
        for (int m = 0; m < MacroEngine::numMacros; ++m)
            host.set (MacroEngine::getMacroParamID (m), on);
        engine.timerCallback();
    }

    for (auto* parameter : host.getParameters())
    {
        const float value = parameter->getValue();
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameters in range");
    }

    // A hold change writes the store twice, the first time over the input.
    engine.setHold (0, ! engine.isHold (0));
    engine.setHold (0, ! engine.isHold (0));
    require (isReadable (file), "the written store reads back");
    MacroEngine reloaded;
    reloaded.attachToState (host.tree);
    require (describe (reloaded) == before, "the written store loads as the same macros");

    if (! readable && size > 0)
        requireKeptAside (file, data, size);
    return 0;
}
