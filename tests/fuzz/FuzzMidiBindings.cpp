#include "EngineFuzzHarness.h"

#include <algorithm>

namespace
{
bool sameBindings (const std::vector<MidiBinding>& a, const std::vector<MidiBinding>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const MidiBinding& x, const MidiBinding& y)
    {
        return x.type == y.type && x.channel == y.channel && x.isNoteOn == y.isNoteOn && x.ccOrNote == y.ccOrNote
            && x.paramID == y.paramID && x.padIndex == y.padIndex;
    });
}
} // namespace

// Whatever "midiBindings.json" holds: the bindings describe and dispatch their own events without harm,
// save and load back as the same list, and what the reader refused is kept aside when replaced.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace velmor::fuzz;
    const auto file = MidiLearnEngine::getMidiBindingsFile();
    writeInput (file, data, size);
    const bool readable = isReadable (file);

    velmor::test::PadRecorder pads;
    MidiLearnEngine engine;
    engine.setPadControl (&pads);
    engine.setHoldPredicate ([] (const juce::String& id) { return id == "macro_3_on"; });
    const auto bindings = engine.getBindings();

    juce::MidiBuffer midi;
    for (size_t i = 0; i < std::min<size_t> (bindings.size(), 32); ++i)
    {
        const auto& b = bindings[i];
        engine.getParameterBindingText (b.paramID);
        engine.getPadBindingText (b.padIndex);

        const int channel = (b.channel - 1) & 0x0f;
        const auto number = (juce::uint8) (b.ccOrNote & 0x7f);
        const juce::uint8 press[] = { (juce::uint8) ((b.isNoteOn ? 0x90 : 0xB0) | channel), number, 100 };
        const juce::uint8 release[] = { (juce::uint8) (0x80 | channel), number, 0 };
        midi.addEvent (press, 3, (int) i);
        midi.addEvent (release, 3, (int) i);
    }
    engine.processMidi (midi, tree().tree);

    // Written whole, and what the reader refused is kept aside rather than overwritten.
    require (engine.saveBindings(), "the store is written");
    require (isReadable (file), "the written store reads back");
    require (sameBindings (MidiLearnEngine().getBindings(), bindings), "the written store loads as the same bindings");

    if (! readable && size > 0)
        requireKeptAside (file, data, size);
    return 0;
}
