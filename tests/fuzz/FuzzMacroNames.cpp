#include "FuzzHarness.h"
#include "engines/MacroNamesStore.h"

// Always twelve names, none empty; a rename changes only its own name.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    writeInput (getMacroNamesFile(), data, size);

    const auto before = loadMacroNames();
    require (before.size() == 12);
    for (const auto& name : before)
        require (name.isNotEmpty());

    setMacroName (5, "fuzz");
    auto expected = before;
    expected.set (5, "fuzz");
    require (loadMacroNames() == expected);
    return 0;
}
