#include "EngineFuzzHarness.h"
#include "tests/engines/FakeGlobalKeyboard.h"

#include <algorithm>

namespace
{
bool sameBindings (const std::vector<HotkeyBinding>& a, const std::vector<HotkeyBinding>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const HotkeyBinding& x, const HotkeyBinding& y)
    {
        return x.type == y.type && x.keyCode == y.keyCode && x.modifiers == y.modifiers && x.paramID == y.paramID
            && x.padIndex == y.padIndex;
    });
}

// The desktop's keyboard stays out of it: the hook's keys come from a fake that holds no key down.
const bool fakeKeyboard = []
{
    HotkeyLearnEngine::setGlobalKeyboardFactory ([] { return std::make_unique<velmor::test::FakeGlobalKeyboard>(); });
    return true;
}();
} // namespace

// Whatever "hotkeyBindings.json" holds: the bindings describe and fire their own keys without harm, save
// and load back as the same list, and what the reader refused is kept aside when replaced.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    juce::ignoreUnused (fakeKeyboard);
    const auto file = HotkeyLearnEngine::getHotkeyBindingsFile();
    writeInput (file, data, size);
    const bool readable = isReadable (file);

    velmor::test::PadRecorder pads;
    HotkeyLearnEngine engine;
    engine.setPadControl (&pads);
    engine.setParameterTree (&tree().tree);
    engine.setHoldPredicate ([] (const juce::String& id) { return id == "macro_3_on"; });
    engine.setGlobalHookEnabled (true);
    const auto bindings = engine.getBindings();

    for (size_t i = 0; i < std::min<size_t> (bindings.size(), 32); ++i)
    {
        const auto& b = bindings[i];
        engine.getParameterBindingText (b.paramID);
        engine.getPadBindingText (b.padIndex);
        engine.handleKeyDown (juce::KeyPress (b.keyCode, juce::ModifierKeys (b.modifiers), 0), tree().tree);
    }
    engine.handleKeyUp();
    engine.setGlobalHookEnabled (false);

    engine.saveBindings();
    require (isReadable (file), "the written store reads back");
    require (sameBindings (HotkeyLearnEngine().getBindings(), bindings), "the written store loads as the same bindings");

    if (! readable && size > 0)
        requireKeptAside (file, data, size);
    return 0;
}
