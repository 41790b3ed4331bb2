#include "FuzzHarness.h"
#include "engines/InstrumentEqPresetStore.h"

#include <cmath>

// Gains are finite; storing one category leaves every other category's gains as they were.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    writeInput (getInstrumentEqLastUsedFile(), data, size);

    const auto piano = loadInstrumentEqLastUsed ("Piano");
    for (const float gain : piano)
        require (std::isfinite (gain));

    const InstrumentEqGains bass { 1, 2, 3, 4, 5, 6, 7 };
    saveInstrumentEqLastUsed ("Bass", bass);
    require (loadInstrumentEqLastUsed ("Bass") == bass);
    require (loadInstrumentEqLastUsed ("Piano") == piano);
    return 0;
}
